#pragma once

#include "client/actions/action_host.h"
#include "client/organize/snooze_message.h"

#include <QPointer>

namespace tarnwick {

class MailStore;
class NoticeBar;

// What the message actions may ask of the home screen. Notices show in the home screen's
// notice bar while it exists; replies and forwards open the compose window over it.
class HomeActionHost : public ActionHost, public std::enable_shared_from_this<HomeActionHost> {
public:
    HomeActionHost(MailStore& store, NoticeBar* notices) : m_store(store), m_notices(notices) {}

    // The "later" dialog and labels that snoozing asks for a time with.
    void setLaterTimes(LaterTimes later) { m_later = std::move(later); }
    // How the home window offers to renew a mailbox's access.
    void setReconnect(std::function<void(Record)> reconnect) { m_reconnect = std::move(reconnect); }

    void showNotice(Notice notice) override;
    void askReconnect(Record mailbox) override;
    QCoro::Task<std::optional<Record>> pickFolder(QCoro::Task<RecordList> folders) override;
    void editRule(Record rule) override;
    void snoozeMessage(Record message, MessageAction action) override;
    void compose(Record message, MessageAction action) override;

private:
    QWidget* window() const;
    MailStore& m_store;
    QPointer<NoticeBar> m_notices;
    LaterTimes m_later;
    std::function<void(Record)> m_reconnect;
};

} // namespace tarnwick
