#pragma once

#include <string_view>
#include <vector>

namespace tarnwick::service {

// A mail provider whose mailboxes join by the provider's own sign-in in the browser.
struct OAuthProvider {
    std::string_view key;      // the "provider" of its mailboxes and of "oauth/{key}/start/"
    std::string_view name;     // the company, as the sign-in page names it
    std::string_view mailName; // its mail service, the label of a mailbox joined from it
    std::vector<std::string_view> domains; // its consumer mail domains
};

// nullptr when no such provider signs in this way.
const OAuthProvider* findOAuthProvider(std::string_view key);

// The provider of a lower-case mail domain, or nullptr.
const OAuthProvider* oauthProviderForDomain(std::string_view domain);

} // namespace tarnwick::service
