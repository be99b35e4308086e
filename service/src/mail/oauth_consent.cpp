/*
 * Carries out the pending provider sign-ins. startConsent stores only a hash of a fresh 32-byte
 * random state, and findConsent looks it up by the same hash. claimConsent binds the consent to
 * the first browser with a second secret. grantConsent and declineConsent delete the row, so a
 * state works once. grantConsent either renews the user's mailbox of that provider and address or
 * creates one filled with demo mail.
 */
#include "mail/oauth_consent.h"

#include "auth/tokens.h"
#include "demo/demo_joined_mailbox.h"
#include "mail/accounts.h"
#include "util/crypto_util.h"
#include "util/text_util.h"

namespace tarnwick::service {

namespace {

// A user who starts sign-ins over and over keeps only this many pending.
constexpr int kMaxPendingPerUser = 10;

// States and browser secrets carry 256 random bits, so a plain hash keeps a leaked table
// useless, as for session tokens.
std::string secretHash(std::string_view secret) {
    // This is the same hash that session tokens use.
    return sessionTokenHash(secret);
}

std::optional<std::int64_t> mailboxToRenew(Transaction& tx, std::int64_t userId,
                                           const OAuthProvider& provider,
                                           std::string_view address) {
    auto row = tx.query("SELECT id FROM mailboxes WHERE user_id = ? AND provider = ? AND "
                        "address = ? COLLATE NOCASE",
                        userId, provider.key, address);
    return row.step() ? std::optional<std::int64_t>(row.integer(0)) : std::nullopt;
}

} // namespace

std::string startConsent(Transaction& tx, std::int64_t userId, const OAuthProvider& provider,
                         std::string_view loginHint, std::int64_t now) {
    // Expired consents of every user are purged whenever any user starts one.
    tx.run("DELETE FROM oauth_consents WHERE expires_at <= ?", now);
    // This keeps the user's newest kMaxPendingPerUser - 1, which is 9, so after the insert below
    // at most 10 remain. ?1 and ?2 are numbered parameters, which lets userId be used twice.
    tx.run("DELETE FROM oauth_consents WHERE user_id = ?1 AND state_hash NOT IN (SELECT "
           "state_hash FROM oauth_consents WHERE user_id = ?1 ORDER BY created_at DESC LIMIT ?2)",
           userId, kMaxPendingPerUser - 1);
    // A hint that does not look like an address is dropped to an empty string.
    const std::string hint = looksLikeAddress(loginHint) ? std::string(loginHint) : "";
    const std::string state = toHex(randomBytes(32));
    // The mailbox to renew is resolved now and stored. Only the state's hash is stored; the raw
    // state goes back to the caller.
    tx.run("INSERT INTO oauth_consents (state_hash, user_id, provider, login_hint, mailbox_id, "
           "created_at, expires_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
           secretHash(state), userId, provider.key, hint,
           hint.empty() ? std::nullopt : mailboxToRenew(tx, userId, provider, hint), now,
           now + kConsentLifetimeMs);
    return state;
}

std::optional<PendingConsent> findConsent(Transaction& tx, std::string_view state,
                                          std::int64_t now) {
    // An empty state is rejected before any hashing or look-up.
    if (state.empty()) {
        return std::nullopt;
    }
    // The expires_at test hides expired rows that have not yet been purged. COALESCE turns an
    // unclaimed NULL browser_hash into "".
    auto row = tx.query("SELECT c.state_hash, c.user_id, u.email, c.provider, c.login_hint, "
                        "c.mailbox_id, COALESCE(c.browser_hash, '') FROM oauth_consents c "
                        "JOIN users u ON u.id = c.user_id WHERE c.state_hash = ? AND "
                        "c.expires_at > ?",
                        secretHash(state), now);
    if (!row.step()) {
        return std::nullopt;
    }
    const OAuthProvider* provider = findOAuthProvider(row.text(3));
    // A stored provider key that no longer resolves is treated as no consent.
    if (provider == nullptr) {
        return std::nullopt;
    }
    return PendingConsent{row.text(0), row.integer(1),         row.text(2), provider,
                          row.text(4), row.optionalInteger(5), row.text(6)};
}

std::optional<std::string> claimConsent(Transaction& tx, PendingConsent& consent) {
    if (!consent.browserHash.empty()) {
        return std::nullopt;
    }
    const std::string secret = toHex(randomBytes(32));
    // The hash is set in memory as well as in the row, so later checks on this object see the
    // claim.
    consent.browserHash = secretHash(secret);
    tx.run("UPDATE oauth_consents SET browser_hash = ? WHERE state_hash = ?", consent.browserHash,
           consent.stateHash);
    return secret;
}

bool isClaimingBrowser(const PendingConsent& consent, std::string_view secret) {
    // Both must be non-empty, so an unclaimed consent never matches an empty secret. The
    // comparison runs in constant time.
    return !consent.browserHash.empty() && !secret.empty() &&
           constantTimeEquals(consent.browserHash, secretHash(secret));
}

std::string consentProblem(Transaction& tx, const PendingConsent& consent,
                           std::string_view address) {
    // A renewal skips both checks, including the check of the address's form.
    if (consent.renewing) {
        return {};
    }
    if (!looksLikeAddress(address)) {
        return "Enter a full email address, such as you@example.org.";
    }
    auto other = tx.query("SELECT provider FROM mailboxes WHERE user_id = ? AND address = ? "
                          "COLLATE NOCASE",
                          consent.userId, address);
    // Only the same address under another provider blocks the agreement. The same provider is
    // allowed, and grantConsent renews that mailbox.
    if (other.step() && other.text(0) != consent.provider->key) {
        return std::string(address) +
               " is already connected to your account in another way. Remove it first.";
    }
    return {};
}

ConsentOutcome grantConsent(Transaction& tx, const PendingConsent& consent,
                            std::string_view address, bool fullAccess, std::int64_t now) {
    // The consent is deleted first, whichever branch follows.
    declineConsent(tx, consent);
    const std::optional<std::int64_t> existing =
        consent.renewing ? consent.renewing
                         : mailboxToRenew(tx, consent.userId, *consent.provider, address);
    if (existing) {
        // Renewal can only widen access: declining full access keeps what was granted.
        if (fullAccess) {
            tx.run("UPDATE mailboxes SET can_modify = 1, last_error = '' WHERE id = ?", *existing);
        }
        // The stored address is returned, not the one typed, so a renewal keeps the mailbox's own
        // spelling.
        auto row = tx.query("SELECT address FROM mailboxes WHERE id = ?", *existing);
        row.step();
        return {*existing, row.text(0), false};
    }
    const std::int64_t mailboxId =
        createMailbox(tx, consent.userId,
                      NewMailbox{std::string(consent.provider->key), std::string(address),
                                 std::string(consent.provider->mailName), "", "", fullAccess, ""});
    demo::fillJoinedMailbox(tx, consent.userId, mailboxId, now);
    return {mailboxId, std::string(address), true};
}

void declineConsent(Transaction& tx, const PendingConsent& consent) {
    tx.run("DELETE FROM oauth_consents WHERE state_hash = ?", consent.stateHash);
}

} // namespace tarnwick::service
