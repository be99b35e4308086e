/*
 * Stores a user's mail rules and runs them over inbox messages. Every rule read goes through one
 * column list, kRuleSelect, so that readRule's reads by position line up. applyBody validates a
 * rule before it is saved, and ruleJson shapes every reply. To run a rule, inboxCandidates gathers
 * inbox messages as Candidates, matches tests each one, and act changes its read or flag state or
 * moves it to another folder. Only real changes are added to the rule's hits. applyRulesToArrival
 * runs the enabled rules in id order against one message and re-reads that message between rules.
 */
#include "mail/rules.h"

#include "http/api_error.h"
#include "mail/folder_kind.h"
#include "mail/mailboxes.h"
#include "mail/messages.h"
#include "util/text_util.h"
#include "util/time_util.h"

#include <algorithm>
#include <array>
#include <vector>

namespace tarnwick::service {

namespace {

// The values a rule's field may take, and applyBody refuses any other. In matches, "any" is the
// one value not tested by name: it falls through to the search over every text of the message.
constexpr std::array<std::string_view, 4> kFields = {"from", "to", "subject", "any"};
// The actions a rule may take. act changes read and flag on the message row in place, and turns
// archive, delete and move into a target folder.
constexpr std::array<std::string_view, 5> kActions = {"read", "flag", "archive", "move", "delete"};

// One row of the rules table. An empty mailboxId means the rule covers every mailbox of the user.
// folder and folderName are kept only for move rules, because applyBody clears them for every
// other action.
struct Rule {
    std::int64_t id = 0;
    std::optional<std::int64_t> mailboxId;
    std::string field, contains, action, folder, folderName;
    bool enabled = true;
    std::int64_t hits = 0;
};

// The trailing space lets callers append a WHERE clause directly. readRule depends on this exact
// column order.
constexpr const char* kRuleSelect =
    "SELECT id, mailbox_id, field, contains, action, folder, folder_name, enabled, hits "
    "FROM rules ";

// Reads the columns of kRuleSelect by position, in the same order as the members of Rule.
Rule readRule(const Statement& row) {
    return {row.integer(0), row.optionalInteger(1),
            row.text(2),    row.text(3),
            row.text(4),    row.text(5),
            row.text(6),    row.boolean(7),
            row.integer(8)};
}

// mailbox_id is JSON null for a rule over all mailboxes, so a client can tell that case from a
// real id.
nlohmann::json ruleJson(const Rule& rule) {
    return {{"id", rule.id},
            {"mailbox_id", rule.mailboxId ? nlohmann::json(*rule.mailboxId) : nullptr},
            {"field", rule.field},
            {"contains", rule.contains},
            {"action", rule.action},
            {"folder", rule.folder},
            {"folder_name", rule.folderName},
            {"enabled", rule.enabled},
            {"hits", rule.hits}};
}

// The user_id condition makes another user's rule id read as not found.
std::optional<Rule> findRule(Transaction& tx, std::int64_t userId, std::int64_t ruleId) {
    auto row = tx.query(std::string(kRuleSelect) + "WHERE user_id = ? AND id = ?", userId, ruleId);
    if (!row.step()) {
        return std::nullopt;
    }
    return readRule(row);
}

// Returns fallback when the key is absent, so a partial body keeps the rule's current value. A key
// that is present but is not a string, null included, is a 400.
std::string textKey(const nlohmann::json& body, const char* key, const std::string& fallback) {
    if (!body.contains(key)) {
        return fallback;
    }
    if (!body[key].is_string()) {
        throw ApiError(400, std::string("\"") + key + "\" must be text.");
    }
    return body[key].get<std::string>();
}

// Lays the body's keys over the rule and checks that the result is a rule that can run.
void applyBody(Transaction& tx, std::int64_t userId, Rule& rule, const nlohmann::json& body) {
    // null clears the mailbox, so the rule covers all mailboxes. An integer must name a mailbox
    // that findMailbox finds for this user. Any other value is refused.
    if (body.contains("mailbox_id")) {
        const auto& value = body["mailbox_id"];
        if (value.is_null()) {
            rule.mailboxId.reset();
        } else if (value.is_number_integer() &&
                   findMailbox(tx, userId, value.get<std::int64_t>())) {
            rule.mailboxId = value.get<std::int64_t>();
        } else {
            throw ApiError(400, "That account does not exist.");
        }
    }
    rule.field = textKey(body, "field", rule.field);
    // Trimmed so that a term of only spaces becomes empty and is refused below.
    rule.contains = trim(textKey(body, "contains", rule.contains));
    rule.action = textKey(body, "action", rule.action);
    rule.folder = textKey(body, "folder", rule.folder);
    rule.folderName = textKey(body, "folder_name", rule.folderName);
    if (body.contains("enabled")) {
        if (!body["enabled"].is_boolean()) {
            throw ApiError(400, "\"enabled\" must be true or false.");
        }
        rule.enabled = body["enabled"].get<bool>();
    }
    // These checks run on the merged rule, not on the body, so an update that leaves out field or
    // action is still checked against the stored value.
    if (std::find(kFields.begin(), kFields.end(), rule.field) == kFields.end()) {
        throw ApiError(400, "Choose where to look: from, to, subject or anywhere.");
    }
    if (std::find(kActions.begin(), kActions.end(), rule.action) == kActions.end()) {
        throw ApiError(400, "Choose what the rule does.");
    }
    if (rule.contains.empty()) {
        throw ApiError(400, "Enter the text to look for.");
    }
    // A move rule needs a mailbox because folder keys are looked up within one mailbox, so a move
    // rule over all mailboxes is refused. Other actions drop any folder so that stale values do
    // not stay stored.
    if (rule.action == "move") {
        if (!rule.mailboxId || rule.folder.empty() ||
            !folderByKey(tx, *rule.mailboxId, rule.folder)) {
            throw ApiError(400, "Choose an account and a folder to move to.");
        }
    } else {
        rule.folder.clear();
        rule.folderName.clear();
    }
}

// An inbox message as matches and act see it, built by inboxCandidates from one joined row of
// messages and mailboxes.
struct Candidate {
    MessageLocation location;
    std::string sender, recipients, cc, subject, body;
    std::int64_t folderRow = 0;
    bool isRead = false;
    bool flagged = false;
    bool canModify = true; // the mailbox lets the service move its mail
};

// A rule bound to one mailbox skips mail of every other mailbox. "to" looks in both recipients and
// cc. The fallthrough for "any" also searches the body, which no other field does.
bool matches(const Rule& rule, const Candidate& message) {
    if (rule.mailboxId && *rule.mailboxId != message.location.mailboxId) {
        return false;
    }
    if (rule.field == "from") {
        return containsIgnoringCase(message.sender, rule.contains);
    }
    if (rule.field == "to") {
        return containsIgnoringCase(message.recipients, rule.contains) ||
               containsIgnoringCase(message.cc, rule.contains);
    }
    if (rule.field == "subject") {
        return containsIgnoringCase(message.subject, rule.contains);
    }
    return containsIgnoringCase(message.sender, rule.contains) ||
           containsIgnoringCase(message.recipients, rule.contains) ||
           containsIgnoringCase(message.cc, rule.contains) ||
           containsIgnoringCase(message.subject, rule.contains) ||
           containsIgnoringCase(message.body, rule.contains);
}

// Acts on one message; false when the rule changes nothing: the message already has that
// state, the folder is gone or is where the message already lies, or its mailbox does not
// let the service move mail (a message action there asks to reconnect; a rule cannot ask).
bool act(Transaction& tx, std::int64_t userId, const Rule& rule, const Candidate& message) {
    const MessageLocation& at = message.location;
    if (rule.action == "read") {
        // The update runs even when the message is already read. The return value only reports
        // whether the state changed, and that is what the hit counts rely on.
        tx.run("UPDATE messages SET is_read = 1 WHERE row = ?", at.row);
        return !message.isRead;
    }
    if (rule.action == "flag") {
        tx.run("UPDATE messages SET flagged = 1 WHERE row = ?", at.row);
        return !message.flagged;
    }
    // read and flag are handled above this check, so they still apply in mailboxes that refuse
    // moves.
    if (!message.canModify) {
        return false;
    }
    std::optional<std::int64_t> target;
    if (rule.action == "archive") {
        target = folderOfKind(tx, at.mailboxId, folder_kind::archive);
    } else if (rule.action == "delete") {
        target = folderOfKind(tx, at.mailboxId, folder_kind::trash);
    } else {
        target = folderByKey(tx, at.mailboxId, rule.folder);
    }
    if (!target || *target == message.folderRow) {
        return false;
    }
    moveMessage(tx, userId, at, *target);
    return true;
}

// Only messages of kind 'inbox' are candidates. The IS NULL tests let one query serve both
// callers: runRule passes a mailbox or none and no row, while applyRulesToArrival passes only the
// row. The parameters are numbered so that ?2 and ?3 can each be used twice.
std::vector<Candidate> inboxCandidates(Transaction& tx, std::int64_t userId,
                                       std::optional<std::int64_t> mailboxId,
                                       std::optional<std::int64_t> onlyRow) {
    std::vector<Candidate> found;
    auto rows = tx.query(
        "SELECT m.row, m.id, m.mailbox_id, m.kind, m.restore_kind, m.sender, m.recipients, "
        "m.cc, m.subject, m.body, m.folder_row, m.is_read, m.flagged, b.can_modify "
        "FROM messages m JOIN mailboxes b ON b.id = m.mailbox_id "
        "WHERE m.user_id = ?1 AND m.kind = 'inbox' AND (?2 IS NULL OR m.mailbox_id = ?2) "
        "AND (?3 IS NULL OR m.row = ?3)",
        userId, mailboxId, onlyRow);
    while (rows.step()) {
        // The first five columns form the MessageLocation, followed by the five text fields in
        // member order. The remaining fields are set one by one below.
        Candidate candidate{
            {rows.integer(0), rows.integer(1), rows.integer(2), rows.text(3), rows.optionalText(4)},
            rows.text(5),
            rows.text(6),
            rows.text(7),
            rows.text(8),
            rows.text(9)};
        candidate.folderRow = rows.integer(10);
        candidate.isRead = rows.boolean(11);
        candidate.flagged = rows.boolean(12);
        candidate.canModify = rows.boolean(13);
        found.push_back(std::move(candidate));
    }
    return found;
}

} // namespace

// Lists every rule of the user, enabled or not, in id order, which is the same order
// applyRulesToArrival uses.
nlohmann::json listRules(Transaction& tx, std::int64_t userId) {
    nlohmann::json list = nlohmann::json::array();
    auto rows = tx.query(std::string(kRuleSelect) + "WHERE user_id = ? ORDER BY id", userId);
    while (rows.step()) {
        list.push_back(ruleJson(readRule(rows)));
    }
    return list;
}

nlohmann::json saveRule(Transaction& tx, std::int64_t userId, const nlohmann::json& body,
                        std::optional<std::int64_t> ruleId) {
    // A new rule starts from field "from" and action "archive", so a body may leave those out.
    // contains has no default and must be sent. An update starts from the stored rule instead.
    Rule rule;
    if (ruleId) {
        auto existing = findRule(tx, userId, *ruleId);
        if (!existing) {
            throw ApiError(404, "Rule not found.");
        }
        rule = *existing;
    } else {
        rule.field = "from";
        rule.action = "archive";
    }
    applyBody(tx, userId, rule, body);
    // The UPDATE matches on id alone because findRule has already checked that the rule belongs to
    // this user. Saving never touches hits.
    if (ruleId) {
        tx.run("UPDATE rules SET mailbox_id = ?, field = ?, contains = ?, action = ?, "
               "folder = ?, folder_name = ?, enabled = ? WHERE id = ?",
               rule.mailboxId, rule.field, rule.contains, rule.action, rule.folder, rule.folderName,
               rule.enabled, rule.id);
    } else {
        tx.run("INSERT INTO rules (user_id, mailbox_id, field, contains, action, folder, "
               "folder_name, enabled, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
               userId, rule.mailboxId, rule.field, rule.contains, rule.action, rule.folder,
               rule.folderName, rule.enabled, nowMs());
        // The new id comes from the insert, and hits stays at the struct's default of 0 in the
        // returned JSON.
        rule.id = tx.lastInsertRowid();
    }
    return ruleJson(rule);
}

void deleteRule(Transaction& tx, std::int64_t userId, std::int64_t ruleId) {
    // Scoped by user, so deleting another user's rule changes no row and reports 404.
    tx.run("DELETE FROM rules WHERE user_id = ? AND id = ?", userId, ruleId);
    if (tx.changes() == 0) {
        throw ApiError(404, "Rule not found.");
    }
}

// Each matching message is acted on inside the caller's transaction. hits grows by the number of
// changes, and the update runs even when that number is zero.
std::int64_t runRule(Transaction& tx, std::int64_t userId, std::int64_t ruleId) {
    const auto rule = findRule(tx, userId, ruleId);
    if (!rule) {
        throw ApiError(404, "Rule not found.");
    }
    std::int64_t acted = 0;
    // Passing the rule's mailboxId narrows the query to that mailbox. matches would filter out
    // other mailboxes anyway.
    for (const Candidate& candidate : inboxCandidates(tx, userId, rule->mailboxId, std::nullopt)) {
        if (matches(*rule, candidate) && act(tx, userId, *rule, candidate)) {
            ++acted;
        }
    }
    // Example: a read rule that matches 5 inbox messages, 2 of them already read, gives acted = 3,
    // so hits grows by 3.
    tx.run("UPDATE rules SET hits = hits + ? WHERE id = ?", acted, rule->id);
    return acted;
}

// The inner block ends the rule query before any rule acts on the message, so no statement over
// rules is open while act writes.
void applyRulesToArrival(Transaction& tx, std::int64_t userId, std::int64_t messageRow) {
    std::vector<Rule> rules;
    {
        auto rows = tx.query(std::string(kRuleSelect) + "WHERE user_id = ? AND enabled = 1 "
                                                        "ORDER BY id",
                             userId);
        while (rows.step()) {
            rules.push_back(readRule(rows));
        }
    }
    for (const Rule& rule : rules) {
        // Re-read each time: an earlier rule may have moved the message out of the inbox.
        const auto candidates = inboxCandidates(tx, userId, std::nullopt, messageRow);
        // This also ends the run on the first pass when messageRow is not an inbox message of this
        // user.
        if (candidates.empty()) {
            return;
        }
        // Only a real change counts as a hit. A rule that matches but changes nothing leaves the
        // message where it is, and the later rules still run.
        if (matches(rule, candidates.front()) && act(tx, userId, rule, candidates.front())) {
            tx.run("UPDATE rules SET hits = hits + 1 WHERE id = ?", rule.id);
        }
    }
}

} // namespace tarnwick::service
