#include "mail/search.h"

#include "mail/messages.h"

#include <cctype>
#include <sstream>

namespace tarnwick::service {

namespace {

constexpr int kPageSize = 50;
constexpr std::size_t kMaxWords = 8;

// Punctuation alone never forms a word of the index, and a quoted phrase without a word
// would match nothing at all; non-ASCII text is left for the index's tokenizer to judge.
bool hasWordCharacter(const std::string& word) {
    for (unsigned char c : word) {
        if (c >= 0x80 || std::isalnum(c)) {
            return true;
        }
    }
    return false;
}

// The user's mail is walked newest first in messages_newest, keeping the rows that the
// full-text index matched, until a page is full; only that page's records are then read.
// The "+" keeps the planner from looking up every match in the messages table instead and
// sorting them all, which costs a read of every matching message (a tenth of a second per
// 20,000 matches).
std::string pageQuery() {
    return std::string("WITH hits AS (SELECT m.row FROM messages m "
                       "WHERE +m.row IN (SELECT rowid FROM message_text WHERE message_text "
                       "MATCH ?1) AND m.user_id = ?2 "
                       "AND m.mailbox_id NOT IN (SELECT value FROM json_each(?3)) "
                       "AND (?4 IS NULL OR m.received_at < ?4 OR "
                       "(m.received_at = ?4 AND m.id < ?5)) "
                       "ORDER BY m.received_at DESC, m.id DESC LIMIT ?6) ") +
           kMessageSelect +
           "WHERE m.row IN (SELECT row FROM hits) ORDER BY m.received_at DESC, m.id DESC";
}

} // namespace

std::string fullTextQuery(const std::string& query) {
    // Control characters (a NUL among them) separate words, as the index's tokenizer reads
    // them; inside a quoted term they would make the whole expression invalid.
    std::string text = query;
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            c = ' ';
        }
    }
    std::istringstream stream(text);
    std::string word;
    std::string expression;
    std::size_t words = 0;
    while (stream >> word && words < kMaxWords) {
        if (!hasWordCharacter(word)) {
            continue;
        }
        std::string quoted = "\"";
        for (char c : word) {
            quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        }
        expression += (expression.empty() ? "" : " AND ") + quoted + "\"*";
        ++words;
    }
    return expression;
}

nlohmann::json searchMail(Transaction& tx, std::int64_t userId, const std::string& query,
                          const std::optional<PageCursor>& after,
                          const std::vector<SkippedMailbox>& skipped) {
    nlohmann::json errors = nlohmann::json::array();
    nlohmann::json skippedIds = nlohmann::json::array();
    for (const SkippedMailbox& mailbox : skipped) {
        skippedIds.push_back(mailbox.id);
        if (!after) {
            errors.push_back({{"address", mailbox.address}, {"error", mailbox.error}});
        }
    }
    nlohmann::json results = nlohmann::json::array();
    nlohmann::json next = nlohmann::json::object();
    const std::string expression = fullTextQuery(query);
    if (expression.empty()) {
        return {{"results", results}, {"errors", errors}, {"next", next}};
    }
    Statement rows =
        tx.query(pageQuery(), expression, userId, skippedIds.dump(),
                 after ? std::optional<std::int64_t>(after->receivedAt) : std::nullopt,
                 after ? std::optional<std::int64_t>(after->id) : std::nullopt, kPageSize + 1);
    PageCursor last;
    while (rows.step()) {
        if (static_cast<int>(results.size()) == kPageSize) {
            next[kSearchCursorKey] = cursorText(last);
            break;
        }
        results.push_back(messageJson(rows, MessageView::SearchResult));
        last = cursorOfRow(rows);
    }
    return {{"results", results}, {"errors", errors}, {"next", next}};
}

} // namespace tarnwick::service
