/*
 * Shared helpers of the live views. `browse` builds a request for one mailbox, and `textOf` turns
 * ids into the text the service takes back. `enterView` resets the store's live state, which
 * `stillShown` later checks, so replies for a view that has been left are dropped.
 */
#include "client/folders/live_requests.h"

#include "client/base/json_keys.h"
#include "client/store/mail_store.h"
#include "client/store/reconnect_needed.h"

namespace tarnwick::LiveFolders {

// Tried in order: integer, then text, then nested JSON. So 42 gives "42", "inbox" stays as it is,
// and a missing key gives an empty string.
QString textOf(const Record& record, Key key) {
    if (std::optional<qint64> number = record.integer(key))
        return QString::number(*number);
    if (record.isText(key))
        return record.text(key);
    return record.contains(key) ? QString::fromUtf8(record.nestedJson(key)) : QString();
}

QCoro::Task<Record> browse(MailStore& store, const Endpoint& endpoint, qint64 mailboxId,
                           QUrlQuery query, std::optional<QByteArray> body) {
    Request request;
    // The mailbox id fills the endpoint path's one placeholder.
    request.pathValues = QStringList{QString::number(mailboxId)};
    request.query = std::move(query);
    request.body = std::move(body);
    Reply reply = co_await store.call(endpoint, std::move(request));
    // The raw reply becomes a record through `liveJson`, with the mailbox id passed along.
    co_return liveJson(store, reply, mailboxId);
}

QString folderOf(const MailStore& store, const Record& message) {
    if (message.contains(jsonKeys::folderId))
        return textOf(message, jsonKeys::folderId);
    return store.liveFolder ? textOf(*store.liveFolder, jsonKeys::id) : QString();
}

QCoro::Task<> liveAction(MailStore& store, Record message, QString action) {
    // With no live view open, no request is sent and the call ends quietly.
    if (!store.liveFolder)
        co_return;
    Record body;
    body.setText(jsonKeys::folder, folderOf(store, message));
    body.setText(jsonKeys::ref, textOf(message, jsonKeys::ref));
    body.setText(jsonKeys::action, action);
    // A message without "mailbox_id" is sent under mailbox 0.
    co_await browse(store, endpoints::browseAction,
                    message.integer(jsonKeys::mailboxId).value_or(0), {}, body.toJsonText());
}

qint64 takeLiveId(MailStore& store) {
    // Post-decrement returns the current value and then lowers it, so successive calls give
    // distinct, ever smaller ids.
    return store.nextLiveId--;
}

bool stillShown(const MailStore& store, const Record& descriptor) {
    return store.liveFolder && store.liveFolder->sameObject(descriptor);
}

void enterView(MailStore& store, const Record& descriptor) {
    store.liveFolder = descriptor;
    store.liveMessages.clear();
    store.liveCursor.clear();
    store.liveError.clear();
    store.liveLoading = false;
    // The old list's ids are gone, so a selection kept from it would point at nothing.
    store.selectedId.reset();
}

} // namespace tarnwick::LiveFolders
