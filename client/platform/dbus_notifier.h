#pragma once

#include "client/platform/notifier.h"

#include <QHash>

namespace tarnwick {

// Desktop notifications through the freedesktop notification service on the session bus.
// Without a bus or a service nothing is shown and nothing fails.
class DBusNotifier : public Notifier {
public:
    QCoro::Task<> initialize(QString appName, QString appId) override;
    QCoro::Task<bool> requestPermission() override;
    QCoro::Task<> show(int id, QString title, QString body) override;

private:
    QString m_appName = QStringLiteral("Tarnwick");
    // Our alert id → the id the service gave the notification, so a later alert with the
    // same id replaces it instead of stacking up.
    QHash<int, uint> m_shown;
};

} // namespace tarnwick
