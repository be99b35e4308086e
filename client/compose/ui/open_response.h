#pragma once

#include "client/actions/message_action.h"
#include "client/base/record.h"

class QWidget;

namespace tarnwick {

class Compose;
class MailStore;

// Opens the compose window over `parent`'s window for a reply, a reply to all or a forward
// (`action` is Reply, ReplyAll or Forward) of `message`, with the sending mailbox,
// recipients, subject, quote and signature filled in.
Compose* openResponse(MailStore& store, QWidget* parent, const Record& message,
                      MessageAction action);

} // namespace tarnwick
