#pragma once

#include "client/actions/action_host.h"
#include "client/actions/message_action.h"
#include "client/base/record.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace tarnwick {

class MailStore;

// Where a Move goes: the server folder's id and, for the notice, its name.
struct MoveTarget {
    std::optional<QString> folder;
    std::optional<QString> folderName;
};

// What the user does with the selected message. Notices, dialogs and other windows go
// through `host`.
void respond(MailStore& store, std::weak_ptr<ActionHost> host, MessageAction action);

// Moves one message (Inbox, Archive, Delete, or Move to `target`) and reports the
// outcome through the host: a confirming notice (with "Undo" when the service offers it), the
// failure's sentence, or the reconnect prompt.
QCoro::Task<> act(MailStore& store, std::weak_ptr<ActionHost> host, Record message,
                  MessageAction action, MoveTarget target = {});

// Whether `folder` (one of the mailbox's folders) holds the message now: the message's
// "folder" names it by id, or by kind for the standard ones ("inbox", "archive", …); a
// message without "folder" is in the inbox.
bool isCurrentFolder(const Record& folder, const Record& message);

// Asks for a folder of the message's mailbox other than its own, then moves the message there.
QCoro::Task<> moveMessage(MailStore& store, std::weak_ptr<ActionHost> host, Record message);

// Marks the selected message read when it is unread, else unread.
void toggleRead(MailStore& store);

} // namespace tarnwick
