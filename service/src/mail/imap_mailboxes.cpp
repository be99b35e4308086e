/*
 * Reads and checks the JSON body of a new IMAP mailbox into ImapSettings, turning each bad field
 * into an ApiError 400 with a sentence the form can show. joinImapMailbox then refuses an address
 * the user already has with 409, creates the mailbox row through createMailbox, and stores the
 * server settings with the password sealed under a context built from the new mailbox id.
 * readImapSettings is meant to run first, because joinImapMailbox stores its output as given.
 * databaseFile stands apart: it reports where the main SQLite database lives.
 */
#include "mail/imap_mailboxes.h"

#include "http/api_error.h"
#include "mail/accounts.h"
#include "mail/mailbox_keys.h"
#include "mail/mailbox_limits.h"
#include "util/sealed_box.h"
#include "util/text_util.h"

#include <regex>

namespace tarnwick::service {

namespace {

// Upper bounds in bytes of the raw text, checked before trimming; the port bound is the highest
// TCP port.
constexpr std::size_t kMaxUsernameLength = 320;
constexpr std::size_t kMaxPasswordLength = 1024;
constexpr std::size_t kMaxHostLength = 253;
constexpr std::int64_t kMaxPort = 65535;

// Everything optional is checked as strictly as what is required: a wrong type is a fault
// of the client, not something to store.
std::string textField(const nlohmann::json& body, const char* key, std::size_t limit,
                      const std::string& missing) {
    // A missing key and an explicit null both become null here, so both give the caller's
    // `missing` message; a value of any other non-text type is refused below rather than
    // converted.
    const auto value = body.value(key, nlohmann::json());
    if (value.is_null()) {
        throw ApiError(400, missing);
    }
    if (!value.is_string()) {
        throw ApiError(400, std::string("\"") + key + "\" must be text.");
    }
    std::string text = value.get<std::string>();
    // The limit counts bytes, not characters, and applies before trimming, so text within the
    // limit only after its blanks are cut is still refused.
    if (text.size() > limit) {
        throw ApiError(400, std::string("\"") + key + "\" is too long.");
    }
    return text;
}

std::string requiredText(const nlohmann::json& body, const char* key, std::size_t limit,
                         const std::string& missing) {
    // Trimming comes after textField's checks, so text of only blanks passes those checks but
    // fails here with the same message as a missing field.
    std::string text = trim(textField(body, key, limit, missing));
    if (text.empty()) {
        throw ApiError(400, missing);
    }
    return text;
}

// Host names as DNS allows them (letters, digits, hyphens, dots between labels); this
// also admits IPv4 addresses written as dotted numbers.
std::string hostField(const nlohmann::json& body, const char* key, const std::string& what) {
    // Static, so the pattern is compiled once. Each label is 1 to 63 characters and starts and
    // ends with a letter or digit: "mail.example.org" matches, while "-mail.example.org" and
    // "mail..org" do not. The total length is bounded by kMaxHostLength, not by the pattern.
    static const std::regex hostName(
        R"(^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?(\.[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*$)");
    const std::string host = requiredText(body, key, kMaxHostLength, "Enter the " + what + ".");
    if (!std::regex_match(host, hostName)) {
        throw ApiError(400, "The " + what + " is not a valid host name.");
    }
    // Lowered only after the match, so stored host names have one case.
    return asciiLower(host);
}

int portField(const nlohmann::json& body, const char* key, const std::string& what) {
    // Only JSON integers count: 993.0 and "993" are refused, as are 0 and 65536.
    const auto value = body.value(key, nlohmann::json());
    if (!value.is_number_integer() || value.get<std::int64_t>() < 1 ||
        value.get<std::int64_t>() > kMaxPort) {
        throw ApiError(400, "The " + what + " port must be a number from 1 to 65535.");
    }
    return static_cast<int>(value.get<std::int64_t>());
}

} // namespace

const char* const kImapNotFetchedYet =
    "This Tarnwick service cannot fetch mail from IMAP servers yet, so this mailbox stays "
    "empty here.";

ImapSettings readImapSettings(const nlohmann::json& body) {
    namespace key = mailbox_key;
    ImapSettings settings;
    // The address is read before the label because an absent label falls back to it.
    settings.address = requiredText(body, key::address, kMaxMailboxAddressLength,
                                    "Enter the email address of this mailbox.");
    if (!looksLikeAddress(settings.address)) {
        throw ApiError(400, "Enter a full email address, such as you@example.org.");
    }
    // An absent or null label becomes the address. A label given as text is trimmed and may end up
    // empty, because textField uses its empty `missing` message only for null, which this branch
    // has already excluded.
    settings.label = body.value(key::label, nlohmann::json()).is_null()
                         ? settings.address
                         : trim(textField(body, key::label, kMaxMailboxLabelLength, ""));
    settings.username = requiredText(body, key::username, kMaxUsernameLength,
                                     "Enter the username for this mailbox.");
    // The password is kept exactly as typed: blanks may belong to it.
    settings.password =
        textField(body, key::password, kMaxPasswordLength, "Enter the password for this mailbox.");
    // An empty password is refused, but unlike the other fields it is not trimmed, so a password
    // of blanks alone is accepted.
    if (settings.password.empty()) {
        throw ApiError(400, "Enter the password for this mailbox.");
    }
    settings.imapHost = hostField(body, key::imapHost, "IMAP server");
    settings.imapPort = portField(body, key::imapPort, "IMAP");
    settings.smtpHost = hostField(body, key::smtpHost, "SMTP server");
    settings.smtpPort = portField(body, key::smtpPort, "SMTP");
    // smtp_ssl defaults to false only when the key is absent; an explicit null is not a boolean
    // and is refused.
    const auto ssl = body.value(key::smtpSsl, nlohmann::json(false));
    if (!ssl.is_boolean()) {
        throw ApiError(400, "\"smtp_ssl\" must be true or false.");
    }
    settings.smtpSsl = ssl.get<bool>();
    return settings;
}

std::optional<std::string> databaseFile(Transaction& tx) {
    // SQLite lists the attached databases here. The main database's file name is empty for a
    // database in memory, which maps to nullopt, as does no row at all.
    auto row = tx.query("SELECT file FROM pragma_database_list WHERE name = 'main'");
    if (!row.step() || row.text(0).empty()) {
        return std::nullopt;
    }
    return row.text(0);
}

std::string imapPasswordContext(std::int64_t mailboxId) {
    // The mailbox id is part of the text, so the password of mailbox 7 is sealed under a different
    // context from that of mailbox 8.
    return "tarnwick imap password of mailbox " + std::to_string(mailboxId);
}

std::int64_t joinImapMailbox(Transaction& tx, std::int64_t userId, const ImapSettings& settings,
                             std::string_view sealingKey) {
    auto taken = tx.query("SELECT 1 FROM mailboxes WHERE user_id = ? AND address = ? "
                          "COLLATE NOCASE",
                          userId, settings.address);
    if (taken.step()) {
        throw ApiError(409, settings.address + " is already connected to your account.");
    }
    // The mailbox must exist first because its id goes into the sealing context of the password
    // stored below.
    const std::int64_t mailboxId =
        createMailbox(tx, userId,
                      NewMailbox{kImapProvider, settings.address, settings.label, "", "", true,
                                 kImapNotFetchedYet});
    auto insert = tx.query("INSERT INTO imap_accounts (mailbox_id, username, imap_host, "
                           "imap_port, smtp_host, smtp_port, smtp_ssl, sealed_password) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    // Parameters are numbered from 1 in column order; the typed password itself is not written,
    // only its sealed form.
    insert.bind(1, mailboxId)
        .bind(2, settings.username)
        .bind(3, settings.imapHost)
        .bind(4, settings.imapPort)
        .bind(5, settings.smtpHost)
        .bind(6, settings.smtpPort)
        .bind(7, settings.smtpSsl)
        .bindBlob(8, sealSecret(sealingKey, settings.password, imapPasswordContext(mailboxId)));
    insert.run();
    return mailboxId;
}

} // namespace tarnwick::service
