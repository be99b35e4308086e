#pragma once

#include "client/base/record.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace tarnwick {

class MailStore;

// Where a rule looks and what it does, as the service names them, with their labels in the
// order the rule editor offers them.
using RuleVocabulary = std::vector<std::pair<QString, QString>>;
const RuleVocabulary& ruleFields();  // "from" → "From", …
const RuleVocabulary& ruleActions(); // "read" → "Mark as read", …

// The one-line text of a rule, for example
// Subject contains “invoice” in any account → move to Receipts
QString describeRule(const MailStore& store, const Record& rule);

// Mail rules live on the service, which applies them to new mail; the client only lists,
// saves, deletes and runs them. Failures are AccountError with the service's sentence.
namespace Rules {

QCoro::Task<RecordList> loadRules(MailStore& store);
// Creates the rule when `id` is absent, else changes the keys that `body` carries.
QCoro::Task<Record> saveRule(MailStore& store, QJsonObject body, std::optional<qint64> id = {});
QCoro::Task<> deleteRule(MailStore& store, qint64 id);
// Runs the rule on the mail already held; returns how many messages it changed and starts a
// refresh so that the changes show.
QCoro::Task<int> runRule(MailStore& store, qint64 id);

} // namespace Rules
} // namespace tarnwick
