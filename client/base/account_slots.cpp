/*
 * Keeps one process-wide table from lower-cased mailbox address to slot number; registerAccounts
 * rebuilds it whole and accountSlots reads it.
 */
#include "client/base/account_slots.h"
#include "client/base/json_keys.h"

namespace tarnwick {
namespace {

QHash<QString, int>& slotTable() {
    static QHash<QString, int> table;
    return table;
}

} // namespace

void registerAccounts(const RecordList& boxes) {
    QHash<QString, int>& table = slotTable();
    table.clear();
    for (const Record& box : boxes) {
        QString address = box.text(jsonKeys::address).toLower();
        // A repeated address keeps its first slot, so slots stay consecutive: a, b, A gives a→0,
        // b→1.
        if (!table.contains(address))
            table.insert(address, int(table.size()));
    }
}

const QHash<QString, int>& accountSlots() {
    return slotTable();
}

} // namespace tarnwick
