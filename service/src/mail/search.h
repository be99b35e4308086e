#pragma once

#include "db/database.h"
#include "mail/page_cursor.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick::service {

// The key of "next" that carries the cursor of the following page.
inline constexpr const char* kSearchCursorKey = "before";

// A mailbox that search leaves out because it cannot be read now, and why.
struct SkippedMailbox {
    std::int64_t id;
    std::string address;
    std::string error;
};

// One page of a search over every folder of every mailbox of the user, newest first:
// {"results", "errors", "next"}. Every word of the query must begin a word of the sender,
// recipients, subject or body; the full-text index finds them. Each result carries its
// server folder's id as "folder" and a "ref" to act on it there. "next" is {"before":
// cursor} while more results remain and {} at the end. The skipped mailboxes are named in
// "errors" on the first page only (`after` absent).
nlohmann::json searchMail(Transaction& tx, std::int64_t userId, const std::string& query,
                          const std::optional<PageCursor>& after,
                          const std::vector<SkippedMailbox>& skipped);

// The full-text query for the user's words: each one a quoted prefix, all required; ""
// when no word has anything to search for.
std::string fullTextQuery(const std::string& query);

} // namespace tarnwick::service
