#include "client/search/search_narrowing.h"

#include <algorithm>

namespace tarnwick {
namespace {

// Every earlier word occurs inside some later word of the same list.
bool narrows(const QStringList& earlier, const QStringList& later) {
    return std::all_of(earlier.begin(), earlier.end(), [&](const QString& word) {
        return std::any_of(later.begin(), later.end(),
                           [&](const QString& longer) { return longer.contains(word); });
    });
}

bool sameWords(const SearchQuery& a, const SearchQuery& b) {
    return a.terms == b.terms && a.from == b.from && a.to == b.to && a.subject == b.subject;
}

bool narrows(const SearchQuery& earlier, const SearchQuery& later) {
    return narrows(earlier.terms, later.terms) && narrows(earlier.from, later.from) &&
           narrows(earlier.to, later.to) && narrows(earlier.subject, later.subject);
}

} // namespace

NarrowingStep SearchNarrowing::next(const SearchQuery& query) {
    // Numbers grow across every store of the process, so a mark left by a store that is gone
    // never falls inside a later run, even of a store at the same address.
    static quint64 lastStep = 0;
    if (m_current.step != 0 && sameWords(query, m_last))
        return m_current;
    const bool continues = m_current.step != 0 && narrows(m_last, query);
    m_current.run = this;
    m_current.step = ++lastStep;
    if (!continues)
        m_current.runStart = m_current.step;
    m_last = query;
    return m_current;
}

} // namespace tarnwick
