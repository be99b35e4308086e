/*
 * Answers the add-account wizard for one address. The trimmed text must pass looksLikeAddress, and
 * the domain after its first '@' is lowercased. A domain with an OAuth provider gets that
 * provider's reply. Any other domain gets IMAP and SMTP settings, taken from a short table when
 * the domain is listed and otherwise guessed from the domain. Each reply is a JSON object keyed by
 * mailbox_key names.
 */
#include "mail/mailbox_discovery.h"

#include "mail/mailbox_keys.h"
#include "mail/mailbox_limits.h"
#include "mail/oauth_providers.h"
#include "util/text_util.h"

#include <array>

namespace tarnwick::service {

namespace {

// What the user agrees to before Google's sign-in, and what this service really does.
constexpr const char* kGoogleDisclosure =
    "Tarnwick reads, sends and organises the mail of this Gmail account for you and keeps a "
    "copy on this Tarnwick service, so that it appears on all your devices. It uses the mail "
    "for nothing else. This Tarnwick service runs on its own and cannot reach Google: the next "
    "page joins a demo mailbox with sample mail instead.";

// One table row: up to three domains that share one set of server settings, plus the help text and
// help link sent with them.
struct KnownImap {
    std::array<std::string_view, 3> domains;
    std::string_view imapHost;
    int imapPort;
    std::string_view smtpHost;
    int smtpPort;
    bool smtpSsl;
    std::string_view help;
    std::string_view helpUrl;
};

// Providers whose settings are published; they all need an app password for mail programs.
constexpr std::array<KnownImap, 2> kKnownImap = {{
    {{"icloud.com", "me.com", "mac.com"},
     "imap.mail.me.com",
     993,
     "smtp.mail.me.com",
     587,
     false,
     "iCloud Mail needs an app-specific password: create one in your Apple Account under "
     "Sign-In and Security, then enter it here.",
     "https://account.apple.com/account/manage"},
    {{"yahoo.com", "ymail.com", "rocketmail.com"},
     "imap.mail.yahoo.com",
     993,
     "smtp.mail.yahoo.com",
     465,
     true,
     "Yahoo Mail needs an app password: create one in your Yahoo account's security settings, "
     "then enter it here.",
     "https://login.yahoo.com/account/security"},
}};

// Fallbacks for a guessed domain: the usual IMAP-over-TLS port and the mail submission port, used
// with smtp_ssl false.
constexpr int kImapPort = 993;
constexpr int kSmtpSubmissionPort = 587;

nlohmann::json oauthReply(const OAuthProvider& provider, GoogleSignIn google) {
    namespace key = mailbox_key;
    // Only the provider keyed "google" depends on the GoogleSignIn choice; every other OAuth
    // provider is answered as OAuth with no disclosure.
    if (provider.key != "google") {
        return {{key::provider, provider.key}, {key::oauth, true}};
    }
    // The reply still names the provider, but with oauth false.
    if (google == GoogleSignIn::NotOffered) {
        return {{key::provider, provider.key}, {key::oauth, false}};
    }
    // Only this reply carries the disclosure text the user agrees to before the sign-in.
    return {
        {key::provider, provider.key}, {key::oauth, true}, {key::disclosure, kGoogleDisclosure}};
}

nlohmann::json imapReply(std::string_view address, std::string_view domain) {
    namespace key = mailbox_key;
    // Compares the lowercased domain exactly, so a subdomain of a listed domain does not match and
    // gets a guess instead.
    for (const KnownImap& known : kKnownImap) {
        for (std::string_view knownDomain : known.domains) {
            if (domain == knownDomain) {
                return {{key::provider, kImapProvider},  {key::imapHost, known.imapHost},
                        {key::imapPort, known.imapPort}, {key::smtpHost, known.smtpHost},
                        {key::smtpPort, known.smtpPort}, {key::smtpSsl, known.smtpSsl},
                        {key::username, address},        {key::help, known.help},
                        {key::helpUrl, known.helpUrl},   {key::guessed, false}};
            }
        }
    }
    const std::string host(domain);
    return {{key::provider, kImapProvider},
            {key::imapHost, "imap." + host},
            {key::imapPort, kImapPort},
            {key::smtpHost, "smtp." + host},
            {key::smtpPort, kSmtpSubmissionPort},
            {key::smtpSsl, false},
            {key::username, address},
            {key::guessed, true}};
}

} // namespace

std::optional<nlohmann::json> discoverMailbox(std::string_view email, GoogleSignIn google) {
    const std::string address = trim(email);
    if (!looksLikeAddress(address)) {
        return std::nullopt;
    }
    // The lowercased domain is what the provider lookup and the table compare against, while the
    // username sent back keeps the case of the trimmed address.
    const std::string domain = asciiLower(address.substr(address.find('@') + 1));
    if (const OAuthProvider* provider = oauthProviderForDomain(domain)) {
        return oauthReply(*provider, google);
    }
    return imapReply(address, domain);
}

} // namespace tarnwick::service
