/*
 * Converts a message row's arrival time and id into the cursor text "RECEIVED_AT:ID", and parses
 * that text back.
 */
#include "mail/page_cursor.h"

#include "mail/messages.h"

#include <charconv>

namespace tarnwick::service {

namespace {

std::optional<std::int64_t> wholeNumber(const char* begin, const char* end) {
    std::int64_t value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    // This rejects empty text, non-digits, values out of int64 range and trailing characters.
    // "12x" fails, while from_chars accepts a leading minus, so "-5" parses.
    if (begin == end || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

} // namespace

PageCursor cursorOfRow(const Statement& row) {
    return {row.integer(kMessageSelectReceivedAt), row.integer(kMessageSelectId)};
}

std::string cursorText(const PageCursor& cursor) {
    return std::to_string(cursor.receivedAt) + ":" + std::to_string(cursor.id);
}

std::optional<PageCursor> parseCursor(const std::string& text) {
    // The text splits at the first colon, so "1:2:3" leaves "2:3" as the id and fails.
    const auto colon = text.find(':');
    if (colon == std::string::npos) {
        return std::nullopt;
    }
    const auto time = wholeNumber(text.data(), text.data() + colon);
    const auto id = wholeNumber(text.data() + colon + 1, text.data() + text.size());
    if (!time || !id) {
        return std::nullopt;
    }
    return PageCursor{*time, *id};
}

} // namespace tarnwick::service
