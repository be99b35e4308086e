#pragma once

#include "client/base/record.h"
#include "client/search/search_narrowing.h"
#include "client/search/search_query.h"
#include "client/search/substring.h"

#include <vector>

namespace tarnwick {

// Every condition of the query holds for the message (an empty query matches everything).
bool matchesSearch(const Record& message, const SearchQuery& query);

// One query prepared for testing many messages: its texts converted to UTF-8 once, and one
// reading of the clock for is:unread. Given its step in a run of narrowing searches, it skips
// the messages an earlier search of the run ruled out by their texts, and marks those it rules
// out itself.
class SearchMatcher {
public:
    SearchMatcher(const SearchQuery& query, qint64 nowMs, NarrowingStep narrowing = {});

    bool matchesEverything() const { return m_everything; }
    bool matches(const Record& message) const;

private:
    bool switchesHold(const Record& message) const;

    std::vector<Substring> m_terms;
    std::vector<Substring> m_from;
    std::vector<Substring> m_to;
    std::vector<Substring> m_subject;
    bool m_hasAttachment;
    bool m_unread;
    bool m_flagged;
    bool m_everything;
    qint64 m_nowMs;
    NarrowingStep m_narrowing;
};

} // namespace tarnwick
