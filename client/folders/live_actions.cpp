// Read, flag and move of live messages: changed on the device at once, then on the server,
// and put back when the server refuses.
#include "client/folders/live_folders.h"

#include "client/base/async.h"
#include "client/base/json_keys.h"
#include "client/folders/folder_texts.h"
#include "client/folders/live_requests.h"
#include "client/service/errors.h"
#include "client/store/mail_store.h"

#include <algorithm>
#include <array>

namespace tarnwick::LiveFolders {

namespace {

// The service's name for each action, one entry per enumerator, searched by actionName.
constexpr std::array<std::pair<LiveAction, const char*>, 6> actionNames{{
    {LiveAction::Read, "read"},
    {LiveAction::Unread, "unread"},
    {LiveAction::Flag, "flag"},
    {LiveAction::Unflag, "unflag"},
    {LiveAction::Inbox, "inbox"},
    {LiveAction::Delete, "delete"},
}};

// One key's value before a change, or its absence.
struct Before {
    Key key;
    // Empty when the key was absent, so that restore removes the key instead of writing a value.
    std::optional<QJsonValue> value;
};

Before remember(const Record& message, Key key) {
    return {key, message.contains(key) ? std::optional(message.value(key)) : std::nullopt};
}

void restore(Record& message, const Before& before) {
    if (before.value)
        message.set(before.key, *before.value);
    else
        message.remove(before.key);
}

} // namespace

QString actionName(LiveAction action) {
    // A linear search over the table; an action not found gives an empty string.
    for (const auto& [known, name] : actionNames) {
        if (known == action)
            return QString::fromLatin1(name);
    }
    return {};
}

QCoro::Task<> liveState(MailStore& store, qint64 id, std::optional<bool> isRead,
                        std::optional<bool> flagged) {
    // Returns at once when no live message has this id or when neither state is asked to change.
    std::optional<Record> found = live(store, id);
    if (!found || (!isRead && !flagged))
        co_return;
    Record message = *found;
    const Before read = remember(message, jsonKeys::isRead);
    // Both keys are remembered before any change, so a failure puts back exactly what was there,
    // absence included.
    const Before flag = remember(message, "flagged");
    if (isRead)
        message.setBool(jsonKeys::isRead, *isRead);
    if (flagged)
        message.setBool("flagged", *flagged);
    // The device shows the new state before the server has answered.
    store.changed();

    std::optional<QString> failure;
    try {
        // Read and flag are sent as two requests in turn; if the flag request fails after read
        // succeeded, both are still put back.
        if (isRead)
            co_await liveAction(store, message,
                                actionName(*isRead ? LiveAction::Read : LiveAction::Unread));
        if (flagged)
            co_await liveAction(store, message,
                                actionName(*flagged ? LiveAction::Flag : LiveAction::Unflag));
    } catch (const ReconnectNeeded& needed) {
        // A reconnect demand keeps its own text; any other failure shows the generic update error.
        failure = needed.toString();
    } catch (...) {
        failure = couldNotUpdate();
    }
    if (!failure)
        co_return;
    restore(message, read);
    restore(message, flag);
    store.statusMessage = *failure;
    store.changed();
}

QCoro::Task<> liveMove(MailStore& store, qint64 id, LiveAction action) {
    RecordList& list = store.liveMessages;
    auto found = std::find_if(list.begin(), list.end(), [id](const Record& message) {
        return message.integer(jsonKeys::id) == id;
    });
    if (found == list.end())
        co_return;
    // The index is kept so that a failure can put the message back where it was.
    const size_t position = size_t(found - list.begin());
    const Record message = *found;
    // The open view is kept so that the message is put back only while that same view is shown.
    const std::optional<Record> view = store.liveFolder;
    list.erase(found);
    // Selection moves to the row that took the message's place, or to the new last row: removing
    // index 4 of 5 leaves 4 rows, and min(4, 3) selects row 3.
    if (store.selectedId == id) {
        if (list.empty())
            store.selectedId.reset();
        else
            store.selectedId =
                list[std::min(position, list.size() - 1)].integer(jsonKeys::id).value_or(0);
    }
    store.changed();

    std::exception_ptr failure;
    try {
        co_await liveAction(store, message, actionName(action));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        // The message now lives in the synchronised inbox: a refresh brings it there.
        if (action == LiveAction::Inbox)
            detach(store.refreshIfReady());
        co_return;
    }
    if (view && stillShown(store, *view)) {
        RecordList& now = store.liveMessages;
        // The index is clamped to the current size, since the list may have shrunk while the
        // request ran.
        now.insert(now.begin() + qsizetype(std::min(position, now.size())), message);
        store.changed();
    }
    // AccountError and ReconnectNeeded are rethrown as they are; anything else becomes the
    // couldNotReach AccountError.
    try {
        std::rethrow_exception(failure);
    } catch (const AccountError&) {
        throw;
    } catch (const ReconnectNeeded&) {
        throw;
    } catch (...) {
        throw AccountError(couldNotReach());
    }
}

} // namespace tarnwick::LiveFolders
