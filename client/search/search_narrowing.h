#pragma once

#include "client/search/search_query.h"

#include <QtGlobal>

namespace tarnwick {

// One search in a run of searches that each narrow the one before.
struct NarrowingStep {
    const void* run = nullptr; // who numbers the run: each store keeps its own
    quint64 step = 0;          // this search's number, unique in the process; 0 for none
    quint64 runStart = 0;      // the number of the run's first search
};

// Typing on in the search field narrows the search: every word of the query before is part of
// a word of the new one, in the same field. A message whose texts lacked the words of one search
// of such a run lacks those of every later one, so the run remembers (on each message's search
// texts) which messages failed and later searches skip them without scanning their texts again.
// Editing a word in any other way, or removing one, starts a new run.
class SearchNarrowing {
public:
    NarrowingStep next(const SearchQuery& query);

private:
    SearchQuery m_last;
    NarrowingStep m_current;
};

} // namespace tarnwick
