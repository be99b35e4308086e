/*
 * Creates or updates the accounts the options name, then fills the demo account. ensureAccount
 * reads the user in one transaction and, when a write is needed, writes in a second one. A write
 * happens only when the account is missing or its stored hash does not match the given password.
 * setUpAccounts runs ensureAccount for each --user entry first, then for the demo account.
 */
#include "app/accounts_setup.h"

#include "auth/password_hash.h"
#include "demo/demo_generator.h"
#include "mail/accounts.h"
#include "util/time_util.h"

namespace tarnwick::service {

std::int64_t ensureAccount(Database& db, const AccountSpec& account) {
    std::optional<UserCredentials> existing;
    {
        Transaction tx(db);
        existing = findUserByEmail(tx, account.email);
    }
    // A matching password leaves the account as it is, so starting again with the same options
    // does not hash the password again.
    if (existing && verifyPassword(account.password, existing->passwordHash)) {
        return existing->id;
    }
    const std::string hash = hashPassword(account.password);
    Transaction tx(db);
    std::int64_t userId = 0;
    if (existing) {
        userId = existing->id;
        setPasswordHash(tx, userId, hash);
    } else {
        userId = createUser(tx, account.email, hash, "");
    }
    tx.commit();
    return userId;
}

std::optional<std::int64_t> setUpAccounts(Database& db, const Options& options) {
    for (const AccountSpec& user : options.users) {
        ensureAccount(db, user);
    }
    if (options.demoEmail.empty()) {
        return std::nullopt;
    }
    const std::int64_t demoUser = ensureAccount(db, {options.demoEmail, options.demoPassword});
    demo::fillDemoAccount(db, demoUser, {options.demoMessages, options.demoSeed}, nowMs());
    return demoUser;
}

} // namespace tarnwick::service
