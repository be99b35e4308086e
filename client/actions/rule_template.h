#pragma once

#include "client/base/record.h"

namespace tarnwick {

// A new rule, not yet saved, that archives all mail from the message's sender in the
// message's mailbox: what "Make a rule" opens the rule editor with.
Record ruleTemplateFor(const Record& message);

} // namespace tarnwick
