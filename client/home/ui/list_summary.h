#pragma once

#include "client/base/record.h"

#include <QString>

namespace tarnwick {

class MailStore;

// The message list's title: the server-side view's name, the view name of the shared views,
// and "Inbox" for a mailbox's inbox and for "Snoozed".
QString listTitle(const MailStore& store);

// The view's scope for the summary line: a mailbox address or "Snoozed"; "" for views that
// span every mailbox.
QString listScope(const MailStore& store);

// The line under the title: scope · count · unread, e.g. "ann@x.org · 12 messages · 3 unread".
QString listSummary(const MailStore& store, const RecordList& visible);

// Rows carry their mailbox chip exactly when the view spans several mailboxes.
inline bool showAccountChips(const MailStore& store) {
    return listScope(store).isEmpty();
}

} // namespace tarnwick
