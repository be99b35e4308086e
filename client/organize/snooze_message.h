#pragma once

#include "client/actions/action_host.h"
#include "client/actions/message_action.h"
#include "client/base/record.h"

#include <QCoroTask>
#include <QDateTime>

#include <functional>
#include <memory>
#include <optional>

namespace tarnwick {

class MailStore;

// What the snooze command needs from the "later" times: the dialog that asks for a time
// (titled as given; nothing when the user backs out) and the short label of a time.
struct LaterTimes {
    std::function<QCoro::Task<std::optional<QDateTime>>(QString title)> pick;
    std::function<QString(const QDateTime& time)> label;
};

// The user's "snooze" or "unsnooze" of a message: asks for the time when snoozing, then
// reports through the host's notices, with "Undo" after a snooze.
QCoro::Task<> snoozeMessage(MailStore& store, std::weak_ptr<ActionHost> host, Record message,
                            MessageAction action, LaterTimes later);

} // namespace tarnwick
