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

// Applies one rule to the inbox mail of its mailbox (or of all mailboxes) now, enabled or
// not, and returns how many messages it changed: mail that already has the rule's state, and
// moves in a mailbox the service may not change, do not count.
std::int64_t runRule(Transaction& tx, std::int64_t userId, std::int64_t ruleId);

// Applies the user's enabled rules, in the order they were made, to a message that has just
// arrived in an inbox (every delivery path comes through here); a rule that moved it out of
// the inbox ends the run.
void applyRulesToArrival(Transaction& tx, std::int64_t userId, std::int64_t messageRow);

} // namespace tarnwick::service
