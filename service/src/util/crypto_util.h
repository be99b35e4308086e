#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::service {

// Bytes from OpenSSL's cryptographically secure generator; throws when it fails.
std::string randomBytes(std::size_t count);

std::string toHex(std::string_view bytes);

std::string sha256(std::string_view data);

std::string hmacSha256(std::string_view key, std::string_view data);

// Comparison whose time does not depend on where the texts differ.
bool constantTimeEquals(std::string_view a, std::string_view b);

// Standard Base64 with padding and without line breaks.
std::string base64Encode(std::string_view bytes);

// Strict decoding: any character outside the alphabet or bad padding gives nullopt.
std::optional<std::string> base64Decode(std::string_view text);

} // namespace tarnwick::service
