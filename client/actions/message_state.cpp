// Read and flag changes: written on the device first, then sent; put back on failure.
#include "client/actions/message_state.h"
#include "client/base/json_keys.h"
#include "client/folders/live_folders.h"

#include "client/actions/mailbox_api.h"
#include "client/service/errors.h"
#include "client/store/mail_store.h"
#include "client/views/visible_list.h"

#include <QCoreApplication>

namespace tarnwick {

namespace {

QString couldNotUpdate() {
    return QCoreApplication::translate("MessageState",
                                       "Could not update the message. Check your connection.");
}

// The keys a change writes, with the values they had before it.
struct Undo {
    Record before; // only the changed keys that were present
    QStringList keys;
};

Undo writeChange(Record& message, const StateChange& change, Record& body) {
    Undo undo;
    auto write = [&](const char* key, std::optional<bool> value) {
        if (!value)
            return;
        undo.keys << QString::fromLatin1(key);
        if (message.contains(key))
            undo.before.set(key, message.value(key));
        message.setBool(key, *value);
        body.setBool(key, *value);
    };
    write("is_read", change.isRead);
    write("flagged", change.flagged);
    return undo;
}

void putBack(Record& message, const Undo& undo) {
    for (const QString& key : undo.keys) {
        if (undo.before.contains(key))
            message.set(key, undo.before.value(key));
        else
            message.remove(key);
    }
}

// The service keeps the new state but may no longer pass it on to the mail provider.
void markIfReconnectNeeded(MailStore& store, const Record& reply, const Record& message) {
    if (reply.text("provider") != u"reconnect")
        return;
    for (Record& box : store.boxes) {
        if (box.integer(jsonKeys::id) == message.integer(jsonKeys::mailboxId))
            box.setBool("can_modify", false);
    }
    store.changed();
}

} // namespace

QCoro::Task<> setMessageState(MailStore& store, qint64 id, StateChange change) {
    if (id < 0) { // a message of a server-side view changes on the server directly
        co_await LiveFolders::liveState(store, id, change.isRead, change.flagged);
        co_return;
    }
    std::optional<Record> found = findMessage(store, id);
    if (!found)
        co_return;
    Record message = *found;
    Record body;
    Undo undo = writeChange(message, change, body);
    if (undo.keys.isEmpty())
        co_return;
    store.changed();

    bool failed = false;
    try {
        Request request;
        request.pathValues = QStringList{QString::number(id)};
        request.body = body.toJsonText();
        Reply reply = co_await store.call(endpoints::messageState, std::move(request));
        if (reply.status != 200)
            throw AccountError(couldNotUpdate());
        markIfReconnectNeeded(store, MailboxApi::json(reply), message);
    } catch (...) {
        failed = true;
    }
    if (failed) {
        putBack(message, undo);
        store.statusMessage = couldNotUpdate();
        store.changed();
        co_return;
    }
    try {
        co_await store.saveCache();
    } catch (...) {
        // The next save writes the same state.
    }
}

} // namespace tarnwick
