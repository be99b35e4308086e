#pragma once

#include "client/main/record.h"

#include <QtTest>

namespace tarnwick::testing {

// A message record from a JSON text written in the test.
inline Record message(const char* json) {
    auto record = Record::parse(QByteArrayView(json));
    if (!record)
        qFatal("fixture is not a JSON object: %s", json);
    return *record;
}

inline QList<qint64> idsOf(const RecordList& list) {
    QList<qint64> ids;
    for (const Record& record : list)
        ids.append(record.integer("id").value_or(0));
    return ids;
}

} // namespace tarnwick::testing
