/*
 * Tokens are 32 random bytes in hex; their stored form is the hex SHA-256 of the token.
 */
#include "auth/tokens.h"

#include "util/crypto_util.h"

namespace tarnwick::service {

std::string newSessionToken() {
    return toHex(randomBytes(32));
}

std::string sessionTokenHash(std::string_view token) {
    return toHex(sha256(token));
}

} // namespace tarnwick::service
