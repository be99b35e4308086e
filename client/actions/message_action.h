#pragma once

#include <QString>

namespace tarnwick {

// What the user can do with a message from the toolbar, the keyboard or the list.
enum class MessageAction {
    Inbox, // move back to the inbox
    Archive,
    Delete, // move to the trash
    Move,   // move to a server folder the user picks
    Rule,   // a rule that archives the sender's mail
    Snooze,
    Unsnooze,
    Reconnect, // renew the service's access to the mailbox
    Reply,
    ReplyAll,
    Forward,
};

// The action's name as the service and the compose window know it: "inbox", "archive",
// "delete", "move", "rule", "snooze", "unsnooze", "reconnect", "reply", "reply_all",
// "forward".
QString nameOf(MessageAction action);

} // namespace tarnwick
