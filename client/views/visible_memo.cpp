#include "client/views/visible_memo.h"

#include "client/base/message_time.h"
#include "client/store/mail_store.h"
#include "client/views/list_follower.h"
#include "client/views/mail_counts.h"
#include "client/views/search_text.h"
#include "client/views/shown_list.h"
#include "client/views/visible_list.h"

namespace tarnwick {
namespace {

// More changed messages than this make a local view's list computed again: each one placed
// costs a pass over the list, a fresh computation a pass and a sort.
constexpr size_t changesPlaced = 256;

} // namespace

// The visible list and what it was computed from.
struct VisibleMemo {
    std::shared_ptr<RecordList> list; // handed out as const: callers never see it change
    View folder;
    QString query;
    SearchQuery parsedQuery;
    const void* liveFolder = nullptr;
    // A server-side view's few messages are listed again after any change.
    quint64 source = 0;
    quint64 edits = 0;
    // A local view's list follows the synchronised messages.
    ListFollower follower;
    // Only local views test snoozes; their counts' span is that of the snoozes of all mail.
    qint64 heldFromMs = 0;
    qint64 heldUntilMs = 0;
};

namespace {

void computeAgain(VisibleMemo& memo, const MailStore& store, const MailCounts& counts) {
    memo.list = std::make_shared<RecordList>(visible(store));
    memo.folder = store.folder;
    memo.query = store.query;
    memo.parsedQuery = searchQuery(store);
    memo.liveFolder = store.liveFolder ? store.liveFolder->identity() : nullptr;
    memo.heldFromMs = counts.heldFromMs;
    memo.heldUntilMs = counts.heldUntilMs;
}

// The memo holds a list of the same local view, still holding at `now`, whatever its search.
bool holdsLocalView(const VisibleMemo& memo, const MailStore& store, qint64 now) {
    return memo.list && !memo.liveFolder && memo.folder == store.folder && now >= memo.heldFromMs &&
           now < memo.heldUntilMs;
}

std::shared_ptr<const RecordList> liveVisible(VisibleMemo& memo, const MailStore& store,
                                              const MailCounts& counts) {
    memo.follower.forget();
    const quint64 source = listIdentity(store.liveMessages);
    const quint64 edits = recordEdits();
    const qint64 now = nowMs();
    if (memo.list && memo.source == source && memo.edits == edits &&
        memo.liveFolder == store.liveFolder->identity() && memo.folder == store.folder &&
        memo.query == store.query && now >= memo.heldFromMs && now < memo.heldUntilMs)
        return memo.list;
    computeAgain(memo, store, counts);
    memo.source = source;
    memo.edits = edits;
    return memo.list;
}

} // namespace

std::shared_ptr<const RecordList> visibleNow(const MailStore& store) {
    std::shared_ptr<VisibleMemo>& memo = store.viewCaches().visibleList;
    if (!memo)
        memo = std::make_shared<VisibleMemo>();
    const MailCounts& counts = mailCounts(store);
    if (store.liveFolder)
        return liveVisible(*memo, store, counts);
    const qint64 now = nowMs();
    const ListChange change = memo->follower.follow(store.messages, changesPlaced);
    const bool localView = holdsLocalView(*memo, store, now);
    const bool sameView = localView && memo->query == store.query;
    if (localView && !sameView && change.empty() &&
        narrowsSearch(memo->parsedQuery, searchQuery(store))) {
        // Typing on in the search field: the list before holds every message the search now
        // matches, already tested against the view and in order.
        memo->list = std::make_shared<RecordList>(narrowedVisible(store, *memo->list));
        memo->query = store.query;
        memo->parsedQuery = searchQuery(store);
        return memo->list;
    }
    if (!sameView || change.startOver) {
        computeAgain(*memo, store, counts);
        return memo->list;
    }
    if (!change.empty()) {
        // A caller still holding the list keeps it as it was; otherwise nobody sees it change.
        if (memo->list.use_count() > 1)
            memo->list = std::make_shared<RecordList>(*memo->list);
        ShownList(store, now).apply(*memo->list, change);
    }
    // A snooze set since narrows the span the list holds over, as it narrowed the counts'.
    memo->heldFromMs = counts.heldFromMs;
    memo->heldUntilMs = counts.heldUntilMs;
    return memo->list;
}

} // namespace tarnwick
