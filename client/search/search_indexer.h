#pragma once

#include "client/base/record.h"

#include <memory>
#include <utility>
#include <vector>

class QObject;

namespace tarnwick {

class Haystack;
class SearchIndex;
class TrigramIndex;

// Keeps a search index for a store's list of messages. The index is built off the interface
// thread: the interface thread copies the texts of messages that have no search texts yet, a
// little at a time, a worker normalises them, and the worker then indexes every message's search
// texts. Records are only ever read on the interface thread; the worker sees copies and the
// immutable search texts.
//
// The index never needs to hear of changes: it knows the record objects it holds, and a message
// it does not hold (one that arrived or was replaced since) is searched by a plain scan. When too
// many messages of the list are unknown to it, it builds a new one; until that is ready, the old
// one serves, or the plain scan when the list has moved on entirely.
class SearchIndexer {
public:
    SearchIndexer();
    ~SearchIndexer();
    SearchIndexer(const SearchIndexer&) = delete;
    SearchIndexer& operator=(const SearchIndexer&) = delete;

    // The index to search `messages` with, or null while none fits. A list that has moved away
    // from the index (judged on a sample) sets off a new build.
    std::shared_ptr<const SearchIndex> indexFor(const RecordList& messages);

    // After a search of `messages`: how many of them the index did not hold.
    void noteUnindexed(size_t count, const RecordList& messages);

    bool building() const { return m_build != nullptr; }
    // Lists shorter than this are scanned: a scan of them is quick, an index would only cost.
    void setMinimumMessages(size_t count) { m_minimumMessages = count; }

    // Figures of the last build, for benchmarks.
    struct Figures {
        qint64 buildMs = 0; // from the start to the index being ready
        size_t documents = 0;
        size_t indexBytes = 0;
    };
    Figures lastBuild() const { return m_figures; }

private:
    struct Build;
    void start(const RecordList& messages);
    void copyNextTexts();
    void takeHaystacks(std::vector<std::pair<size_t, std::shared_ptr<const Haystack>>> made);
    void indexAll();
    void install(std::shared_ptr<const TrigramIndex> trigrams);
    size_t missesInSample(const RecordList& messages) const;

    std::unique_ptr<QObject> m_context; // owns the watchers of work in flight
    std::shared_ptr<const SearchIndex> m_index;
    std::unique_ptr<Build> m_build;
    size_t m_minimumMessages = 2000;
    Figures m_figures;
};

} // namespace tarnwick
