#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::service {

// Times are kept as milliseconds since 1970 UTC everywhere inside the service.
std::int64_t nowMs();

// Moves the service's clock forward by `ms` for the rest of its run. Only the test controls
// call it, so a test sees a send scheduled minutes ahead fall due without waiting minutes.
void advanceClock(std::int64_t ms);

// "2024-05-01T10:20:30Z": the form of message arrival times.
std::string isoSeconds(std::int64_t ms);

// "2024-05-01T10:20:30.123Z": the form of draft change times.
std::string isoMillis(std::int64_t ms);

// Reads "YYYY-MM-DDTHH:MM:SS", optional fraction, then "Z" or "+HH:MM" / "-HH:MM".
std::optional<std::int64_t> parseIso(std::string_view text);

} // namespace tarnwick::service
