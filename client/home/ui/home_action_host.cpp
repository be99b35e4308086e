#include "client/home/ui/home_action_host.h"

#include "client/home/ui/notice_bar.h"

namespace tarnwick {

void HomeActionHost::showNotice(Notice notice) {
    if (m_notices)
        m_notices->showNotice(std::move(notice));
}

// The reconnect prompt arrives with the accounts dialog.
void HomeActionHost::askReconnect(Record) {}

// The folder picker arrives with the server-folder browser; until then a move is not offered
// a folder, which the action treats as the user cancelling.
QCoro::Task<std::optional<Record>> HomeActionHost::pickFolder(QCoro::Task<RecordList>) {
    co_return std::nullopt;
}

// The rule editor, the snooze dialog and the compose window arrive with their features.
void HomeActionHost::editRule(Record) {}
void HomeActionHost::snoozeMessage(Record, QString) {}
void HomeActionHost::compose(Record, QString) {}

} // namespace tarnwick
