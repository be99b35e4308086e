#pragma once

#include "app/options.h"
#include "db/database.h"

#include <cstdint>
#include <optional>

namespace tarnwick::service {

// Makes sure an account exists with this password: creates it (with its own mailbox) when
// missing, or gives an existing one the new password. Returns the user's id.
std::int64_t ensureAccount(Database& db, const AccountSpec& account);

// The accounts the command line asks for, and the demo account with its mail. Returns the
// demo user's id when there is one.
std::optional<std::int64_t> setUpAccounts(Database& db, const Options& options);

} // namespace tarnwick::service
