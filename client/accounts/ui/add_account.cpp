/*
 * Runs a modal flow for joining a mailbox. The first step asks for an email address; the second is
 * either a password page with IMAP/SMTP settings or a finish-in-the-browser page for Microsoft and
 * Google. The constructor builds all three pages at once in one scrolling column. redraw() then
 * derives every widget's visibility, text and enabled state from the members (m_step, m_busy,
 * m_errorText, help text, toggles) and calls fit() to size the dialog against its parent, so a
 * member changed without a later redraw leaves the screen stale. Network steps run through run(),
 * which sets m_busy, awaits the step coroutine, turns any thrown exception into m_errorText and
 * redraws. Coroutines hold a QPointer so they stop touching the dialog if it was destroyed during
 * an await.
 */
#include "client/accounts/ui/add_account.h"

#include "client/accounts/joining_mailboxes.h"
#include "client/accounts/ui/account_icons.h"
#include "client/accounts/ui/provider_tiles.h"
#include "client/accounts/ui/question_dialog.h"
#include "client/base/async.h"
#include "client/base/shown_text.h"
#include "client/service/errors.h"
#include "client/service/service_json.h"
#include "client/store/mail_store.h"
#include "client/theme/ui/theme.h"
#include "client/widgets/busy_spinner.h"
#include "client/widgets/flow_layout.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tarnwick {
namespace {

// Parents narrower than narrowWindow get narrowInset on each side instead of wideInset.
// buttonRowHeight is taken off the height the scroll area may use.
constexpr int maxWidth = 480;
constexpr int narrowWindow = 600;
constexpr int wideInset = 32;
constexpr int narrowInset = 12;
constexpr int buttonRowHeight = 64;
// The default texts are put into the port fields. The integer fallbacks are used when a field's
// text does not parse as a number.
const QString defaultImapPort = QStringLiteral("993");
const QString defaultSmtpPort = QStringLiteral("587");
constexpr int imapPortFallback = 993;
constexpr int smtpPortFallback = 587;

QLabel* label(const QString& text, qreal size, Weight weight, QWidget* parent) {
    auto* made = new QLabel(text, parent);
    made->setFont(uiFont(size, weight));
    made->setWordWrap(true);
    made->setTextFormat(Qt::PlainText);
    return made;
}

// A text field with its name above it; the name is the field's accessible name too.
QLineEdit* field(const QString& name, QVBoxLayout* layout, QWidget* parent) {
    auto* title = label(name, 12.5, Weight::Medium, parent);
    title->setStyleSheet(QStringLiteral("color: %1").arg(themeColor(sub()).name()));
    auto* edit = new QLineEdit(parent);
    title->setBuddy(edit);
    edit->setAccessibleName(name);
    layout->addWidget(title);
    layout->addWidget(edit);
    return edit;
}

bool isEmailAddress(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern.match(text).hasMatch();
}

// A discovered port as decimal text, or the usual port when the reply has none.
QString portText(const Record& reply, const char* key, const QString& fallback) {
    // An integer value is printed as an integer. Any other JSON number is printed through
    // number(). Anything else, including a missing key, gives the fallback.
    if (auto whole = reply.integer(key))
        return QString::number(*whole);
    if (reply.value(key).isDouble())
        return QString::number(reply.number(key));
    return fallback;
}

int portNumber(const QLineEdit* field, int fallback) {
    bool ok = false;
    // The text is trimmed first, so "465 " gives 465, while empty text or "abc" gives the
    // fallback.
    const int port = field->text().trimmed().toInt(&ok);
    return ok ? port : fallback;
}

// The exception is rethrown so it can be classified. An AccountError shows its own message, and a
// timed-out request gets its own advice. Every other failure, including other RequestFailed
// reasons, falls through to the generic unreachable text.
QString failureText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const AccountError& error) {
        return shownText(error.message());
    } catch (const RequestFailed& failed) {
        if (failed.reason() == RequestFailed::Reason::TimedOut)
            return QCoreApplication::translate(
                "AddAccount", "The connection timed out. Check your internet and try again.");
    } catch (...) {
    }
    return shownText(texts::unreachable);
}

} // namespace

AddAccount::AddAccount(MailStore& store, std::function<void(Notice)> notify, QWidget* parent)
    : QDialog(parent), m_store(store), m_notify(std::move(notify)) {
    setObjectName(QStringLiteral("addAccount"));
    setWindowTitle(tr("Add an email account"));
    setModal(true);
    setMaximumWidth(maxWidth);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // All three pages live in this one layout; redraw shows only the page for m_step.
    auto* scroll = m_scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = m_content = new QWidget(scroll);
    auto* steps = new QVBoxLayout(content);
    steps->setContentsMargins(24, 22, 24, 8);
    steps->setSpacing(12);
    steps->addWidget(m_emailPage = emailStep());
    steps->addWidget(m_passwordPage = passwordStep());
    steps->addWidget(m_browserPage = browserStep());
    m_error = label(QString(), 13, Weight::Regular, content);
    m_error->setObjectName(QStringLiteral("errorText"));
    m_error->setStyleSheet(QStringLiteral("color: %1").arg(themeColor(flagRed()).name()));
    steps->addWidget(m_error);
    steps->addStretch(1);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);
    column->addWidget(buttonRow());
    // Enter belongs to the fields: no button may take it as the dialog's default.
    for (auto* button : findChildren<QPushButton*>())
        button->setAutoDefault(false);
    // This sets the initial visibility and texts before the dialog is first shown.
    redraw();
}

// headingLabel, when given, receives the heading label so its text can be set later, as the
// password step does with the typed address.
QWidget* AddAccount::title(const QString& heading, const QString& subtitle, QLabel** headingLabel) {
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 4);
    column->setSpacing(4);
    QLabel* top = label(heading, 19, Weight::Bold, box);
    QLabel* under = label(subtitle, 13.5, Weight::Regular, box);
    under->setObjectName(QStringLiteral("subtitle"));
    under->setStyleSheet(QStringLiteral("color: %1").arg(themeColor(sub()).name()));
    column->addWidget(top);
    column->addWidget(under);
    if (headingLabel)
        *headingLabel = top;
    return box;
}

QWidget* AddAccount::emailStep() {
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(
        title(tr("Add an email account"), tr("Its mail appears in Tarnwick on all your devices.")));
    m_email = field(tr("Email address"), column, page);
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    // Enter is ignored while a request runs; run() also refuses to start a second one.
    connect(m_email, &QLineEdit::returnPressed, this, [this] {
        if (!m_busy)
            detach(run(&AddAccount::continueFromEmail));
    });
    auto* tiles = new QWidget(page);
    auto* flow = new FlowLayout(8, tiles);
    for (const Provider& provider : providers()) {
        auto* tile = new ProviderTile(provider, tiles);
        connect(tile, &ProviderTile::clicked, this,
                [this, name = provider.name] { pickProvider(name); });
        flow->addWidget(tile);
    }
    column->addSpacing(6);
    column->addWidget(tiles);
    return page;
}

// The field is prefilled with "@domain" and the cursor placed at the start, so the user types only
// the part before the @. A provider with an empty domain clears the field instead.
void AddAccount::pickProvider(const QString& name) {
    for (const Provider& provider : providers()) {
        if (provider.name != name)
            continue;
        m_email->setText(provider.domain.isEmpty() ? QString() : u'@' + provider.domain);
        m_email->setFocus();
        // The user types the part before the at sign.
        m_email->setCursorPosition(0);
    }
}

// redraw hides the box while m_helpText is empty, and hides the link while m_helpUrl is empty. The
// click handler reads m_helpUrl when clicked, so it opens the URL from the latest discovery.
QWidget* AddAccount::helpBox() {
    m_help = new QFrame(this);
    m_help->setObjectName(QStringLiteral("helpBox"));
    m_help->setAttribute(Qt::WA_StyledBackground);
    m_help->setStyleSheet(QStringLiteral("#helpBox { background: %1; border-radius: 8px; }")
                              .arg(themeColor(tarnwick::palette().brandTint).name()));
    auto* row = new QHBoxLayout(m_help);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    auto* icon = new QLabel(m_help);
    icon->setPixmap(iconPixmap(Icon::Info, themeColor(brand()), 18, devicePixelRatioF()));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    m_helpLabel = label(QString(), 13, Weight::Regular, m_help);
    texts->addWidget(m_helpLabel);
    m_helpLink = new QPushButton(tr("Create an app password"), m_help);
    setButtonKind(m_helpLink, ButtonKind::Text);
    connect(m_helpLink, &QPushButton::clicked, this,
            [this] { detach(MailboxApi::openInBrowser(QUrl(m_helpUrl))); });
    texts->addWidget(m_helpLink, 0, Qt::AlignLeft | Qt::AlignAbsolute);
    row->addLayout(texts, 1);
    return m_help;
}

QWidget* AddAccount::passwordStep() {
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(
        title(QString(), tr("Enter the password for this mailbox."), &m_passwordHeading));
    column->addWidget(helpBox());
    m_password = field(tr("Password or app password"), column, page);
    m_password->setStyleSheet(QStringLiteral("lineedit-password-character: 8226;"));
    // The trailing action switches echo mode through togglePassword. Its icon, tooltip and text
    // are set in redraw.
    m_passwordToggle = m_password->addAction(QIcon(), QLineEdit::TrailingPosition);
    connect(m_passwordToggle, &QAction::triggered, this, &AddAccount::togglePassword);
    connect(m_password, &QLineEdit::returnPressed, this, [this] {
        if (!m_busy)
            detach(run(&AddAccount::connectMailbox));
    });
    m_settingsToggle = new QPushButton(tr("Server settings"), page);
    setButtonKind(m_settingsToggle, ButtonKind::Text);
    m_settingsToggle->setLayoutDirection(Qt::RightToLeft); // the chevron after the words
    connect(m_settingsToggle, &QPushButton::clicked, this, &AddAccount::toggleServerSettings);
    column->addWidget(m_settingsToggle, 0, Qt::AlignLeft | Qt::AlignAbsolute);
    column->addWidget(serverSettings());
    return page;
}

QWidget* AddAccount::serverSettings() {
    m_settings = new QWidget(this);
    auto* column = new QVBoxLayout(m_settings);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_username = field(tr("Username"), column, m_settings);
    // A host field takes three quarters of the row, its port one quarter.
    auto hostAndPort = [this, column](const QString& host, QLineEdit*& hostField,
                                      QLineEdit*& portField) {
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        auto* left = new QVBoxLayout;
        auto* right = new QVBoxLayout;
        left->setSpacing(6);
        right->setSpacing(6);
        hostField = field(host, left, m_settings);
        portField = field(tr("Port"), right, m_settings);
        portField->setInputMethodHints(Qt::ImhDigitsOnly);
        row->addLayout(left, 3);
        row->addLayout(right, 1);
        column->addLayout(row);
    };
    hostAndPort(tr("IMAP server"), m_imapHost, m_imapPort);
    hostAndPort(tr("SMTP server"), m_smtpHost, m_smtpPort);
    m_imapPort->setText(defaultImapPort);
    m_smtpPort->setText(defaultSmtpPort);
    // field() named both port fields just "Port", so these accessible names tell them apart.
    m_imapPort->setAccessibleName(tr("IMAP port"));
    m_smtpPort->setAccessibleName(tr("SMTP port"));
    m_smtpSsl = new QCheckBox(tr("SMTP uses SSL (usually port 465)"), m_settings);
    column->addWidget(m_smtpSsl);
    return m_settings;
}

QWidget* AddAccount::browserStep() {
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* icon = new QLabel(page);
    icon->setPixmap(
        iconPixmap(account_icons::openInBrowser, themeColor(brand()), 40, devicePixelRatioF()));
    column->addWidget(icon);
    QWidget* heading = title(tr("Finish in your browser"), QString());
    // The subtitle is found by its object name so redraw can fill in the provider's name once it
    // is known.
    m_browserSubtitle = heading->findChild<QLabel*>(QStringLiteral("subtitle"));
    column->addWidget(heading);
    return page;
}

QWidget* AddAccount::buttonRow() {
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(24, 8, 24, 18);
    row->setSpacing(8);
    m_back = new QPushButton(tr("Back"), bar);
    setButtonKind(m_back, ButtonKind::Text);
    connect(m_back, &QPushButton::clicked, this, &AddAccount::goBack);
    m_cancel = new QPushButton(tr("Cancel"), bar);
    setButtonKind(m_cancel, ButtonKind::Text);
    // Cancel is also disabled while busy; this check covers a click that arrives anyway.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (!m_busy)
            reject();
    });
    m_primary = new QPushButton(bar);
    setButtonKind(m_primary, ButtonKind::Filled);
    m_primary->setMinimumWidth(96);
    connect(m_primary, &QPushButton::clicked, this, &AddAccount::primary);
    // While a request runs the spinner stands in for the button's words.
    m_spinner = new BusySpinner(m_primary);
    m_spinner->setColour(Qt::white);
    m_spinner->setFixedSize(16, 16);
    m_spinner->hide();
    auto* inside = new QHBoxLayout(m_primary);
    inside->setContentsMargins(0, 0, 0, 0);
    inside->addWidget(m_spinner, 0, Qt::AlignCenter);
    row->addWidget(m_back);
    row->addStretch(1);
    row->addWidget(m_cancel);
    row->addWidget(m_primary);
    return bar;
}

// Width and height are the parent's size minus the inset on each side, with the width capped at
// maxWidth. For example, an 800x700 parent gives an inset of 32, so the width is min(480, 736) =
// 480 and the height is 636. A 400x600 parent gives an inset of 12, a width of 376 and a height of
// 576.
QSize AddAccount::room() const {
    const QWidget* home = parentWidget();
    if (!home)
        return {maxWidth, QWIDGETSIZE_MAX};
    const int inset = home->width() >= narrowWindow ? wideInset : narrowInset;
    return {std::min(maxWidth, home->width() - 2 * inset), home->height() - 2 * inset};
}

// The dialog takes the width it may have and the height of its step, scrolling beyond it.
void AddAccount::fit() {
    const QSize space = room();
    setFixedWidth(space.width());
    m_content->setFixedWidth(space.width());
    // heightForWidth returns a negative value when the layout has no height-for-width, so the size
    // hint is used then. The scroll area is clamped to between 0 and the room left after the
    // button row; for example, with a height of 636, the scroll area gets at most 572.
    int wanted = m_content->heightForWidth(space.width());
    if (wanted < 0)
        wanted = m_content->sizeHint().height();
    m_scroll->setFixedHeight(std::max(0, std::min(wanted, space.height() - buttonRowHeight)));
    adjustSize();
}

// Fitting happens on show as well, once the dialog has been shown within its parent.
void AddAccount::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    fit();
    m_email->setFocus();
}

void AddAccount::primary() {
    if (m_busy)
        return;
    switch (m_step) {
    case Step::Email:
        detach(run(&AddAccount::continueFromEmail));
        break;
    case Step::Password:
        detach(run(&AddAccount::connectMailbox));
        break;
    case Step::Browser:
        // A mailbox joined in the browser meanwhile is fetched by the sync.
        accept();
        detach(m_store.sync());
        break;
    }
}

void AddAccount::goBack() {
    if (m_busy)
        return;
    // The typed address and any discovered settings stay in their fields; only the error is
    // cleared.
    m_errorText.clear();
    setStep(Step::Email);
}

void AddAccount::toggleServerSettings() {
    m_showServerSettings = !m_showServerSettings;
    redraw();
}

void AddAccount::togglePassword() {
    m_obscurePassword = !m_obscurePassword;
    redraw();
}

void AddAccount::setStep(Step step) {
    m_step = step;
    redraw();
    if (step == Step::Email)
        m_email->setFocus();
    else if (step == Step::Password)
        m_password->setFocus();
}

void AddAccount::redraw() {
    m_emailPage->setVisible(m_step == Step::Email);
    m_passwordPage->setVisible(m_step == Step::Password);
    m_browserPage->setVisible(m_step == Step::Browser);
    // The password page's heading shows the address exactly as currently typed, trimmed.
    m_passwordHeading->setText(m_email->text().trimmed());
    m_browserSubtitle->setText(tr("Sign in to %1 and allow Tarnwick to read and send your mail. "
                                  "Then come back here; the account appears automatically.")
                                   .arg(m_providerName));
    m_help->setVisible(!m_helpText.isEmpty());
    m_helpLabel->setText(m_helpText);
    m_helpLink->setVisible(!m_helpUrl.isEmpty());
    m_settings->setVisible(m_showServerSettings);
    m_settingsToggle->setIcon(makeIcon(m_showServerSettings ? Icon::ExpandLess : Icon::ExpandMore,
                                       themeColor(brand()), 18));
    m_password->setEchoMode(m_obscurePassword ? QLineEdit::Password : QLineEdit::Normal);
    m_passwordToggle->setIcon(
        makeIcon(m_obscurePassword ? account_icons::showPassword : account_icons::hidePassword,
                 themeColor(sub()), 18));
    const QString toggleTip = m_obscurePassword ? tr("Show password") : tr("Hide password");
    m_passwordToggle->setToolTip(toggleTip);
    m_passwordToggle->setText(toggleTip);
    m_error->setText(m_errorText);
    m_error->setVisible(!m_errorText.isEmpty());

    // Back is shown only on the password step, so the browser step has no way back but Cancel.
    m_back->setVisible(m_step == Step::Password);
    m_back->setEnabled(!m_busy);
    m_cancel->setEnabled(!m_busy);
    m_primary->setEnabled(!m_busy);
    const QString primaryText = m_step == Step::Email      ? tr("Continue")
                                : m_step == Step::Password ? tr("Connect")
                                                           : tr("Done");
    // While busy the button's text is blank, leaving room for the spinner, but its accessible name
    // keeps the words.
    m_primary->setText(m_busy ? QString() : primaryText);
    m_primary->setAccessibleName(primaryText);
    m_spinner->setVisible(m_busy);
    // Visibility changes alter the content's height, so every redraw refits the dialog.
    fit();
}

// This sets fields and members but does not redraw; the setStep call that follows does. The
// reply's username is used whenever the key exists, even if it is empty; otherwise the typed
// address is used.
void AddAccount::fillFromDiscovery(const Record& reply) {
    const QString typed = m_email->text().trimmed();
    m_imapHost->setText(reply.text("imap_host"));
    m_imapPort->setText(portText(reply, "imap_port", defaultImapPort));
    m_smtpHost->setText(reply.text("smtp_host"));
    m_smtpPort->setText(portText(reply, "smtp_port", defaultSmtpPort));
    m_smtpSsl->setChecked(reply.isTrue("smtp_ssl"));
    m_username->setText(reply.contains("username") ? reply.text("username") : typed);
    m_helpText = reply.text("help");
    m_helpUrl = reply.text("help_url");
    // Settings the service only guessed are shown, so that the user can check them.
    m_showServerSettings = reply.isTrue("guessed");
}

// The password is sent untrimmed, unlike every other field. The address doubles as the mailbox's
// label.
QJsonObject AddAccount::imapBody() const {
    const QString address = m_email->text().trimmed();
    return {{"address", address},
            {"label", address},
            {"username", m_username->text().trimmed()},
            {"password", m_password->text()},
            {"imap_host", m_imapHost->text().trimmed()},
            {"imap_port", portNumber(m_imapPort, imapPortFallback)},
            {"smtp_host", m_smtpHost->text().trimmed()},
            {"smtp_port", portNumber(m_smtpPort, smtpPortFallback)},
            // An indeterminate box counts as no SSL.
            {"smtp_ssl", m_smtpSsl->checkState() == Qt::Checked}};
}

// Throwing before the first await still reaches run(), which shows the message. Replies for
// providers other than microsoft and google go to the password step. For Google, a declined
// disclosure leaves the user on the email step with no error. OAuth failures propagate to run()
// the same way.
QCoro::Task<> AddAccount::continueFromEmail() {
    QPointer<AddAccount> self = this;
    const QString email = m_email->text().trimmed();
    if (!isEmailAddress(email))
        throw AccountError(tr("Enter a valid email address."));
    // The store is kept in a local so later calls do not reach it through this.
    MailStore& store = m_store;
    Record reply = co_await MailboxApi::discoverMailbox(store, email);
    if (!self)
        co_return;
    const QString provider = reply.text("provider");
    if (provider != u"microsoft" && provider != u"google") {
        fillFromDiscovery(reply);
        setStep(Step::Password);
        co_return;
    }
    if (reply.isFalse("oauth"))
        throw AccountError(tr("This sign-in is not available right now."));
    if (provider == u"google") {
        const bool agreed = co_await confirmGoogle(reply.text("disclosure"));
        if (!self || !agreed)
            co_return;
    }
    QUrl page = co_await MailboxApi::startOAuth(store, provider);
    // Whether the browser opened is not waited for: the step says where to go on.
    detach(MailboxApi::openInBrowser(page));
    if (!self)
        co_return;
    m_providerName = QString::fromLatin1(provider == u"google" ? "Google" : "Microsoft");
    setStep(Step::Browser);
}

// The disclosure is taken by value so it stays valid across the await. The result is the user's
// yes or no.
QCoro::Task<bool> AddAccount::confirmGoogle(QString disclosure) {
    Question question;
    question.title = tr("Connect Gmail");
    question.body = std::move(disclosure);
    question.no = tr("Cancel");
    question.yes = tr("Continue to Google");
    co_return co_await ask(this, std::move(question));
}

QCoro::Task<> AddAccount::connectMailbox() {
    QPointer<AddAccount> self = this;
    // Only an empty password is refused; text made only of spaces is sent as typed.
    if (m_password->text().isEmpty())
        throw AccountError(tr("Enter the password for this mailbox."));
    // The address and the notifier are copied before the await, so the notice can be built without
    // reading the fields again.
    const QString address = m_email->text().trimmed();
    std::function<void(Notice)> notify = m_notify;
    co_await MailboxApi::addImapMailbox(m_store, imapBody());
    if (!self)
        co_return;
    // Closing comes before the notice is shown, and only after the service has accepted the
    // mailbox.
    accept();
    Notice notice;
    notice.text = tr("%1 is connected. Its mail appears in a minute.").arg(address);
    if (notify)
        notify(std::move(notice));
}

// action is a pointer to one of this dialog's step coroutines. A call while busy returns at once.
// Any exception is caught and mapped through failureText. If the dialog was destroyed during the
// await, no member is touched. Otherwise m_busy is cleared and the screen redrawn, whether the
// step succeeded or failed.
QCoro::Task<> AddAccount::run(Action action) {
    if (m_busy)
        co_return;
    QPointer<AddAccount> self = this;
    m_busy = true;
    m_errorText.clear();
    redraw();
    std::exception_ptr failure;
    try {
        co_await (this->*action)();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        m_errorText = failureText(failure);
    m_busy = false;
    redraw();
}

} // namespace tarnwick
