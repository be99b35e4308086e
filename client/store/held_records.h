#pragma once

#include "client/base/record.h"

#include <QHash>

namespace tarnwick {

// The records a full sync already holds, by id, so that what comes back unchanged can stay
// the same object: the screens keep what they derived from it, and the fetched copy is
// dropped at once instead of living beside the held one until the sync ends.
class HeldRecords {
public:
    explicit HeldRecords(const RecordList& held);

    // The held record with the id of `fetched` when its content is the same (a body fetched
    // on this device aside, which the service never sends); otherwise `fetched` itself.
    Record keepOrTake(Record fetched) const;

private:
    QHash<qint64, Record> m_byInteger;
    QHash<QString, Record> m_byText;
};

// True when both lists hold the same objects in the same order.
bool sameObjects(const RecordList& a, const RecordList& b);

} // namespace tarnwick
