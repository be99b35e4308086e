/*
 * Keeps per-message attachment lists in two store maps. attachmentLists holds a loading, loaded or
 * failed state, and attachmentsFetchedAt holds the time of the last successful fetch.
 * loadAttachments marks the entry as loading, fetches through one of two endpoints, drops inline
 * parts and records the result. It signals the store before and after so that views redraw.
 */
#include "client/attachments/attachments.h"
#include "client/base/json_keys.h"

#include "client/platform/platform.h"
#include "client/service/service_json.h"
#include "client/store/reconnect_needed.h"

namespace tarnwick {

namespace {

// Compared with whole elapsed minutes: 539 seconds gives 8 and is fresh, while 540 seconds gives 9
// and is not.
constexpr qint64 freshMinutes = 9;

// The service's reference of a live message, sent as text whatever its JSON shape.
QString refText(const Record& message) {
    if (message.isText(jsonKeys::ref))
        return message.text(jsonKeys::ref);
    if (std::optional<qint64> number = message.integer(jsonKeys::ref))
        return QString::number(*number);
    return QString::fromUtf8(message.nestedJson("ref"));
}

QCoro::Task<Reply> fetchList(MailStore& store, const Record& message) {
    Request request;
    // A live message with a live folder open goes to the browse endpoint, keyed by mailbox, folder
    // and ref; a message without its own folder id takes the open live folder's id. Everything
    // else uses the per-message endpoint by id.
    if (message.isTrue(jsonKeys::live) && store.liveFolder) {
        QString folder = message.contains(jsonKeys::folderId)
                             ? message.text(jsonKeys::folderId)
                             : store.liveFolder->text(jsonKeys::id);
        request.pathValues =
            QStringList{QString::number(message.integer(jsonKeys::mailboxId).value_or(0))};
        request.query.addQueryItem(QStringLiteral("folder"), folder);
        request.query.addQueryItem(QStringLiteral("ref"), refText(message));
        co_return co_await store.call(endpoints::browseAttachments, std::move(request));
    }
    request.pathValues = QStringList{QString::number(message.integer(jsonKeys::id).value_or(0))};
    co_return co_await store.call(endpoints::messageAttachments, std::move(request));
}

AttachmentListState stateOf(AttachmentListState::Status status, RecordList attachments = {}) {
    AttachmentListState state;
    state.status = status;
    state.attachments = std::move(attachments);
    return state;
}

RecordList withoutInline(const RecordList& attachments) {
    RecordList files;
    for (const Record& attachment : attachments) {
        if (!attachment.isTrue("inline"))
            files.push_back(attachment);
    }
    return files;
}

} // namespace

std::optional<AttachmentListState> Attachments::attachmentsOf(const MailStore& store,
                                                              const Record& message) {
    auto found = store.attachmentLists.constFind(message.integer(jsonKeys::id).value_or(0));
    if (found == store.attachmentLists.cend())
        return std::nullopt;
    return *found;
}

bool Attachments::mayHaveAttachments(const Record& message) {
    return message.isTrue(jsonKeys::hasAttachments) ||
           (message.isTrue(jsonKeys::live) && !message.contains(jsonKeys::hasAttachments));
}

bool Attachments::isFresh(const MailStore& store, qint64 id) {
    auto fetched = store.attachmentsFetchedAt.constFind(id);
    if (fetched == store.attachmentsFetchedAt.cend())
        return false;
    return fetched->secsTo(now()) / 60 < freshMinutes;
}

QCoro::Task<> Attachments::loadAttachments(MailStore& store, Record message) {
    qint64 id = message.integer(jsonKeys::id).value_or(0);
    if (store.attachmentLists.contains(id) && isFresh(store, id))
        co_return;
    if (!mayHaveAttachments(message))
        co_return;
    // A fetch already running is not started twice; a stale loaded entry or a failed entry goes on
    // to fetch again.
    auto entry = store.attachmentLists.constFind(id);
    if (entry != store.attachmentLists.cend() &&
        entry->status == AttachmentListState::Status::Loading)
        co_return;
    store.attachmentLists.insert(id, stateOf(AttachmentListState::Status::Loading));
    store.changed();
    try {
        Reply reply = co_await fetchList(store, message);
        Record map =
            LiveFolders::liveJson(store, reply, message.integer(jsonKeys::mailboxId).value_or(0));
        // Only non-inline parts are kept, so a message whose parts are all inline ends as Loaded
        // with an empty list.
        RecordList files = withoutInline(rows(map, "attachments"));
        store.attachmentLists.insert(id, stateOf(AttachmentListState::Status::Loaded, files));
        store.attachmentsFetchedAt.insert(id, now());
    } catch (...) {
        // Removing the fetch time makes isFresh false, so the next load or open tries again.
        store.attachmentLists.insert(id, stateOf(AttachmentListState::Status::Failed));
        store.attachmentsFetchedAt.remove(id);
    }
    store.changed();
}

} // namespace tarnwick
