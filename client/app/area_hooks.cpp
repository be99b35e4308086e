#include "client/app/area_hooks.h"

#include "client/later/snoozing.h"
#include "client/notify/notifications.h"
#include "client/organize/preferences.h"

namespace tarnwick {

void registerAreaHooks() {
    Snoozing::registerStoreHooks();
    Organizing::registerStoreHooks();
    registerNotificationHooks();
}

} // namespace tarnwick
