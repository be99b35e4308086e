#pragma once

#include "client/main/record.h"

#include <QHash>
#include <QString>

#include <stdexcept>

namespace tarnwick {

// Why a full sync or a refresh stopped. The text is internal: the user only ever sees the
// interrupted status.
class SyncFailed : public std::runtime_error {
public:
    explicit SyncFailed(const QString& why) : std::runtime_error(why.toStdString()) {}
};

namespace texts {
inline const QString syncInterrupted =
    QStringLiteral("Sync interrupted · saved mail was kept on this device");
inline const QString refreshInterrupted =
    QStringLiteral("Refresh interrupted · saved mail was kept on this device");
inline const QString sessionExpired = QStringLiteral("Session expired. Sign in again.");
} // namespace texts

// The list order: newest first by the time under `key`, the larger id first on equal times.
// Negative when `a` comes first. A missing or unreadable time counts as the start of 1970.
int compareNewest(const Record& a, const Record& b, Key key);

// Sorts with the order of compareNewest, reading every time only once.
void sortNewest(RecordList& list, Key key);

// Milliseconds since 1970 of an ISO 8601 time; 0 when missing or unreadable.
qint64 sortMillis(const Record& record, Key key);

// The id as text, the form in which ids of any kind are compared.
QString idText(const Record& record);

// The largest integer "id" of the list, 0 when there is none.
qint64 largestId(const RecordList& list);

// Gives each mailbox address (lower-cased) a slot 0, 1, 2 … in list order, so mailboxes keep
// distinct colours.
void registerAccounts(const RecordList& boxes);
const QHash<QString, int>& accountSlots();

} // namespace tarnwick
