/*
 * Builds the sign-in screen: a centred, scrollable form column with a notice strip under it, kept
 * in step with the MailStore. The constructor builds the column through buildColumn, which calls
 * addFields, addActions and addFooter in that order. It then fills the fields from the store and
 * calls follow, which runs again on every storeChanged. Buttons start coroutines through detach.
 * removeLocalData, switchServer and openSavedProfile hold a QPointer to the screen and touch its
 * widgets only while it still exists. Failures appear in the notice strip, which hides itself
 * after four seconds.
 */
#include "client/session/ui/sign_in_screen.h"

#include "client/base/async.h"
#include "client/base/shown_text.h"
#include "client/base/vault_keys.h"
#include "client/platform/platform.h"
#include "client/session/ui/switch_profile_dialog.h"
#include "client/store/mail_store.h"
#include "client/theme/ui/theme.h"
#include "client/widgets/busy_spinner.h"
#include "client/widgets/choice_dialog.h"
#include "client/widgets/icons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tarnwick {
namespace {

// The widest the form column grows. Its minimum width is the smaller of this and 320, which is
// 320.
constexpr int kColumnWidth = 420;
// How long showNotice keeps a notice up before the timer hides it.
constexpr auto kFailureNotice = std::chrono::seconds(4);
// The icon font's "swap_horiz" glyph; the shared icon list has no name for it.
constexpr auto kSwapIcon = static_cast<Icon>(0xe8d4);

QPushButton* button(const QString& text, ButtonKind kind, QWidget* parent) {
    auto* made = new QPushButton(text, parent);
    setButtonKind(made, kind);
    return made;
}

QLabel* label(const QString& text, qreal size, Weight weight, QWidget* parent) {
    auto* made = new QLabel(text, parent);
    made->setFont(uiFont(size, weight));
    made->setWordWrap(true);
    return made;
}

// Rebuilt on each applyColours call, so the text follows the current theme.
QString cssColour(Argb argb) {
    return QStringLiteral("color: ") + themeColor(argb).name();
}

// A text field with its name above it; the name is the field's accessible name too.
QLineEdit* field(const QString& name, QVBoxLayout* layout, QWidget* parent) {
    // The buddy link gives the edit focus when the title's mnemonic is used. Title and edit are
    // added in that order, so the name sits above the field.
    auto* title = label(name, 13, Weight::Medium, parent);
    auto* edit = new QLineEdit(parent);
    title->setBuddy(edit);
    edit->setAccessibleName(name);
    layout->addWidget(title);
    layout->addWidget(edit);
    return edit;
}

} // namespace

// buildColumn creates m_email, m_server and the other widgets. It must run before they are filled
// below, and before applyColours and follow, which use every one of them.
SignIn::SignIn(MailStore& store, QWidget* parent) : QWidget(parent), m_store(store) {
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget(scroll);
    auto* centred = new QHBoxLayout(page);
    centred->addStretch();
    centred->addWidget(buildColumn());
    centred->addStretch();
    scroll->setWidget(page);

    // The notice is added to the outer layout after the scroll area, so it stays under the form
    // instead of scrolling away with it.
    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("notice"));
    m_notice->setAlignment(Qt::AlignCenter);
    m_notice->hide();
    // Single shot and restarted by each showNotice, so the latest notice always gets its full
    // time.
    m_noticeTimer.setSingleShot(true);
    connect(&m_noticeTimer, &QTimer::timeout, m_notice, &QWidget::hide);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll, 1);
    outer->addWidget(m_notice);

    m_email->setText(store.email);
    m_server->setText(store.server);
    connect(&store, &MailStore::storeChanged, this, &SignIn::follow);
    applyColours();
    follow();
}

// The stretches above and below centre the column vertically; the page's side stretches centre it
// horizontally. The column has no parent until the constructor adds it to the page layout.
QWidget* SignIn::buildColumn() {
    auto* column = new QWidget;
    column->setMaximumWidth(kColumnWidth);
    column->setMinimumWidth(qMin(kColumnWidth, 320));
    auto* layout = new QVBoxLayout(column);
    layout->setSpacing(8);
    layout->addStretch();
    m_icon = new QLabel(column);
    m_icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_icon);
    auto* title = label(tr("Welcome to Tarnwick"), 26, Weight::SemiBold, column);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    auto* tagline = label(tr("All your mail, in one place."), 14, Weight::Regular, column);
    tagline->setAlignment(Qt::AlignCenter);
    layout->addWidget(tagline);
    layout->addSpacing(12);
    addFields(column);
    addActions(column);
    addFooter(column);
    layout->addStretch();
    return column;
}

void SignIn::addFields(QWidget* column) {
    // The static cast relies on buildColumn having given the column a QVBoxLayout before calling
    // this.
    auto* layout = static_cast<QVBoxLayout*>(column->layout());
    m_email = field(tr("Email"), layout, column);
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    m_helper =
        label(tr("Your @") + origins::productionHost() + tr(" address or your recovery email"), 12,
              Weight::Regular, column);
    layout->addWidget(m_helper);
    m_password = field(tr("Password"), layout, column);
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setStyleSheet(QStringLiteral("lineedit-password-character: 8226;"));
    // Pressing Return here and clicking the button both start the same signIn.
    connect(m_password, &QLineEdit::returnPressed, this, [this] { detach(signIn()); });
    m_status = label(QString(), 13, Weight::Regular, column);
    m_status->setObjectName(QStringLiteral("status"));
    layout->addWidget(m_status);

    m_signIn = button(tr("Sign in"), ButtonKind::Filled, column);
    // The spinner sits inside the button through a layout on the button itself. follow clears the
    // button text while syncing, so only the spinner shows.
    auto* inside = new QHBoxLayout(m_signIn);
    inside->setContentsMargins(0, 0, 0, 0);
    m_spinner = new BusySpinner(m_signIn);
    inside->addWidget(m_spinner, 0, Qt::AlignCenter);
    connect(m_signIn, &QPushButton::clicked, this, [this] { detach(signIn()); });
    layout->addWidget(m_signIn);
}

void SignIn::addActions(QWidget* column) {
    auto* layout = static_cast<QVBoxLayout*>(column->layout());
    auto* links = new QHBoxLayout;
    auto* create = button(tr("Create a Tarnwick account"), ButtonKind::Text, column);
    auto* forgot = button(tr("Forgot password?"), ButtonKind::Text, column);
    connect(create, &QPushButton::clicked, this, [this] { openPage(QStringLiteral("/signup/")); });
    connect(forgot, &QPushButton::clicked, this,
            [this] { openPage(QStringLiteral("/password-reset/")); });
    links->addWidget(create);
    links->addStretch();
    links->addWidget(forgot);
    layout->addLayout(links);

    m_serverSettings = button(tr("Server settings"), ButtonKind::Text, column);
    // follow reads m_showServer, so flipping it and calling follow is what opens or closes the
    // server row.
    connect(m_serverSettings, &QPushButton::clicked, this, [this] {
        m_showServer = !m_showServer;
        follow();
    });
    layout->addWidget(m_serverSettings);
    m_serverRow = new QWidget(column);
    auto* serverLayout = new QVBoxLayout(m_serverRow);
    serverLayout->setContentsMargins(0, 0, 0, 0);
    m_server = field(tr("Server URL"), serverLayout, m_serverRow);
    // The placeholder only shows the production origin. While the row is closed, signIn passes an
    // empty server.
    m_server->setPlaceholderText(origins::production());
    layout->addWidget(m_serverRow);

    m_switch =
        button(tr("Switch to %1").arg(origins::productionHost()), ButtonKind::Outlined, column);
    connect(m_switch, &QPushButton::clicked, this, [this] { detach(switchServer()); });
    layout->addWidget(m_switch);
    m_openSaved = button(tr("Open saved local demo"), ButtonKind::Outlined, column);
    connect(m_openSaved, &QPushButton::clicked, this, [this] { detach(openSavedProfile()); });
    layout->addWidget(m_openSaved);
    m_removeLocal = button(tr("Remove saved mail from this device"), ButtonKind::Text, column);
    connect(m_removeLocal, &QPushButton::clicked, this, [this] { detach(removeLocalData()); });
    layout->addWidget(m_removeLocal);
}

void SignIn::addFooter(QWidget* column) {
    auto* layout = static_cast<QVBoxLayout*>(column->layout());
    layout->addSpacing(12);
    auto* follows = label(tr("Your connected accounts follow you across devices."), 12,
                          Weight::Regular, column);
    follows->setAlignment(Qt::AlignCenter);
    layout->addWidget(follows);
    auto* links = new QHBoxLayout;
    auto* privacy = button(tr("Privacy policy"), ButtonKind::Text, column);
    auto* deletion = button(tr("Account deletion information"), ButtonKind::Text, column);
    connect(privacy, &QPushButton::clicked, this,
            [this] { openPage(QStringLiteral("/privacy/")); });
    connect(deletion, &QPushButton::clicked, this,
            [this] { openPage(QStringLiteral("/account/deletion-info/")); });
    links->addStretch();
    links->addWidget(privacy);
    links->addWidget(deletion);
    links->addStretch();
    layout->addLayout(links);
}

// Sets every store-dependent text, visibility and enabled state from scratch, so it can run any
// number of times. While syncing, the button is disabled and shows only the spinner. Server
// settings and the switch button appear only for a legacy server, while the server row follows
// m_showServer alone.
void SignIn::follow() {
    const bool legacy = m_store.isLegacyServer();
    m_status->setText(shownText(m_store.statusMessage));
    m_status->setVisible(!m_store.statusMessage.isEmpty());
    m_signIn->setEnabled(!m_store.syncing);
    m_signIn->setText(m_store.syncing ? QString() : tr("Sign in"));
    m_spinner->setVisible(m_store.syncing);
    m_serverSettings->setVisible(legacy);
    m_serverRow->setVisible(m_showServer);
    m_switch->setVisible(legacy);
    m_openSaved->setVisible(m_store.production && m_store.hasSavedLegacyProfile);
    m_removeLocal->setVisible(!m_store.email.isEmpty());
}

// Everything tied to the theme is recomputed here: the icon pixmap at the current pixel ratio, the
// colours of the status and helper text, both button icons, and the notice's inverted colours.
void SignIn::applyColours() {
    m_icon->setPixmap(iconPixmap(Icon::Drafts, themeColor(brand()), 64, devicePixelRatioF()));
    m_status->setStyleSheet(cssColour(flagRed()));
    m_helper->setStyleSheet(cssColour(faint()));
    m_switch->setIcon(makeIcon(kSwapIcon, themeColor(ink())));
    m_openSaved->setIcon(makeIcon(Icon::History, themeColor(ink())));
    m_notice->setStyleSheet(QStringLiteral("background: %1; color: %2; padding: 8px;")
                                .arg(themeColor(ink()).name(), themeColor(surface()).name()));
}

void SignIn::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The m_icon check skips recolouring while the column's widgets are not yet built.
    if (event->type() == QEvent::PaletteChange && m_icon)
        applyColours();
}

QCoro::Task<> SignIn::signIn() {
    // The server field counts only while its row is open. This coroutine catches nothing from
    // login.
    const QString server = m_showServer ? m_server->text() : QString();
    co_await m_store.login(m_email->text(), m_password->text(), server);
}

QCoro::Task<> SignIn::removeLocalData() {
    // The screen may be deleted while the dialog or the store work is awaited. Every widget access
    // after a co_await checks self first.
    QPointer<SignIn> self = this;
    Choice choice{tr("Remove data from this device?"),
                  tr("This deletes saved messages and offline drafts from this device. Drafts "
                     "that have not synced cannot be recovered."),
                  {tr("Cancel"), tr("Remove local data")}};
    // Answer 1 is "Remove local data". Any other answer, or a deleted screen, stops here.
    if (co_await askChoice(this, choice) != 1 || !self)
        co_return;
    try {
        co_await m_store.forgetDevice();
    } catch (const std::exception& failure) {
        if (self)
            showNotice(tarnwick::noticeText(failure));
        co_return;
    }
    // forgetDevice may outlast the screen, so self is checked again before the fields are cleared.
    if (!self)
        co_return;
    m_email->clear();
    m_password->clear();
}

QCoro::Task<> SignIn::switchServer() {
    QPointer<SignIn> self = this;
    // Named, not a temporary of the co_await expression: g++ 12 may destroy such temporaries
    // twice.
    const FailureNotice notice = [self](const QString& text) {
        if (self)
            self->showNotice(text);
    };
    co_await confirmSwitchToProduction(this, m_store, notice);
    // The field is updated to whatever server the store holds after the confirmation, whether or
    // not the switch happened.
    if (self)
        m_server->setText(m_store.server);
}

QCoro::Task<> SignIn::openSavedProfile() {
    QPointer<SignIn> self = this;
    try {
        co_await m_store.returnToSavedLegacyProfile();
    } catch (const std::exception& failure) {
        if (self)
            showNotice(tarnwick::noticeText(failure));
    }
}

void SignIn::openPage(const QString& path) {
    // Does nothing when the platform offers no URL opener. Otherwise the path is added to the
    // production origin: "/privacy/" opens that origin followed by /privacy/.
    if (auto& urls = platform().urls)
        detach(openWebLink(*urls, QUrl(origins::production() + path)));
}

void SignIn::showNotice(const QString& text) {
    m_notice->setText(text);
    m_notice->show();
    m_noticeTimer.start(kFailureNotice);
}

// Gives an empty text once the notice is hidden, so a notice that has timed out reads as no
// notice.
QString SignIn::noticeText() const {
    return m_notice->isVisible() ? m_notice->text() : QString();
}

} // namespace tarnwick
