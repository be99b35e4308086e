#pragma once

#include "client/base/record.h"

namespace tarnwick {

class MailStore;

// The other messages of the message's conversation in its mailbox, oldest first.
RecordList conversation(const MailStore& store, const Record& message);

} // namespace tarnwick
