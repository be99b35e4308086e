/*
 * A modal editor for one mailbox's signature, with a capped plain-text field, a live counter, an
 * error line, and Cancel and Save buttons. Every edit runs limitLength, which trims the text to
 * maxLength and refreshes the counter. Save starts the save coroutine, which locks the inputs
 * through setSaving and awaits the service. On success it accepts; on failure it unlocks and shows
 * the reason. reject does nothing while a save is pending, and openSignatureDialog chooses the
 * parent and makes the dialog delete itself once closed.
 */
#include "client/compose/ui/signature_dialog.h"

#include "client/base/async.h"
#include "client/base/shown_text.h"
#include "client/compose/signatures.h"
#include "client/service/errors.h"
#include "client/theme/palette.h"
#include "client/theme/ui/theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>

namespace tarnwick {
namespace {

// Fixed dialog width in pixels; the field's height is kept between kMinLines and kMaxLines text
// lines.
constexpr int kWidth = 440;
constexpr int kMinLines = 4;
constexpr int kMaxLines = 8;

// Colours a label's text through the WindowText role of its palette, converting the theme colour
// with themeColor.
void setColour(QWidget* widget, Argb colour) {
    QPalette colours = widget->palette();
    colours.setColor(QPalette::WindowText, themeColor(colour));
    widget->setPalette(colours);
}

} // namespace

SignatureDialog::SignatureDialog(MailStore& store, Record mailbox, QWidget* parent)
    : QDialog(parent), m_store(store), m_mailbox(std::move(mailbox)) {
    setObjectName(QStringLiteral("signatureDialog"));
    setWindowTitle(tr("Signature for ") + m_mailbox.text("address"));
    setFixedWidth(kWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(10);

    // The heading repeats the window title, so it also shows the mailbox's address.
    auto* title = new QLabel(windowTitle(), this);
    title->setFont(uiFont(17, Weight::SemiBold));
    title->setWordWrap(true);
    column->addWidget(title);
    auto* note =
        new QLabel(tr("Added under new messages and replies you send from this account."), this);
    note->setObjectName(QStringLiteral("signatureNote"));
    note->setFont(uiFont(12.5));
    note->setWordWrap(true);
    setColour(note, sub());
    column->addWidget(note);

    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("signatureText"));
    m_text->setAccessibleName(tr("Signature"));
    m_text->setPlaceholderText(tr("Name\nCompany · phone"));
    // Starts from the mailbox record's stored signature, which the limitLength call below shortens
    // if it is over the limit.
    m_text->setPlainText(m_mailbox.text("signature"));
    m_text->setTabChangesFocus(true);
    m_text->setStyleSheet(QStringLiteral("QPlainTextEdit#signatureText { border: 1px solid %1; "
                                         "border-radius: 6px; padding: 6px; }")
                              .arg(themeColor(tarnwick::palette().fieldLine).name()));
    // Height bounds come from the font's line spacing. With a spacing of 17 and a document margin
    // of 4, frame is 2 × (4 + 8) = 24, so the field spans 4 × 17 + 24 = 92 to 8 × 17 + 24 = 160
    // pixels.
    const int line = QFontMetrics(m_text->font()).lineSpacing();
    const int frame = 2 * (int(m_text->document()->documentMargin()) + 8);
    m_text->setMinimumHeight(kMinLines * line + frame);
    m_text->setMaximumHeight(kMaxLines * line + frame);
    column->addWidget(m_text);

    m_counter = new QLabel(this);
    m_counter->setObjectName(QStringLiteral("signatureCounter"));
    m_counter->setFont(uiFont(11.5));
    m_counter->setAlignment(Qt::AlignRight);
    setColour(m_counter, sub());
    column->addWidget(m_counter);

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("signatureError"));
    m_error->setWordWrap(true);
    setColour(m_error, flagRed());
    m_error->hide();
    column->addWidget(m_error);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    setButtonKind(m_cancel, ButtonKind::Text);
    // The connection goes through the virtual reject, so the override below decides whether Cancel
    // closes the dialog.
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_save = new QPushButton(tr("Save"), this);
    m_save->setObjectName(QStringLiteral("save"));
    setButtonKind(m_save, ButtonKind::Filled);
    // The save task is detached: the click handler returns at once, and a second click during the
    // save is stopped by m_saving.
    connect(m_save, &QPushButton::clicked, this, [this] { detach(save()); });
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    column->addLayout(buttons);

    // The connection is made before the first direct call, so every later edit is also trimmed;
    // the direct call fills the counter at once.
    connect(m_text, &QPlainTextEdit::textChanged, this, &SignatureDialog::limitLength);
    limitLength();
    m_text->setFocus();
    // The caret starts after the existing text, so typing continues the signature.
    m_text->moveCursor(QTextCursor::End);
}

// Keeps the text within its limit (pasting may go over it) and shows the count.
void SignatureDialog::limitLength() {
    const QString text = m_text->toPlainText();
    // Example: pasting 30 characters into 1990 gives 2020, so the text is cut to its first 2000
    // and the counter reads 2000/2000.
    if (text.size() > maxLength) {
        // Without the blocker, setPlainText would emit textChanged and call this method again from
        // inside itself.
        QSignalBlocker quiet(m_text);
        m_text->setPlainText(text.left(maxLength));
        // setPlainText leaves the caret at the start, so it is moved back to the end.
        m_text->moveCursor(QTextCursor::End);
    }
    // The count is taken from the untrimmed text but capped at maxLength, so it matches what the
    // field now holds.
    m_counter->setText(
        QStringLiteral("%1/%2").arg(std::min<qsizetype>(text.size(), maxLength)).arg(maxLength));
}

void SignatureDialog::reject() {
    // Escape and Cancel both land here; while a save is running the dialog stays open, so the
    // result can still be shown in it.
    if (!m_saving)
        QDialog::reject();
}

void SignatureDialog::setSaving(bool saving) {
    // Locks or unlocks the Save label and state, Cancel and the text field together, so the text
    // cannot change while it is being sent.
    m_saving = saving;
    m_save->setText(saving ? tr("Saving…") : tr("Save"));
    m_save->setEnabled(!saving);
    m_cancel->setEnabled(!saving);
    m_text->setReadOnly(saving);
}

QCoro::Task<> SignatureDialog::save() {
    // A repeated call during a save returns without sending a second request.
    if (m_saving)
        co_return;
    // The dialog can be destroyed while the save is awaited; the guarded pointer is then null, and
    // the check after the await stops before any member is touched.
    QPointer<SignatureDialog> self(this);
    setSaving(true);
    m_error->hide();
    QString failure;
    try {
        // Service refusals keep their own message; any other exception shows the generic
        // could-not-save text.
        co_await Signatures::saveSignature(m_store, m_mailbox, m_text->toPlainText());
    } catch (const AccountError& refused) {
        failure = refused.message();
    } catch (...) {
        failure = shownText(texts::couldNotSaveSignature);
    }
    if (!self)
        co_return;
    setSaving(false);
    // An empty failure means the save went through, and accept closes the dialog, which deletes
    // itself when it was opened by openSignatureDialog.
    if (failure.isEmpty()) {
        accept();
        co_return;
    }
    // The typed text stays in the field so the user can try again.
    m_error->setText(shownText(failure));
    m_error->show();
}

void openSignatureDialog(MailStore& store, QWidget* parent, const Record& mailbox) {
    // Asked from a dialog over the window (the accounts), it goes over that dialog: that one
    // waits for it, and has the keyboard back when it closes.
    QWidget* over = QApplication::activeModalWidget();
    // Only an active modal widget whose parent is exactly `parent` is used; none, or one under
    // some other widget, falls back to `parent`.
    if (!over || over->parentWidget() != parent)
        over = parent;
    auto* dialog = new SignatureDialog(store, mailbox, over);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // open() shows the dialog window-modal and returns at once instead of running a nested event
    // loop.
    dialog->open();
}

} // namespace tarnwick
