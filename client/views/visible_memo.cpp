#include "client/views/visible_memo.h"

#include "client/base/message_time.h"
#include "client/store/mail_store.h"
#include "client/views/mail_counts.h"
#include "client/views/visible_list.h"

namespace tarnwick {

// The visible list and what it was computed from.
struct VisibleMemo {
    std::shared_ptr<const RecordList> list;
    View folder;
    QString query;
    const void* liveFolder = nullptr;
    quint64 source = 0;
    quint64 edits = 0;
    // Only local views test snoozes; their counts' span is that of the snoozes of all mail.
    qint64 heldFromMs = 0;
    qint64 heldUntilMs = 0;
};

std::shared_ptr<const RecordList> visibleNow(const MailStore& store) {
    std::shared_ptr<VisibleMemo>& memo = store.viewCaches().visibleList;
    const bool live = store.liveFolder.has_value();
    const quint64 source = listIdentity(live ? store.liveMessages : store.messages);
    const MailCounts& counts = mailCounts(store);
    const quint64 edits = recordEdits();
    const void* liveFolder = live ? store.liveFolder->identity() : nullptr;
    const qint64 now = nowMs();
    if (memo && memo->list && memo->source == source && memo->edits == edits &&
        memo->liveFolder == liveFolder && memo->folder == store.folder &&
        memo->query == store.query && now >= memo->heldFromMs && now < memo->heldUntilMs)
        return memo->list;
    if (!memo)
        memo = std::make_shared<VisibleMemo>();
    memo->list = std::make_shared<const RecordList>(visible(store));
    memo->folder = store.folder;
    memo->query = store.query;
    memo->liveFolder = liveFolder;
    memo->source = source;
    memo->edits = edits;
    memo->heldFromMs = counts.heldFromMs;
    memo->heldUntilMs = counts.heldUntilMs;
    return memo->list;
}

} // namespace tarnwick
