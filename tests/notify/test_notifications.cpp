/*
 * Tests notification rules. newMailAlerts decides which records alert and how each alert reads,
 * and showNewMail hands the alerts to the platform notifier. backgroundMailCheck asks for changes
 * after a mark kept in the vault and moves the mark forward, and push registration makes no
 * request on the desktop. Each test creates its own FakePlatform, whose clock, vault and notifier
 * the code under test reaches.
 */
#include "client/notify/notifications.h"
#include "client/notify/push_registration.h"
#include "tests/support/await.h"
#include "tests/support/store_fixture.h"

#include <QtTest>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

// Builds an unread inbox message with the given sender, subject and preview.
QJsonObject mail(qint64 id, const QString& sender, const QString& subject = "Hello",
                 const QString& preview = "") {
    return {{"id", id},           {"sender", sender},  {"subject", subject},
            {"preview", preview}, {"folder", "inbox"}, {"is_read", false}};
}

// Renders each alert as "id|title|body" so a whole batch compares as one list.
QStringList shownAs(const QList<Alert>& alerts) {
    QStringList shown;
    for (const Alert& alert : alerts)
        shown << QStringLiteral("%1|%2|%3").arg(alert.id).arg(alert.title, alert.body);
    return shown;
}

} // namespace

class TestNotifications : public QObject {
    Q_OBJECT
private slots:
    // The title is the sender's display name, or the bare address, or "New mail" when empty. The
    // body is the subject, or the preview when the subject is blank after trimming. Quoted names
    // keep their commas. Five messages give one summary, id 1, naming distinct senders once each,
    // without the empty one.
    void alertsForNewMail_data() {
        QTest::addColumn<QJsonArray>("messages");
        QTest::addColumn<QStringList>("alerts"); // id|title|body
        QJsonObject read = mail(4, "x@y.z");
        read["is_read"] = true;
        QJsonObject sent = mail(5, "x@y.z");
        sent["folder"] = "sent";
        QJsonObject noFolder = mail(6, "\"Bo, Jr\" <bo@y.z>");
        noFolder.remove("folder");
        QTest::newRow("one per message, in order")
            << QJsonArray{mail(2, "Ada <ada@y.z>"), mail(1, "<cy@y.z>", "  ", "Preview"),
                          mail(3, "", "")}
            << QStringList{"2|Ada|Hello", "1|cy@y.z|Preview", "3|New mail|"};
        QTest::newRow("read and sent mail never alert") << QJsonArray{read, sent} << QStringList{};
        QTest::newRow("missing folder is the inbox")
            << QJsonArray{noFolder} << QStringList{"6|Bo, Jr|Hello"};
        QTest::newRow("id keeps its low 31 bits")
            << QJsonArray{mail(4294967297LL, "a@y.z")} << QStringList{"1|a@y.z|Hello"};
        QTest::newRow("four or more: one summary of distinct names")
            << QJsonArray{mail(1, "Ada <a@y.z>"), mail(2, "b@y.z"), mail(3, "Ada <a@y.z>"),
                          mail(4, ""), mail(5, "Cy <c@y.z>")}
            << QStringList{"1|5 new messages|Ada, b@y.z, Cy"};
    }
    void alertsForNewMail() {
        QFETCH(QJsonArray, messages);
        QFETCH(QStringList, alerts);
        FakePlatform fakes;
        QCOMPARE(shownAs(newMailAlerts(recordsOf(messages))), alerts);
    }

    // Mail snoozed until a day past the fake clock's time is expected to raise no alert.
    void snoozedMailDoesNotAlert() {
        FakePlatform fakes;
        QJsonObject snoozed = mail(1, "a@y.z");
        snoozed["snoozed_until"] = fakes.clock->current.addDays(1).toUTC().toString(Qt::ISODate);
        QVERIFY(newMailAlerts(recordsOf({snoozed})).isEmpty());
    }

    // The notifier is expected to be initialised and then shown exactly one alert.
    void showNewMailInitialisesOnceAndShows() {
        FakePlatform fakes;
        testing::await(showNewMail(recordsOf({mail(7, "Ada <a@y.z>")})));
        QVERIFY(fakes.notifier->initialized);
        QCOMPARE(fakes.notifier->shown.size(), 1);
        QCOMPARE(fakes.notifier->shown[0].title, QStringLiteral("Ada"));
    }

    // Without a notify_after mark there is no request. With mark 10 the check asks for changes
    // after 10 and alerts only unread id 12, skipping read id 11, then moves the mark to 12. A 500
    // reply shows nothing and leaves the mark.
    void backgroundCheck_data() {
        QTest::addColumn<QString>("mark"); // "" : none in the vault
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("shown");
        QTest::addColumn<QString>("markAfter");
        QTest::newRow("no mark: no request") << "" << 200 << 0 << 0 << "";
        QTest::newRow("new mail announced, mark moves") << "10" << 200 << 1 << 1 << "12";
        QTest::newRow("failed page: silent, mark stays") << "10" << 500 << 1 << 0 << "10";
    }
    void backgroundCheck() {
        QFETCH(QString, mark);
        QFETCH(int, status);
        QFETCH(int, requests);
        QFETCH(int, shown);
        QFETCH(QString, markAfter);
        FakePlatform fakes;
        ScriptableServer server;
        // The server origin and token go into the vault, where the background check reads them.
        fakes.vault->values.insert("server", server.origin());
        fakes.vault->values.insert("token", "secret-token");
        if (!mark.isEmpty())
            fakes.vault->values.insert("notify_after", mark);
        QJsonObject read = mail(11, "b@y.z");
        read["is_read"] = true;
        const QJsonArray page{read, mail(12, "Ada <a@y.z>")};
        server.reply("GET", "/api/native/changes/", {status, jsonText({{"messages", page}})});

        // The check is expected to report true in every row, even after a failed page.
        QVERIFY(testing::await(backgroundMailCheck()));

        auto seen = server.requestsTo("/api/native/changes/");
        QCOMPARE(int(seen.size()), requests);
        if (requests)
            QCOMPARE(seen[0].param("after"), mark.toStdString());
        QCOMPARE(fakes.notifier->shown.size(), shown);
        QCOMPARE(fakes.vault->values.value("notify_after"), markAfter);
    }

    // The desktop has no push token, so registerPush sends nothing and leaves pushRegistered
    // false.
    void noPushRequestOnTheDesktop() {
        StoreFixture f;
        QVERIFY(!testing::await(platformPushToken()));
        testing::await(registerPush(f.store));
        QVERIFY(f.server.requests().empty());
        QVERIFY(!f.store.pushRegistered);
    }
};

QTEST_GUILESS_MAIN(TestNotifications)
#include "test_notifications.moc"
