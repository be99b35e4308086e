/*
 * Reads a user's mailboxes and their folders from the database and turns the rows into JSON
 * records or MailboxInfo values. Every mailbox query filters on user_id as well as id, so another
 * user's mailbox reads as absent. requireMailbox turns that absence into a 404, and
 * requireModifiable turns a read-only mailbox into a 409 that carries reconnect details.
 * listMailboxes and mailboxJson share one SELECT, so both give the same record shape.
 */
#include "mail/mailboxes.h"

#include "http/api_error.h"

namespace tarnwick::service {

namespace {

// mailboxRecord reads these columns by index. Column 8 counts this mailbox's junk messages that
// are unread and have junk_seen = 0; moveMessage sets junk_seen = 1, so a moved message stops
// counting. The trailing space lets a WHERE clause be appended directly.
constexpr const char* kMailboxSelect =
    "SELECT b.id, b.address, b.provider, b.label, b.grp, b.signature, b.can_modify, "
    "b.last_error, (SELECT COUNT(*) FROM messages m WHERE m.mailbox_id = b.id AND "
    "m.kind = 'junk' AND m.is_read = 0 AND m.junk_seen = 0) FROM mailboxes b ";

// Each index must match a column of kMailboxSelect. A new column is safest appended at the end so
// that no index shifts.
nlohmann::json mailboxRecord(const Statement& row) {
    return {
        {"id", row.integer(0)},          {"address", row.text(1)},
        {"provider", row.text(2)},       {"label", row.text(3)},
        {"group", row.text(4)},          {"signature", row.text(5)},
        {"can_modify", row.boolean(6)},  {"last_error", row.text(7)},
        {"junk_unread", row.integer(8)},
    };
}

} // namespace

nlohmann::json listMailboxes(Transaction& tx, std::int64_t userId) {
    nlohmann::json list = nlohmann::json::array();
    auto rows = tx.query(
        std::string(kMailboxSelect) + "WHERE b.user_id = ? ORDER BY b.position, b.id", userId);
    while (rows.step()) {
        list.push_back(mailboxRecord(rows));
    }
    return list;
}

nlohmann::json mailboxJson(Transaction& tx, std::int64_t userId, std::int64_t mailboxId) {
    auto row = tx.query(std::string(kMailboxSelect) + "WHERE b.user_id = ? AND b.id = ?", userId,
                        mailboxId);
    // A missing or foreign mailbox gives JSON null instead of throwing.
    return row.step() ? mailboxRecord(row) : nlohmann::json(nullptr);
}

std::optional<MailboxInfo> findMailbox(Transaction& tx, std::int64_t userId,
                                       std::int64_t mailboxId) {
    auto row = tx.query("SELECT id, provider, address, can_modify, last_error FROM mailboxes "
                        "WHERE user_id = ? AND id = ?",
                        userId, mailboxId);
    if (!row.step()) {
        return std::nullopt;
    }
    return MailboxInfo{row.integer(0), row.text(1), row.text(2), row.boolean(3), row.text(4)};
}

MailboxInfo requireMailbox(Transaction& tx, std::int64_t userId, std::int64_t mailboxId) {
    auto mailbox = findMailbox(tx, userId, mailboxId);
    if (!mailbox) {
        throw ApiError(404, "Mailbox not found.");
    }
    return *mailbox;
}

void requireModifiable(const MailboxInfo& mailbox) {
    if (!mailbox.canModify) {
        // The extra fields let the client offer a reconnect for exactly this mailbox without
        // asking again.
        throw ApiError(409, "Allow Tarnwick to manage mail in " + mailbox.address + " to do this.",
                       {{"reconnect", true},
                        {"mailbox_id", mailbox.id},
                        {"address", mailbox.address},
                        {"provider", mailbox.provider}});
    }
}

nlohmann::json listFolders(Transaction& tx, std::int64_t mailboxId) {
    nlohmann::json list = nlohmann::json::array();
    // This filters only on the mailbox id, not on a user. It lists the folders of whatever mailbox
    // id it is given.
    auto rows = tx.query("SELECT folder_key, name, kind FROM folders WHERE mailbox_id = ? "
                         "ORDER BY position",
                         mailboxId);
    while (rows.step()) {
        list.push_back({{"id", rows.text(0)}, {"name", rows.text(1)}, {"kind", rows.text(2)}});
    }
    return list;
}

std::optional<std::int64_t> folderByKey(Transaction& tx, std::int64_t mailboxId,
                                        std::string_view key) {
    // folder_key is the id clients see, which listFolders sends as "id". The returned row is the
    // internal key that messages store as folder_row.
    auto row =
        tx.query("SELECT row FROM folders WHERE mailbox_id = ? AND folder_key = ?", mailboxId, key);
    if (!row.step()) {
        return std::nullopt;
    }
    return row.integer(0);
}

} // namespace tarnwick::service
