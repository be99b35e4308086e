// End to end against the bundled service: sign in, synchronise, let the long poll bring in
// delivered mail, announce it once, and keep the mail through faults.
#include "client/service/errors.h"
#include "client/store/sync.h"
#include "tests/support/await.h"
#include "tests/support/service_process.h"
#include "tests/support/store_fixture.h"

#include <QtTest>

#include <httplib.h>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

const QString account = QStringLiteral("me@tarnwick.test");

struct Service {
    ServiceProcess process{{account + QStringLiteral(":secret-pw")}, {"--wait-seconds", "3"}};

    // Posts to a test control and returns the reply's JSON.
    QJsonObject control(const std::string& path, const QJsonObject& body) {
        QUrl origin(process.origin());
        httplib::Client client(origin.host().toStdString(), origin.port());
        auto reply = client.Post(path, jsonText(body), "application/json");
        if (!reply || reply->status != 200)
            return {};
        return QJsonDocument::fromJson(QByteArray::fromStdString(reply->body)).object();
    }

    qint64 deliver(const QString& subject) {
        return control("/__test__/deliver", {{"to", account},
                                             {"sender", "Ada Lovelace <ada@example.org>"},
                                             {"subject", subject},
                                             {"body", "Hello"}})["id"]
            .toInteger();
    }

    // The next request under `path` fails with `status`, after `after` of them went through.
    void fault(const QString& path, int status, int after = 0) {
        control("/__test__/fault",
                {{"path", path}, {"status", status}, {"body", "{}"}, {"after", after}});
    }
};

// Built outside the coroutine: g++ 12 mishandles brace-initialised temporaries inside one.
Request loginRequest() {
    Request request;
    request.body = QByteArray::fromStdString(
        jsonText({{"email", account}, {"password", "secret-pw"}, {"device", "test"}}));
    return request;
}

Headers jsonOnly() {
    return {{"Content-Type", "application/json"}};
}

// A store signed in to the service, its session kept in the fake vault as a sign-in would.
QCoro::Task<> signIn(MailStore& store, FakeSecureStore& vault, QString origin) {
    store.server = origin;
    tarnwick::Reply reply =
        co_await store.client->send(origin, endpoints::login, loginRequest(), jsonOnly());
    std::optional<Record> map = jsonMap(reply);
    if (reply.status != 200 || !map)
        throw AccountError(QStringLiteral("sign-in failed"));
    store.token = map->text("token");
    vault.values.insert("server", origin);
    vault.values.insert("token", *store.token);
}

// The service, a device's fakes and a store signed in to the service; the cache stays off the
// disk.
struct SignedIn {
    Service service;
    FakePlatform fakes;
    MailStore store;

    bool start() {
        if (!service.process.isRunning())
            return false;
        store.persistCache = false;
        testing::await(signIn(store, *fakes.vault, service.process.origin()));
        return true;
    }
};

} // namespace

class TestSyncService : public QObject {
    Q_OBJECT
private slots:
    void deliveredMailArrivesByTheLongPollAndIsAnnouncedOnce() {
        SignedIn device;
        QVERIFY2(device.start(), qPrintable(device.service.process.errorOutput()));
        auto& [service, fakes, store] = device;
        const qint64 first = service.deliver("Before the first sync");

        testing::await(store.sync());
        QCOMPARE(idsOf(store.messages), (QList<qint64>{first}));
        QVERIFY(fakes.notifier->shown.isEmpty()); // a first sync announces nothing
        QCOMPARE(fakes.vault->values.value("notify_after"), QString::number(first));

        auto watching = store.watchForMail();
        QTest::qWait(200); // the long poll is waiting on the service now
        const qint64 second = service.deliver("Lunch?");
        QTRY_COMPARE_WITH_TIMEOUT(store.messages.size(), std::size_t(2), 10000);
        QCOMPARE(store.messages.front().integer("id"), second);
        QTRY_COMPARE(fakes.notifier->shown.size(), 1);
        QCOMPARE(fakes.notifier->shown[0].title, QStringLiteral("Ada Lovelace"));
        QCOMPARE(fakes.notifier->shown[0].body, QStringLiteral("Lunch?"));
        QCOMPARE(fakes.vault->values.value("notify_after"), QString::number(second));
        store.token.reset();
        store.dispose();
        testing::await(std::move(watching), 10000);
        QVERIFY(!store.watching);

        // A restart that still holds only the older mail announces nothing again.
        MailStore restarted;
        restarted.persistCache = false;
        testing::await(restarted.readSavedSession());
        restarted.messages = recordsOf({QJsonObject{{"id", first}}});
        testing::await(restarted.sync());
        QCOMPARE(restarted.messages.size(), std::size_t(2));
        QCOMPARE(fakes.notifier->shown.size(), 1);
    }

    void aMailboxJoinedElsewhereTurnsTheRefreshIntoAFullSync() {
        SignedIn device;
        QVERIFY2(device.start(), qPrintable(device.service.process.errorOutput()));
        auto& [service, fakes, store] = device;
        testing::await(store.sync());
        QCOMPARE(store.boxes.size(), std::size_t(1));
        const QDateTime synced = *store.lastFullSync;

        fakes.clock->current = synced.addSecs(60); // well inside the 15 minutes
        const QJsonObject joined = service.control(
            "/__test__/mailbox", {{"user", account}, {"address", "work@imap.example"}});
        QVERIFY(joined.contains("id"));
        testing::await(store.refreshIfReady());
        QCOMPARE(store.boxes.size(), std::size_t(2));
        QCOMPARE(store.boxes.back().text("address"), QStringLiteral("work@imap.example"));
        QCOMPARE(*store.lastFullSync, fakes.clock->current); // the refresh ran a full sync

        fakes.clock->current = fakes.clock->current.addSecs(60);
        testing::await(store.refreshIfReady()); // the same mailboxes: a plain refresh
        QCOMPARE(*store.lastFullSync, synced.addSecs(60));
    }

    void faultsKeepTheMailOnTheDevice() {
        SignedIn device;
        QVERIFY2(device.start(), qPrintable(device.service.process.errorOutput()));
        auto& [service, fakes, store] = device;
        service.deliver("One");
        service.deliver("Two");
        testing::await(store.sync());
        QCOMPARE(store.messages.size(), std::size_t(2));

        service.fault(QStringLiteral("/api/native/messages/"), 500);
        testing::await(store.sync());
        QCOMPARE(store.statusMessage,
                 QStringLiteral("Sync interrupted · saved mail was kept on this device"));
        QCOMPARE(store.messages.size(), std::size_t(2));

        // A page failing half-way through a sync: the first page arrived, nothing is kept
        // of it, and the mail held before stays as it was.
        for (int i = 0; i < 500; ++i) // the service's pages hold 500 messages
            service.deliver(QStringLiteral("Bulk %1").arg(i));
        service.fault(QStringLiteral("/api/native/messages/"), 500, 1);
        testing::await(store.sync());
        QCOMPARE(store.statusMessage,
                 QStringLiteral("Sync interrupted · saved mail was kept on this device"));
        QCOMPARE(store.messages.size(), std::size_t(2));
        testing::await(store.sync()); // and the next sync brings everything
        QCOMPARE(store.messages.size(), std::size_t(502));
        QCOMPARE(store.statusMessage, QString());

        service.fault(QStringLiteral("/api/native/bootstrap/"), 401);
        testing::await(store.refreshIfReady());
        QVERIFY(!store.token);
        QVERIFY(!fakes.vault->values.contains("token"));
        QCOMPARE(store.statusMessage, QStringLiteral("Session expired. Sign in again."));
        QCOMPARE(store.messages.size(), std::size_t(502));
    }
};

QTEST_GUILESS_MAIN(TestSyncService)
#include "test_sync_service.moc"
