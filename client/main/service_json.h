#pragma once

#include "client/main/record.h"
#include "client/main/reply.h"

namespace tarnwick {

class MailStore;

namespace texts {
inline const QString unreachable = QStringLiteral("Tarnwick could not be reached. Try again.");
inline const QString somethingWrong = QStringLiteral("Something went wrong. Try again.");
} // namespace texts

namespace MailboxApi {
// The standard way to read a reply: its JSON map when the status is 200, else AccountError
// with the service's "error" sentence (or a general one).
Record _json(const Reply& reply);
} // namespace MailboxApi

namespace LiveFolders {
// `_json` preceded by the reconnect test: a 409 with "reconnect" true marks the mailbox as no
// longer modifiable and throws ReconnectNeeded.
Record _liveJson(MailStore& store, const Reply& reply, qint64 mailboxId);
} // namespace LiveFolders

// Marks the mailbox as one the service may no longer change ("can_modify" false) and returns
// its record, or nullopt when no mailbox has that id.
std::optional<Record> markNeedsReconnect(MailStore& store, qint64 mailboxId);

} // namespace tarnwick
