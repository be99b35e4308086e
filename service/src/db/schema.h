#pragma once

#include <functional>

namespace tarnwick::service {

// Creates the tables of a new database file, or upgrades an older one, step by step by
// PRAGMA user_version. A file written by a newer service is refused.
void migrateSchema(const std::function<void(const char*)>& exec,
                   const std::function<int()>& currentVersion);

} // namespace tarnwick::service
