#pragma once

#include "db/database.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tarnwick::service {

struct NewMailbox {
    std::string provider; // "tarnwick", "google", "microsoft" or an IMAP provider name
    std::string address;
    std::string label;
    std::string group;
    std::string signature;
    bool canModify = true;
    std::string lastError;
};

struct UserCredentials {
    std::int64_t id;
    std::string email;
    std::string passwordHash;
};

std::optional<UserCredentials> findUserByEmail(Transaction& tx, std::string_view email);

// The account with this address when the password is right; nullopt otherwise. The slow
// password check runs without holding the database, so other requests go on meanwhile, and
// an unknown address takes as long as a wrong password.
std::optional<UserCredentials> findUserByPassword(Database& db, std::string_view email,
                                                  std::string_view password);

// Creates the user with one mailbox of the service's own ("tarnwick") at the account's
// address. The password must already be hashed.
std::int64_t createUser(Transaction& tx, std::string_view email, std::string_view passwordHash,
                        std::string_view displayName);

void setPasswordHash(Transaction& tx, std::int64_t userId, std::string_view passwordHash);

void deleteUser(Transaction& tx, std::int64_t userId);

// Appends a mailbox with the standard folders its provider names (inbox, sent, archive,
// junk, trash) and returns its id.
std::int64_t createMailbox(Transaction& tx, std::int64_t userId, const NewMailbox& mailbox);

// Adds a user folder to a mailbox and returns its row.
std::int64_t addCustomFolder(Transaction& tx, std::int64_t mailboxId, std::string_view key,
                             std::string_view name);

std::string userDisplayName(Transaction& tx, std::int64_t userId);

// Removes stored attachment bytes that no attachment refers to any more.
void dropUnusedBlobs(Transaction& tx);

} // namespace tarnwick::service
