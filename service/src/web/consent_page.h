#pragma once

#include <string>
#include <string_view>

namespace tarnwick::service {

// The path, under the service's origin, of the page that stands in for a provider's consent.
inline constexpr std::string_view kConsentPagePath = "/oauth/consent/";

// The page's path with its one-time state.
std::string consentPageUrl(std::string_view state);

} // namespace tarnwick::service
