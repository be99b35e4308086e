#pragma once

#include "client/base/record.h"

#include <QDateTime>

namespace tarnwick {

// Which view a message belongs to. The forms taking `nowMs` let a whole list be judged
// against one reading of the clock; the others read the clock themselves.

// "snoozed_until" reads as a time later than now.
bool isSnoozed(const Record& message);
bool isSnoozed(const Record& message, const QDateTime& now);
bool isSnoozedAt(const Record& message, qint64 nowMs);

// Inbox mail (an absent "folder" counts as inbox) that is not snoozed now.
bool isInbox(const Record& message);
bool isInboxAt(const Record& message, qint64 nowMs);
// Only the folder part of the test: "folder" is "inbox" or absent.
bool isInboxFolder(const Record& message);

bool isSent(const Record& message);

// "is_read" exactly false, and inbox mail: sent or snoozed mail is never unread.
bool isUnread(const Record& message);
bool isUnreadAt(const Record& message, qint64 nowMs);

bool isFlagged(const Record& message);

// When the message sorts in the list: its arrival, or the moment it woke from a snooze
// when that is later. An unreadable arrival counts as the Unix epoch.
QDateTime sortTime(const Record& message);
qint64 sortTimeMs(const Record& message, qint64 nowMs);

} // namespace tarnwick
