/*
 * Describes and manages the service's mail rules. Fixed vocabularies map stored field and action
 * names to labels, and describeRule builds one sentence from a rule record. The Rules calls load,
 * save, delete and run rules through the store.
 */
#include "client/organize/rules.h"

#include "client/actions/mailbox_api.h"
#include "client/base/async.h"
#include "client/service/endpoints.h"
#include "client/service/service_json.h"
#include "client/store/mail_store.h"

#include <QCoreApplication>
#include <QJsonDocument>

namespace tarnwick {

const RuleVocabulary& ruleFields() {
    // The list is built on the first call, so its labels are translated in the language in use at
    // that moment.
    static const RuleVocabulary fields{
        {QStringLiteral("from"), QCoreApplication::translate("Rules", "From")},
        {QStringLiteral("to"), QCoreApplication::translate("Rules", "To or Cc")},
        {QStringLiteral("subject"), QCoreApplication::translate("Rules", "Subject")},
        {QStringLiteral("any"), QCoreApplication::translate("Rules", "Anywhere")}};
    return fields;
}

const RuleVocabulary& ruleActions() {
    static const RuleVocabulary actions{
        {QStringLiteral("read"), QCoreApplication::translate("Rules", "Mark as read")},
        {QStringLiteral("flag"), QCoreApplication::translate("Rules", "Flag")},
        {QStringLiteral("archive"), QCoreApplication::translate("Rules", "Archive")},
        {QStringLiteral("move"), QCoreApplication::translate("Rules", "Move to folder")},
        {QStringLiteral("delete"), QCoreApplication::translate("Rules", "Delete")}};
    return actions;
}

namespace {

QString labelOf(const RuleVocabulary& vocabulary, const QString& value) {
    // A linear search by stored name; an unknown name gives an empty label.
    for (const auto& [name, label] : vocabulary) {
        if (name == value)
            return label;
    }
    return {};
}

QString accountText(const MailStore& store, const Record& rule) {
    std::optional<qint64> mailboxId = rule.integer("mailbox_id");
    // A rule without a mailbox id applies to every account.
    if (!mailboxId)
        return QCoreApplication::translate("Rules", "any account");
    if (std::optional<Record> box = MailboxApi::mailboxById(store, *mailboxId))
        return box->text("address");
    return QCoreApplication::translate("Rules", "an account"); // the mailbox has been removed since
}

QString actionText(const Record& rule) {
    const QString action = rule.text("action");
    if (action == u"move")
        return QCoreApplication::translate("Rules", "move to %1")
            .arg(rule.contains("folder_name") ? rule.text("folder_name") : rule.text("folder"));
    // Other actions reuse their label in lower case, so "Mark as read" becomes "mark as read"; an
    // unknown action gives an empty text.
    return labelOf(ruleActions(), action).toLower();
}

// The id, when given, becomes the path value, and the body, when given, is sent as compact JSON.
Request forRule(std::optional<qint64> id, std::optional<QJsonObject> body = {}) {
    Request request;
    if (id)
        request.pathValues << QString::number(*id);
    if (body)
        request.body = QJsonDocument(*body).toJson(QJsonDocument::Compact);
    return request;
}

} // namespace

QString describeRule(const MailStore& store, const Record& rule) {
    // For field "from", contains "bank", no mailbox id and action "archive", this gives "From
    // contains “bank” in any account → archive".
    return QCoreApplication::translate("Rules", "%1 contains “%2” in %3 → %4")
        .arg(labelOf(ruleFields(), rule.text("field")), rule.text("contains"),
             accountText(store, rule), actionText(rule));
}

namespace Rules {

QCoro::Task<RecordList> loadRules(MailStore& store) {
    Record reply = MailboxApi::json(co_await store.call(endpoints::rules));
    co_return rows(reply, "rules");
}

QCoro::Task<Record> saveRule(MailStore& store, QJsonObject body, std::optional<qint64> id) {
    // With an id the rule is updated, and without one it is added. A reply without a "rule" map
    // yields an empty record.
    const Endpoint& endpoint = id ? endpoints::updateRule : endpoints::addRule;
    Reply reply = co_await store.call(endpoint, forRule(id, body));
    co_return MailboxApi::json(reply).map("rule").value_or(Record());
}

QCoro::Task<> deleteRule(MailStore& store, qint64 id) {
    // Only the reading of the reply matters here; no value is returned.
    MailboxApi::json(co_await store.call(endpoints::removeRule, forRule(id)));
}

QCoro::Task<int> runRule(MailStore& store, qint64 id) {
    Record reply = MailboxApi::json(co_await store.call(endpoints::runRule, forRule(id)));
    // The refresh starts without being awaited, and a reply without "acted" counts as 0.
    detach(store.refreshIfReady());
    co_return int(reply.integer("acted").value_or(0));
}

} // namespace Rules
} // namespace tarnwick
