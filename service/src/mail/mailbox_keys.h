#pragma once

// JSON keys of the replies and request bodies about joining and changing mailboxes. Each
// is read or written in more than one place (discovery, the IMAP form, changes, tests).
namespace tarnwick::service::mailbox_key {

inline constexpr const char* mailbox = "mailbox";
inline constexpr const char* provider = "provider";
inline constexpr const char* address = "address";
inline constexpr const char* label = "label";
inline constexpr const char* group = "group";
inline constexpr const char* signature = "signature";
inline constexpr const char* canModify = "can_modify";

inline constexpr const char* oauth = "oauth";
inline constexpr const char* disclosure = "disclosure";
inline constexpr const char* url = "url";
inline constexpr const char* loginHint = "login_hint";

inline constexpr const char* username = "username";
inline constexpr const char* password = "password";
inline constexpr const char* imapHost = "imap_host";
inline constexpr const char* imapPort = "imap_port";
inline constexpr const char* smtpHost = "smtp_host";
inline constexpr const char* smtpPort = "smtp_port";
inline constexpr const char* smtpSsl = "smtp_ssl";
inline constexpr const char* help = "help";
inline constexpr const char* helpUrl = "help_url";
inline constexpr const char* guessed = "guessed";

} // namespace tarnwick::service::mailbox_key
