#include "client/search/search_narrowing.h"

namespace tarnwick {
namespace {

bool sameWords(const SearchQuery& a, const SearchQuery& b) {
    return a.terms == b.terms && a.from == b.from && a.to == b.to && a.subject == b.subject;
}

} // namespace

NarrowingStep SearchNarrowing::next(const SearchQuery& query) {
    // Numbers grow across every store of the process, so a mark left by a store that is gone
    // never falls inside a later run, even of a store at the same address.
    static quint64 lastStep = 0;
    if (m_current.step != 0 && sameWords(query, m_last))
        return m_current;
    const bool continues = m_current.step != 0 && wordsNarrow(m_last, query);
    m_current.run = this;
    m_current.step = ++lastStep;
    if (!continues)
        m_current.runStart = m_current.step;
    m_last = query;
    return m_current;
}

} // namespace tarnwick
