#include "client/actions/mailbox_api.h"
#include "client/base/json_keys.h"

#include "client/base/async.h"
#include "client/service/errors.h"
#include "client/store/arrivals.h"
#include "client/store/mail_store.h"
#include "client/store/reconnect_needed.h"
#include "client/store/sync.h"
#include "client/views/visible_memo.h"

#include <QCoreApplication>

#include <algorithm>

namespace tarnwick {

namespace {

using Position = std::ptrdiff_t;

std::optional<Position> indexOf(const RecordList& list, qint64 id) {
    auto found = std::find_if(list.begin(), list.end(), [id](const Record& message) {
        return message.integer(jsonKeys::id) == id;
    });
    if (found == list.end())
        return std::nullopt;
    return found - list.begin();
}

// After the selected message left the list, the message that takes its place in what the
// user sees: the next one, the previous one when it was last, the first one when it was not
// shown at all; none when nothing else is shown.
std::optional<qint64> neighbourOf(const RecordList& visibleBefore, qint64 removedId) {
    const std::optional<Position> position = indexOf(visibleBefore, removedId);
    const auto idAt = [&](Position at) { return visibleBefore[size_t(at)].integer(jsonKeys::id); };
    if (!position)
        return visibleBefore.empty() ? std::nullopt : idAt(0);
    if (*position + 1 < Position(visibleBefore.size()))
        return idAt(*position + 1);
    return *position > 0 ? idAt(*position - 1) : std::nullopt;
}

QCoro::Task<> saveCacheQuietly(MailStore& store) {
    try {
        co_await store.saveCache();
    } catch (...) {
        // The next save writes the same state; a failed save must not undo the action.
    }
}

// A 409 answer to a move: the service lost the right to change that mailbox.
[[noreturn]] void throwReconnect(MailStore& store, const Reply& reply) {
    std::optional<Record> map = jsonMap(reply);
    if (!map)
        MailboxApi::json(reply); // not JSON: throws its AccountError
    std::optional<qint64> mailboxId = map->integer(jsonKeys::mailboxId);
    std::optional<Record> box = mailboxId ? markNeedsReconnect(store, *mailboxId) : std::nullopt;
    throw ReconnectNeeded(box ? *box : *map);
}

// A request to one message's or mailbox's path. (Built outside co_await expressions: g++ 12
// miscompiles brace-initialised temporaries there.)
Request requestFor(qint64 id, std::optional<QByteArray> body = std::nullopt) {
    Request request;
    request.pathValues = QStringList{QString::number(id)};
    request.body = std::move(body);
    return request;
}

QByteArray actionBody(MessageAction action, const std::optional<QString>& folder) {
    Record body;
    body.setText(jsonKeys::action, nameOf(action));
    if (folder)
        body.setText(jsonKeys::folder, *folder);
    return body.toJsonText();
}

// Moves the failure of a move on: the user-facing kinds unchanged, anything else as the
// general sentence.
[[noreturn]] void rethrowForUser(const std::exception_ptr& failure, const QString& sentence) {
    try {
        std::rethrow_exception(failure);
    } catch (const AccountError&) {
        throw;
    } catch (const ReconnectNeeded&) {
        throw;
    } catch (...) {
        throw AccountError(sentence);
    }
}

} // namespace

std::optional<Record> MailboxApi::mailboxById(const MailStore& store, qint64 id) {
    for (const Record& box : store.boxes) {
        if (box.integer(jsonKeys::id) == id)
            return box;
    }
    return std::nullopt;
}

QCoro::Task<std::optional<Record>> MailboxApi::messageAction(MailStore& store, qint64 id,
                                                             MessageAction action,
                                                             std::optional<QString> folder) {
    std::optional<Position> position = indexOf(store.messages, id);
    if (!position)
        co_return std::nullopt;
    Record removed = store.messages[*position];
    // The kept list, current already when the screen shows it.
    if (store.selectedId == id)
        store.selectedId = neighbourOf(*visibleNow(store), id);
    store.messages.erase(store.messages.begin() + *position);
    store.changed();

    std::exception_ptr failure;
    bool undoable = false;
    try {
        Request request = requestFor(id, actionBody(action, folder));
        Reply reply = co_await store.call(endpoints::messageAction, std::move(request));
        if (reply.status == 409)
            throwReconnect(store, reply);
        undoable = json(reply).isTrue("undo");
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        Position at = std::min(*position, Position(store.messages.size()));
        store.messages.insert(store.messages.begin() + at, removed);
        store.changed();
        rethrowForUser(failure, texts::couldNotReach);
    }
    co_await saveCacheQuietly(store);
    co_return undoable ? std::optional<Record>(removed) : std::nullopt;
}

QCoro::Task<> MailboxApi::undoMove(MailStore& store, Record undo) {
    qint64 id = undo.integer(jsonKeys::id).value_or(0);
    // A refresh may have brought the message back meanwhile: never show it twice, and leave
    // such a copy alone whatever the undo's outcome.
    bool addedHere = !indexOf(store.messages, id);
    if (addedHere) {
        mergeArrivals(store.messages, {undo});
    }
    store.changed();

    auto dropAddedCopy = [&] {
        std::optional<Position> at = indexOf(store.messages, id);
        if (addedHere && at)
            store.messages.erase(store.messages.begin() + *at);
    };
    std::exception_ptr failure;
    try {
        Request request = requestFor(id);
        Reply reply = co_await store.call(endpoints::messageUndo, std::move(request));
        std::optional<Record> current = json(reply).map(jsonKeys::message);
        std::optional<Position> at = indexOf(store.messages, id);
        if (current && at) {
            Record restored = store.messages[*at];
            for (const QString& key : current->keys())
                restored.set(key, current->value(key));
            sortNewest(store.messages, jsonKeys::receivedAt); // the service's copy may differ in id
        } else if (!current) {
            dropAddedCopy();
            detach(store.refreshIfReady());
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        dropAddedCopy();
        store.changed();
        try {
            std::rethrow_exception(failure);
        } catch (const AccountError&) {
            throw;
        } catch (...) {
            throw AccountError(texts::couldNotUndo);
        }
    }
    store.changed();
    co_await saveCacheQuietly(store);
}

QCoro::Task<RecordList> MailboxApi::mailboxFolders(MailStore& store, qint64 mailboxId) {
    Reply reply;
    try {
        Request request = requestFor(mailboxId);
        reply = co_await store.call(endpoints::mailboxFolders, std::move(request));
    } catch (const RequestFailed&) {
        throw AccountError(texts::couldNotReach);
    }
    if (reply.status == 409) {
        std::optional<Record> box = markNeedsReconnect(store, mailboxId);
        if (!box) {
            box = Record();
            box->setText(jsonKeys::address,
                         QCoreApplication::translate("ServiceErrors", "this account"));
        }
        store.changed();
        throw ReconnectNeeded(*box);
    }
    Record map = json(reply);
    try {
        co_return rows(map, "folders");
    } catch (const RowsError&) {
        throw AccountError(texts::unreachable);
    }
}

} // namespace tarnwick
