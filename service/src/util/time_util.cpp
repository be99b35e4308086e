/*
 * Converts between UTC millisecond counts and ISO-8601 text with integer calendar arithmetic,
 * without the C library's time zone functions. civilFromMs and daysFromCivil are inverse mappings
 * between day counts and proleptic Gregorian dates, shared by the two formatters and parseIso.
 * nowMs adds a process-wide offset that advanceClock raises, so every time read through nowMs
 * moves forward together when tests skip ahead.
 */
#include "util/time_util.h"

#include <atomic>
#include <chrono>
#include <cstdio>

namespace tarnwick::service {

namespace {

// Days since 1970-01-01 of a civil date (proleptic Gregorian), after Howard Hinnant.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March so February comes last, putting any leap day at the end of the
    // year.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // The epoch date gives era 4 and day-of-era 135080, and 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil {
    std::int64_t year;
    unsigned month, day, hour, minute, second, millis;
};

Civil civilFromMs(std::int64_t ms) {
    std::int64_t days = ms / 86400000;
    std::int64_t rest = ms % 86400000;
    // Division truncates toward zero, so negative times are floored by hand: -1 ms becomes day -1
    // at 23:59:59.999.
    if (rest < 0) {
        rest += 86400000;
        --days;
    }
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto doe = static_cast<unsigned>(days - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned day = doy - (153 * mp + 2) / 5 + 1;
    const unsigned month = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t year = static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2);
    const auto r = static_cast<unsigned>(rest);
    // For ms = 0 this yields year 1970, month 1, day 1 and all clock fields 0.
    return {year, month, day, r / 3600000, r / 60000 % 60, r / 1000 % 60, r % 1000};
}

bool readDigits(std::string_view text, std::size_t at, std::size_t count, unsigned& out) {
    // Checking the end first lets callers read at any offset without their own bound test.
    if (at + count > text.size()) {
        return false;
    }
    out = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
        out = out * 10 + static_cast<unsigned>(text[i] - '0');
    }
    return true;
}

} // namespace

namespace {
// Atomic because request threads read the offset while the test controls may add to it.
std::atomic<std::int64_t> clockAdvance{0};
} // namespace

std::int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() +
           clockAdvance.load();
}

void advanceClock(std::int64_t ms) {
    clockAdvance += ms;
}

std::string isoSeconds(std::int64_t ms) {
    const Civil c = civilFromMs(ms);
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02uT%02u:%02u:%02uZ",
                  static_cast<long long>(c.year), c.month, c.day, c.hour, c.minute, c.second);
    return buffer;
}

std::string isoMillis(std::int64_t ms) {
    const Civil c = civilFromMs(ms);
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02uT%02u:%02u:%02u.%03uZ",
                  static_cast<long long>(c.year), c.month, c.day, c.hour, c.minute, c.second,
                  c.millis);
    return buffer;
}

std::optional<std::int64_t> parseIso(std::string_view text) {
    unsigned year, month, day, hour, minute, second;
    if (text.size() < 19 || !readDigits(text, 0, 4, year) || text[4] != '-' ||
        !readDigits(text, 5, 2, month) || text[7] != '-' || !readDigits(text, 8, 2, day) ||
        (text[10] != 'T' && text[10] != 't' && text[10] != ' ') || !readDigits(text, 11, 2, hour) ||
        text[13] != ':' || !readDigits(text, 14, 2, minute) || text[16] != ':' ||
        !readDigits(text, 17, 2, second)) {
        return std::nullopt;
    }
    // Second 60 passes and simply counts into the next minute.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) {
        return std::nullopt;
    }
    std::size_t at = 19;
    unsigned millis = 0;
    if (at < text.size() && text[at] == '.') {
        ++at;
        unsigned scale = 100;
        const std::size_t start = at;
        // Digits after the third still parse but add nothing because scale has reached 0, so
        // ".1234" gives 123 ms, truncated.
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            millis += static_cast<unsigned>(text[at] - '0') * scale;
            scale /= 10;
            ++at;
        }
        if (at == start) {
            return std::nullopt;
        }
    }
    std::int64_t offsetMinutes = 0;
    if (at < text.size() && (text[at] == 'Z' || text[at] == 'z')) {
        ++at;
    } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        unsigned oh, om;
        // Only the "+HH:MM" form is read; "+0200" fails at the colon test.
        if (!readDigits(text, at + 1, 2, oh) || at + 3 >= text.size() || text[at + 3] != ':' ||
            !readDigits(text, at + 4, 2, om)) {
            return std::nullopt;
        }
        offsetMinutes = (text[at] == '+' ? 1 : -1) * static_cast<std::int64_t>(oh * 60 + om);
        at += 6;
    } else {
        return std::nullopt; // a time without a zone is ambiguous on a server
    }
    if (at != text.size()) {
        return std::nullopt;
    }
    const std::int64_t days = daysFromCivil(year, month, day);
    const std::int64_t secs = days * 86400 + hour * 3600 + minute * 60 + second;
    // The offset is subtracted to reach UTC, so 12:00:00+02:00 gives the same count as 10:00:00Z
    // on that day.
    return (secs - offsetMinutes * 60) * 1000 + millis;
}

} // namespace tarnwick::service
