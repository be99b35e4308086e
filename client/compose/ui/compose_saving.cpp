// Saving the draft while the user types, and closing only once the text is safe.
#include "client/base/async.h"
#include "client/compose/ui/compose_window.h"
#include "client/format/date_labels.h"
#include "client/platform/platform.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QPointer>

namespace tarnwick {

void Compose::changed() {
    if (m_sending)
        return;
    if (snapshot() == m_baseline) {
        // Back to how it opened: nothing to save.
        m_saveTimer.stop();
        m_dirty = false;
        return;
    }
    m_dirty = true;
    ++m_edits;
    m_saveTimer.start(); // restarts: a burst of typing saves once, after the last key
}

QCoro::Task<bool> Compose::persistDraft(DraftUpload upload) {
    m_saveTimer.stop();
    const int edits = m_edits;
    ComposedDraft fields;
    fields.mailboxId = m_mailboxId;
    fields.recipient = m_to->text().trimmed();
    fields.cc = m_cc->text().trimmed();
    fields.bcc = m_bcc->text().trimmed();
    fields.subject = m_subject->text();
    fields.body = currentPlainBody();
    fields.html = currentHtmlBody();
    fields.replyToId = m_replyToId;

    // The step is a plain lambda handing over to a coroutine function: GCC 12 destroys the
    // captures of a capturing coroutine lambda twice.
    // The step holds the chain too: a save outlives a window that goes away meanwhile.
    auto saves = m_saves;
    auto step = [self = QPointer<Compose>(this), store = &m_store, draft = m_draft,
                 lastResult = m_lastSaveResult, fields, upload, edits,
                 saves] { return saveStep(self, store, draft, lastResult, fields, upload, edits); };
    // Each save waits for the one before, so it builds on the version that one got back.
    const bool saved = co_await saves->run(std::move(step));
    co_return saved;
}

QCoro::Task<bool> Compose::saveStep(QPointer<Compose> self, MailStore* store,
                                    std::shared_ptr<std::optional<Record>> draft,
                                    std::shared_ptr<bool> lastResult, ComposedDraft fields,
                                    DraftUpload upload, int edits) {
    bool saved = false;
    try {
        Record stored = co_await saveComposedDraft(*store, *draft, fields, upload);
        *draft = stored;
        saved = true;
    } catch (...) {
    }
    *lastResult = saved;
    if (self && saved) {
        if (self->m_edits == edits)
            self->m_dirty = false;
        self->setStateText(tr("Draft saved at ") + internal::clock(now().toLocalTime()));
    } else if (self) {
        self->setError(texts::couldNotSaveDraftOnDevice);
    }
    co_return saved;
}

QCoro::Task<> Compose::closeSaving() {
    if (m_sending || m_closing)
        co_return;
    m_closing = true;
    QPointer<Compose> self(this);
    bool saved = true;
    if (m_dirty) {
        saved = co_await persistDraft();
    } else {
        auto saves = m_saves;
        auto lastResult = m_lastSaveResult;
        co_await saves->drain();
        saved = *lastResult;
    }
    if (!self)
        co_return;
    m_closing = false;
    if (saved) {
        m_mayClose = true;
        QDialog::done(QDialog::Accepted);
    }
}

QCoro::Task<> Compose::saveAndClose() {
    if (m_sending)
        co_return;
    QPointer<Compose> self(this);
    const bool saved = co_await persistDraft();
    if (self && saved) {
        m_mayClose = true;
        QDialog::done(QDialog::Accepted);
    }
}

void Compose::done(int result) {
    // Escape, the window's close button and any other way out save first.
    if (m_mayClose)
        QDialog::done(result);
    else
        detach(closeSaving());
}

void Compose::closeEvent(QCloseEvent* event) {
    if (m_mayClose) {
        QDialog::closeEvent(event);
        return;
    }
    event->ignore();
    detach(closeSaving());
}

void Compose::onApplicationState(Qt::ApplicationState state) {
    // Leaving the app with unsaved edits keeps them on the device; no upload on the way out.
    if (state != Qt::ApplicationActive && m_dirty)
        detach(persistDraft(DraftUpload::DeviceOnly));
}

} // namespace tarnwick
