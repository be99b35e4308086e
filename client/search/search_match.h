#pragma once

#include "client/base/record.h"
#include "client/search/search_index.h"
#include "client/search/search_narrowing.h"
#include "client/search/search_query.h"
#include "client/search/substring.h"

#include <memory>
#include <optional>
#include <vector>

namespace tarnwick {

// Every condition of the query holds for the message (an empty query matches everything).
bool matchesSearch(const Record& message, const SearchQuery& query);

// One query prepared for testing many messages: its texts converted to UTF-8 once, and one
// reading of the clock for is:unread. Given its step in a run of narrowing searches, it skips
// the messages an earlier search of the run ruled out by their texts, and marks those it rules
// out itself. Given an index, it finds the messages whose texts hold the query's words once,
// through the index, and looks only at the others' texts (those the index does not hold).
class SearchMatcher {
public:
    SearchMatcher(const SearchQuery& query, qint64 nowMs, NarrowingStep narrowing = {},
                  std::shared_ptr<const SearchIndex> index = {});

    bool matchesEverything() const { return m_everything; }
    bool matches(const Record& message) const;

    // How many messages `matches` looked at that the index did not hold.
    size_t unindexed() const { return m_unindexed; }

private:
    bool switchesHold(const Record& message) const;
    bool textsHold(const Haystack& haystack) const;
    bool hasTexts() const;
    DocumentSet foundThrough(const SearchIndex& index) const;
    DocumentSet checked(const TrigramIndex& trigrams, const DocumentSet& candidates) const;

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
    std::shared_ptr<const SearchIndex> m_index;
    std::optional<DocumentSet> m_found; // the index's documents whose texts hold the words
    mutable quint32 m_nextDocument = 0; // the document expected for the next message
    mutable size_t m_unindexed = 0;
};

} // namespace tarnwick
