/*
 * Carries out a snooze or unsnooze of one message. When snoozing, it first asks the LaterTimes
 * picker for a time, then calls Snoozing::snooze with that time, or with no time to unsnooze, and
 * reports the outcome as one notice on the host. After a successful snooze the notice offers an
 * undo that calls snooze again with no time through unsnoozeQuietly, which speaks only on failure.
 * The host is held weakly, so notices are dropped once it has gone.
 */
#include "client/organize/snooze_message.h"

#include "client/base/async.h"
#include "client/later/snooze.h"
#include "client/service/errors.h"

#include <QCoreApplication>

namespace tarnwick {

namespace {

// Drops the notice when the host was destroyed while the call was running.
void show(const std::weak_ptr<ActionHost>& host, Notice notice) {
    if (auto shown = host.lock())
        shown->showNotice(std::move(notice));
}

// Undo brings the message back without a notice of its own; only a failure is told.
QCoro::Task<> unsnoozeQuietly(MailStore& store, std::weak_ptr<ActionHost> host, qint64 id) {
    try {
        // Passing no time brings the message back, the same call snoozeMessage makes for an
        // unsnooze.
        co_await Snoozing::snooze(store, id, std::nullopt);
    } catch (const AccountError& error) {
        show(host, Notice{error.message(), NoticeLength::Failure, NoticeOrder::ReplaceCurrent, {}});
    } catch (...) {
        show(host, Notice{QCoreApplication::translate("Snoozing", "Could not snooze. Try again."),
                          NoticeLength::Failure,
                          NoticeOrder::ReplaceCurrent,
                          {}});
    }
}

} // namespace

QCoro::Task<> snoozeMessage(MailStore& store, std::weak_ptr<ActionHost> host, Record message,
                            MessageAction action, LaterTimes later) {
    // Stays empty for an unsnooze, so the call below brings the message back.
    std::optional<QDateTime> until;
    if (action == MessageAction::Snooze) {
        until = co_await later.pick(QCoreApplication::translate("Snoozing", "Snooze until"));
        // The user backed out of the picker, so nothing is sent and no notice is shown.
        if (!until)
            co_return;
    }
    // A message without an integer id is sent as id 0.
    const qint64 id = message.integer("id").value_or(0);
    // Starts as a confirmation that replaces the current notice; the branches below set its text
    // and may change its length.
    Notice notice{{}, NoticeLength::Confirmation, NoticeOrder::ReplaceCurrent, {}};
    try {
        co_await Snoozing::snooze(store, id, until);
        if (until) {
            notice.text =
                QCoreApplication::translate("Snoozing", "Snoozed until ") + later.label(*until);
            // Stays until dismissed so that Undo remains reachable.
            notice.length = NoticeLength::UntilDismissed;
            // The undo holds the store by reference, so the store must outlive the notice; the
            // host copy stays weak.
            notice.undo = [&store, host, id] { detach(unsnoozeQuietly(store, host, id)); };
        } else {
            notice.text = QCoreApplication::translate("Snoozing", "Back in your inbox");
        }
    } catch (const AccountError& error) {
        notice.text = error.message();
        notice.length = NoticeLength::Failure;
    } catch (...) {
        notice.text = QCoreApplication::translate("Snoozing", "Could not snooze. Try again.");
        notice.length = NoticeLength::Failure;
    }
    // Exactly one notice is shown in every outcome, and only after the call has ended.
    show(host, std::move(notice));
}

} // namespace tarnwick
