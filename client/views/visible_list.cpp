#include "client/views/visible_list.h"
#include "client/base/json_keys.h"

#include "client/base/message_facts.h"
#include "client/base/message_time.h"
#include "client/search/search_match.h"
#include "client/store/combined_views.h"
#include "client/store/mail_store.h"
#include "client/views/mail_counts.h"
#include "client/views/search_text.h"
#include "client/views/view_filter.h"

#include <algorithm>

namespace tarnwick {
namespace {

const Key& idKey() {
    const Key& key = jsonKeys::id;
    return key;
}

const Key& snoozedUntilKey() {
    const Key& key = jsonKeys::snoozedUntil;
    return key;
}

std::optional<Record> findById(const RecordList& list, qint64 id) {
    // The selected message is looked up after every change and mostly stays where it was, so
    // the place it was last found is tried first. Ids are unique within a list.
    thread_local size_t lastFound = 0;
    if (lastFound < list.size() && list[lastFound].integer(idKey()) == id)
        return list[lastFound];
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].integer(idKey()) == id) {
            lastFound = i;
            return list[i];
        }
    }
    return std::nullopt;
}

// Soonest to wake first; the ISO texts compare as plain text. Ties keep the list order.
void sortBySnoozeText(RecordList& list) {
    std::stable_sort(list.begin(), list.end(), [](const Record& a, const Record& b) {
        return a.utf8(snoozedUntilKey()) < b.utf8(snoozedUntilKey());
    });
}

// Latest sort time first, ties in list order. The times are read once into a side list, not on
// every comparison.
void sortBySortTime(RecordList& list, qint64 nowMs) {
    std::vector<std::pair<qint64, size_t>> keys;
    keys.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i)
        keys.emplace_back(sortTimeMs(list[i], nowMs), i);
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    RecordList sorted;
    sorted.reserve(list.size());
    for (const auto& key : keys)
        sorted.push_back(std::move(list[key.second]));
    list = std::move(sorted);
}

// The store's search, prepared for the messages of `source`. The index is kept for the
// synced messages; a server-side view's few are scanned.
SearchMatcher matcherFor(const MailStore& store, const RecordList& source, qint64 now, bool live) {
    // Results of the search in all folders were matched by the service already.
    const bool searched = !isCombinedViewOpen(store, CombinedView::Search);
    const SearchQuery query = searched ? searchQuery(store) : SearchQuery();
    SearchIndexer& indexer = store.viewCaches().searchIndexer;
    return SearchMatcher(query, now, store.viewCaches().searchNarrowing.next(query),
                         live ? nullptr : indexer.indexFor(source));
}

} // namespace

RecordList visible(const MailStore& store) {
    const qint64 now = nowMs();
    const bool live = store.liveFolder.has_value();
    const RecordList& source = live ? store.liveMessages : store.messages;
    const ViewFilter view = live ? ViewFilter::everything(now) : ViewFilter(store.folder, now);
    const SearchMatcher matcher = matcherFor(store, source, now, live);
    SearchIndexer& indexer = store.viewCaches().searchIndexer;

    RecordList shown;
    shown.reserve(source.size());
    bool anySnoozeTime = false;
    for (const Record& message : source) {
        // The search first: its texts sit apart from the record's keys, so a message it rules
        // out never has its keys read.
        if (!matcher.matches(message))
            continue;
        const bool hasSnoozeTime = message.isText(snoozedUntilKey());
        if (!view.passes(message, hasSnoozeTime))
            continue;
        anySnoozeTime = anySnoozeTime || hasSnoozeTime;
        shown.push_back(message);
    }
    if (live)
        return shown;
    indexer.noteUnindexed(matcher.unindexed(), source);
    if (store.folder.kind == ViewKind::Snoozed)
        sortBySnoozeText(shown);
    else if (anySnoozeTime) // otherwise `messages` is already newest first
        sortBySortTime(shown, now);
    return shown;
}

RecordList narrowedVisible(const MailStore& store, const RecordList& shown) {
    const SearchMatcher matcher = matcherFor(store, store.messages, nowMs(), false);
    RecordList kept;
    kept.reserve(shown.size());
    for (const Record& message : shown)
        if (matcher.matches(message))
            kept.push_back(message);
    store.viewCaches().searchIndexer.noteUnindexed(matcher.unindexed(), store.messages);
    return kept;
}

std::optional<Record> selected(const MailStore& store) {
    if (!store.selectedId)
        return std::nullopt;
    return findById(store.liveFolder ? store.liveMessages : store.messages, *store.selectedId);
}

std::optional<Record> findMessage(const MailStore& store, qint64 id) {
    if (auto found = findById(store.messages, id))
        return found;
    if (isCombinedViewOpen(store, CombinedView::Archive))
        return findById(store.liveMessages, id);
    return std::nullopt;
}

void chooseFolder(MailStore& store, const View& view) {
    store.folder = view;
    store.liveFolder.reset();
    store.liveMessages.clear();
    store.selectedId.reset();
    store.changed();
}

void choose(MailStore& store, std::optional<qint64> id) {
    store.selectedId = id;
    store.changed();
}

int unreadCount(const MailStore& store, const std::optional<QString>& address) {
    const MailCounts& counts = mailCounts(store);
    return address ? counts.unreadOf(*address) : counts.unread;
}

int flaggedCount(const MailStore& store) {
    return mailCounts(store).flagged;
}

} // namespace tarnwick
