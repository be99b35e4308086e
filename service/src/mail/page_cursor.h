#pragma once

#include "db/statement.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tarnwick::service {

// Where a newest-first page of mail ended: the last message's arrival time and id. The
// next page continues strictly below it, so paging neither repeats nor skips while mail
// arrives. Sent to clients as the text "RECEIVED_AT:ID".
struct PageCursor {
    std::int64_t receivedAt = 0;
    std::int64_t id = 0;
};

std::string cursorText(const PageCursor& cursor);

// The cursor of a row read with kMessageSelect (messages.h).
PageCursor cursorOfRow(const Statement& row);

// nullopt when the text is not a cursor this service gave out.
std::optional<PageCursor> parseCursor(const std::string& text);

} // namespace tarnwick::service
