#include "client/base/json_keys.h"
#include "client/platform/platform.h"
#include "client/store/arrivals.h"
#include "client/store/mail_store.h"
#include "client/store/store_hooks.h"
#include "client/store/sync.h"

namespace tarnwick {
namespace {

// Same mailboxes when both lists hold the same ids and addresses, position by position.
bool sameMailboxes(const RecordList& a, const RecordList& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].value(jsonKeys::id) != b[i].value(jsonKeys::id) ||
            a[i].value(jsonKeys::address) != b[i].value(jsonKeys::address))
            return false;
    return true;
}

bool fullSyncDue(const std::optional<QDateTime>& lastFullSync, std::chrono::seconds maxAge) {
    return !lastFullSync || lastFullSync->secsTo(now()) >= maxAge.count();
}

constexpr int changesPageSize = 100;

// What a refresh can change that listeners show: compared before and after it.
struct Seen {
    bool offline;
    QString status;
    bool signedIn;
    bool syncing;
    const void* firstBox;
    std::size_t boxCount, messageCount, draftCount;
    bool operator==(const Seen&) const = default;
};

Seen seenOf(const MailStore& store) {
    return {store.offline,
            store.statusMessage,
            store.token.has_value(),
            store.syncing,
            store.boxes.empty() ? nullptr : store.boxes.front().identity(),
            store.boxes.size(),
            store.messages.size(),
            store.drafts.size()};
}

} // namespace

QCoro::Task<> MailStore::refreshIfReady() {
    for (const auto& step : storeHooks().beforeRefresh)
        step(*this);
    if (token && !syncing && m_chains.pendingSyncs == 0)
        co_await scheduleSync([this] { return refreshOnce(); });
}

QCoro::Task<> MailStore::refreshOnce() {
    if (!token || switchingProfile || signingOut)
        co_return;
    if (fullSyncDue(lastFullSync, syncTuning.fullSyncAge)) {
        co_await syncOnce();
        co_return;
    }
    // Listeners hear of a refresh only when it changed something: the timers and the long poll
    // run one every minute or so, and most find nothing, so they must not redraw the screens.
    const Seen before = seenOf(*this);
    syncing = true;
    try {
        co_await refreshSteps();
    } catch (...) {
        offline = true;
        statusMessage = texts::refreshInterrupted;
    }
    syncing = false;
    if (seenOf(*this) != before)
        changed();
}

QCoro::Task<> MailStore::refreshSteps() {
    std::optional<Record> map = co_await bootstrap();
    if (!map)
        co_return;
    RecordList mailboxes = rows(*map, jsonKeys::mailboxes);
    if (!sameMailboxes(boxes, mailboxes)) {
        co_await syncOnce();
        co_return;
    }
    RecordList fresh = co_await fetchChanges(largestId(messages));
    const bool boxesChanged = toJsonText(boxes) != toJsonText(mailboxes);
    if (boxesChanged)
        boxes = std::move(mailboxes); // unchanged mailboxes keep their objects
    offline = false;
    statusMessage.clear();
    if (!fresh.empty()) {
        mergeArrivals(messages, fresh);
        // New mail shows now, not after the cache write below, which takes a good part of a
        // second for a large mailbox.
        changed();
    }
    co_await uploadDrafts();
    if (boxesChanged || !fresh.empty()) {
        co_await saveCache();
        if (!fresh.empty())
            co_await announce(std::move(fresh));
    }
}

QCoro::Task<RecordList> MailStore::fetchChanges(qint64 cursor) {
    RecordList fresh;
    for (int pages = 0;; ++pages) {
        if (pages >= syncTuning.pageLimit)
            throw SyncFailed(QStringLiteral("Message refresh exceeds sync limit"));
        Request request;
        request.query.addQueryItem(QStringLiteral("after"), QString::number(cursor));
        Reply reply = co_await call(endpoints::changes, std::move(request));
        if (reply.status != 200)
            throw SyncFailed(QStringLiteral("Could not load new messages"));
        std::optional<Record> map = jsonMap(reply);
        if (!map)
            throw SyncFailed(QStringLiteral("Could not load new messages"));
        RecordList page = rows(*map, jsonKeys::messages);
        for (Record& message : page) {
            std::optional<qint64> id = message.integer(jsonKeys::id);
            if (!id || *id <= cursor)
                throw SyncFailed(QStringLiteral("Invalid message cursor"));
            cursor = *id;
            fresh.push_back(std::move(message));
        }
        if (page.size() < changesPageSize)
            co_return fresh;
    }
}

} // namespace tarnwick
