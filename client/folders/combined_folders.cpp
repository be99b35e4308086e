// The combined Archive, Junk and Trash of every mailbox, and restoring archived mail.
#include "client/folders/combined_folders.h"

#include "client/base/async.h"
#include "client/base/json_keys.h"
#include "client/base/message_order.h"
#include "client/base/view.h"
#include "client/folders/folder_texts.h"
#include "client/folders/live_requests.h"
#include "client/service/errors.h"
#include "client/service/service_json.h"
#include "client/store/combined_views.h"
#include "client/store/mail_store.h"

#include <algorithm>
#include <memory>

namespace tarnwick::LiveFolders {

namespace {

// Six readers share one queue, so at most six browse requests run at once; with three mailboxes,
// the three readers that find the queue empty finish at once.
constexpr int combinedReaders = 6; // mailboxes read at once for Junk and Trash

// Record keys: each mailbox's junk unread counter, the mark put on archive rows, and the archive
// reply's cursor for the next page.
const Key junkUnreadKey{"junk_unread"};
const Key archivedKey{"archived"};
const Key nextBeforeKey{"next_before"};

// The descriptor of a combined view, with the view's marker as its id and the shown view text as
// its name; the same record is later given to stillShown.
Record combinedDescriptor(CombinedView combined, ViewKind kind) {
    Record descriptor;
    descriptor.setText(jsonKeys::id, markerOf(combined));
    descriptor.setText(descriptorKeys::name, viewText(kind));
    descriptor.setBool(descriptorKeys::all, true);
    return descriptor;
}

// What the readers of one opening of Junk or Trash share.
struct CombinedWork {
    RecordList queue; // mailboxes not read yet; taken from the end
    // Messages of every mailbox, appended in whatever order the readers finish; they are sorted
    // once at the end.
    RecordList collected;
    // Mailboxes whose browse request threw; each counts once.
    int failures = 0;
};

// One reader takes mailboxes off the end of the shared queue until the queue is empty. The check,
// read and pop of the queue have no await between them, so the reader cannot be suspended there
// and no two readers get the same mailbox.
QCoro::Task<> readMailboxes(MailStore& store, std::shared_ptr<CombinedWork> work, QString marker) {
    while (!work->queue.empty()) {
        const Record box = work->queue.back();
        work->queue.pop_back();
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("folder"), marker);
        try {
            Record reply = co_await browse(store, endpoints::browseMessages,
                                           box.integer(jsonKeys::id).value_or(0), query);
            // Each message is marked live and carries the reply's folder id along with its
            // mailbox's id and address.
            const QString folder = textOf(reply, jsonKeys::folder);
            for (const Record& record : rows(reply, jsonKeys::messages)) {
                Record message = record.copy();
                message.setBool(jsonKeys::live, true);
                message.set(jsonKeys::mailboxId, box.value(jsonKeys::id));
                message.set(jsonKeys::address, box.value(jsonKeys::address));
                message.setText(jsonKeys::folderId, folder);
                work->collected.push_back(message);
            }
        } catch (...) {
            ++work->failures; // the other mailboxes still show
        }
    }
}

QCoro::Task<> openCombined(MailStore& store, CombinedView combined, ViewKind kind) {
    // The view switches and shows loading before any request, so the change is visible while the
    // readers run.
    store.folder = kind;
    const Record descriptor = combinedDescriptor(combined, kind);
    enterView(store, descriptor);
    store.liveLoading = true;
    store.changed();

    // The work is held by a shared pointer, which every reader also keeps, so the shared queue and
    // results stay alive as long as any reader needs them.
    auto work = std::make_shared<CombinedWork>();
    // The queue is a snapshot of the mailboxes as they are now; mailboxes added later are not read
    // in this opening.
    work->queue = store.boxes;
    // Tasks start at once; waiting for them in turn lets all of them run together.
    std::vector<QCoro::Task<>> readers;
    for (int i = 0; i < combinedReaders; ++i)
        readers.push_back(readMailboxes(store, work, markerOf(combined)));
    for (QCoro::Task<>& reader : readers)
        co_await std::move(reader);

    // The mail of a view the user has left is dropped, and that view's loading state is gone.
    if (!stillShown(store, descriptor))
        co_return;
    // Live ids are handed out after sorting, so takeLiveId numbers the messages in their shown
    // order.
    sortNewest(work->collected, jsonKeys::receivedAt);
    for (Record& message : work->collected)
        message.setInteger(jsonKeys::id, takeLiveId(store));
    store.liveMessages = std::move(work->collected);
    // Example: if 2 of 5 mailboxes fail in Junk, the error says the Junk of 2 accounts could not
    // be read, while the mail of the other 3 still shows.
    store.liveError = work->failures == 0
                          ? QString()
                          : unreadAccounts(descriptor.text(descriptorKeys::name), work->failures);
    store.liveLoading = false;
    store.changed();
}

// The service only learns that the user has looked; the counters are already 0.
QCoro::Task<> tellJunkSeen(MailStore& store) {
    // Every failure is swallowed, because the task is detached and nothing would catch it, and the
    // counters were already zeroed locally.
    try {
        co_await store.call(endpoints::junkSeen);
    } catch (...) {
    }
}

} // namespace

QCoro::Task<> loadArchivePage(MailStore& store, bool first) {
    // Returns without a request when no live view is open, when a page is already loading, or when
    // a later page is asked for but no cursor is left after the last page.
    if (!store.liveFolder || store.liveLoading || (!first && store.liveCursor.isEmpty()))
        co_return;
    // The descriptor is copied, so the checks after the await compare against the view that made
    // the request rather than whatever liveFolder has become since.
    const Record descriptor = *store.liveFolder;
    store.liveLoading = true;
    store.changed();
    Request request;
    request.query.addQueryItem(QStringLiteral("folder"), QStringLiteral("archive"));
    // Later pages continue before the cursor returned with the previous page.
    if (!first)
        request.query.addQueryItem(QStringLiteral("before"), store.liveCursor);
    std::optional<QString> failure;
    try {
        Record reply =
            MailboxApi::json(co_await store.call(endpoints::archivePage, std::move(request)));
        // A reply that arrives for a view the user has left changes nothing.
        if (stillShown(store, descriptor)) {
            // The first page replaces the list and later pages append to it.
            if (first)
                store.liveMessages.clear();
            for (const Record& record : rows(reply, jsonKeys::messages)) {
                Record message = record.copy();
                message.setBool(archivedKey, true);
                store.liveMessages.push_back(message);
            }
            // A missing next_before, or one read as the text null, clears the cursor, and the
            // empty cursor stops further paging at the check above.
            store.liveCursor =
                reply.contains(nextBeforeKey) ? textOf(reply, nextBeforeKey) : QString();
            if (store.liveCursor == u"null")
                store.liveCursor.clear();
            store.liveError.clear();
        }
    } catch (const AccountError& error) {
        failure = error.message();
    } catch (...) {
        failure = couldNotLoadArchive();
    }
    // A failure is dropped too when the view changed meanwhile, leaving liveLoading to the view
    // now shown.
    if (!stillShown(store, descriptor))
        co_return;
    if (failure)
        store.liveError = *failure;
    store.liveLoading = false;
    store.changed();
}

QCoro::Task<> openArchive(MailStore& store) {
    // Archive uses no readers: it pages through a single service endpoint, starting from the first
    // page.
    store.folder = ViewKind::Archive;
    enterView(store, combinedDescriptor(CombinedView::Archive, ViewKind::Archive));
    store.changed();
    co_await loadArchivePage(store, true);
}

QCoro::Task<> openJunk(MailStore& store) {
    // The counters drop to 0 before the request, so junkUnread reads 0 at once even if telling the
    // service fails.
    for (Record& box : store.boxes)
        box.setInteger(junkUnreadKey, 0);
    // The request is not awaited, so reading the junk folders starts without waiting for it.
    detach(tellJunkSeen(store));
    co_await openCombined(store, CombinedView::Junk, ViewKind::Junk);
}

QCoro::Task<> openTrash(MailStore& store) {
    co_await openCombined(store, CombinedView::Trash, ViewKind::Trash);
}

int junkUnread(const MailStore& store) {
    // Summed as a 64-bit value, then cut to int.
    qint64 total = 0;
    for (const Record& box : store.boxes)
        total += box.integer(junkUnreadKey).value_or(0);
    return int(total);
}

QCoro::Task<> unarchive(MailStore& store, qint64 id) {
    Request request;
    request.pathValues = QStringList{QString::number(id)};
    // Only a transport failure (RequestFailed) is turned into the couldNotReach AccountError; any
    // other exception from the call or from MailboxApi::json passes through unchanged.
    try {
        MailboxApi::json(co_await store.call(endpoints::messageUndo, std::move(request)));
    } catch (const RequestFailed&) {
        throw AccountError(couldNotReach());
    }
    // The list changes only after the service agreed, and every row with this id is removed.
    std::erase_if(store.liveMessages,
                  [id](const Record& message) { return message.integer(jsonKeys::id) == id; });
    if (store.selectedId == id)
        store.selectedId.reset();
    store.changed();
    // A refresh is started but not awaited, so the synchronised inbox can pick up the moved
    // message.
    detach(store.refreshIfReady());
}

} // namespace tarnwick::LiveFolders
