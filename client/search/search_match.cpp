#include "client/search/search_match.h"
#include "client/base/json_keys.h"

#include "client/base/message_facts.h"
#include "client/base/message_time.h"
#include "client/search/haystack.h"

#include <QThreadPool>
#include <QtConcurrent>

#include <atomic>

namespace tarnwick {
namespace {

// Candidates checked by one thread in one go, and the number from which a helper shares them.
constexpr size_t kCheckedInARun = 128;
constexpr size_t kSharedFrom = 1024;

// One thread of its own, so a search never queues behind an index being built.
QThreadPool& helperThread() {
    static QThreadPool pool;
    pool.setMaxThreadCount(1);
    return pool;
}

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

SearchMatcher::SearchMatcher(const SearchQuery& query, qint64 nowMs, NarrowingStep narrowing,
                             std::shared_ptr<const SearchIndex> index)
    : m_terms(toUtf8(query.terms)), m_from(toUtf8(query.from)), m_to(toUtf8(query.to)),
      m_subject(toUtf8(query.subject)), m_hasAttachment(query.hasAttachment),
      m_unread(query.unread), m_flagged(query.flagged), m_everything(query.isEmpty()),
      m_nowMs(nowMs), m_narrowing(narrowing), m_index(std::move(index)) {
    if (m_index && hasTexts())
        m_found = foundThrough(*m_index);
}

bool SearchMatcher::hasTexts() const {
    return !(m_terms.empty() && m_from.empty() && m_to.empty() && m_subject.empty());
}

// Every field's words are looked for in `all` by the index, which holds the fields too; the
// candidates are then checked field by field, unless the index answered exactly (free words of up
// to three bytes). Typing on looks only among what the search before found.
DocumentSet SearchMatcher::foundThrough(const SearchIndex& index) const {
    const SearchIndex::Found* earlier = index.foundEarlierInRun(m_narrowing);
    if (earlier && earlier->step == m_narrowing.step)
        return earlier->documents;
    const TrigramIndex& trigrams = index.trigrams();
    DocumentSet candidates = earlier ? earlier->documents : DocumentSet(trigrams.size(), true);
    bool exact = true; // whether every candidate holds the words, unchecked
    for (const auto* needles : {&m_from, &m_to, &m_subject, &m_terms})
        for (const Substring& needle : *needles) {
            exact = exact && needles == &m_terms && TrigramIndex::findsExactly(needle.bytes());
            if (!candidates.isEmpty())
                candidates.intersect(trigrams.candidates(needle.bytes()));
        }
    DocumentSet found = exact ? std::move(candidates) : checked(trigrams, candidates);
    index.rememberFound(m_narrowing, found);
    return found;
}

// The candidates whose texts hold the words. Many candidates are shared with a helper thread:
// both take small runs of them in turn, so a helper that starts late (the other core busy) only
// does less, and the interface thread never waits for more than one run of it.
DocumentSet SearchMatcher::checked(const TrigramIndex& trigrams,
                                   const DocumentSet& candidates) const {
    std::vector<quint32> numbers;
    candidates.forEach([&](quint32 number) { numbers.push_back(number); });
    std::atomic<size_t> next{0};
    auto check = [&](DocumentSet& found) {
        for (size_t start; (start = next.fetch_add(kCheckedInARun)) < numbers.size();) {
            const size_t end = std::min(numbers.size(), start + kCheckedInARun);
            for (size_t i = start; i < end; ++i)
                if (textsHold(trigrams.document(numbers[i])))
                    found.add(numbers[i]);
        }
    };
    DocumentSet found(trigrams.size());
    if (numbers.size() < kSharedFrom) {
        check(found);
        return found;
    }
    DocumentSet helped(trigrams.size());
    QFuture<void> helper = QtConcurrent::run(&helperThread(), [&] { check(helped); });
    check(found);
    helper.waitForFinished(); // runs it here if it has not started: there is nothing left then
    found.unite(helped);
    return found;
}

bool SearchMatcher::textsHold(const Haystack& haystack) const {
    // The short fields first: they rule most messages out before the body is scanned.
    return containsAll(haystack.from(), m_from) && containsAll(haystack.to(), m_to) &&
           containsAll(haystack.subject(), m_subject) && containsAll(haystack.all(), m_terms);
}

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
    if (!hasTexts())
        return true;
    if (m_found) {
        if (const auto number = m_index->documentOf(message, m_nextDocument)) {
            m_nextDocument = *number + 1;
            return m_found->contains(*number);
        }
        ++m_unindexed;
    }
    const auto haystack = internal::haystack(message);
    const bool narrowing = m_narrowing.step != 0;
    if (narrowing && haystack->failedInRun(m_narrowing))
        return false;
    const bool found = textsHold(*haystack);
    if (narrowing && !found)
        haystack->markFailed(m_narrowing);
    return found;
}

bool matchesSearch(const Record& message, const SearchQuery& query) {
    return SearchMatcher(query, query.unread ? nowMs() : 0).matches(message);
}

} // namespace tarnwick
