/*
 * Builds a new, unsaved rule record for the message's mailbox that archives mail whose "from"
 * field contains the sender's parsed address.
 */
#include "client/actions/rule_template.h"

#include "client/base/person.h"

namespace tarnwick {

Record ruleTemplateFor(const Record& message) {
    Record rule;
    rule.set("mailbox_id", message.value("mailbox_id"));
    rule.setText("field", QStringLiteral("from"));
    rule.setText("contains", parsePerson(message.text("sender")).address);
    rule.setText("action", QStringLiteral("archive"));
    return rule;
}

} // namespace tarnwick
