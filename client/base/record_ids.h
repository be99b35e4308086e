#pragma once

#include "client/base/record.h"

#include <QSet>
#include <QString>

namespace tarnwick {

// A set of record ids compared by their text form, with a fast path for integer ids (the
// service's messages).
class IdSet {
public:
    // True when the id was not yet in the set.
    bool insert(const Record& record);
    bool contains(const Record& record) const;
    void reserve(qsizetype size) { m_integers.reserve(size); }

private:
    QSet<qint64> m_integers;
    QSet<QString> m_texts;
};

} // namespace tarnwick
