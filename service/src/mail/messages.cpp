/*
 * Stores, reads, moves and formats mail messages. Rows read with kMessageSelect pass through
 * visitMessage, which emits the fields of one MessageView. The fields go either into a
 * nlohmann::json object (messageJson) or straight into JsonText (writeMessageJson), so both
 * outputs hold the same keys in the same order. Ids come from a per-user counter. A message
 * entering the synchronised set takes a fresh id, and rememberRename maps its old id so that
 * findMessageFollowingMoves still finds it. Attachment bytes are stored once per SHA-256 hash in
 * blobs, and attachment rows point at them.
 */
#include "mail/messages.h"

#include "mail/folder_kind.h"
#include "util/crypto_util.h"
#include "util/text_util.h"
#include "util/time_util.h"

namespace tarnwick::service {

// The column positions are fixed by visitMessage and by kMessageSelectId and
// kMessageSelectReceivedAt. Because of the inner joins, a message whose mailbox or folder row is
// missing is never returned.
const char* const kMessageSelect =
    "SELECT m.id, m.mailbox_id, b.address, m.kind, f.folder_key, f.name, m.thread, m.subject, "
    "m.sender, m.recipients, m.cc, m.preview, m.body, m.has_html, m.has_attachments, "
    "m.received_at, m.is_read, m.flagged, m.snoozed_until, m.html "
    "FROM messages m JOIN mailboxes b ON b.id = m.mailbox_id "
    "JOIN folders f ON f.row = m.folder_row ";

namespace {

// Every field of a message as one view shows it, in the order of their keys, which is the
// order JSON values print them in. Both ways of writing a message go through here.
template <typename Fields>
void visitMessage(const Statement& row, MessageView view, bool withHtml, Fields& fields) {
    // Only the synchronised view leaves out folder_name and ref. Every other view counts as
    // located.
    const bool located = view != MessageView::Synchronised;
    fields.text("address", row.text(2));
    fields.text("body", row.text(12));
    fields.text("cc", row.text(10));
    fields.boolean("flagged", row.boolean(17));
    // Search results send the folder's key as "folder", which names one exact folder. Other views
    // send the folder's kind, such as an inbox kind shared by many mailboxes.
    fields.text("folder", row.text(view == MessageView::SearchResult ? 4 : 3));
    if (view == MessageView::ServerFolder) {
        fields.text("folder_id", row.text(4));
    }
    if (located) {
        fields.text("folder_name", row.text(5));
    }
    fields.boolean("has_attachments", row.boolean(14));
    fields.boolean("has_html", row.boolean(13));
    // writeMessageJson always passes false here, so pages of many messages never carry HTML
    // bodies.
    if (withHtml) {
        fields.text("html", row.text(19));
    }
    fields.integer("id", row.integer(0));
    fields.boolean("is_read", row.boolean(16));
    fields.integer("mailbox_id", row.integer(1));
    fields.text("preview", row.text(11));
    // The raw integer is kept for paging. Clients get it formatted by isoSeconds.
    fields.text("received_at", isoSeconds(row.integer(15)));
    fields.text("recipients", row.text(9));
    if (located) {
        fields.text("ref", std::to_string(row.integer(0)));
    }
    fields.text("sender", row.text(8));
    // A null snooze time leaves the key out, rather than sending null.
    if (!row.isNull(18)) {
        fields.text("snoozed_until", isoSeconds(row.integer(18)));
    }
    fields.text("subject", row.text(7));
    fields.text("thread", row.text(6));
}

// nlohmann::json objects keep their keys sorted, so the alphabetical call order in visitMessage
// has no effect on this output.
struct ValueFields {
    nlohmann::json record = nlohmann::json::object();
    void text(const char* key, std::string value) { record[key] = std::move(value); }
    void integer(const char* key, std::int64_t value) { record[key] = value; }
    void boolean(const char* key, bool value) { record[key] = value; }
};

// This writes keys in call order. Only the alphabetical order of visitMessage's calls makes its
// text match what ValueFields prints.
struct TextFields {
    JsonText& out;
    void text(const char* key, const std::string& value) {
        out.key(key);
        out.string(value);
    }
    void integer(const char* key, std::int64_t value) {
        out.key(key);
        out.integer(value);
    }
    void boolean(const char* key, bool value) {
        out.key(key);
        out.boolean(value);
    }
};

} // namespace

nlohmann::json messageJson(const Statement& row, MessageView view, bool withHtml) {
    ValueFields fields;
    visitMessage(row, view, withHtml, fields);
    return std::move(fields.record);
}

void writeMessageJson(JsonText& out, const Statement& row, MessageView view) {
    TextFields fields{out};
    // The braces are written here, so the caller must not open the object itself.
    out.beginObject();
    visitMessage(row, view, false, fields);
    out.endObject();
}

std::int64_t allocateMessageIds(Transaction& tx, std::int64_t userId, std::int64_t count) {
    // One statement bumps the counter and reads back the new value. The ids handed out are [new -
    // count, new). For example, next_message_id 100 and count 3 become 103, and the function
    // returns 100 for ids 100, 101 and 102.
    auto row = tx.query("UPDATE users SET next_message_id = next_message_id + ? WHERE id = ? "
                        "RETURNING next_message_id",
                        count, userId);
    row.step();
    return row.integer(0) - count;
}

StoredMessage insertMessage(Transaction& tx, std::int64_t userId, const NewMessage& message) {
    // count defaults to 1, so this takes a single fresh id.
    return insertMessageWithId(tx, userId, allocateMessageIds(tx, userId), message);
}

StoredMessage insertMessageWithId(Transaction& tx, std::int64_t userId, std::int64_t id,
                                  const NewMessage& message) {
    // Only non-inline attachments count, so a message with only inline images gets has_attachments
    // false.
    bool hasFiles = false;
    for (const NewAttachment& attachment : message.attachments) {
        hasFiles = hasFiles || !attachment.isInline;
    }
    const bool synced = isSynchronisedKind(message.kind);
    // has_html is derived from a non-empty html, and the preview is built from the plain body.
    tx.run("INSERT INTO messages (user_id, id, mailbox_id, folder_row, kind, synced, thread, "
           "subject, sender, recipients, cc, preview, body, html, has_html, has_attachments, "
           "received_at, is_read, flagged, snoozed_until, junk_seen) "
           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
           userId, id, message.mailboxId, message.folderRow, message.kind, synced, message.thread,
           message.subject, message.sender, message.recipients, message.cc,
           makePreview(message.body), message.body, message.html, !message.html.empty(), hasFiles,
           message.receivedAt, message.isRead, message.flagged, message.snoozedUntil,
           message.junkSeen);
    // The table row, not the per-user id, is what attachments reference. Both are returned.
    const std::int64_t row = tx.lastInsertRowid();
    insertAttachments(tx, row, std::nullopt, message.attachments);
    if (synced) {
        // Only messages of a synchronised kind mark the transaction.
        tx.markMailArrived();
    }
    return {row, id};
}

void insertAttachments(Transaction& tx, std::optional<std::int64_t> messageRow,
                       std::optional<std::int64_t> draftRow,
                       const std::vector<NewAttachment>& attachments) {
    // Positions follow the vector's order, starting at 0.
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
        // blobRow is still 0 when no blob with this hash was found, so the bytes are stored now.
        if (blobRow == 0) {
            auto insert = tx.query("INSERT INTO blobs (hash, data) VALUES (?, ?)", hash);
            // The bytes are bound as parameter 2 with bindBlob, instead of through the query's
            // argument list.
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
    // Each rename first drops this user's entries older than kRenameMemoryMs, so the table holds
    // only recent moves.
    tx.run("DELETE FROM message_renames WHERE user_id = ? AND renamed_at < ?", userId,
           now - kRenameMemoryMs);
    // This flattens chains. If A was renamed to B and B now becomes C, the A entry is changed to
    // C, so a single look-up from A lands on C.
    tx.run("UPDATE message_renames SET new_id = ? WHERE user_id = ? AND new_id = ?", newId, userId,
           oldId);
    // OR REPLACE overwrites any entry that conflicts with the new one instead of failing.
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
    // Only a move from outside the synchronised set into it takes a new id. Moves within the set,
    // or out of it, keep the id.
    const bool entersSet = isSynchronisedKind(targetKind) && !wasSynced;
    const std::int64_t id = entersSet ? allocateMessageIds(tx, userId) : message.id;
    // Remember where a message left the synchronised set from, so undo can put it back.
    const std::optional<std::string> restoreKind =
        wasSynced ? std::optional<std::string>(message.kind) : message.restoreKind;
    // Every move sets junk_seen = 1, so a moved message never counts as unseen junk in the mailbox
    // list.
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
    // The renames table is consulted only when the id itself is gone. Because rememberRename
    // flattens chains, one more look-up is enough.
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
    // When several folders share a kind, the first by position wins.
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
