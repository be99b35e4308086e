#pragma once

#include "client/actions/action_host.h"

#include <QPointer>

namespace tarnwick {

class NoticeBar;

// What the message actions may ask of the home screen. Notices show in the home screen's
// notice bar while it exists; the dialogs of later features (rules,
// snoozing, compose) are not part of the home screen yet and do nothing.
class HomeActionHost : public ActionHost {
public:
    explicit HomeActionHost(NoticeBar* notices) : m_notices(notices) {}

    void showNotice(Notice notice) override;
    void askReconnect(Record mailbox) override;
    QCoro::Task<std::optional<Record>> pickFolder(QCoro::Task<RecordList> folders) override;
    void editRule(Record rule) override;
    void snoozeMessage(Record message, MessageAction action) override;
    void compose(Record message, MessageAction action) override;

private:
    QWidget* window() const;
    QPointer<NoticeBar> m_notices;
};

} // namespace tarnwick
