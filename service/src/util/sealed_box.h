#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::service {

inline constexpr std::size_t kSealingKeyBytes = 32;

// AES-256-GCM for small secrets kept at rest. The sealed form is one version byte, a
// 12-byte random nonce, the ciphertext and the 16-byte tag. `context` is authenticated but
// not stored: a sealed value opens only for the record it was made for, so values copied
// between rows do not open. Throws std::invalid_argument for a key of the wrong size.
std::string sealSecret(std::string_view key, std::string_view plain, std::string_view context);

// nullopt when the key or the context differ, or the value was changed.
std::optional<std::string> openSecret(std::string_view key, std::string_view sealed,
                                      std::string_view context);

} // namespace tarnwick::service
