#pragma once

#include "client/actions/message_action.h"
#include "client/base/record.h"
#include "client/service/service_json.h"

#include <QCoroTask>

#include <optional>

namespace tarnwick {

class MailStore;

namespace texts {
inline const QString couldNotReach =
    QString::fromUtf8(QT_TRANSLATE_NOOP("texts", "Could not reach Tarnwick. Try again."));
inline const QString couldNotUndo = QString::fromUtf8(
    QT_TRANSLATE_NOOP("texts", "Could not undo. The message is in the folder you moved it to."));
} // namespace texts

namespace MailboxApi {

// The first mailbox of `boxes` with this id.
std::optional<Record> mailboxById(const MailStore& store, qint64 id);

// Moves a synchronised message on the service (Inbox, Archive, Delete, or Move to `folder`). The
// message leaves `messages` at once and the selection moves to its neighbour; a failure puts it
// back and throws AccountError or ReconnectNeeded. Returns the record as it was when the service
// says the move can be undone; nullopt otherwise, and when the message is not in `messages` (then
// nothing is sent).
QCoro::Task<std::optional<Record>> messageAction(MailStore& store, qint64 id, MessageAction action,
                                                 std::optional<QString> folder = {});

// Undoes a move: `undo` is what messageAction returned. The message shows again at once; the
// service's copy then wins. Throws AccountError when the service refuses or cannot be reached.
QCoro::Task<> undoMove(MailStore& store, Record undo);

// The server folders of a mailbox, to move mail into. Throws ReconnectNeeded when the service
// may no longer change the mailbox, AccountError otherwise.
QCoro::Task<RecordList> mailboxFolders(MailStore& store, qint64 mailboxId);

} // namespace MailboxApi

} // namespace tarnwick
