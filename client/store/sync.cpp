/*
 * Runs a full sync of the mail store and merges the result with what the store holds. Each sync
 * goes through scheduleSync onto the sync chain, which also counts pending syncs. syncOnce fetches
 * the bootstrap, messages and drafts, keeps HTML bodies already fetched, puts local-only drafts
 * back and finds new mail. It then replaces the held lists, uploads drafts, saves the cache when
 * needed, announces new mail and runs the afterFullSync hooks, and any failure on that path leaves
 * the store offline.
 */
#include "client/store/sync.h"
#include "client/base/async.h"
#include "client/base/freed_memory.h"
#include "client/base/json_keys.h"
#include "client/base/record_ids.h"
#include "client/platform/platform.h"
#include "client/platform/secure_store.h"
#include "client/store/held_records.h"
#include "client/store/mail_store.h"
#include "client/store/store_hooks.h"

#include <QHash>

namespace tarnwick {
namespace {

// The HTML bodies fetched so far, by message id: a full sync would otherwise drop them.
QHash<QString, QString> fetchedBodies(const RecordList& messages) {
    QHash<QString, QString> bodies;
    for (const Record& message : messages)
        if (message.isText(jsonKeys::html))
            bodies.insert(idText(message), message.text(jsonKeys::html));
    return bodies;
}

void keepBodies(RecordList& fetched, const QHash<QString, QString>& bodies) {
    if (bodies.isEmpty())
        return;
    for (Record& message : fetched) {
        if (!message.isTrue(jsonKeys::hasHtml) || message.isText(jsonKeys::html))
            continue; // no body, or the held object, which has its body already
        auto found = bodies.constFind(idText(message));
        if (found != bodies.constEnd())
            message.setText(jsonKeys::html, *found);
    }
}

// Returns fetched messages whose id no held message has, in fetched order: held {a, b} and fetched
// {c, a, b} give {c}.
RecordList newMessages(const RecordList& held, const RecordList& fetched) {
    RecordList fresh;
    if (held.empty())
        return fresh; // a first sync announces nothing
    IdSet heldIds;
    heldIds.reserve(qsizetype(held.size()));
    for (const Record& message : held)
        heldIds.insert(message);
    for (const Record& message : fetched)
        if (!heldIds.contains(message))
            fresh.push_back(message);
    return fresh;
}

// Drafts that exist only on this device win over the service's copy until they are uploaded.
void putBackLocalDrafts(RecordList& drafts, const RecordList& local) {
    // Each local draft replaces any fetched draft with its id and goes to the front, so local
    // drafts [x, y] end up as [y, x, ...].
    for (const Record& draft : local) {
        const QString id = idText(draft);
        std::erase_if(drafts, [&](const Record& other) { return idText(other) == id; });
        drafts.insert(drafts.begin(), draft);
    }
}

RecordList localDrafts(const RecordList& drafts) {
    RecordList local;
    for (const Record& draft : drafts)
        if (draft.isTrue(jsonKeys::local))
            local.push_back(draft);
    return local;
}

} // namespace

QCoro::Task<> MailStore::scheduleSync(std::function<QCoro::Task<>()> operation) {
    // Nothing is queued during a profile switch or sign-out, and the caller gets no error.
    if (switchingProfile || signingOut)
        co_return;
    ++m_chains.pendingSyncs;
    // Lowers the pending count when the operation ends, whether it returns or throws.
    struct Finished {
        MailStore* store;
        ~Finished() { --store->m_chains.pendingSyncs; }
    } finished{this};
    co_await m_chains.syncChain.run(std::move(operation));
}

QCoro::Task<> MailStore::sync() {
    try {
        co_await scheduleSync([this] { return syncOnce(); });
    } catch (...) {
        // The sync reports through statusMessage and offline.
    }
}

QCoro::Task<> MailStore::sessionExpired(QString message) {
    // The token leaves memory first, so the session ends even if the vault removal throws.
    token.reset();
    statusMessage = message;
    try {
        co_await vault().remove(profileKey(QStringLiteral("token")));
    } catch (...) {
        // The token is gone from memory; a locked vault must not hide the sign-in screen.
    }
}

QCoro::Task<std::optional<Record>> MailStore::bootstrap() {
    Reply bootstrap = co_await call(endpoints::bootstrap);
    // A 401 means the session ended: the store forgets its token and the caller gets no map
    // instead of an error.
    if (bootstrap.status == 401) {
        co_await sessionExpired(texts::sessionExpired);
        co_return std::nullopt;
    }
    if (bootstrap.status != 200)
        throw SyncFailed(QStringLiteral("Bootstrap failed"));
    std::optional<Record> map = jsonMap(bootstrap);
    if (!map)
        throw SyncFailed(QStringLiteral("Bootstrap is not a map"));
    co_return map;
}

QCoro::Task<> MailStore::syncOnce() {
    if (!token || switchingProfile || signingOut)
        co_return;
    // Announced before the first await, so screens show the sync while it runs.
    syncing = true;
    changed();
    try {
        std::optional<Record> map = co_await bootstrap();
        // The session expired; syncing is cleared here because this return skips the end of the
        // function.
        if (!map) {
            syncing = false;
            changed();
            co_return;
        }
        RecordList fetchedMessages =
            co_await fetchAll(QStringLiteral("messages"), QStringLiteral("messages"));
        RecordList fetchedDrafts =
            co_await fetchAll(QStringLiteral("drafts"), QStringLiteral("drafts"));
        // Reads the bodies from the held messages before they are replaced below.
        keepBodies(fetchedMessages, fetchedBodies(messages));
        sortNewest(fetchedMessages, jsonKeys::receivedAt);
        sortNewest(fetchedDrafts, jsonKeys::updatedAt);
        RecordList local = localDrafts(drafts);
        RecordList fresh = newMessages(messages, fetchedMessages);
        RecordList mailboxes = rows(*map, jsonKeys::mailboxes);
        // Comparing the JSON text keeps identical mailboxes as the same objects, so sameObjects
        // below can report them unchanged.
        if (toJsonText(mailboxes) == toJsonText(boxes))
            mailboxes = boxes; // unchanged mailboxes keep their objects

        // Done before the comparison below, so the drafts compared are the ones that will be held.
        putBackLocalDrafts(fetchedDrafts, local);
        // Computed before the moves below, which take the fetched lists.
        const bool unchanged = sameObjects(mailboxes, boxes) &&
                               sameObjects(fetchedMessages, messages) &&
                               sameObjects(fetchedDrafts, drafts);
        boxes = std::move(mailboxes);
        messages = std::move(fetchedMessages);
        drafts = std::move(fetchedDrafts);
        offline = false;
        statusMessage.clear();

        co_await uploadDrafts();
        // The file already holds mail that came back unchanged, unless its last write failed.
        if (!unchanged || !m_cacheWriter.fileCurrent)
            co_await saveCache();
        // Reached only when every step above succeeded; a failure skips it.
        lastFullSync = now();
        co_await announce(std::move(fresh));
        for (const auto& step : storeHooks().afterFullSync)
            step(*this);
    } catch (...) {
        // Covers SyncFailed and any other failure, including failures from uploads, the cache
        // write, announcing and the hooks; by then the held lists may already be replaced.
        offline = true;
        statusMessage = texts::syncInterrupted;
    }
    syncing = false;
    changed();
    returnFreedMemory(); // the pages' parser and the replaced records
}

} // namespace tarnwick
