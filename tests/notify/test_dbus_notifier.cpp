// Notifications go to a real listener that owns the freedesktop notification name on the
// session bus (scripts/test.sh runs the tests inside their own private bus).
#include "client/notify/notifications.h"
#include "client/platform/dbus_notifier.h"
#include "tests/support/await.h"
#include "tests/support/store_fixture.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QtTest>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

// The well-known name a desktop notification service owns on the session bus.
const QString notificationsName = QStringLiteral("org.freedesktop.Notifications");

} // namespace

// Stands in for the desktop's notification daemon and records every Notify call.
class NotificationListener : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // One recorded Notify call, with only the fields the tests check.
    struct Call {
        QString app;
        uint replaces;
        QString title;
        QString body;
    };
    QList<Call> calls;
    // Fresh ids start at 100, so a returned id is easy to tell from the zero meaning "replace
    // nothing".
    uint nextId = 100;

public slots:
    uint Notify(const QString& app, uint replaces, const QString& icon, const QString& title,
                const QString& body, const QStringList& actions, const QVariantMap& hints,
                int expires) {
        Q_UNUSED(icon);
        Q_UNUSED(actions);
        Q_UNUSED(hints);
        Q_UNUSED(expires);
        calls.append({app, replaces, title, body});
        // Reuses the id being replaced, otherwise hands out the next fresh one.
        return replaces ? replaces : nextId++;
    }
};

class TestDBusNotifier : public QObject {
    Q_OBJECT
private slots:
    // Skips every test when no session bus is reachable.
    void initTestCase() {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("needs a session bus: run through scripts/test.sh (dbus-run-session)");
    }

    void notifyCallsCarryTitlesBodiesAndReplaceIds() {
        // The listener registers on a separate named connection, so the notifier's calls travel
        // over the bus to it.
        QDBusConnection bus =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("listener"));
        NotificationListener listener;
        QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &listener,
                                   QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService(notificationsName));
        FakePlatform fakes;
        // Set after FakePlatform so that the real D-Bus notifier is used in place of the fake.
        platform().notifier = std::make_shared<DBusNotifier>();

        // 4294967297 is 2^32 + 1. Its low 31 bits give notification id 1.
        QJsonObject first = messageJson(4294967297LL); // notification id 1
        QJsonObject second = messageJson(2);
        second["sender"] = "bo@example.com";
        second["subject"] = "";
        second["preview"] = "Lunch?";
        testing::await(showNewMail(recordsOf({first, second})));
        // The notifier is expected to pass id 100, the one the listener returned for the first
        // call, as the id to replace.
        testing::await(showNewMail(recordsOf({first}))); // same id: replaces the first

        // Bus calls arrive asynchronously, hence the retrying compare. Three calls are expected:
        // two from the first batch and one replacement.
        QTRY_COMPARE(listener.calls.size(), 3);
        QCOMPARE(listener.calls[0].app, QStringLiteral("Tarnwick"));
        QCOMPARE(listener.calls[0].title, QStringLiteral("Ada Lovelace"));
        QCOMPARE(listener.calls[0].body, QStringLiteral("Message 4294967297"));
        QCOMPARE(listener.calls[0].replaces, 0u);
        // With an empty subject the body is the preview, and a sender with no display name is
        // shown as the bare address.
        QCOMPARE(listener.calls[1].title, QStringLiteral("bo@example.com"));
        QCOMPARE(listener.calls[1].body, QStringLiteral("Lunch?"));
        QCOMPARE(listener.calls[2].replaces, 100u);

        bus.unregisterService(notificationsName);
        QDBusConnection::disconnectFromBus(QStringLiteral("listener"));
    }

    // Runs after the previous test gave up the name, so nobody owns it. show must still finish
    // within the await's 30 seconds.
    void aMissingServiceIsIgnored() {
        auto* names = QDBusConnection::sessionBus().interface();
        QVERIFY(!names->isServiceRegistered(notificationsName));
        DBusNotifier notifier;
        testing::await(notifier.show(1, QStringLiteral("t"), QStringLiteral("b")), 30000);
    }
};

QTEST_GUILESS_MAIN(TestDBusNotifier)
#include "test_dbus_notifier.moc"
