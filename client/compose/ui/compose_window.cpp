/*
 * Builds the compose dialog and keeps its widgets in step with a small set of state fields. The
 * constructor chooses the starting record (the draft if there is one, otherwise the preset),
 * settles which mailbox sends, and fills the fields and the body. It then takes a baseline
 * snapshot and wires every edit to changed() and the save timer to persistDraft. refresh() is the
 * single place that turns m_sending, m_attaching, m_files, the Cc and Bcc flags and the status
 * texts into enabled, visible and read-only states, so every setter ends by calling it.
 */
#include "client/compose/ui/compose_window.h"

#include "client/base/shown_text.h"

#include "client/base/async.h"
#include "client/base/message_order.h"
#include "client/base/message_time.h"
#include "client/compose/signatures.h"
#include "client/compose/ui/address_input.h"
#include "client/compose/ui/body_text.h"
#include "client/compose/ui/compose_icons.h"
#include "client/compose/ui/editor_toolbar.h"
#include "client/later/later_times.h"
#include "client/store/drafts.h"
#include "client/store/mail_store.h"
#include "client/theme/ui/theme.h"
#include "client/widgets/avatar.h"
#include "client/widgets/busy_spinner.h"
#include "client/widgets/eliding_label.h"
#include "client/widgets/tool_button.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

namespace tarnwick {
namespace {

// Fixed width of the field names ("From", "To", …), so the inputs after them line up in one
// column.
constexpr int kLabelWidth = 64;
constexpr int kRowHeight = 44;

// A missing key, or one holding something other than text, reads as an empty string.
QString textOf(const Record& source, Key key) {
    return source.isText(key) ? source.text(key) : QString();
}

// The mailbox id as text whatever form it came in (a number from the service, text from a
// preset); nothing when absent.
std::optional<QString> idTextOf(const Record& source, Key key) {
    if (std::optional<qint64> number = source.integer(key))
        return QString::number(*number);
    if (source.isText(key) && !source.text(key).isEmpty())
        return source.text(key);
    return std::nullopt;
}

// Draws a 10-unit filled circle, centred in a transparent 20 by 20 pixmap, in the colour the theme
// gives this address. It is used as the From list icon.
QIcon accountDot(const QString& address) {
    QPixmap dot(20, 20);
    dot.fill(Qt::transparent);
    QPainter painter(&dot);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(accountColor(address));
    painter.drawEllipse(QRectF(5, 5, 10, 10));
    return QIcon(dot);
}

// Sets both WindowText and Text, so labels and editable text take the same colour.
void setColour(QWidget* widget, Argb colour) {
    QPalette colours = widget->palette();
    colours.setColor(QPalette::WindowText, themeColor(colour));
    colours.setColor(QPalette::Text, themeColor(colour));
    widget->setPalette(colours);
}

} // namespace

Compose::Compose(MailStore& store, std::optional<Record> draft, std::optional<Record> preset,
                 QWidget* parent)
    : QDialog(parent), m_store(store), m_draft(std::make_shared<std::optional<Record>>(draft)),
      m_continuesDraft(draft.has_value()) {
    setObjectName(QStringLiteral("compose"));
    setModal(true);
    // Fields are rows with a line under them, not boxes.
    setStyleSheet(QStringLiteral("#compose QLineEdit, #compose QComboBox { border: none; "
                                 "background: transparent; padding: 0; }"));
    setAttribute(Qt::WA_DeleteOnClose);
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(saveDelayMs);
    // Each timeout starts a save that nobody awaits. The timer is single-shot, so it fires once,
    // saveDelayMs after it was last started.
    connect(&m_saveTimer, &QTimer::timeout, this, [this] { detach(persistDraft()); });
    connect(&m_store, &MailStore::storeChanged, this, &Compose::followDraftUploads);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &Compose::onApplicationState);

    // A continued draft wins over the preset for every starting value. Without either one, all
    // fields start empty.
    const Record source = draft ? *draft : preset.value_or(Record());
    m_replyToId = source.integer("reply_to_id");
    m_mailboxId = idTextOf(source, "mailbox_id");
    // The mailbox id is kept only if the store has a box with that id. For example, a preset with
    // mailbox_id 7 becomes "7"; if no box has id "7", the first box is used, and with no boxes at
    // all there is no sending mailbox and Send stays disabled.
    const bool known =
        m_mailboxId && std::any_of(store.boxes.begin(), store.boxes.end(),
                                   [&](const Record& box) { return idText(box) == *m_mailboxId; });
    if (!known)
        m_mailboxId = store.boxes.empty() ? std::nullopt
                                          : std::optional<QString>(idText(store.boxes.front()));

    // A preset title wins, even when a draft is also given.
    QString title = preset && preset->isText("title") ? shownText(preset->text("title"))
                    : draft                           ? tr("Draft")
                                                      : tr("New message");
    setWindowTitle(title);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildTopBar(column, title);
    buildFrom(column);

    m_scheduleNotice = new QLabel(this);
    m_scheduleNotice->setObjectName(QStringLiteral("scheduleNotice"));
    m_scheduleNotice->setWordWrap(true);
    m_scheduleNotice->setContentsMargins(16, 8, 16, 8);
    m_scheduleNotice->setAutoFillBackground(true);
    {
        QPalette colours = m_scheduleNotice->palette();
        colours.setColor(QPalette::Window, themeColor(tarnwick::palette().brandTint));
        colours.setColor(QPalette::WindowText, themeColor(ink()));
        m_scheduleNotice->setPalette(colours);
    }
    column->addWidget(m_scheduleNotice);

    buildAddresses(column);
    m_to->setText(textOf(source, "recipient"));
    m_cc->setText(textOf(source, "cc"));
    m_bcc->setText(textOf(source, "bcc"));
    m_subject->setText(textOf(source, "subject"));
    // Cc and Bcc rows are shown at once only when they start with text; otherwise they stay behind
    // their toggle buttons.
    m_showCc = !m_cc->text().isEmpty();
    m_showBcc = !m_bcc->text().isEmpty();
    // A Cc or Bcc row opened empty is ready for typing.
    m_cc->setAutofocus(!m_showCc);
    m_bcc->setAutofocus(!m_showBcc);

    buildBody(column);
    // The document is built with this dialog as parent. It is then handed to the editor as its
    // parent, so it lives as long as the editor does.
    QTextDocument* document = startingDocument(source);
    document->setParent(m_editor);
    m_editor->setDocument(document);
    m_editor->moveCursor(QTextCursor::Start);
    if (m_continuesDraft)
        m_stateText = tr("Draft");

    for (QLineEdit* field : std::initializer_list<QLineEdit*>{m_to, m_cc, m_bcc, m_subject})
        connect(field, &QLineEdit::textChanged, this, [this] { changed(); });
    connect(document, &QTextDocument::contentsChanged, this, [this] { changed(); });
    // Taken after every field and the signature are in place, so the content as opened is the
    // reference that later snapshots are compared with.
    m_baseline = snapshot();

    auto* sendShortcut = new QAction(this);
    // Both Return keys are bound, the main one and the one on the keypad. WindowShortcut makes the
    // keys work from any field in this window.
    sendShortcut->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    sendShortcut->setShortcutContext(Qt::WindowShortcut);
    connect(sendShortcut, &QAction::triggered, this, [this] { detach(sendNow()); });
    addAction(sendShortcut);
    refresh();
}

Compose::~Compose() = default;

void Compose::buildTopBar(QVBoxLayout* column, const QString& title) {
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("composeTopBar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 10, 8, 10);
    row->setSpacing(6);

    m_sendButton = new QPushButton(makeIcon(Icon::Send, themeColor(surface())), tr("Send"), bar);
    m_sendButton->setObjectName(QStringLiteral("send"));
    setButtonKind(m_sendButton, ButtonKind::Filled);
    connect(m_sendButton, &QPushButton::clicked, this, [this] { detach(sendNow()); });
    row->addWidget(m_sendButton);
    m_sendSpinner = new BusySpinner(bar);
    m_sendSpinner->hide();
    row->addWidget(m_sendSpinner);

    m_sendLaterButton = new ToolButton(compose_icons::sendLater, tr("Send later"),
                                       LabelShown::TooltipOnly, std::nullopt, bar);
    m_sendLaterButton->setObjectName(QStringLiteral("sendLater"));
    connect(m_sendLaterButton, &QToolButton::clicked, this, [this] { detach(sendLater()); });
    row->addWidget(m_sendLaterButton);

    m_attachButton = new ToolButton(compose_icons::attach, tr("Attach files"),
                                    LabelShown::TooltipOnly, std::nullopt, bar);
    m_attachButton->setObjectName(QStringLiteral("attach"));
    connect(m_attachButton, &QToolButton::clicked, this, [this] { detach(attachFiles()); });
    row->addWidget(m_attachButton);
    m_attachSpinner = new BusySpinner(bar);
    m_attachSpinner->hide();
    row->addWidget(m_attachSpinner);

    auto* heading = new ElidingLabel(title, bar);
    heading->setObjectName(QStringLiteral("composeTitle"));
    heading->setFont(uiFont(16, Weight::SemiBold));
    row->addSpacing(6);
    row->addWidget(heading, 1);

    m_stateLabel = new QLabel(bar);
    m_stateLabel->setObjectName(QStringLiteral("stateText"));
    m_stateLabel->setFont(uiFont(12));
    setColour(m_stateLabel, sub());
    row->addWidget(m_stateLabel);

    m_saveAndCloseButton = new ToolButton(compose_icons::saveAndClose, tr("Save draft and close"),
                                          LabelShown::TooltipOnly, sub(), bar);
    m_saveAndCloseButton->setObjectName(QStringLiteral("saveAndClose"));
    connect(m_saveAndCloseButton, &QToolButton::clicked, this, [this] { detach(saveAndClose()); });
    row->addWidget(m_saveAndCloseButton);

    m_closeButton = new ToolButton(Icon::Close, tr("Close"), LabelShown::TooltipOnly, sub(), bar);
    m_closeButton->setObjectName(QStringLiteral("close"));
    // The plain Close button also goes through closeSaving, so closing from the top bar saves
    // first.
    connect(m_closeButton, &QToolButton::clicked, this, [this] { detach(closeSaving()); });
    row->addWidget(m_closeButton);

    column->addWidget(bar);
    column->addWidget(makeDivider(Qt::Horizontal, this));
}

void Compose::buildFrom(QVBoxLayout* column) {
    m_from = new QComboBox(this);
    m_from->setObjectName(QStringLiteral("from"));
    m_from->setFrame(false);
    for (const Record& box : m_store.boxes) {
        const QString address = box.text("address");
        // The item data is the mailbox id text that m_mailboxId holds. findData below matches on
        // it.
        m_from->addItem(accountDot(address), address, idText(box));
    }
    if (m_mailboxId)
        m_from->setCurrentIndex(m_from->findData(*m_mailboxId));
    // Connected only after the list is filled and selected, so building the list does not run the
    // handler or swap the signature. swapSignature runs while m_mailboxId still names the old
    // mailbox.
    connect(m_from, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0)
            return;
        const QString chosen = m_from->itemData(index).toString();
        swapSignature(chosen);
        m_mailboxId = chosen;
        changed();
        refresh();
    });
    column->addWidget(labelledField(tr("From"), m_from));
}

void Compose::buildAddresses(QVBoxLayout* column) {
    QWidget* toRow = addressField(tr("To"), {}, &m_to);
    m_to->setPlaceholderText(QStringLiteral("name@example.com, …"));
    // labelledField wraps the input in a holder named "fieldRow" with a QHBoxLayout. The cast
    // depends on that, and it places the Cc and Bcc toggles on the same line as To.
    auto* toLine =
        static_cast<QHBoxLayout*>(toRow->findChild<QWidget*>(QStringLiteral("fieldRow"))->layout());
    m_ccToggle = toggleButton(tr("Cc"), [this] {
        m_showCc = true;
        refresh();
        m_cc->setFocus();
    });
    m_bccToggle = toggleButton(tr("Bcc"), [this] {
        m_showBcc = true;
        refresh();
        m_bcc->setFocus();
    });
    m_ccToggle->setObjectName(QStringLiteral("ccToggle"));
    m_bccToggle->setObjectName(QStringLiteral("bccToggle"));
    toLine->addWidget(m_ccToggle);
    toLine->addWidget(m_bccToggle);
    column->addWidget(toRow);
    m_ccRow = addressField(tr("Cc"), {}, &m_cc);
    column->addWidget(m_ccRow);
    m_bccRow = addressField(tr("Bcc"), {}, &m_bcc);
    column->addWidget(m_bccRow);
    m_to->setObjectName(QStringLiteral("to"));
    m_cc->setObjectName(QStringLiteral("cc"));
    m_bcc->setObjectName(QStringLiteral("bcc"));

    m_subject = new QLineEdit(this);
    m_subject->setObjectName(QStringLiteral("subject"));
    m_subject->setFrame(false);
    m_subject->setPlaceholderText(tr("Add a subject"));
    m_subject->setAccessibleName(tr("Subject"));
    m_subject->setFont(uiFont(15, Weight::Medium));
    column->addWidget(labelledField(QString(), m_subject));
}

void Compose::buildBody(QVBoxLayout* column) {
    m_chips = new QWidget(this);
    m_chips->setObjectName(QStringLiteral("attachedFiles"));
    column->addWidget(m_chips);

    m_editor = new QTextEdit(this);
    m_editor->setObjectName(QStringLiteral("body"));
    m_editor->setAccessibleName(tr("Message"));
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setAcceptRichText(true);
    m_editor->setStyleSheet(QStringLiteral("QTextEdit { border: none; padding: 8px 12px; }"));
    m_toolbar = new EditorToolbar(m_editor, this);
    column->addWidget(m_toolbar);
    column->addWidget(makeDivider(Qt::Horizontal, this));
    column->addWidget(m_editor, 1);

    m_errorStrip = new QLabel(this);
    m_errorStrip->setObjectName(QStringLiteral("errorText"));
    m_errorStrip->setWordWrap(true);
    m_errorStrip->setContentsMargins(16, 10, 16, 10);
    m_errorStrip->setAutoFillBackground(true);
    QPalette colours = m_errorStrip->palette();
    colours.setColor(QPalette::Window, themeColor(tarnwick::palette().errorBack));
    colours.setColor(QPalette::WindowText, themeColor(flagRed()));
    m_errorStrip->setPalette(colours);
    column->addWidget(m_errorStrip);
}

// Stacks a row of at least kRowHeight and a divider under it. An empty label leaves out the name,
// which the subject row uses. setBuddy ties the name to the field for accessibility and keyboard
// focus.
QWidget* Compose::labelledField(const QString& label, QWidget* child) {
    auto* field = new QWidget(this);
    auto* column = new QVBoxLayout(field);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(16, 0, 12, 0);
    row->setSpacing(8);
    if (!label.isEmpty()) {
        auto* name = new QLabel(label, field);
        name->setFixedWidth(kLabelWidth);
        name->setFont(uiFont(13));
        setColour(name, sub());
        name->setBuddy(child);
        row->addWidget(name);
    }
    row->addWidget(child, 1);
    auto* holder = new QWidget(field);
    holder->setObjectName(QStringLiteral("fieldRow"));
    holder->setMinimumHeight(kRowHeight);
    holder->setLayout(row);
    column->addWidget(holder);
    column->addWidget(makeDivider(Qt::Horizontal, field));
    return field;
}

QWidget* Compose::addressField(const QString& label, const QString& text, AddressInput** field) {
    auto* input = new AddressInput(m_store, this);
    input->setText(text);
    input->setFrame(false);
    input->setAccessibleName(label);
    *field = input;
    return labelledField(label, input);
}

QPushButton* Compose::toggleButton(const QString& label, std::function<void()> action) {
    auto* button = new QPushButton(label, this);
    setButtonKind(button, ButtonKind::Text);
    connect(button, &QPushButton::clicked, this, std::move(action));
    return button;
}

// A draft's HTML is used when it is present and parses to a non-empty document. Otherwise the
// record's plain "body" is used; an HTML that comes out empty is replaced by setPlainText.
QTextDocument* Compose::startingDocument(const Record& source) {
    auto* document = new QTextDocument(this);
    const std::optional<Record>& draft = *m_draft;
    if (draft && !textOf(*draft, "html").isEmpty()) {
        document->setHtml(draft->text("html"));
        if (!document->isEmpty())
            return document;
    }
    QString text = textOf(source, "body");
    // A new message, reply or forward starts with the sending mailbox's signature; a draft
    // being continued already holds whatever the user kept of it.
    if (!draft && m_mailboxId) {
        const QString signature = Signatures::signatureFor(m_store, *m_mailboxId);
        m_signature = signatureBlock(signature);
        text = withSignature(text, signature);
    }
    document->setPlainText(text);
    return document;
}

QString Compose::snapshot() const {
    // The fields are joined with a NUL character, so text cannot move between them unnoticed. For
    // example, subject "ab" with body "c" and subject "a" with body "bc" give different snapshots.
    const QChar separator(u'\0');
    return QStringList{m_mailboxId.value_or(QString()),
                       m_to->text(),
                       m_cc->text(),
                       m_bcc->text(),
                       m_subject->text(),
                       currentPlainBody(),
                       currentHtmlBody()}
        .join(separator);
}

QString Compose::currentPlainBody() const {
    return plainBody(*m_editor->document());
}

QString Compose::currentHtmlBody() const {
    return htmlBody(*m_editor->document());
}

// Reads the schedule from the last saved draft, not from the form. A missing or unparsable send_at
// means no schedule, and the time is shown in local time.
std::optional<QDateTime> Compose::scheduledAt() const {
    const std::optional<Record>& draft = *m_draft;
    if (!draft || !draft->isText("send_at"))
        return std::nullopt;
    std::optional<QDateTime> at = parseTime(draft->text("send_at"));
    if (!at)
        return std::nullopt;
    return at->toLocalTime();
}

void Compose::refresh() {
    const bool canSend = !m_sending && m_mailboxId.has_value();
    m_sendButton->setEnabled(canSend);
    m_sendSpinner->setVisible(m_sending);
    // Scheduling is refused while files are attached, and the tooltip says why.
    m_sendLaterButton->setEnabled(canSend && m_files.empty());
    m_sendLaterButton->setToolTip(m_files.empty()
                                      ? tr("Send later")
                                      : tr("Messages with attachments cannot be scheduled yet"));
    m_attachButton->setEnabled(!m_sending && !m_attaching);
    m_attachButton->setVisible(!m_attaching);
    m_attachSpinner->setVisible(m_attaching);
    m_saveAndCloseButton->setEnabled(!m_sending);
    m_from->setEnabled(!m_sending);
    // A draft-upload notice from the store takes the place of the window's own state text for as
    // long as it lasts.
    const QString& state = m_uploadNotice.isEmpty() ? m_stateText : m_uploadNotice;
    m_stateLabel->setText(state);
    m_stateLabel->setVisible(!state.isEmpty());

    const std::optional<QDateTime> scheduled = scheduledAt();
    // The notice is hidden while sending but keeps its text, so it reappears unchanged if the send
    // fails.
    m_scheduleNotice->setVisible(scheduled && !m_sending);
    if (scheduled)
        m_scheduleNotice->setText(
            tr("Scheduled for ") + laterLabel(*scheduled) +
            tr(". Changing it cancels the schedule; send or schedule again when done."));

    m_ccToggle->setVisible(!m_showCc);
    m_bccToggle->setVisible(!m_showBcc);
    m_ccToggle->setEnabled(!m_sending);
    m_bccToggle->setEnabled(!m_sending);
    m_ccRow->setVisible(m_showCc);
    m_bccRow->setVisible(m_showBcc);
    for (QLineEdit* field : std::initializer_list<QLineEdit*>{m_to, m_cc, m_bcc, m_subject})
        field->setReadOnly(m_sending);
    m_editor->setReadOnly(m_sending);
    m_chips->setVisible(!m_files.empty());
    m_errorStrip->setText(shownText(m_errorText));
    m_errorStrip->setVisible(!m_errorText.isEmpty());
}

// What the store learns while uploading drafts (a conflict with another device, being offline,
// an expired session) is shown here while it holds: the window covers the status line.
void Compose::followDraftUploads() {
    const QString& status = m_store.statusMessage;
    // Only these three store statuses count. Any other status, including an empty one, clears the
    // notice.
    const bool aboutDrafts = status == texts::draftConflict || status == texts::draftsOffline ||
                             status == texts::draftsSessionExpired;
    const QString notice = aboutDrafts ? shownText(status) : QString();
    // Store changes arrive often, so the window is redrawn only when the notice text actually
    // changes.
    if (notice == m_uploadNotice)
        return;
    m_uploadNotice = notice;
    refresh();
}

void Compose::setSending(bool sending) {
    m_sending = sending;
    rebuildChips(); // the chips lose their remove buttons while sending
    refresh();
}

void Compose::setError(const QString& text) {
    m_errorText = text;
    refresh();
}

void Compose::setStateText(const QString& text) {
    m_stateText = text;
    refresh();
}

void Compose::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A reply arrives with its recipient: the cursor goes to the text.
    if (m_to->text().trimmed().isEmpty())
        m_to->setFocus();
    else
        m_editor->setFocus();
}

} // namespace tarnwick
