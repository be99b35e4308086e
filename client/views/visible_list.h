#pragma once

#include "client/base/record.h"
#include "client/base/view.h"

#include <QString>

#include <optional>

namespace tarnwick {

class MailStore;

// The messages of the current view that match the search, in list order.
RecordList visible(const MailStore& store);

// The messages of `shown` that match the store's search: the visible list when `shown` is the
// visible list of the same local view under a search that this one narrows (`narrowsSearch`),
// with no message changed since. It tests only the search, so it reads fewer of each message's
// keys than `visible`.
RecordList narrowedVisible(const MailStore& store, const RecordList& shown);

// The selected message of the list it was selected in, if it is still there.
std::optional<Record> selected(const MailStore& store);

// A synchronised message, or one of the open combined Archive view; no other live message.
std::optional<Record> findMessage(const MailStore& store, qint64 id);

// Opens a local view, leaving any server-side view and the selection.
void chooseFolder(MailStore& store, const View& view);

// Selects a message of the current list, or nothing.
void choose(MailStore& store, std::optional<qint64> id);

// Unread inbox mail, of one mailbox when an address is given.
int unreadCount(const MailStore& store, const std::optional<QString>& address = std::nullopt);

// Flagged inbox mail.
int flaggedCount(const MailStore& store);

} // namespace tarnwick
