#pragma once

#include "client/base/record.h"

#include <QCoroTask>

#include <optional>

namespace tarnwick {

class MailStore;

// Server folders read live from the service: a mailbox's folder list, the pages of one
// folder, a message's body, and read, flag and move actions sent straight to the server.
// Their messages stay in `liveMessages` with negative ids and are never cached.
namespace LiveFolders {

// What a live message can have done to it on the server.
enum class LiveAction { Read, Unread, Flag, Unflag, Inbox, Delete };
// The service's name of the action ("read", "inbox", …).
QString actionName(LiveAction action);

// Shows or hides the mailbox's server folders in the sidebar; the list is fetched once per
// store. A failure ends in `statusMessage`.
QCoro::Task<> toggleFolders(MailStore& store, Record mailbox);

// Opens one server folder of the mailbox and loads its first page.
QCoro::Task<> openLiveFolder(MailStore& store, Record mailbox, Record folder);

// Loads the first or the next page of the open server-side view: a server folder's next
// page, the Archive's next page, or, with `first`, the search in all folders again.
QCoro::Task<> loadMoreLive(MailStore& store, bool first = false);

// Selects a live message and fetches its body once; then marks it read on the server.
QCoro::Task<> openLiveMessage(MailStore& store, qint64 id);

// Changes read and flag state of a live message on the device at once and then on the
// server; a failure puts the old state back and ends in `statusMessage`.
QCoro::Task<> liveState(MailStore& store, qint64 id, std::optional<bool> isRead,
                        std::optional<bool> flagged = std::nullopt);

// Moves a live message to the inbox or the trash: it leaves the list at once and comes back
// to its place when the server refuses. Throws AccountError or ReconnectNeeded.
QCoro::Task<> liveMove(MailStore& store, qint64 id, LiveAction action);

// A server folder's id as the text the service takes back, whether it came as text or number.
QString folderIdOf(const Record& folder);

// The live message with this id in the open view, if any.
std::optional<Record> live(const MailStore& store, qint64 id);
bool isLive(const Record& message);

} // namespace LiveFolders
} // namespace tarnwick
