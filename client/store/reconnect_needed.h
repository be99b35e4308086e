#pragma once

#include "client/base/record.h"
#include "client/service/reply.h"

#include <optional>

namespace tarnwick {

class MailStore;

namespace LiveFolders {
// `MailboxApi::json` preceded by the reconnect test: a 409 with "reconnect" true marks the mailbox
// as no longer modifiable and throws ReconnectNeeded.
Record liveJson(MailStore& store, const Reply& reply, qint64 mailboxId);
} // namespace LiveFolders

// Marks the mailbox as one the service may no longer change ("can_modify" false) and returns
// its record, or nullopt when no mailbox has that id.
std::optional<Record> markNeedsReconnect(MailStore& store, qint64 mailboxId);

} // namespace tarnwick
