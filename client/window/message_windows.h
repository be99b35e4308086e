#pragma once

#include "client/base/record.h"

#include <QCoroTask>

namespace tarnwick {

class MailStore;

namespace MessageWindows {

// How long opening a window waits for a body being fetched: this many checks, this far apart.
inline constexpr int bodyChecks = 40;
inline constexpr int bodyCheckMs = 100;

// Opens a message of `messages` or `liveMessages` in a window of its own, with its body when
// it arrives within 4 seconds. Nothing happens for an unknown id; throws when the window
// cannot be started.
QCoro::Task<> openInWindow(MailStore& store, qint64 id);

} // namespace MessageWindows

// The record a message window is started with: the message without its passing states.
Record messageForWindow(const Record& message);

// The argument text of a message window for `message`, from the server-side view `folder`
// when it came from one.
QString windowArgument(const Record& message, const std::optional<Record>& folder);

// Takes the changes that message windows report into the main window's store, and passes the
// main window's changes to the messages they show on to them. Called once, by the home
// screen; a channel that cannot be set up is ignored (the windows then only change the
// service, and the main window learns at its next refresh).
void listenToMessageWindows(MailStore& store);

} // namespace tarnwick
