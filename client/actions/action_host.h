#pragma once

#include "client/actions/message_action.h"
#include "client/base/record.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace tarnwick {

// How long a brief notice at the bottom of the window stays.
enum class NoticeLength {
    Confirmation,   // 2 seconds
    Failure,        // 4 seconds
    UntilDismissed, // offers "Undo": stays until used or dismissed (nominally 6 seconds)
};

std::chrono::milliseconds durationOf(NoticeLength length);

// Whether a notice first removes the one shown now, or waits until it has gone.
enum class NoticeOrder { AfterCurrent, ReplaceCurrent };

// A brief notice for the user, as the message actions report their outcome. The screen that
// shows notices draws `text` and, when `undo` is set, an "Undo" button that calls it.
struct Notice {
    QString text;
    NoticeLength length = NoticeLength::Confirmation;
    NoticeOrder order = NoticeOrder::AfterCurrent;
    std::function<void()> undo;
};

// What a screen that hosts the message actions provides: notices, dialogs and the windows that
// other areas open. The home screen implements it; the actions hold it by a weak pointer and
// touch it only while the screen still exists.
class ActionHost {
public:
    virtual ~ActionHost() = default;

    virtual void showNotice(Notice notice) = 0;
    // Offers to renew the service's access to the mailbox.
    virtual void askReconnect(Record mailbox) = 0;
    // The "Move to folder" dialog while `folders` loads; the chosen folder, or nullopt.
    virtual QCoro::Task<std::optional<Record>> pickFolder(QCoro::Task<RecordList> folders) = 0;
    // The rule editor on a new rule (a draft rule record).
    virtual void editRule(Record rule) = 0;
    // Snooze or Unsnooze for the message.
    virtual void snoozeMessage(Record message, MessageAction action) = 0;
    // The compose window for Reply, ReplyAll or Forward of the message.
    virtual void compose(Record message, MessageAction action) = 0;
};

} // namespace tarnwick
