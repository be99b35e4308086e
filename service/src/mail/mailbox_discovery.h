#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

namespace tarnwick::service {

// Whether the client can take the user through Google's sign-in (it shows Google's
// disclosure first); clients that cannot are told the sign-in is not offered.
enum class GoogleSignIn { Offered, NotOffered };

// What the add-account wizard needs to know about an address: the provider whose own
// sign-in joins it, or the IMAP and SMTP settings, known for a few providers and otherwise
// guessed from the domain and marked "guessed". nullopt when the text is no address.
std::optional<nlohmann::json> discoverMailbox(std::string_view email, GoogleSignIn google);

} // namespace tarnwick::service
