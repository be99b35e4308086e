// The service's search in every folder of every mailbox, in successive requests whose
// results show as they arrive.
#include "client/folders/combined_folders.h"

#include "client/base/json_keys.h"
#include "client/base/message_order.h"
#include "client/base/view.h"
#include "client/folders/folder_texts.h"
#include "client/folders/live_requests.h"
#include "client/service/errors.h"
#include "client/service/service_json.h"
#include "client/store/combined_views.h"
#include "client/store/mail_store.h"

#include <QSet>

namespace tarnwick::LiveFolders {

namespace {

// Caps one search run at 40 requests even if every reply carries a "next".
constexpr int searchRequestLimit = 40;
// A trimmed query shorter than two characters returns without changing the view.
constexpr int shortestSearch = 2;

const Key resultsKey{"results"};
const Key errorsKey{"errors"};
const Key nextKey{"next"};
const Key qKey{"q"};
const Key pagesKey{"pages"};

QCoro::Task<Record> searchRequest(MailStore& store, const QString& text,
                                  const std::optional<Record>& pages) {
    Request request;
    // The first request is a GET with "q". Later ones POST "q" together with the "pages" cursor
    // record from the previous reply.
    if (!pages) {
        request.query.addQueryItem(QStringLiteral("q"), text);
        co_return MailboxApi::json(co_await store.call(endpoints::searchGet, std::move(request)));
    }
    Record body;
    body.setText(qKey, text);
    body.setNested(pagesKey, pages->toJsonText());
    request.body = body.toJsonText();
    co_return MailboxApi::json(co_await store.call(endpoints::searchPost, std::move(request)));
}

// Adds one reply's results to the list, in list order, and notes the accounts it could not
// search.
void takeReply(MailStore& store, const Record& reply, QSet<QString>& failedAccounts) {
    for (const Record& result : rows(reply, resultsKey)) {
        Record message = result.copy();
        message.setInteger(jsonKeys::id, takeLiveId(store));
        message.setBool(jsonKeys::live, true);
        // The result's "folder" is stored as "folder_id", which `folderOf` prefers over the open
        // folder.
        message.setText(jsonKeys::folderId, textOf(result, jsonKeys::folder));
        store.liveMessages.push_back(message);
    }
    // The whole list is re-sorted after each reply, so later arrivals interleave by received time.
    sortNewest(store.liveMessages, jsonKeys::receivedAt);
    for (const Record& error : rows(reply, errorsKey))
        failedAccounts.insert(error.text(jsonKeys::address));
    store.liveError =
        failedAccounts.isEmpty() ? QString() : unsearchedAccounts(int(failedAccounts.size()));
}

} // namespace

QCoro::Task<> searchEverywhere(MailStore& store) {
    const QString text = store.query.trimmed();
    if (text.size() < shortestSearch)
        co_return;
    // From another live view, the back target is the default view's name; otherwise it is the
    // folder shown now.
    const QString back = store.liveFolder ? View().name() : store.folder.name();
    store.folder = ViewKind::AllFolders;
    Record descriptor;
    descriptor.setText(jsonKeys::id, markerOf(CombinedView::Search));
    descriptor.setText(descriptorKeys::name, viewText(ViewKind::AllFolders));
    descriptor.setBool(descriptorKeys::all, true);
    descriptor.setText(descriptorKeys::query, text);
    descriptor.setText(descriptorKeys::back, back);
    enterView(store, descriptor);
    // Set after `enterView`, which clears it.
    store.liveLoading = true;
    store.changed();

    QSet<QString> failedAccounts;
    std::optional<Record> pages;
    for (int request = 0; request < searchRequestLimit; ++request) {
        std::optional<QString> failure;
        Record reply;
        try {
            reply = co_await searchRequest(store, text, pages);
        } catch (const AccountError& error) {
            failure = error.message();
        } catch (...) {
            // Without an account message, the text depends on whether any results have already
            // arrived.
            failure = store.liveMessages.empty() ? couldNotSearch() : notEveryResult();
        }
        // A search the user has left stops without touching the view shown now.
        if (!stillShown(store, descriptor))
            co_return;
        if (failure) {
            store.liveError = *failure;
            // The first failure ends the run; results already taken stay listed.
            break;
        }
        takeReply(store, reply, failedAccounts);
        store.changed();
        pages = reply.map(nextKey);
        // A missing or empty "next" ends the run. Reaching the limit ends it too, by the loop's
        // own test.
        if (!pages || pages->size() == 0)
            break;
    }
    store.liveLoading = false;
    store.changed();
}

} // namespace tarnwick::LiveFolders
