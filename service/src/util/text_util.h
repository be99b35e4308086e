#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::service {

// Lower-cases ASCII letters only; addresses and keywords are compared this way.
std::string asciiLower(std::string_view text);

std::string trim(std::string_view text);

// Whitespace runs collapsed to one blank, trimmed, and cut after about maxBytes bytes
// without splitting a UTF-8 sequence.
std::string makePreview(std::string_view body, std::size_t maxBytes = 160);

// Every "local@domain" found in an address text such as `"Doe, Jane" <jane@x.org>, bo@y.org`,
// lower-cased, each once, in order of appearance.
std::vector<std::string> extractAddresses(std::string_view text);

// True when the text is one plausible address: something@something.something.
bool looksLikeAddress(std::string_view text);

std::string htmlEscape(std::string_view text);

// Percent-encodes everything except unreserved characters (RFC 3986).
std::string percentEncode(std::string_view text);

// Case-insensitive (ASCII) substring test; other characters compare exactly.
bool containsIgnoringCase(std::string_view haystack, std::string_view needle);

} // namespace tarnwick::service
