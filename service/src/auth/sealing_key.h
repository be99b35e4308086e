#pragma once

#include <stdexcept>
#include <string>

namespace tarnwick::service {

// The key file cannot be trusted or made; the message names the reason, never the key.
class SealingKeyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The file beside a database that holds the key for its sealed secrets: "FILE.key". The key
// lives outside the database so that a copy of the database alone (a backup, a file sent
// for a bug report) reveals no password.
std::string sealingKeyPath(const std::string& databaseFile);

// The 32-byte key in `path`, made from the secure random generator on first use. The file is
// written under a temporary name with mode 0600 and linked into place, so that a service
// starting at the same moment never reads half a key. A file that is not a plain file of
// this user, that group or others may read, or that is not 32 bytes long is refused.
std::string loadOrCreateSealingKey(const std::string& path);

} // namespace tarnwick::service
