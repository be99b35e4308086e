#include "client/search/search_indexer.h"

#include "client/search/haystack.h"
#include "client/search/search_index.h"

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QObject>
#include <QtConcurrent>

#include <algorithm>

namespace tarnwick {
namespace {

// Messages whose texts the interface thread copies in one go: about a millisecond of copying.
constexpr size_t kCopyBatch = 512;
// Messages looked at to judge whether the list has moved away from the index.
constexpr size_t kSample = 64;
// Sampled messages unknown to the index that set off a new build (about one in sixteen).
constexpr size_t kStaleInSample = 4;

using MadeHaystacks = std::vector<std::pair<size_t, std::shared_ptr<const Haystack>>>;
using CopiedTexts = std::vector<std::pair<size_t, HaystackSourceCopy>>;

MadeHaystacks normalise(const CopiedTexts& texts) {
    std::vector<HaystackSource> sources;
    sources.reserve(texts.size());
    for (const auto& [at, copy] : texts)
        sources.push_back(copy.view());
    std::vector<std::shared_ptr<const Haystack>> haystacks = Haystack::ofAll(sources);
    MadeHaystacks made;
    made.reserve(texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        made.emplace_back(texts[i].first, std::move(haystacks[i]));
    return made;
}

std::shared_ptr<const TrigramIndex> indexOf(std::vector<std::shared_ptr<const Haystack>> all) {
    return std::make_shared<const TrigramIndex>(std::move(all));
}

// Runs `work` on a worker and hands its result to `done` on this thread, unless `context` is
// gone by then.
template <typename Result, typename Work, typename Done>
void offThread(QObject* context, Work work, Done done) {
    auto* watcher = new QFutureWatcher<Result>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, done] {
        watcher->deleteLater();
        done(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(std::move(work)));
}

} // namespace

struct SearchIndexer::Build {
    RecordList messages; // the list as it was when the build started
    std::vector<std::shared_ptr<const Haystack>> haystacks;
    size_t next = 0; // the next message whose search texts are looked for
    QElapsedTimer timer;
};

SearchIndexer::SearchIndexer() : m_context(std::make_unique<QObject>()) {}

SearchIndexer::~SearchIndexer() = default;

std::shared_ptr<const SearchIndex> SearchIndexer::indexFor(const RecordList& messages) {
    if (messages.size() < m_minimumMessages)
        return nullptr;
    const size_t misses = missesInSample(messages);
    if (misses >= kSample / 2)
        m_index.reset(); // it serves few of these messages and holds records gone from the list
    // Many messages gone from the list also call for a new index: it keeps them alive.
    const bool shrunk = m_index && messages.size() + messages.size() / 8 < m_index->size();
    if ((!m_index || misses >= kStaleInSample || shrunk) && !building())
        start(messages);
    return m_index;
}

void SearchIndexer::noteUnindexed(size_t count, const RecordList& messages) {
    const size_t tolerated = std::max<size_t>(256, messages.size() / 32);
    if (messages.size() >= m_minimumMessages && count > tolerated && !building())
        start(messages);
}

size_t SearchIndexer::missesInSample(const RecordList& messages) const {
    if (!m_index)
        return kSample;
    size_t misses = 0;
    for (size_t i = 0; i < kSample; ++i)
        misses += !m_index->documentOf(messages[i * messages.size() / kSample], 0);
    return misses;
}

void SearchIndexer::start(const RecordList& messages) {
    m_build = std::make_unique<Build>();
    m_build->messages = messages;
    m_build->haystacks.resize(messages.size());
    m_build->timer.start();
    copyNextTexts();
}

void SearchIndexer::copyNextTexts() {
    Build& build = *m_build;
    CopiedTexts texts;
    for (; build.next < build.messages.size() && texts.size() < kCopyBatch; ++build.next) {
        const Record& message = build.messages[build.next];
        if (auto haystack = message.derived<Haystack>())
            build.haystacks[build.next] = std::move(haystack);
        else
            texts.emplace_back(build.next, HaystackSourceCopy(message));
    }
    if (texts.empty()) {
        indexAll();
        return;
    }
    offThread<MadeHaystacks>(
        m_context.get(), [texts = std::move(texts)] { return normalise(texts); },
        [this](MadeHaystacks made) { takeHaystacks(std::move(made)); });
}

void SearchIndexer::takeHaystacks(MadeHaystacks made) {
    Build& build = *m_build;
    for (auto& [at, haystack] : made) {
        const Record& message = build.messages[at];
        if (auto searched = message.derived<Haystack>()) // a search made one meanwhile
            build.haystacks[at] = std::move(searched);
        else {
            message.setDerived(haystack);
            build.haystacks[at] = std::move(haystack);
        }
    }
    copyNextTexts();
}

void SearchIndexer::indexAll() {
    auto haystacks = std::move(m_build->haystacks);
    offThread<std::shared_ptr<const TrigramIndex>>(
        m_context.get(),
        [haystacks = std::move(haystacks)]() mutable { return indexOf(std::move(haystacks)); },
        [this](std::shared_ptr<const TrigramIndex> trigrams) { install(std::move(trigrams)); });
}

void SearchIndexer::install(std::shared_ptr<const TrigramIndex> trigrams) {
    m_index =
        std::make_shared<const SearchIndex>(std::move(trigrams), std::move(m_build->messages));
    m_figures = {m_build->timer.elapsed(), m_index->size(), m_index->memoryBytes()};
    m_build.reset();
}

} // namespace tarnwick
