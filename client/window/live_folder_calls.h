#pragma once

#include "client/actions/message_action.h"

#include <QCoroTask>

#include <functional>

namespace tarnwick {

class MailStore;

// The server-folder operations that message windows use: fetching the body of a message of a
// server folder, moving it (Inbox or Delete) and taking a message of the combined Archive back
// to the inbox. They belong to the folders area; the composition root sets them at start, and
// while one is unset a message window leaves that work to the main window.
struct LiveFolderCalls {
    std::function<QCoro::Task<>(MailStore&, qint64 id)> openLiveMessage;
    std::function<QCoro::Task<>(MailStore&, qint64 id, MessageAction action)> liveMove;
    std::function<QCoro::Task<>(MailStore&, qint64 id)> unarchive;
};

// The calls of this process, shared by every store.
LiveFolderCalls& liveFolderCalls();

} // namespace tarnwick
