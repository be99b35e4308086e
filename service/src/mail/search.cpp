#include "mail/search.h"

#include "mail/messages.h"

#include <sstream>
#include <vector>

namespace tarnwick::service {

namespace {

constexpr int kPageSize = 50;
constexpr std::size_t kMaxWords = 8;

std::vector<std::string> wordsOf(const std::string& query) {
    std::vector<std::string> words;
    std::istringstream stream(query);
    std::string word;
    while (stream >> word && words.size() < kMaxWords) {
        words.push_back(word);
    }
    return words;
}

// A LIKE pattern that matches the word literally: %, _ and the escape itself are escaped.
std::string likePattern(const std::string& word) {
    std::string pattern = "%";
    for (char c : word) {
        if (c == '%' || c == '_' || c == '\\') {
            pattern.push_back('\\');
        }
        pattern.push_back(c);
    }
    return pattern + "%";
}

} // namespace

nlohmann::json searchMail(Transaction& tx, std::int64_t userId, const std::string& query,
                          std::int64_t offset) {
    const std::vector<std::string> words = wordsOf(query);
    nlohmann::json errors = nlohmann::json::array();
    if (offset == 0) {
        auto broken = tx.query("SELECT address, last_error FROM mailboxes WHERE user_id = ? "
                               "AND last_error <> '' ORDER BY position",
                               userId);
        while (broken.step()) {
            errors.push_back({{"address", broken.text(0)}, {"error", broken.text(1)}});
        }
    }
    std::string sql = std::string(kMessageSelect) + "WHERE m.user_id = ? AND b.last_error = '' ";
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string p = "?" + std::to_string(i + 2);
        sql += "AND (m.subject LIKE " + p + " ESCAPE '\\' OR m.sender LIKE " + p +
               " ESCAPE '\\' OR m.recipients LIKE " + p + " ESCAPE '\\' OR m.cc LIKE " + p +
               " ESCAPE '\\' OR m.body LIKE " + p + " ESCAPE '\\') ";
    }
    const std::string limits = "?" + std::to_string(words.size() + 2);
    const std::string skip = "?" + std::to_string(words.size() + 3);
    sql += "ORDER BY m.received_at DESC, m.id DESC LIMIT " + limits + " OFFSET " + skip;

    Statement rows = tx.query(sql, userId);
    int index = 2;
    for (const std::string& word : words) {
        rows.bind(index++, likePattern(word));
    }
    rows.bind(index++, kPageSize + 1);
    rows.bind(index, offset);

    nlohmann::json results = nlohmann::json::array();
    bool more = false;
    while (rows.step()) {
        if (static_cast<int>(results.size()) == kPageSize) {
            more = true;
            break;
        }
        results.push_back(messageJson(rows, MessageView::SearchResult));
    }
    nlohmann::json next = nlohmann::json::object();
    if (more) {
        next["offset"] = offset + kPageSize;
    }
    return {{"results", results}, {"errors", errors}, {"next", next}};
}

} // namespace tarnwick::service
