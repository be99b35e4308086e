#pragma once

#include "client/base/record.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace tarnwick {

// One desktop notification: its id (a later one with the same id replaces it), title and body.
struct Alert {
    int id = 0;
    QString title;
    QString body;
};

// How the app presents itself to the notification service.
inline const QString notificationAppName = QStringLiteral("Tarnwick");
inline const QString notificationAppId = QStringLiteral("Ossenvar.Tarnwick");

// The alerts for new messages: one per unread inbox message up to three, else one summary.
QList<Alert> newMailAlerts(const RecordList& messages);

// Initialises the notification facility once.
QCoro::Task<> initNotifications();
// Asks the platform for permission to notify; the desktop needs none. Never fails.
QCoro::Task<> requestNotificationPermission();
// Shows the alerts for these messages. Never fails: a missing service shows nothing.
QCoro::Task<> showNewMail(RecordList messages);
// Lets every store show its new inbox mail through showNewMail and register for push after
// each full sync. Idempotent.
void registerNotificationHooks();

// The platform's push token; the desktop has none.
QCoro::Task<std::optional<QString>> platformPushToken();

// The periodic runner's task: checks for mail above the announcement mark in a fresh store.
// Always reports success, so the runner never backs off.
QCoro::Task<bool> backgroundMailCheck();

} // namespace tarnwick
