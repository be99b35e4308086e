#include "db/schema.h"

#include "db/database_error.h"
#include "db/search_index_schema.h"

#include <iterator>
#include <string>

namespace tarnwick::service {

namespace {

// Version 1: the whole model. Times are milliseconds since 1970 UTC. Message ids ("id") are
// one ascending sequence per user; "row" is the internal key that never changes.
constexpr const char* kVersion1 = R"SQL(
CREATE TABLE settings (
    key TEXT PRIMARY KEY,
    value BLOB NOT NULL
);
CREATE TABLE users (
    id INTEGER PRIMARY KEY,
    email TEXT NOT NULL UNIQUE COLLATE NOCASE,
    password_hash TEXT NOT NULL,
    display_name TEXT NOT NULL DEFAULT '',
    preferences TEXT NOT NULL DEFAULT '{}',
    next_message_id INTEGER NOT NULL DEFAULT 1,
    next_draft_id INTEGER NOT NULL DEFAULT 1,
    demo_filled INTEGER NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL
);
CREATE TABLE sessions (
    token_hash TEXT PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    device TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    last_used_at INTEGER NOT NULL
);
CREATE INDEX sessions_user ON sessions(user_id);
CREATE TABLE push_tokens (
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    platform TEXT NOT NULL,
    token TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    PRIMARY KEY (user_id, platform, token)
);
CREATE TABLE mailboxes (
    id INTEGER PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    position INTEGER NOT NULL,
    provider TEXT NOT NULL,
    address TEXT NOT NULL,
    label TEXT NOT NULL DEFAULT '',
    grp TEXT NOT NULL DEFAULT '',
    signature TEXT NOT NULL DEFAULT '',
    can_modify INTEGER NOT NULL DEFAULT 1,
    last_error TEXT NOT NULL DEFAULT ''
);
CREATE INDEX mailboxes_user ON mailboxes(user_id, position);
CREATE INDEX mailboxes_address ON mailboxes(address COLLATE NOCASE);
CREATE TABLE folders (
    row INTEGER PRIMARY KEY,
    mailbox_id INTEGER NOT NULL REFERENCES mailboxes(id) ON DELETE CASCADE,
    folder_key TEXT NOT NULL,
    name TEXT NOT NULL,
    kind TEXT NOT NULL,
    position INTEGER NOT NULL,
    UNIQUE (mailbox_id, folder_key)
);
CREATE TABLE messages (
    row INTEGER PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    id INTEGER NOT NULL,
    mailbox_id INTEGER NOT NULL REFERENCES mailboxes(id) ON DELETE CASCADE,
    folder_row INTEGER NOT NULL REFERENCES folders(row) ON DELETE CASCADE,
    kind TEXT NOT NULL,
    synced INTEGER NOT NULL,
    thread TEXT NOT NULL DEFAULT '',
    subject TEXT NOT NULL DEFAULT '',
    sender TEXT NOT NULL DEFAULT '',
    recipients TEXT NOT NULL DEFAULT '',
    cc TEXT NOT NULL DEFAULT '',
    preview TEXT NOT NULL DEFAULT '',
    body TEXT NOT NULL DEFAULT '',
    html TEXT NOT NULL DEFAULT '',
    has_html INTEGER NOT NULL DEFAULT 0,
    has_attachments INTEGER NOT NULL DEFAULT 0,
    received_at INTEGER NOT NULL,
    is_read INTEGER NOT NULL DEFAULT 0,
    flagged INTEGER NOT NULL DEFAULT 0,
    snoozed_until INTEGER,
    snooze_woken INTEGER NOT NULL DEFAULT 0,
    junk_seen INTEGER NOT NULL DEFAULT 0,
    restore_kind TEXT,
    UNIQUE (user_id, id)
);
CREATE INDEX messages_synced ON messages(user_id, synced, id);
CREATE INDEX messages_kind ON messages(user_id, kind, id);
CREATE INDEX messages_folder ON messages(folder_row, received_at);
CREATE INDEX messages_mailbox ON messages(mailbox_id, kind, is_read);
CREATE INDEX messages_snoozed ON messages(snoozed_until)
    WHERE snoozed_until IS NOT NULL AND snooze_woken = 0;
CREATE TABLE blobs (
    row INTEGER PRIMARY KEY,
    hash BLOB NOT NULL UNIQUE,
    data BLOB NOT NULL
);
CREATE TABLE drafts (
    row INTEGER PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    draft_key TEXT NOT NULL,
    numeric_id INTEGER NOT NULL,
    version INTEGER NOT NULL,
    mailbox_id INTEGER REFERENCES mailboxes(id) ON DELETE SET NULL,
    recipient TEXT NOT NULL DEFAULT '',
    cc TEXT NOT NULL DEFAULT '',
    bcc TEXT NOT NULL DEFAULT '',
    reply_to_id INTEGER,
    subject TEXT NOT NULL DEFAULT '',
    body TEXT NOT NULL DEFAULT '',
    html TEXT NOT NULL DEFAULT '',
    updated_at INTEGER NOT NULL,
    send_at INTEGER,
    UNIQUE (user_id, draft_key)
);
CREATE INDEX drafts_mailbox ON drafts(mailbox_id);
CREATE INDEX drafts_due ON drafts(send_at) WHERE send_at IS NOT NULL;
CREATE TABLE attachments (
    row INTEGER PRIMARY KEY,
    message_row INTEGER REFERENCES messages(row) ON DELETE CASCADE,
    draft_row INTEGER REFERENCES drafts(row) ON DELETE CASCADE,
    position INTEGER NOT NULL,
    name TEXT NOT NULL,
    type TEXT NOT NULL,
    size INTEGER NOT NULL,
    inline INTEGER NOT NULL DEFAULT 0,
    blob_row INTEGER NOT NULL REFERENCES blobs(row)
);
CREATE INDEX attachments_message ON attachments(message_row);
CREATE INDEX attachments_draft ON attachments(draft_row);
CREATE INDEX attachments_blob ON attachments(blob_row);
CREATE TABLE rules (
    id INTEGER PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    mailbox_id INTEGER REFERENCES mailboxes(id) ON DELETE CASCADE,
    field TEXT NOT NULL,
    contains TEXT NOT NULL,
    action TEXT NOT NULL,
    folder TEXT NOT NULL DEFAULT '',
    folder_name TEXT NOT NULL DEFAULT '',
    enabled INTEGER NOT NULL DEFAULT 1,
    hits INTEGER NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL
);
CREATE INDEX rules_user ON rules(user_id);
CREATE INDEX rules_mailbox ON rules(mailbox_id);
PRAGMA user_version = 1;
)SQL";

// Version 3: joined mailboxes. The server settings of IMAP mailboxes, with the password
// sealed (see mail/imap_mailboxes.cpp), and the pending consents of provider sign-ins, of
// which only the hash of the one-time state is kept.
constexpr const char* kVersion3 = R"SQL(
CREATE TABLE imap_accounts (
    mailbox_id INTEGER PRIMARY KEY REFERENCES mailboxes(id) ON DELETE CASCADE,
    username TEXT NOT NULL,
    imap_host TEXT NOT NULL,
    imap_port INTEGER NOT NULL,
    smtp_host TEXT NOT NULL,
    smtp_port INTEGER NOT NULL,
    smtp_ssl INTEGER NOT NULL,
    sealed_password BLOB NOT NULL
);
CREATE TABLE oauth_consents (
    state_hash TEXT PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    provider TEXT NOT NULL,
    login_hint TEXT NOT NULL DEFAULT '',
    mailbox_id INTEGER REFERENCES mailboxes(id) ON DELETE CASCADE,
    browser_hash TEXT,
    created_at INTEGER NOT NULL,
    expires_at INTEGER NOT NULL
);
CREATE INDEX oauth_consents_user ON oauth_consents(user_id, created_at);
CREATE INDEX oauth_consents_mailbox ON oauth_consents(mailbox_id);
PRAGMA user_version = 3;
)SQL";

// Version 4: what lets a repeated request find the result of the first. A sent draft's key,
// version and a hash of its text, with the message it became; and the new id of a message that came
// back into the synchronised set, under its old id.
constexpr const char* kVersion4 = R"SQL(
CREATE TABLE sent_drafts (
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    draft_key TEXT NOT NULL,
    version INTEGER NOT NULL,
    message_id INTEGER NOT NULL,
    content_hash BLOB NOT NULL,
    sent_at INTEGER NOT NULL,
    PRIMARY KEY (user_id, draft_key)
);
CREATE TABLE message_renames (
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    old_id INTEGER NOT NULL,
    new_id INTEGER NOT NULL,
    renamed_at INTEGER NOT NULL,
    PRIMARY KEY (user_id, old_id)
);
CREATE INDEX message_renames_new ON message_renames(user_id, new_id);
PRAGMA user_version = 4;
)SQL";

constexpr const char* kMigrations[] = {kVersion1, kSearchIndexSchema, kVersion3, kVersion4};
// Four entries, so the latest version is 4.
constexpr int kLatestVersion = static_cast<int>(std::size(kMigrations));

} // namespace

void migrateSchema(const std::function<void(const char*)>& exec,
                   const std::function<int()>& currentVersion) {
    // A new, empty file reads as version 0, so it runs all four scripts.
    int version = currentVersion();
    if (version > kLatestVersion) {
        throw DatabaseError("the database was written by a newer tarnwick-service (schema " +
                            std::to_string(version) + ")");
    }
    // From version 2, for example, only kVersion3 and kVersion4 run; from version 4 nothing runs.
    for (; version < kLatestVersion; ++version) {
        // Steps commit one at a time: when step 3 fails, steps 1 and 2 stay committed and the next
        // start resumes at 3.
        exec("BEGIN");
        try {
            // sqlite3_exec runs all the statements in a script one after another; the version 2
            // script also rebuilds the search index over messages already stored.
            exec(kMigrations[version]);
            exec("COMMIT");
        } catch (...) {
            // Undoes the failed step's partial tables and version before the error is rethrown.
            exec("ROLLBACK");
            throw;
        }
    }
}

} // namespace tarnwick::service
