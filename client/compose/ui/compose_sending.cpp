// Attaching files and handing the message to the store to send now or later.
#include "client/attachments/ui/attachment_chip.h"
#include "client/compose/sending.h"
#include "client/compose/ui/compose_window.h"
#include "client/later/ui/pick_later.h"
#include "client/platform/platform.h"
#include "client/widgets/flow_layout.h"

#include <QLineEdit>
#include <QPointer>
#include <QTextEdit>

namespace tarnwick {

// Attaches files chosen through the platform's file chooser. A call made while sending or while
// already attaching returns at once. m_attaching is set and the window redrawn before the chooser
// opens, so the attach button hides and its spinner shows while the user picks.
QCoro::Task<> Compose::attachFiles() {
    if (m_sending || m_attaching)
        co_return;
    m_attaching = true;
    refresh();
    // The window deletes itself when it closes, and that can happen while the chooser is open. So
    // the QPointer is checked after each await, before any member is touched.
    QPointer<Compose> self(this);
    std::shared_ptr<FileChooser> chooser = platform().files;
    try {
        if (!chooser)
            throw std::runtime_error("no file chooser");
        std::vector<ChosenFile> chosen = co_await chooser->chooseFiles();
        if (!self)
            co_return;
        if (!chosen.empty()) {
            // attachChosen adds the accepted files to m_files. When it turns files away it returns
            // a refusal text. An empty refusal leaves the error text as it was.
            const QString refusal = attachChosen(m_files, chosen);
            if (!refusal.isEmpty())
                m_errorText = refusal;
            rebuildChips();
        }
    } catch (...) {
        // Every failure lands here, including the missing chooser and a throwing chooseFiles. The
        // user sees one error text, and m_attaching is still reset below.
        if (!self)
            co_return;
        m_errorText = texts::couldNotAttach;
    }
    m_attaching = false;
    refresh();
}

void Compose::rebuildChips() {
    // Chips are rebuilt from m_files every time. The old child widgets and the old layout are
    // deleted first, because a widget will not take a second layout while it still has one.
    qDeleteAll(m_chips->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    delete m_chips->layout();
    auto* flow = new FlowLayout(8, m_chips);
    flow->setContentsMargins(16, 8, 16, 8);
    for (std::size_t i = 0; i < m_files.size(); ++i) {
        const AttachedFile& file = m_files[i];
        std::function<void()> remove;
        if (!m_sending)
            remove = [this, name = file.name, i] {
                if (i < m_files.size() && m_files[i].name == name)
                    m_files.erase(m_files.begin() + qsizetype(i));
                m_errorText.clear();
                rebuildChips();
                refresh();
            };
        flow->addWidget(new AttachmentChip(file.name, file.type, file.bytes.size(), {},
                                           std::move(remove), m_chips));
    }
    refresh();
}

// Sends now, or schedules when `at` is given. It needs a mailbox, a recipient and non-blank plain
// body text. The draft is saved first; if that save fails, the form is unlocked again and nothing
// is sent.
QCoro::Task<> Compose::sendNow(std::optional<QDateTime> at) {
    if (m_sending || !m_mailboxId)
        co_return;
    if (m_to->text().trimmed().isEmpty() || currentPlainBody().trimmed().isEmpty()) {
        setError(texts::addRecipientAndMessage);
        co_return;
    }
    m_errorText.clear();
    m_stateText = at ? tr("Scheduling…") : tr("Sending…");
    setSending(true);
    QPointer<Compose> self(this);
    const bool saved = co_await persistDraft();
    if (!self)
        co_return;
    if (!saved) {
        m_stateText.clear();
        setSending(false);
        co_return;
    }
    OutgoingMail mail;
    mail.mailboxId = *m_mailboxId;
    mail.recipient = m_to->text().trimmed();
    mail.subject = m_subject->text();
    mail.body = currentPlainBody();
    mail.files = m_files;
    mail.bcc = m_bcc->text().trimmed();
    mail.cc = m_cc->text().trimmed();
    mail.html = currentHtmlBody();
    mail.draft = *m_draft;
    mail.replyToId = m_replyToId;
    mail.sendAt = at;
    const std::optional<QString> failure = co_await send(m_store, std::move(mail));
    if (!self)
        co_return;
    // A failure text goes to the error strip and clears the state text. With no failure, the state
    // text reads "Scheduled" when `at` was given and "Sent" otherwise.
    m_errorText = failure.value_or(QString());
    m_stateText = failure ? QString() : at ? tr("Scheduled") : tr("Sent");
    setSending(false);
    if (!failure) {
        m_mayClose = true;
        // m_mayClose is set first. QDialog::done is then called by its qualified name, which
        // bypasses this class's own done override.
        QDialog::done(QDialog::Accepted);
    }
}

QCoro::Task<> Compose::sendLater() {
    if (m_sending || !m_mailboxId)
        co_return;
    QPointer<Compose> self(this);
    // Cancelling the picker yields no time, and nothing happens. sendNow runs its own checks
    // again, because the state may have changed while the picker was open.
    std::optional<QDateTime> at = co_await pickLater(this, tr("Send later"));
    if (self && at)
        co_await sendNow(at);
}

} // namespace tarnwick
