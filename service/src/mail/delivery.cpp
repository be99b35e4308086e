/*
 * Files mail into mailboxes, all within the caller's Transaction. findDestination resolves a
 * folder text to a folder of the mailbox and its owner. deliverToMailbox builds a NewMessage for
 * insertMessage and runs rules on inbox arrivals. deliverToAddresses finds every mailbox with a
 * given address and delivers to each inbox.
 */
#include "mail/delivery.h"

#include "http/api_error.h"
#include "mail/folder_kind.h"
#include "mail/mailboxes.h"
#include "mail/rules.h"
#include "util/crypto_util.h"
#include "util/time_util.h"

namespace tarnwick::service {

namespace {

struct Destination {
    std::int64_t userId;
    std::int64_t folderRow;
    std::string kind;
};

Destination findDestination(Transaction& tx, std::int64_t mailboxId, std::string_view folder) {
    // A kind ("inbox", "junk", ...) comes first; otherwise the text is a folder id.
    auto row = tx.query("SELECT b.user_id, f.row, f.kind FROM folders f "
                        "JOIN mailboxes b ON b.id = f.mailbox_id "
                        "WHERE f.mailbox_id = ?1 AND (f.kind = ?2 AND f.kind <> 'custom' "
                        "OR f.folder_key = ?2) ORDER BY f.kind = ?2 DESC, f.position LIMIT 1",
                        mailboxId, folder);
    // A kind match sorts ahead of a key match, then the lowest position wins: "junk" finds the
    // junk folder even when a custom folder has the key "junk". "custom" never selects by kind,
    // only a folder whose key is "custom".
    if (!row.step()) {
        throw ApiError(400, "That folder does not exist.");
    }
    return {row.integer(0), row.integer(1), row.text(2)};
}

} // namespace

std::string newThreadKey() {
    // Eight random bytes in hex after "t", 17 characters in all.
    return "t" + toHex(randomBytes(8));
}

DeliveredMessage deliverToMailbox(Transaction& tx, std::int64_t mailboxId, std::string_view folder,
                                  const IncomingMail& mail) {
    const Destination destination = findDestination(tx, mailboxId, folder);
    NewMessage message;
    message.mailboxId = mailboxId;
    message.folderRow = destination.folderRow;
    message.kind = destination.kind;
    message.thread = mail.thread.empty() ? newThreadKey() : mail.thread;
    message.subject = mail.subject;
    message.sender = mail.sender;
    message.recipients = mail.recipients;
    message.cc = mail.cc;
    message.body = mail.body;
    message.html = mail.html;
    // A receivedAt of 0 means now.
    message.receivedAt = mail.receivedAt != 0 ? mail.receivedAt : nowMs();
    // Mail filed into a sent folder starts read; mail in any other folder starts unread.
    message.isRead = destination.kind == folder_kind::sent;
    message.attachments = mail.attachments;
    const StoredMessage stored = insertMessage(tx, destination.userId, message);
    if (destination.kind == folder_kind::inbox) {
        applyRulesToArrival(tx, destination.userId, stored.row);
    }
    // The id is read back by row once any rules have run.
    auto after = tx.query("SELECT id FROM messages WHERE row = ?", stored.row);
    after.step();
    return {destination.userId, mailboxId, after.integer(0)};
}

std::vector<DeliveredMessage> deliverToAddresses(Transaction& tx,
                                                 const std::vector<std::string>& addresses,
                                                 const IncomingMail& mail) {
    std::vector<std::int64_t> mailboxIds;
    for (const std::string& address : addresses) {
        auto rows = tx.query("SELECT id FROM mailboxes WHERE address = ? COLLATE NOCASE "
                             "ORDER BY id",
                             address);
        // Matching ignores case. An address listed twice adds its mailboxes twice, and each then
        // gets two copies. All ids are gathered before the first insert.
        while (rows.step()) {
            mailboxIds.push_back(rows.integer(0));
        }
    }
    std::vector<DeliveredMessage> delivered;
    for (std::int64_t mailboxId : mailboxIds) {
        delivered.push_back(deliverToMailbox(tx, mailboxId, folder_kind::inbox, mail));
    }
    return delivered;
}

} // namespace tarnwick::service
