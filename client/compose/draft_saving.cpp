/*
 * Copies the compose window's fields into the store's draft fields and awaits the store's local
 * save. The upload choice decides whether the store uploads the draft afterwards or keeps it on
 * the device.
 */
#include "client/compose/draft_saving.h"

#include "client/store/mail_store.h"

namespace tarnwick {

QCoro::Task<Record> saveComposedDraft(MailStore& store, std::optional<Record> editing,
                                      ComposedDraft fields, DraftUpload upload) {
    MailStore::DraftFields saved;
    saved.editing = std::move(editing);
    saved.mailboxId = fields.mailboxId;
    saved.recipient = fields.recipient;
    saved.cc = fields.cc;
    saved.bcc = fields.bcc;
    saved.subject = fields.subject;
    saved.body = fields.body;
    saved.html = fields.html;
    saved.replyToId = fields.replyToId;
    // Separate statements: GCC 12 destroys temporaries of a conditional inside a co_await
    // operand twice.
    const MailStore::AfterSave after = upload == DraftUpload::Start
                                           ? MailStore::AfterSave::Upload
                                           : MailStore::AfterSave::StayLocal;
    // The result is the record the store now holds for the draft, as returned by the save, not the
    // fields passed in.
    Record stored = co_await store.saveLocalDraft(std::move(saved), after);
    co_return stored;
}

} // namespace tarnwick
