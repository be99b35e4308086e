// A mailbox's server folders: the folder list, the pages of one folder and its messages'
// bodies.
#include "client/folders/live_folders.h"

#include "client/base/json_keys.h"
#include "client/base/view.h"
#include "client/folders/combined_folders.h"
#include "client/folders/folder_texts.h"
#include "client/folders/live_requests.h"
#include "client/service/errors.h"
#include "client/store/combined_views.h"
#include "client/store/mail_store.h"
#include "client/views/visible_list.h"

namespace tarnwick::LiveFolders {

namespace {

const Key nextKey{"next"};
const Key bodyKey{"body"};
const Key ccKey{"cc"};
const Key previewKey{"preview"};
const Key foldersKey{"folders"};

// A record of a browse reply as a live message of the open folder.
Record liveMessageOf(MailStore& store, const Record& reply, const Record& descriptor) {
    // Each message gets a fresh negative id from the store, so ids never repeat across pages.
    // Mailbox id and address are taken from the descriptor.
    Record message = reply.copy();
    message.setInteger(jsonKeys::id, takeLiveId(store));
    message.setBool(jsonKeys::live, true);
    message.set(jsonKeys::mailboxId, descriptor.value(jsonKeys::mailboxId));
    message.set(jsonKeys::address, descriptor.value(jsonKeys::address));
    return message;
}

// The sentence of a failure that the service or the reconnect test explained, else `other`.
QString failureText(std::exception_ptr failure, const QString& other) {
    // Rethrowing sorts the failure by type. AccountError gives the service's message,
    // ReconnectNeeded its own text, and anything else the fallback.
    try {
        std::rethrow_exception(std::move(failure));
    } catch (const AccountError& error) {
        return error.message();
    } catch (const ReconnectNeeded& needed) {
        return needed.toString();
    } catch (...) {
        return other;
    }
}

QCoro::Task<> loadFolderPage(MailStore& store, bool first) {
    // Copied by value, so the later `stillShown` checks compare against the view this load began
    // for, even if `liveFolder` is replaced while waiting. `liveFolder` must be set;
    // `loadMoreLive` checks this first.
    const Record descriptor = *store.liveFolder;
    // Marked loading and announced before the request, so the view shows its spinner while it
    // waits.
    store.liveLoading = true;
    store.changed();
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("folder"), textOf(descriptor, jsonKeys::id));
    // A first load always starts from the top. A later one sends the cursor only if the previous
    // page gave one.
    if (!first && !store.liveCursor.isEmpty())
        query.addQueryItem(QStringLiteral("page"), store.liveCursor);
    std::exception_ptr failure;
    try {
        Record reply = co_await browse(store, endpoints::browseMessages,
                                       descriptor.integer(jsonKeys::mailboxId).value_or(0), query);
        if (stillShown(store, descriptor)) {
            // A first load replaces the list, so "Try again" or reopening never appends to stale
            // rows.
            if (first)
                store.liveMessages.clear();
            for (const Record& record : rows(reply, jsonKeys::messages))
                store.liveMessages.push_back(liveMessageOf(store, record, descriptor));
            // An absent "next" leaves the cursor empty, which `loadMoreLive` reads as the last
            // page.
            store.liveCursor = textOf(reply, nextKey);
            store.liveError.clear();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // A page of a view the user has left is dropped, and that view's loading state is gone.
    if (!stillShown(store, descriptor))
        co_return;
    // Success cleared the error above; only a failure sets it again, so earlier pages stay listed.
    if (failure)
        store.liveError = failureText(failure, couldNotLoadFolder());
    store.liveLoading = false;
    store.changed();
}

void setBody(Record& message, const Record& reply) {
    std::optional<Record> fetched = reply.map(jsonKeys::message);
    // A reply without a "message" map yields an empty record: empty body, html and cc, and hasHtml
    // false.
    const Record body = fetched ? *fetched : Record();
    const QString html = body.text(jsonKeys::html);
    message.setText(bodyKey, body.text(bodyKey));
    message.setText(jsonKeys::html, html);
    message.setBool(jsonKeys::hasHtml, !html.isEmpty());
    message.setText(ccKey, body.text(ccKey));
}

} // namespace

QCoro::Task<> toggleFolders(MailStore& store, Record mailbox) {
    const qint64 id = mailbox.integer(jsonKeys::id).value_or(0);
    // `remove` returns true only when the mailbox was expanded, so this is a collapse. A folder
    // load already running is not cancelled.
    if (store.expandedMailboxes.remove(id)) {
        store.changed();
        co_return;
    }
    store.expandedMailboxes.insert(id);
    // Folders already loaded or being loaded just expand again, with no second request.
    if (store.folderLists.count(id) || store.loadingFolders.contains(id)) {
        store.changed();
        co_return;
    }
    store.loadingFolders.insert(id);
    store.changed();
    std::exception_ptr failure;
    try {
        Record reply = co_await browse(store, endpoints::browse, id);
        store.folderLists[id] = rows(reply, foldersKey);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // On failure the mailbox collapses again so its arrow doesn't claim a list that isn't
        // there.
        store.expandedMailboxes.remove(id);
        store.statusMessage =
            failureText(failure, couldNotLoadFolders(mailbox.text(jsonKeys::address)));
    }
    // The loading mark is cleared on both success and failure, which hides the toggle's spinner.
    store.loadingFolders.remove(id);
    store.changed();
}

QCoro::Task<> openLiveFolder(MailStore& store, Record mailbox, Record folder) {
    const qint64 mailboxId = mailbox.integer(jsonKeys::id).value_or(0);
    const QString folderId = textOf(folder, jsonKeys::id);
    store.folder = View::serverFolder(mailboxId, folderId);
    Record descriptor;
    descriptor.setInteger(jsonKeys::mailboxId, mailboxId);
    descriptor.setText(jsonKeys::address, mailbox.text(jsonKeys::address));
    descriptor.setText(jsonKeys::id, folderId);
    descriptor.setText(descriptorKeys::name, folder.text(descriptorKeys::name));
    enterView(store, descriptor);
    store.changed();
    // Always the first page: `enterView` has just emptied the list and the cursor.
    co_await loadMoreLive(store, true);
}

QCoro::Task<> loadMoreLive(MailStore& store, bool first) {
    // Combined views are checked before the plain server folder; the search view comes first.
    if (isCombinedViewOpen(store, CombinedView::Search)) {
        // Search is one run, not pages. Only a first load (opening or "Try again") starts it
        // again.
        if (first)
            co_await searchEverywhere(store);
        co_return;
    }
    if (isCombinedViewOpen(store, CombinedView::Archive)) {
        co_await loadArchivePage(store, first);
        co_return;
    }
    if (isCombinedViewOpen(store, CombinedView::Junk) ||
        isCombinedViewOpen(store, CombinedView::Trash)) {
        // No pages: trying again reads every mailbox once more.
        if (first && !store.liveLoading)
            co_await (isCombinedViewOpen(store, CombinedView::Junk) ? openJunk(store)
                                                                    : openTrash(store));
        co_return;
    }
    // Descriptors marked "all" are combined views and are not paged here. A load already running
    // also blocks a second one.
    if (!store.liveFolder || store.liveFolder->isTrue(descriptorKeys::all) || store.liveLoading)
        co_return;
    // An empty cursor after the first page means there is nothing more to fetch.
    if (!first && store.liveCursor.isEmpty())
        co_return;
    co_await loadFolderPage(store, first);
}

QCoro::Task<> openLiveMessage(MailStore& store, qint64 id) {
    choose(store, id);
    std::optional<Record> message = live(store, id);
    // A body is fetched once per message: skipped if it already has one or a fetch for this id is
    // running.
    if (message && store.liveFolder && !message->contains(bodyKey) &&
        !store.loadingBodies.contains(id)) {
        store.loadingBodies.insert(id);
        store.changed();
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("folder"), folderOf(store, *message));
        query.addQueryItem(QStringLiteral("ref"), textOf(*message, jsonKeys::ref));
        bool fetched = false;
        try {
            setBody(*message,
                    co_await browse(store, endpoints::browseMessage,
                                    message->integer(jsonKeys::mailboxId).value_or(0), query));
            fetched = true;
        } catch (...) {
        }
        // Any failure is swallowed here, and the preview stands in as the body.
        if (!fetched) // the reader still has something to show
            message->setText(bodyKey, message->text(previewKey));
        store.loadingBodies.remove(id);
    }
    store.changed();
    // Marked read only when "is_read" is explicitly false.
    if (message && message->isFalse(jsonKeys::isRead))
        co_await liveState(store, id, true);
}

std::optional<Record> live(const MailStore& store, qint64 id) {
    for (const Record& message : store.liveMessages) {
        // Linear scan; the first message with this id is returned.
        if (message.integer(jsonKeys::id) == id)
            return message;
    }
    return std::nullopt;
}

QString folderIdOf(const Record& folder) {
    return textOf(folder, jsonKeys::id);
}

bool isLive(const Record& message) {
    return message.isTrue(jsonKeys::live);
}

} // namespace tarnwick::LiveFolders
