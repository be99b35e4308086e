/*
 * The interface for desktop notifications.
 */
#pragma once

#include <QCoroTask>
#include <QString>

namespace tarnwick {

// The desktop's notification service.
class Notifier {
public:
    virtual ~Notifier() = default;
    // show replaces the notification shown with the same `id`.
    virtual QCoro::Task<> initialize(QString appName, QString appId) = 0;
    virtual QCoro::Task<bool> requestPermission() = 0;
    virtual QCoro::Task<> show(int id, QString title, QString body) = 0;
};

} // namespace tarnwick
