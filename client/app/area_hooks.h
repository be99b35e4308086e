#pragma once

namespace tarnwick {

// Lets the areas join the store's own steps: snoozed mail wakes before a refresh, preferences
// load after a full sync, new inbox mail is announced. Called once when the program starts.
void registerAreaHooks();

} // namespace tarnwick
