#include "client/notify/background_check.h"

namespace tarnwick {

QCoro::Task<> scheduleBackgroundMailCheck() {
    // No periodic background task runner exists on the desktop.
    co_return;
}

} // namespace tarnwick
