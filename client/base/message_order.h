#pragma once

#include "client/base/record.h"

#include <QString>

namespace tarnwick {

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

} // namespace tarnwick
