#pragma once

#include <string>
#include <string_view>

namespace tarnwick::service {

// A new bearer token: 256 random bits as 64 hexadecimal digits. Only its hash is stored.
std::string newSessionToken();

// The stored form of a token. Tokens carry 256 bits of entropy, so a plain SHA-256 is
// enough to make a leaked session table useless; no slow hash is needed.
std::string sessionTokenHash(std::string_view token);

} // namespace tarnwick::service
