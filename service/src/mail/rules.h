#pragma once

#include "db/database.h"

#include <nlohmann/json.hpp>

#include <cstdint>

namespace tarnwick::service {

nlohmann::json listRules(Transaction& tx, std::int64_t userId);

// Creates a rule from a full body, or (with ruleId) replaces the keys the body carries.
// Throws ApiError for a body that does not make a complete rule.
nlohmann::json saveRule(Transaction& tx, std::int64_t userId, const nlohmann::json& body,
                        std::optional<std::int64_t> ruleId);

void deleteRule(Transaction& tx, std::int64_t userId, std::int64_t ruleId);

// Applies one rule to the inbox mail of its mailbox (or of all mailboxes) now and returns
// how many messages it acted on.
std::int64_t runRule(Transaction& tx, std::int64_t userId, std::int64_t ruleId);

// Applies the user's enabled rules to a message that has just arrived in an inbox.
void applyRulesToArrival(Transaction& tx, std::int64_t userId, std::int64_t messageRow);

} // namespace tarnwick::service
