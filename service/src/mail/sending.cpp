/*
 * Turns a stored draft into sent mail. loadSendable checks the draft, its mailbox and that it has
 * at least one recipient; checkSendable runs only that check. sendDraftNow then builds one
 * IncomingMail from the draft, its stored attachments plus any passed in, a quoted sender line and
 * a thread key. It files that mail in the mailbox's Sent folder, delivers it to the extracted
 * addresses, then records the draft as sent and deletes it.
 */
#include "mail/sending.h"

#include "http/api_error.h"
#include "mail/accounts.h"
#include "mail/delivery.h"
#include "mail/drafts.h"
#include "mail/folder_kind.h"
#include "mail/mailboxes.h"
#include "util/text_util.h"
#include "util/time_util.h"

namespace tarnwick::service {

namespace {

// Returns the draft's stored attachments in their saved position, with each blob's data joined in.
std::vector<NewAttachment> draftAttachments(Transaction& tx, std::int64_t draftRow) {
    std::vector<NewAttachment> files;
    auto rows = tx.query("SELECT a.name, a.type, b.data, a.inline FROM attachments a "
                         "JOIN blobs b ON b.row = a.blob_row WHERE a.draft_row = ? "
                         "ORDER BY a.position",
                         draftRow);
    while (rows.step()) {
        files.push_back({rows.text(0), rows.text(1), rows.blob(2), rows.boolean(3)});
    }
    return files;
}

// Quotes and backslashes are removed from the name rather than escaped, which keeps the quoted
// form well formed. Example: the name Sales, North with address a@b gives "Sales, North" <a@b>.
std::string senderText(Transaction& tx, std::int64_t userId, const std::string& address) {
    const std::string name = userDisplayName(tx, userId);
    if (name.empty()) {
        return address;
    }
    // Quote the name so commas in it do not split the address list.
    std::string quoted;
    for (char c : name) {
        if (c != '"' && c != '\\') {
            quoted.push_back(c);
        }
    }
    return "\"" + quoted + "\" <" + address + ">";
}

// A reply joins the thread of the message it answers when that message belongs to the user and has
// a non-empty thread. Otherwise the mail starts a new thread.
std::string conversationOf(Transaction& tx, std::int64_t userId,
                           std::optional<std::int64_t> replyToId) {
    if (replyToId) {
        auto row = tx.query("SELECT thread FROM messages WHERE user_id = ? AND id = ?", userId,
                            *replyToId);
        if (row.step() && !row.text(0).empty()) {
            return row.text(0);
        }
    }
    return newThreadKey();
}

// Returns the draft and fills mailbox through the out-parameter. draftByRow is not given the user,
// so the user check comes from findMailbox, which must find the draft's mailbox for this user.
DraftRow loadSendable(Transaction& tx, std::int64_t userId, std::int64_t draftRow,
                      MailboxInfo& mailbox) {
    auto draft = draftByRow(tx, draftRow);
    if (!draft) {
        throw ApiError(404, "Draft not found.");
    }
    auto found = draft->mailboxId ? findMailbox(tx, userId, *draft->mailboxId) : std::nullopt;
    if (!found) {
        throw ApiError(400, "Choose the account to send from.");
    }
    mailbox = *found;
    // Bcc counts here, so a draft whose only recipients are in Bcc can still be sent.
    if (extractAddresses(draft->recipient + "," + draft->cc + "," + draft->bcc).empty()) {
        throw ApiError(400, "Add at least one recipient.");
    }
    return *draft;
}

} // namespace

void checkSendable(Transaction& tx, std::int64_t userId, std::int64_t draftRow) {
    MailboxInfo mailbox{};
    loadSendable(tx, userId, draftRow, mailbox);
}

SentMessage sendDraftNow(Transaction& tx, std::int64_t userId, std::int64_t draftRow,
                         const std::vector<NewAttachment>& attachments) {
    MailboxInfo mailbox{};
    const DraftRow draft = loadSendable(tx, userId, draftRow, mailbox);
    // The draft's attachments come first, followed by the ones passed in.
    std::vector<NewAttachment> files = draftAttachments(tx, draftRow);
    files.insert(files.end(), attachments.begin(), attachments.end());

    IncomingMail mail;
    mail.sender = senderText(tx, userId, mailbox.address);
    mail.recipients = draft.recipient;
    mail.cc = draft.cc;
    mail.subject = draft.subject;
    mail.body = draft.body;
    mail.html = draft.html;
    mail.thread = conversationOf(tx, userId, draft.replyToId);
    mail.receivedAt = nowMs();
    mail.attachments = std::move(files);

    // The Sent copy is filed from the same IncomingMail that recipients receive, and that mail
    // carries no bcc field.
    const DeliveredMessage sent = deliverToMailbox(tx, mailbox.id, folder_kind::sent, mail);
    // Bcc recipients get the mail, but their addresses are not shown to anyone else.
    const auto addresses = extractAddresses(draft.recipient + "," + draft.cc + "," + draft.bcc);
    const auto delivered = deliverToAddresses(tx, addresses, mail);
    // The draft is recorded as sent before it is deleted.
    rememberSentDraft(tx, draftRow, sent.id);
    deleteDraft(tx, draftRow);
    return {sent.id, static_cast<int>(delivered.size())};
}

} // namespace tarnwick::service
