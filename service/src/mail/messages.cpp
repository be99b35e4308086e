#include "mail/messages.h"

#include "mail/folder_kind.h"
#include "util/crypto_util.h"
#include "util/text_util.h"
#include "util/time_util.h"

namespace tarnwick::service {

const char* const kMessageSelect =
    "SELECT m.id, m.mailbox_id, b.address, m.kind, f.folder_key, f.name, m.thread, m.subject, "
    "m.sender, m.recipients, m.cc, m.preview, m.body, m.has_html, m.has_attachments, "
    "m.received_at, m.is_read, m.flagged, m.snoozed_until, m.html "
    "FROM messages m JOIN mailboxes b ON b.id = m.mailbox_id "
    "JOIN folders f ON f.row = m.folder_row ";

nlohmann::json messageJson(const Statement& row, MessageView view, bool withHtml) {
    nlohmann::json record = {
        {"id", row.integer(0)},
        {"mailbox_id", row.integer(1)},
        {"address", row.text(2)},
        {"folder", row.text(3)},
        {"thread", row.text(6)},
        {"subject", row.text(7)},
        {"sender", row.text(8)},
        {"recipients", row.text(9)},
        {"cc", row.text(10)},
        {"preview", row.text(11)},
        {"body", row.text(12)},
        {"has_html", row.boolean(13)},
        {"has_attachments", row.boolean(14)},
        {"received_at", isoSeconds(row.integer(15))},
        {"is_read", row.boolean(16)},
        {"flagged", row.boolean(17)},
    };
    if (!row.isNull(18)) {
        record["snoozed_until"] = isoSeconds(row.integer(18));
    }
    if (withHtml) {
        record["html"] = row.text(19);
    }
    if (view != MessageView::Synchronised) {
        record["folder_name"] = row.text(5);
        record["ref"] = std::to_string(row.integer(0));
    }
    if (view == MessageView::ServerFolder) {
        record["folder_id"] = row.text(4);
    }
    if (view == MessageView::SearchResult) {
        record["folder"] = row.text(4);
    }
    return record;
}

std::int64_t allocateMessageIds(Transaction& tx, std::int64_t userId, std::int64_t count) {
    auto row = tx.query("UPDATE users SET next_message_id = next_message_id + ? WHERE id = ? "
                        "RETURNING next_message_id",
                        count, userId);
    row.step();
    return row.integer(0) - count;
}

StoredMessage insertMessage(Transaction& tx, std::int64_t userId, const NewMessage& message) {
    return insertMessageWithId(tx, userId, allocateMessageIds(tx, userId), message);
}

StoredMessage insertMessageWithId(Transaction& tx, std::int64_t userId, std::int64_t id,
                                  const NewMessage& message) {
    bool hasFiles = false;
    for (const NewAttachment& attachment : message.attachments) {
        hasFiles = hasFiles || !attachment.isInline;
    }
    const bool synced = isSynchronisedKind(message.kind);
    tx.run("INSERT INTO messages (user_id, id, mailbox_id, folder_row, kind, synced, thread, "
           "subject, sender, recipients, cc, preview, body, html, has_html, has_attachments, "
           "received_at, is_read, flagged, snoozed_until, junk_seen) "
           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
           userId, id, message.mailboxId, message.folderRow, message.kind, synced, message.thread,
           message.subject, message.sender, message.recipients, message.cc,
           makePreview(message.body), message.body, message.html, !message.html.empty(), hasFiles,
           message.receivedAt, message.isRead, message.flagged, message.snoozedUntil,
           message.junkSeen);
    const std::int64_t row = tx.lastInsertRowid();
    insertAttachments(tx, row, std::nullopt, message.attachments);
    if (synced) {
        tx.markMailArrived();
    }
    return {row, id};
}

void insertAttachments(Transaction& tx, std::optional<std::int64_t> messageRow,
                       std::optional<std::int64_t> draftRow,
                       const std::vector<NewAttachment>& attachments) {
    int position = 0;
    for (const NewAttachment& attachment : attachments) {
        // Identical files share their bytes: demo mail and forwards repeat the same files.
        const std::string hash = sha256(attachment.data);
        std::int64_t blobRow = 0;
        {
            auto found = tx.query("SELECT row FROM blobs WHERE hash = ?", hash);
            if (found.step()) {
                blobRow = found.integer(0);
            }
        }
        if (blobRow == 0) {
            auto insert = tx.query("INSERT INTO blobs (hash, data) VALUES (?, ?)", hash);
            insert.bindBlob(2, attachment.data);
            insert.run();
            blobRow = tx.lastInsertRowid();
        }
        tx.run("INSERT INTO attachments (message_row, draft_row, position, name, type, size, "
               "inline, blob_row) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
               messageRow, draftRow, position++, attachment.name, attachment.type,
               static_cast<std::int64_t>(attachment.data.size()), attachment.isInline, blobRow);
    }
}

std::optional<MessageLocation> findMessage(Transaction& tx, std::int64_t userId, std::int64_t id) {
    auto row = tx.query("SELECT row, id, mailbox_id, kind, restore_kind FROM messages "
                        "WHERE user_id = ? AND id = ?",
                        userId, id);
    if (!row.step()) {
        return std::nullopt;
    }
    return MessageLocation{row.integer(0), row.integer(1), row.integer(2), row.text(3),
                           row.optionalText(4)};
}

namespace {

// Renames are looked up by clients repeating a request whose reply they lost, which happens
// within minutes; older ones are forgotten.
constexpr std::int64_t kRenameMemoryMs = 7LL * 24 * 3600 * 1000;

// Keeps every old id of a message pointing at its newest id, so one look-up suffices.
void rememberRename(Transaction& tx, std::int64_t userId, std::int64_t oldId, std::int64_t newId) {
    const std::int64_t now = nowMs();
    tx.run("DELETE FROM message_renames WHERE user_id = ? AND renamed_at < ?", userId,
           now - kRenameMemoryMs);
    tx.run("UPDATE message_renames SET new_id = ? WHERE user_id = ? AND new_id = ?", newId, userId,
           oldId);
    tx.run("INSERT OR REPLACE INTO message_renames (user_id, old_id, new_id, renamed_at) "
           "VALUES (?, ?, ?, ?)",
           userId, oldId, newId, now);
}

} // namespace

std::int64_t moveMessage(Transaction& tx, std::int64_t userId, const MessageLocation& message,
                         std::int64_t folderRow) {
    auto folder = tx.query("SELECT kind FROM folders WHERE row = ?", folderRow);
    folder.step();
    const std::string targetKind = folder.text(0);
    const bool wasSynced = isSynchronisedKind(message.kind);
    const bool entersSet = isSynchronisedKind(targetKind) && !wasSynced;
    const std::int64_t id = entersSet ? allocateMessageIds(tx, userId) : message.id;
    // Remember where a message left the synchronised set from, so undo can put it back.
    const std::optional<std::string> restoreKind =
        wasSynced ? std::optional<std::string>(message.kind) : message.restoreKind;
    tx.run("UPDATE messages SET id = ?, folder_row = ?, kind = ?, synced = ?, restore_kind = ?, "
           "junk_seen = 1 WHERE row = ?",
           id, folderRow, targetKind, isSynchronisedKind(targetKind), restoreKind, message.row);
    if (entersSet) {
        rememberRename(tx, userId, message.id, id);
        tx.markMailArrived();
    }
    return id;
}

std::optional<MessageLocation> findMessageFollowingMoves(Transaction& tx, std::int64_t userId,
                                                         std::int64_t id) {
    if (auto message = findMessage(tx, userId, id)) {
        return message;
    }
    auto renamed =
        tx.query("SELECT new_id FROM message_renames WHERE user_id = ? AND old_id = ?", userId, id);
    if (!renamed.step()) {
        return std::nullopt;
    }
    return findMessage(tx, userId, renamed.integer(0));
}

std::optional<std::int64_t> folderOfKind(Transaction& tx, std::int64_t mailboxId,
                                         std::string_view kind) {
    auto row = tx.query("SELECT row FROM folders WHERE mailbox_id = ? AND kind = ? "
                        "ORDER BY position LIMIT 1",
                        mailboxId, kind);
    if (!row.step()) {
        return std::nullopt;
    }
    return row.integer(0);
}

nlohmann::json messageById(Transaction& tx, std::int64_t userId, std::int64_t id, MessageView view,
                           bool withHtml) {
    auto row =
        tx.query(std::string(kMessageSelect) + "WHERE m.user_id = ? AND m.id = ?", userId, id);
    if (!row.step()) {
        return nullptr;
    }
    return messageJson(row, view, withHtml);
}

} // namespace tarnwick::service
