#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::service {

// Passwords are stored as "scrypt$N$r$p$SALT$HASH" (salt and hash in Base64): a random
// 16-byte salt per password and a memory-hard derivation, so a stolen database does not
// give the passwords away cheaply. The cost parameters are stored with each hash, so they
// can be raised later without breaking old accounts. At most two derivations run at once,
// which bounds the memory a burst of sign-ins can take.
std::string hashPassword(std::string_view password);

bool verifyPassword(std::string_view password, std::string_view stored);

// Checks a password against a stored hash, or, when there is no account, against a hash of
// a random password, so the answer takes as long either way and does not reveal which
// addresses have accounts.
bool verifyPasswordOrDecoy(std::string_view password, const std::optional<std::string>& stored);

} // namespace tarnwick::service
