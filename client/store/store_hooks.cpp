/*
 * Gives the one process-wide StoreHooks, built on first use.
 */
#include "client/store/store_hooks.h"

namespace tarnwick {

StoreHooks& storeHooks() {
    static StoreHooks hooks;
    return hooks;
}

} // namespace tarnwick
