#pragma once

#include "client/base/record.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <limits>

namespace tarnwick {

class MailStore;

// The numbers the screens show beside views and mailboxes.
struct MailCounts {
    int unread = 0;  // unread inbox mail of every mailbox
    int flagged = 0; // flagged inbox mail
    int snoozed = 0; // mail snoozed now
    int drafts = 0;
    QHash<QByteArray, int> unreadByAddress; // by the mailbox address as the mail holds it

    // The span of clock readings over which the counts hold: no snooze of the mail counted
    // ends inside it. Reading the clock outside it means counting again.
    qint64 heldFromMs = std::numeric_limits<qint64>::min();
    qint64 heldUntilMs = std::numeric_limits<qint64>::max();

    int unreadOf(const QString& address) const;
    bool holdsAt(qint64 nowMs) const { return nowMs >= heldFromMs && nowMs < heldUntilMs; }
};

// Counts every view's mail in one pass.
MailCounts countMail(const RecordList& messages, const RecordList& drafts, qint64 nowMs);

// The store's counts now, kept current: a change of a few messages is applied as the change
// of their shares, and every reader between two changes shares one result. They are counted
// again from scratch after more than 2,048 changed messages, a snooze ending or the clock
// going back.
const MailCounts& mailCounts(const MailStore& store);

// A hash of which record objects a list holds in which order, read without touching the
// records: a list whose value stayed holds the same objects (a record changed in place shows in
// `recordEdits()` instead).
quint64 listIdentity(const RecordList& list);

} // namespace tarnwick
