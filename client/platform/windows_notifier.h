#pragma once

#include "client/platform/notifier.h"
#include "client/platform/win32_notification_icon.h"

namespace tarnwick {

// Desktop notifications on Windows: balloons from the app's notification-area icon. Each
// new one replaces the one before. Any failure simply shows nothing.
class WindowsNotifier : public Notifier {
public:
    QCoro::Task<> initialize(QString appName, QString appId) override;
    QCoro::Task<bool> requestPermission() override;
    QCoro::Task<> show(int id, QString title, QString body) override;

private:
    win32::NotificationAreaIcon m_icon;
};

} // namespace tarnwick
