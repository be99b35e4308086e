/*
 * Implements ActionHost for the home screen by passing each request on. Notices go to the notice
 * bar, folder picking and rule editing go to dialogs parented on the bar's window, and reconnect
 * requests go to a callback set by the owner. Each method copes with a missing collaborator: once
 * the notice bar is gone, notices are dropped and dialogs get no parent window.
 */
#include "client/home/ui/home_action_host.h"

#include "client/base/async.h"
#include "client/compose/ui/open_response.h"
#include "client/home/ui/notice_bar.h"
#include "client/organize/ui/rule_editor.h"
#include "client/reader/ui/move_folder_dialog.h"

namespace tarnwick {

void HomeActionHost::showNotice(Notice notice) {
    // m_notices is a QPointer, so it reads as null once the notice bar has been destroyed.
    if (m_notices)
        m_notices->showNotice(std::move(notice));
}

QWidget* HomeActionHost::window() const {
    // The window comes from the notice bar; with no bar there is no parent window, and nullptr is
    // returned.
    return m_notices ? m_notices->window() : nullptr;
}

void HomeActionHost::askReconnect(Record mailbox) {
    if (m_reconnect)
        m_reconnect(std::move(mailbox));
}

QCoro::Task<std::optional<Record>> HomeActionHost::pickFolder(QCoro::Task<RecordList> folders) {
    // The folder dialog gets a way to offer a reconnect, routed back through askReconnect to the
    // owner's callback.
    std::function<void(Record)> reconnect = [this](Record box) { askReconnect(std::move(box)); };
    co_return co_await tarnwick::pickFolder(window(), std::move(folders), std::move(reconnect));
}

void HomeActionHost::editRule(Record rule) {
    detach(tarnwick::editRule(window(), m_store, std::move(rule)));
}

// Snoozing asks for a time through the "later" dialog; unsnoozing needs none.
void HomeActionHost::snoozeMessage(Record message, MessageAction action) {
    // Snoozing without a time picker returns silently; unsnoozing goes ahead without one.
    if (action == MessageAction::Snooze && !m_later.pick)
        return;
    // weak_from_this hands the task a non-owning reference, so it does not keep the host alive;
    // this needs the host to be owned by a shared_ptr.
    detach(tarnwick::snoozeMessage(m_store, weak_from_this(), std::move(message), action, m_later));
}

// Replies and forwards open the compose window over the home screen.
void HomeActionHost::compose(Record message, MessageAction action) {
    openResponse(m_store, window(), message, action);
}

} // namespace tarnwick
