/*
 * Sends each notification with the Notify call of the freedesktop notification service. initialize
 * only records the app name, and requestPermission always grants. show passes the service's id
 * from an earlier show with the same id, or 0 for a new one, so the service replaces that
 * notification, and it stores the id the service returns.
 */
#include "client/platform/dbus_notifier.h"

#include <QCoroDBusPendingReply>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace tarnwick {
namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");
constexpr int defaultExpiry = -1; // the service's own choice

} // namespace

QCoro::Task<> DBusNotifier::initialize(QString appName, QString) {
    m_appName = appName;
    co_return;
}

QCoro::Task<bool> DBusNotifier::requestPermission() {
    co_return true;
}

QCoro::Task<> DBusNotifier::show(int id, QString title, QString body) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        co_return;
    QDBusMessage call =
        QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
    // In the order Notify takes: app name, id to replace, icon (none), summary, body, actions,
    // hints, expiry.
    call << m_appName << m_shown.value(id, 0u) << QString() << title << body << QStringList()
         << QVariantMap() << defaultExpiry;
    QDBusPendingReply<uint> reply = bus.asyncCall(call);
    co_await reply;
    // With no service or an error reply the reply is invalid and the map stays as it was, so the
    // next show with this id opens a new notification.
    if (reply.isValid())
        m_shown.insert(id, reply.value());
}

} // namespace tarnwick
