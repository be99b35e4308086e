#pragma once

#include "client/base/record.h"

#include <QList>

namespace tarnwick::testing {

// The "id" of each record in order, 0 where a record has none: lists compare in one line.
inline QList<qint64> idsOf(const RecordList& list) {
    QList<qint64> ids;
    for (const Record& record : list)
        ids.append(record.integer("id").value_or(0));
    return ids;
}

} // namespace tarnwick::testing
