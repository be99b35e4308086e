#pragma once

#include "client/base/record.h"

#include <QCoroTask>

#include <functional>
#include <vector>

namespace tarnwick {

class MailStore;

// Work of other areas that the store's own steps set off. The store runs these at the named
// moments and never names an area; each area adds its steps once, when the program starts.
struct StoreHooks {
    // Before a refresh is queued (snoozed mail whose time has come).
    std::vector<std::function<void(MailStore&)>> beforeRefresh;
    // After a full sync has stored the service's mail (the service's preferences).
    std::vector<std::function<void(MailStore&)>> afterFullSync;
    // New inbox mail to show to the user, newest first.
    std::vector<std::function<QCoro::Task<>(RecordList)>> announce;
};

// The hooks of this process, shared by every store.
StoreHooks& storeHooks();

} // namespace tarnwick
