#pragma once

// The requests and record shapes that the live views share. Internal to client/folders.

#include "client/base/record.h"
#include "client/service/endpoints.h"

#include <QCoroTask>
#include <QUrlQuery>

namespace tarnwick {

class MailStore;

namespace LiveFolders {

// Keys of the descriptor in `liveFolder` (besides "id", "mailbox_id" and "address").
namespace descriptorKeys {
inline const Key name{"name"};
inline const Key all{"all"};
inline const Key query{"query"};
inline const Key back{"back"};
} // namespace descriptorKeys

// A JSON value that names something on the service, as the text it is sent back as: texts as
// they are, numbers in decimal.
QString textOf(const Record& record, Key key);

// A request under "mailboxes/{id}/browse/" (one of the browse endpoints), read through the
// reconnect test. Throws AccountError, ReconnectNeeded or RequestFailed.
QCoro::Task<Record> browse(MailStore& store, const Endpoint& endpoint, qint64 mailboxId,
                           QUrlQuery query = {}, std::optional<QByteArray> body = std::nullopt);

// The server folder a live message lives in: its own "folder_id" (search and the combined
// views) or the open folder's id.
QString folderOf(const MailStore& store, const Record& message);

// Sends one action on a live message to its folder on the server; only while a server-side
// view is open. Throws like `browse`.
QCoro::Task<> liveAction(MailStore& store, Record message, QString action);

// The next id for a live message: -1, -2, … for the life of the store.
qint64 takeLiveId(MailStore& store);

// Whether `descriptor` is still the open view. Each opening makes a new descriptor, so a
// reply for a view the user has left (even one opened again since) is recognised.
bool stillShown(const MailStore& store, const Record& descriptor);

// Makes `descriptor` the open view with an empty list and nothing selected. The view starts
// not loading: a load that finishes for the view left behind never touches the new one.
void enterView(MailStore& store, const Record& descriptor);

// Loads the combined Archive's first page again (`first`) or its next one.
QCoro::Task<> loadArchivePage(MailStore& store, bool first);

} // namespace LiveFolders
} // namespace tarnwick
