/*
 * Tests MailStore::refreshIfReady against a scripted fake server, a fake clock and a fake vault
 * supplied by StoreFixture. A refresh shown here first asks for the bootstrap. Then, unless the
 * mailbox count changed or the last full sync is 900 s or more old, it pages the changes endpoint
 * by an "after" cursor instead of doing a full sync. A bad page or a refused answer keeps the held
 * mail and leaves the store offline with a notice. A 401 removes the token from store and vault. A
 * refresh started while one runs is dropped, and due snoozed mail wakes even without a session.
 */
#include "client/later/snoozing.h"
#include "client/store/mail_store_p.h"
#include "client/store/sync.h"
#include "tests/support/await.h"
#include "tests/support/store_fixture.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

// A store that has just synchronised fully: a refresh stays a refresh.
void freshlySynced(StoreFixture& f, const RecordList& messages,
                   CannedReply bootstrap = {200, bootstrapJson(1)}) {
    // One mailbox matching the default bootstrap, and a full sync stamped "now", so neither
    // trigger for a full sync fires.
    f.store.boxes = recordsOf(mailboxesJson(1));
    f.store.messages = messages;
    f.store.lastFullSync = f.fakes.clock->current;
    f.server.reply("GET", "/api/native/bootstrap/", bootstrap);
}

// Consecutive ids: first 13 and count 1 give the single message 13; a count of 0 gives an empty
// page.
QJsonArray messagesFrom(qint64 first, int count) {
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(messageJson(first + i));
    return list;
}

std::string changesJson(const QJsonArray& list) {
    return jsonText({{"messages", list}});
}

} // namespace

class TestRefresh : public QObject {
    Q_OBJECT
private slots:
    void nothingNewCostsTwoRequests() {
        StoreFixture f;
        freshlySynced(f, recordsOf({messageJson(12), messageJson(4)}));
        f.server.reply("GET", "/api/native/changes/", {200, changesJson({})});

        testing::await(f.store.refreshIfReady());

        auto requests = f.server.requests();
        QCOMPARE(requests.size(), std::size_t(2));
        QCOMPARE(requests[0].path, std::string("/api/native/bootstrap/"));
        QCOMPARE(requests[1].path, std::string("/api/native/changes/"));
        // The cursor is 12, the newest id the store holds.
        QCOMPARE(requests[1].param("after"), std::string("12"));
        QVERIFY(!f.store.offline);
        QVERIFY(!f.store.syncing);
    }

    // The timers refresh every minute: one that finds nothing writes no cache, wakes no screen
    // and keeps the mailbox objects; one that finds mail does write and notify.
    void onlyARefreshThatFindsMailWritesAndNotifies_data() {
        QTest::addColumn<int>("newMessages");
        QTest::newRow("nothing new") << 0;
        QTest::newRow("one new message") << 1;
    }
    void onlyARefreshThatFindsMailWritesAndNotifies() {
        QFETCH(int, newMessages);
        QTemporaryDir dataHome;
        // Points the data directory at an empty temporary one, so a cache file found afterwards
        // was written by this refresh.
        qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
        StoreFixture f;
        f.store.persistCache = true;
        freshlySynced(f, recordsOf({messageJson(12)}));
        f.server.reply("GET", "/api/native/changes/",
                       {200, changesJson(messagesFrom(13, newMessages))});
        const Record box = f.store.boxes.front();
        int notified = 0;
        bool shownBeforeWritten = false; // new mail must not wait for the cache write
        QObject::connect(&f.store, &MailStore::storeChanged, [&] {
            // Only the first notification is checked. New mail must already be in the store while
            // the cache file does not yet exist.
            if (notified++ == 0)
                shownBeforeWritten = f.store.messages.size() == std::size_t(1 + newMessages) &&
                                     !QFile::exists(f.store.cacheFile());
        });

        testing::await(f.store.refreshIfReady());

        const bool found = newMessages > 0;
        QCOMPARE(notified > 0, found);
        QCOMPARE(shownBeforeWritten, found);
        QCOMPARE(QFile::exists(f.store.cacheFile()), found);
        QCOMPARE(f.store.messages.size(), std::size_t(1 + newMessages));
        // The mailbox record must be the same object as before the refresh, not a rebuilt copy.
        QVERIFY(f.store.boxes.front().sameObject(box));
        QVERIFY(!f.store.syncing && !f.store.offline);
    }

    void pagesThroughChanges_data() {
        QTest::addColumn<int>("firstPage");
        QTest::addColumn<int>("requests");
        // 100 messages is taken as a full page and leads to a second request after id 100; 99 ends
        // paging.
        QTest::newRow("full page asks again") << 100 << 2;
        QTest::newRow("short page ends") << 99 << 1;
    }
    void pagesThroughChanges() {
        QFETCH(int, firstPage);
        QFETCH(int, requests);
        StoreFixture f;
        // Starts the notify cursor at zero so that its final value comes from this refresh alone.
        f.store.notifyAfter = 0;
        freshlySynced(f, {});
        f.server.replyWith("GET", "/api/native/changes/", [&](const SeenRequest& request) {
            if (request.param("after") == "0")
                return CannedReply{200, changesJson(messagesFrom(1, firstPage))};
            return CannedReply{200, changesJson({messageJson(500)})};
        });

        testing::await(f.store.refreshIfReady());

        auto seen = f.server.requestsTo("/api/native/changes/");
        QCOMPARE(int(seen.size()), requests);
        QCOMPARE(seen[0].param("after"), std::string("0"));
        if (requests == 2)
            QCOMPARE(seen[1].param("after"), std::string("100"));
        // The newest message comes first: 500 after two pages, otherwise 99.
        QCOMPARE(f.store.messages.front().integer("id"), requests == 2 ? 500 : firstPage);
        QCOMPARE(int(f.store.messages.size()), firstPage + (requests == 2 ? 1 : 0));
        // The vault keeps the newest id seen as the notify cursor.
        QCOMPARE(f.fakes.vault->values.value("notify_after"),
                 QString::number(requests == 2 ? 500 : firstPage));
    }

    void badCursorInterruptsAndKeepsMail_data() {
        QTest::addColumn<QString>("changes");
        QTest::addColumn<int>("status");
        auto text = [](const QJsonArray& list) {
            return QString::fromStdString(changesJson(list));
        };
        // Each row breaks the cursor rule a different way: ids 9 then 8 descend, id 5 equals the
        // held cursor 5, a text id has no number, and 503 is a refusal.
        QTest::newRow("not ascending") << text({messageJson(9), messageJson(8)}) << 200;
        QTest::newRow("repeats the cursor") << text({messageJson(5)}) << 200;
        QTest::newRow("text id") << text({QJsonObject{{"id", "x"}}}) << 200;
        QTest::newRow("refused") << text({}) << 503;
    }
    void badCursorInterruptsAndKeepsMail() {
        QFETCH(QString, changes);
        QFETCH(int, status);
        StoreFixture f;
        freshlySynced(f, recordsOf({messageJson(5)}));
        f.server.reply("GET", "/api/native/changes/", {status, changes.toStdString()});

        testing::await(f.store.refreshIfReady());

        // The held message 5 survives every bad page; nothing from that page is merged.
        QCOMPARE(idsOf(f.store.messages), (QList<qint64>{5}));
        QVERIFY(f.store.offline);
        QCOMPARE(f.store.statusMessage,
                 QStringLiteral("Refresh interrupted · saved mail was kept on this device"));
        QVERIFY(!f.store.syncing);
    }

    void turnsIntoAFullSync_data() {
        QTest::addColumn<int>("mailboxes"); // on the service
        QTest::addColumn<int>("syncedSecondsAgo");
        QTest::addColumn<bool>("full");
        // The boundary is 900 s. At 899 s with the same one mailbox the refresh stays a refresh; a
        // second mailbox or an age of 900 s turns it into a full sync.
        QTest::newRow("same mailboxes, recent") << 1 << 899 << false;
        QTest::newRow("mailbox added") << 2 << 10 << true;
        QTest::newRow("fifteen minutes old") << 1 << 900 << true;
    }
    void turnsIntoAFullSync() {
        QFETCH(int, mailboxes);
        QFETCH(int, syncedSecondsAgo);
        QFETCH(bool, full);
        StoreFixture f;
        freshlySynced(f, recordsOf({messageJson(1)}), {200, bootstrapJson(mailboxes)});
        f.store.lastFullSync = f.fakes.clock->current.addSecs(-syncedSecondsAgo);
        f.server.reply("GET", "/api/native/changes/", {200, changesJson({})});
        f.server.reply("GET", "/api/native/messages/",
                       {200, pageJson("messages", {messageJson(1)}, QJsonValue())});
        f.server.reply("GET", "/api/native/drafts/", {200, pageJson("drafts", {}, QJsonValue())});

        testing::await(f.store.refreshIfReady());

        QCOMPARE(!f.server.requestsTo("/api/native/messages/").empty(), full);
        // A full sync replaces the changes request instead of adding to it.
        QCOMPARE(f.server.requestsTo("/api/native/changes/").empty(), full);
        QCOMPARE(int(f.store.boxes.size()), mailboxes);
        QVERIFY(!f.store.offline);
    }

    void expiredSessionSignsOut() {
        StoreFixture f;
        // The bootstrap answers 401 with an empty JSON object.
        freshlySynced(f, recordsOf({messageJson(3)}), {401, "{}"});
        f.fakes.vault->values.insert("token", "secret-token");
        testing::await(f.store.refreshIfReady());
        QVERIFY(!f.store.token);
        QVERIFY(!f.fakes.vault->values.contains("token"));
        QCOMPARE(f.store.statusMessage, QStringLiteral("Session expired. Sign in again."));
        // Signing out keeps the saved mail on the device.
        QCOMPARE(idsOf(f.store.messages), (QList<qint64>{3}));
        QVERIFY(!f.store.syncing);
    }

    void aSecondRefreshIsDroppedNotQueued() {
        StoreFixture f;
        freshlySynced(f, {},
                      {200, bootstrapJson(1), "application/json", std::chrono::milliseconds(100)});
        f.server.reply("GET", "/api/native/changes/", {200, changesJson({})});
        auto first = f.store.refreshIfReady();
        auto second = f.store.refreshIfReady();
        // Awaiting the dropped call first shows that it finishes without waiting on the first one.
        testing::await(std::move(second));
        testing::await(std::move(first));
        QCOMPARE(f.server.requestsTo("/api/native/bootstrap/").size(), std::size_t(1));
        // No sync may stay pending once both calls are done.
        QCOMPARE(StoreInternals::pendingSyncs(f.store), 0);
    }

    void dueSnoozedMailWakesOnce() {
        StoreFixture f;
        f.store.token.reset(); // waking needs no refresh
        // The due message was read and its snooze ended 60 s ago; the later one has 600 s left.
        Record due = Record::fromJson(messageJson(1));
        due.setBool("is_read", true);
        due.setText("snoozed_until",
                    f.fakes.clock->current.addSecs(-60).toUTC().toString(Qt::ISODate));
        Record later = Record::fromJson(messageJson(2));
        later.setBool("is_read", true);
        later.setText("snoozed_until",
                      f.fakes.clock->current.addSecs(600).toUTC().toString(Qt::ISODate));
        f.store.messages = {due, later};
        // The count is taken before waking and compared again after both refreshes; it is 1 both
        // times.
        QCOMPARE(Snoozing::snoozedCount(f.store), 1);

        testing::await(f.store.refreshIfReady());
        // The test checks its own copy, due. This relies on copies of a Record sharing their data
        // with the one the store holds.
        QVERIFY(due.isFalse("is_read"));
        QVERIFY(due.isText("woke_at"));
        QVERIFY(later.isTrue("is_read"));

        // A second refresh must not mark it unread again; the message already carries woke_at from
        // the first wake.
        due.setBool("is_read", true); // read after waking: stays read
        testing::await(f.store.refreshIfReady());
        QVERIFY(due.isTrue("is_read"));
        QCOMPARE(Snoozing::snoozedCount(f.store), 1);
    }
};

QTEST_GUILESS_MAIN(TestRefresh)
#include "test_refresh.moc"
