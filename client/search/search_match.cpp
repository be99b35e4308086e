#include "client/search/search_match.h"
#include "client/base/json_keys.h"

#include "client/base/message_facts.h"
#include "client/base/message_time.h"
#include "client/search/haystack.h"

namespace tarnwick {
namespace {

std::vector<Substring> toUtf8(const QStringList& texts) {
    std::vector<Substring> needles;
    needles.reserve(size_t(texts.size()));
    for (const QString& text : texts)
        needles.emplace_back(text.toUtf8());
    return needles;
}

bool containsAll(QByteArrayView haystack, const std::vector<Substring>& needles) {
    for (const Substring& needle : needles)
        if (!needle.isIn(haystack))
            return false;
    return true;
}

} // namespace

SearchMatcher::SearchMatcher(const SearchQuery& query, qint64 nowMs, NarrowingStep narrowing)
    : m_terms(toUtf8(query.terms)), m_from(toUtf8(query.from)), m_to(toUtf8(query.to)),
      m_subject(toUtf8(query.subject)), m_hasAttachment(query.hasAttachment),
      m_unread(query.unread), m_flagged(query.flagged), m_everything(query.isEmpty()),
      m_nowMs(nowMs), m_narrowing(narrowing) {}

bool SearchMatcher::switchesHold(const Record& message) const {
    const Key& hasAttachments = jsonKeys::hasAttachments;
    if (m_unread && !isUnreadAt(message, m_nowMs))
        return false;
    if (m_flagged && !isFlagged(message))
        return false;
    return !m_hasAttachment || message.isTrue(hasAttachments);
}

bool SearchMatcher::matches(const Record& message) const {
    if (m_everything)
        return true;
    if (!switchesHold(message))
        return false;
    if (m_terms.empty() && m_from.empty() && m_to.empty() && m_subject.empty())
        return true;
    const auto haystack = internal::haystack(message);
    const bool narrowing = m_narrowing.step != 0;
    if (narrowing && haystack->failedInRun(m_narrowing))
        return false;
    // The short fields first: they rule most messages out before the body is scanned.
    const bool found = containsAll(haystack->from(), m_from) && containsAll(haystack->to(), m_to) &&
                       containsAll(haystack->subject(), m_subject) &&
                       containsAll(haystack->all(), m_terms);
    if (narrowing && !found)
        haystack->markFailed(m_narrowing);
    return found;
}

bool matchesSearch(const Record& message, const SearchQuery& query) {
    return SearchMatcher(query, query.unread ? nowMs() : 0).matches(message);
}

} // namespace tarnwick
