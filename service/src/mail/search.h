#pragma once

#include "db/database.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace tarnwick::service {

// One page of a search over every folder of every mailbox of the user: {"results",
// "errors", "next"}. Every word of the query must occur in the sender, recipients, subject
// or body. "next" is {"offset": N} while more results remain and {} at the end. Mailboxes
// the service cannot reach (they carry a last error) are named in "errors".
nlohmann::json searchMail(Transaction& tx, std::int64_t userId, const std::string& query,
                          std::int64_t offset);

} // namespace tarnwick::service
