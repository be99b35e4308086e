#pragma once

#include "client/base/record.h"
#include "tests/support/record_ids.h"

#include <QtTest>

namespace tarnwick::testing {

// A message record from a JSON text written in the test.
inline Record message(const char* json) {
    auto record = Record::parse(QByteArrayView(json));
    if (!record)
        qFatal("fixture is not a JSON object: %s", json);
    return *record;
}

} // namespace tarnwick::testing
