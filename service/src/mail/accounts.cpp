/*
 * Creates and changes users, their mailboxes and folders inside a caller's Transaction.
 * findUserByPassword is the exception: it opens a transaction only for the lookup. A new user gets
 * one mailbox through createMailbox, and each mailbox gets five standard folders through
 * insertFolder, with positions appended after the last one. Deleting a user ends with
 * dropUnusedBlobs, so stored bytes left without an attachment go in the same transaction.
 */
#include "mail/accounts.h"

#include "auth/password_hash.h"
#include "mail/folder_kind.h"
#include "util/time_util.h"

#include <array>

namespace tarnwick::service {

namespace {

struct FolderName {
    std::string_view kind, key, name;
};

// Each provider names its standard folders its own way; clients show these names.
std::array<FolderName, 5> standardFolders(std::string_view provider) {
    using namespace folder_kind;
    // Any provider not named here, "tarnwick" and IMAP providers included, gets the last, generic
    // set.
    if (provider == "google") {
        return {{{inbox, "INBOX", "Inbox"},
                 {sent, "[Gmail]/Sent Mail", "Sent Mail"},
                 {archive, "[Gmail]/All Mail", "All Mail"},
                 {junk, "[Gmail]/Spam", "Spam"},
                 {trash, "[Gmail]/Trash", "Trash"}}};
    }
    if (provider == "microsoft") {
        return {{{inbox, "inbox", "Inbox"},
                 {sent, "sentitems", "Sent Items"},
                 {archive, "archive", "Archive"},
                 {junk, "junkemail", "Junk Email"},
                 {trash, "deleteditems", "Deleted Items"}}};
    }
    return {{{inbox, "INBOX", "Inbox"},
             {sent, "Sent", "Sent"},
             {archive, "Archive", "Archive"},
             {junk, "Junk", "Junk"},
             {trash, "Trash", "Trash"}}};
}

std::int64_t insertFolder(Transaction& tx, std::int64_t mailboxId, std::string_view key,
                          std::string_view name, std::string_view kind) {
    // The next position is one past the highest, or 0 for an empty mailbox: positions 0 to 4 give
    // 5. A new mailbox's standard folders thus get 0 to 4 in array order, inbox first.
    auto position = tx.query("SELECT COALESCE(MAX(position), -1) + 1 FROM folders "
                             "WHERE mailbox_id = ?",
                             mailboxId);
    position.step();
    const std::int64_t next = position.integer(0);
    tx.run("INSERT INTO folders (mailbox_id, folder_key, name, kind, position) "
           "VALUES (?, ?, ?, ?, ?)",
           mailboxId, key, name, kind, next);
    return tx.lastInsertRowid();
}

} // namespace

std::optional<UserCredentials> findUserByEmail(Transaction& tx, std::string_view email) {
    auto row = tx.query("SELECT id, email, password_hash FROM users WHERE email = ?", email);
    if (!row.step()) {
        return std::nullopt;
    }
    return UserCredentials{row.integer(0), row.text(1), row.text(2)};
}

std::optional<UserCredentials> findUserByPassword(Database& db, std::string_view email,
                                                  std::string_view password) {
    std::optional<UserCredentials> user;
    {
        Transaction tx(db);
        user = findUserByEmail(tx, email);
    }
    // An unknown address passes nullopt, so a decoy check still runs; a user is returned only when
    // the check reports valid.
    const bool valid = verifyPasswordOrDecoy(
        password, user ? std::optional<std::string>(user->passwordHash) : std::nullopt);
    return valid ? user : std::nullopt;
}

std::int64_t createUser(Transaction& tx, std::string_view email, std::string_view passwordHash,
                        std::string_view displayName) {
    tx.run("INSERT INTO users (email, password_hash, display_name, created_at) "
           "VALUES (?, ?, ?, ?)",
           email, passwordHash, displayName, nowMs());
    const std::int64_t userId = tx.lastInsertRowid();
    // The first mailbox uses the account's address, provider "tarnwick" and label "Tarnwick". It
    // has no group, signature or error, and may be modified.
    createMailbox(tx, userId,
                  NewMailbox{"tarnwick", std::string(email), "Tarnwick", "", "", true, ""});
    return userId;
}

void setPasswordHash(Transaction& tx, std::int64_t userId, std::string_view passwordHash) {
    tx.run("UPDATE users SET password_hash = ? WHERE id = ?", passwordHash, userId);
    // A new password ends every session made with the old one.
    tx.run("DELETE FROM sessions WHERE user_id = ?", userId);
}

void deleteUser(Transaction& tx, std::int64_t userId) {
    tx.run("DELETE FROM users WHERE id = ?", userId);
    dropUnusedBlobs(tx);
}

std::int64_t createMailbox(Transaction& tx, std::int64_t userId, const NewMailbox& mailbox) {
    // Mailboxes are appended the same way as folders: a user's first mailbox gets position 0.
    auto position = tx.query("SELECT COALESCE(MAX(position), -1) + 1 FROM mailboxes "
                             "WHERE user_id = ?",
                             userId);
    position.step();
    const std::int64_t next = position.integer(0);
    tx.run("INSERT INTO mailboxes (user_id, position, provider, address, label, grp, signature, "
           "can_modify, last_error) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
           userId, next, mailbox.provider, mailbox.address, mailbox.label, mailbox.group,
           mailbox.signature, mailbox.canModify, mailbox.lastError);
    const std::int64_t mailboxId = tx.lastInsertRowid();
    // Kind, key and name come from the provider's table, e.g. a google mailbox's trash has the key
    // "[Gmail]/Trash".
    for (const FolderName& folder : standardFolders(mailbox.provider)) {
        insertFolder(tx, mailboxId, folder.key, folder.name, folder.kind);
    }
    return mailboxId;
}

std::int64_t addCustomFolder(Transaction& tx, std::int64_t mailboxId, std::string_view key,
                             std::string_view name) {
    return insertFolder(tx, mailboxId, key, name, folder_kind::custom);
}

std::string userDisplayName(Transaction& tx, std::int64_t userId) {
    auto row = tx.query("SELECT display_name FROM users WHERE id = ?", userId);
    // An unknown user gives an empty name.
    return row.step() ? row.text(0) : std::string();
}

void dropUnusedBlobs(Transaction& tx) {
    // A blob stays while any attachment row refers to it, so bytes shared by several attachments
    // go only with the last of them.
    tx.run("DELETE FROM blobs WHERE NOT EXISTS "
           "(SELECT 1 FROM attachments a WHERE a.blob_row = blobs.row)");
}

} // namespace tarnwick::service
