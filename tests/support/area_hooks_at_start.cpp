#include "client/app/area_hooks.h"

namespace {

// Runs before main, so every store of a test program meets the same areas as the app's.
const bool areaHooksRegistered = [] {
    tarnwick::registerAreaHooks();
    return true;
}();

} // namespace
