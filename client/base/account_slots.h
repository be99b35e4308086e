#pragma once

#include "client/base/record.h"

#include <QHash>
#include <QString>

namespace tarnwick {

// Gives each mailbox address (lower-cased) a slot 0, 1, 2 … in list order, so mailboxes keep
// distinct colours.
void registerAccounts(const RecordList& boxes);
const QHash<QString, int>& accountSlots();

} // namespace tarnwick
