#pragma once

#include "db/database.h"
#include "mail/oauth_providers.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::service {

// A provider sign-in that a signed-in user started in the app and answers in the browser.
// This service cannot reach the providers, so its own consent page stands in for theirs.
// The one-time state in the page's address is 256 random bits; only its hash is stored,
// with the user who started it, so it cannot be guessed, forged or turned towards another
// account, and it lasts kConsentLifetimeMs.
inline constexpr std::int64_t kConsentLifetimeMs = 15 * 60 * 1000;

struct PendingConsent {
    std::string stateHash;
    std::int64_t userId = 0;
    std::string accountEmail; // the Tarnwick account the mailbox joins
    const OAuthProvider* provider = nullptr;
    std::string loginHint;                // the address the app suggested, or ""
    std::optional<std::int64_t> renewing; // a mailbox of the user whose access is renewed
    std::string browserHash;              // "" until a browser opened the page
};

// Records a pending consent and returns its state. When `loginHint` names a mailbox of that
// provider that the user has already, agreeing renews that mailbox's access.
std::string startConsent(Transaction& tx, std::int64_t userId, const OAuthProvider& provider,
                         std::string_view loginHint, std::int64_t nowMs);

// The consent of this state, unless it is unknown, used or expired.
std::optional<PendingConsent> findConsent(Transaction& tx, std::string_view state,
                                          std::int64_t nowMs);

// The first browser to open the consent page owns it: it gets a secret for a cookie, of
// which the consent keeps the hash. Returns that secret, or nullopt when a browser owns the
// consent already.
std::optional<std::string> claimConsent(Transaction& tx, PendingConsent& consent);

// Whether the browser presenting this secret is the one that claimed the consent.
bool isClaimingBrowser(const PendingConsent& consent, std::string_view secret);

// Why an agreement with this address cannot be carried out (a sentence for the page), or ""
// when it can.
std::string consentProblem(Transaction& tx, const PendingConsent& consent,
                           std::string_view address);

struct ConsentOutcome {
    std::int64_t mailboxId;
    std::string address;
    bool joined; // a new mailbox, rather than renewed access to one the user had
};

// Uses the consent up and carries out the user's agreement: joins a mailbox of the provider
// (with demo mail, as the real mailbox cannot be reached) or renews the access of the one
// it names. `fullAccess` lets the service change mail there; without it the mailbox may
// only be read and sent from. Call consentProblem first.
ConsentOutcome grantConsent(Transaction& tx, const PendingConsent& consent,
                            std::string_view address, bool fullAccess, std::int64_t nowMs);

// Uses the consent up without changing anything: the user said no.
void declineConsent(Transaction& tx, const PendingConsent& consent);

} // namespace tarnwick::service
