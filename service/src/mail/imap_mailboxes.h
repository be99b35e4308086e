#pragma once

#include "db/database.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::service {

// A mailbox of any provider that is reached with a password over IMAP and SMTP.
struct ImapSettings {
    std::string address;
    std::string label;
    std::string username;
    std::string password; // exactly as typed
    std::string imapHost;
    int imapPort = 0;
    std::string smtpHost;
    int smtpPort = 0;
    bool smtpSsl = false;
};

// What an IMAP mailbox shows until the service can fetch from IMAP servers.
extern const char* const kImapNotFetchedYet;

// Reads and checks the body of a new IMAP mailbox. Throws ApiError 400 with a sentence the
// app can show under its form.
ImapSettings readImapSettings(const nlohmann::json& body);

// The database's own file, or nullopt for a database in memory.
std::optional<std::string> databaseFile(Transaction& tx);

// What the sealed password of a mailbox is bound to; it opens for that mailbox only.
std::string imapPasswordContext(std::int64_t mailboxId);

// Joins the mailbox to the user's account with its settings, the password sealed with
// `sealingKey`, and returns its id. Throws ApiError 409 when the user already has a mailbox
// with this address.
std::int64_t joinImapMailbox(Transaction& tx, std::int64_t userId, const ImapSettings& settings,
                             std::string_view sealingKey);

} // namespace tarnwick::service
