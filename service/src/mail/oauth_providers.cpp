/*
 * Holds a fixed table of OAuth providers, built once, with linear look-ups by key or by exact mail
 * domain.
 */
#include "mail/oauth_providers.h"

#include <algorithm>

namespace tarnwick::service {

namespace {

const std::vector<OAuthProvider>& providers() {
    // The function-local static is built on the first call. Pointers returned into it stay valid
    // for the rest of the program.
    static const std::vector<OAuthProvider> all = {
        {"google", "Google", "Gmail", {"gmail.com", "googlemail.com"}},
        {"microsoft",
         "Microsoft",
         "Outlook",
         {"outlook.com", "hotmail.com", "live.com", "msn.com"}},
    };
    return all;
}

} // namespace

const OAuthProvider* findOAuthProvider(std::string_view key) {
    for (const OAuthProvider& provider : providers()) {
        if (provider.key == key) {
            return &provider;
        }
    }
    return nullptr;
}

const OAuthProvider* oauthProviderForDomain(std::string_view domain) {
    for (const OAuthProvider& provider : providers()) {
        // The match is exact and case-sensitive, which is why callers must pass a lower-case
        // domain.
        if (std::find(provider.domains.begin(), provider.domains.end(), domain) !=
            provider.domains.end()) {
            return &provider;
        }
    }
    return nullptr;
}

} // namespace tarnwick::service
