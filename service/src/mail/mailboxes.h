#pragma once

#include "db/database.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace tarnwick::service {

struct MailboxInfo {
    std::int64_t id;
    std::string provider;
    std::string address;
    bool canModify;
    std::string lastError;
};

// The user's mailboxes as MailboxRecords, in the user's order.
nlohmann::json listMailboxes(Transaction& tx, std::int64_t userId);

nlohmann::json mailboxJson(Transaction& tx, std::int64_t userId, std::int64_t mailboxId);

// A mailbox of this user; another user's mailbox is not found.
std::optional<MailboxInfo> findMailbox(Transaction& tx, std::int64_t userId,
                                       std::int64_t mailboxId);

// Throws the 404 reply when the mailbox is missing or someone else's.
MailboxInfo requireMailbox(Transaction& tx, std::int64_t userId, std::int64_t mailboxId);

// Throws the 409 reply that tells the client to reconnect a mailbox the service may no
// longer change.
void requireModifiable(const MailboxInfo& mailbox);

// The folders of a mailbox as FolderRecords ("id", "name", and the folder's "kind").
nlohmann::json listFolders(Transaction& tx, std::int64_t mailboxId);

// The row of the mailbox's folder with this id, or nullopt.
std::optional<std::int64_t> folderByKey(Transaction& tx, std::int64_t mailboxId,
                                        std::string_view key);

} // namespace tarnwick::service
