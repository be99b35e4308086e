// Read and flag changes: written at once, sent with exactly the changed keys, put back when
// the service does not confirm them.
#include "client/actions/message_actions.h"
#include "client/actions/message_state.h"
#include "tests/support/await.h"
#include "tests/support/store_fixture.h"

#include <QtTest>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

// Every state change of message 1 is posted to this one endpoint.
const char* statePath = "/api/native/messages/1/state/";
// Every failed change in failureFlipsBack must set exactly this status text.
const QString connectionSentence =
    QStringLiteral("Could not update the message. Check your connection.");

} // namespace

class TestMessageState : public QObject {
    Q_OBJECT
private slots:
    // In the read and flag columns, -1 means the key is left out of the change; otherwise the
    // value is 0 or 1. The expected body holds only the keys that were set, with is_read before
    // flagged.
    void sendsOnlyTheChangedKeys_data() {
        QTest::addColumn<int>("read"); // -1: unchanged, else 0 or 1
        QTest::addColumn<int>("flag");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("read") << 1 << -1 << QByteArray(R"({"is_read":true})");
        QTest::newRow("flag") << -1 << 1 << QByteArray(R"({"flagged":true})");
        QTest::newRow("both") << 0 << 0 << QByteArray(R"({"is_read":false,"flagged":false})");
    }
    void sendsOnlyTheChangedKeys() {
        QFETCH(int, read);
        QFETCH(int, flag);
        QFETCH(QByteArray, body);
        StoreFixture f;
        f.store.messages = inboxOf({1});
        f.server.reply("POST", statePath, {200, R"({"ok":true,"provider":"tarnwick"})"});
        StateChange change;
        if (read >= 0)
            change.isRead = read == 1;
        if (flag >= 0)
            change.flagged = flag == 1;
        // After a 200 answer the flag keeps its new value and no status message is set.
        await(setMessageState(f.store, 1, change));
        auto seen = f.server.requestsTo(statePath);
        QCOMPARE(seen.size(), size_t(1));
        QCOMPARE(QByteArray::fromStdString(seen[0].body), body);
        if (flag >= 0)
            QCOMPARE(f.store.messages[0].isTrue("flagged"), flag == 1);
        QVERIFY(f.store.statusMessage.isEmpty());
    }

    // setMessageState writes the new flag to the store before its first suspension. The change is
    // therefore visible while the 300 ms reply is pending, and it stays after the reply confirms
    // it.
    void changesAtOnceBeforeTheReply() {
        StoreFixture f;
        f.store.messages = inboxOf({1});
        CannedReply slow{200, R"({"ok":true})"};
        slow.delay = std::chrono::milliseconds(300);
        f.server.reply("POST", statePath, slow);
        auto running = setMessageState(f.store, 1, {std::nullopt, true});
        QVERIFY(f.store.messages[0].isTrue("flagged"));
        await(std::move(running));
        QVERIFY(f.store.messages[0].isTrue("flagged"));
    }

    // Each row is an answer the change must not trust: a 201 instead of 200, a 500, a dropped
    // connection, or a 200 whose body is not JSON.
    void failureFlipsBack_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("drop");
        QTest::newRow("status 201") << 201 << false;
        QTest::newRow("service error") << 500 << false;
        QTest::newRow("no answer") << 200 << true;
        QTest::newRow("not JSON") << 200 << false;
    }
    void failureFlipsBack() {
        QFETCH(int, status);
        QFETCH(bool, drop);
        StoreFixture f;
        f.store.messages = inboxOf({1});
        // A key missing before the change must be missing again after rollback, not set to false.
        f.store.messages[0].remove("is_read"); // absent before: absent again afterwards
        CannedReply answer{
            status, QTest::currentDataTag() == QByteArray("not JSON") ? "ok" : R"({"ok":true})"};
        answer.drop = drop;
        f.server.reply("POST", statePath, answer);
        await(setMessageState(f.store, 1, {true, true}));
        QVERIFY(!f.store.messages[0].contains("is_read"));
        QVERIFY(!f.store.messages[0].contains("flagged"));
        QCOMPARE(f.store.statusMessage, connectionSentence);
    }

    // A reply whose provider is "reconnect" keeps the optimistic flag. It marks the first mailbox
    // with can_modify false and leaves the second without that key.
    void reconnectKeepsTheNewState() {
        StoreFixture f;
        f.store.boxes = {recordOf(R"({"id":1,"address":"a@b.c"})"),
                         recordOf(R"({"id":2,"address":"d@e.f"})")};
        f.store.messages = inboxOf({1});
        f.server.reply("POST", statePath, {200, R"({"ok":true,"provider":"reconnect"})"});
        await(setMessageState(f.store, 1, {std::nullopt, true}));
        QVERIFY(f.store.messages[0].isTrue("flagged"));
        QVERIFY(f.store.boxes[0].isFalse("can_modify"));
        QVERIFY(!f.store.boxes[1].contains("can_modify"));
    }

    // toggleRead does nothing when no message is selected. With message 1 selected, it flips
    // is_read from false to true in the store at once and posts only that key; the request is
    // polled for because toggleRead is not awaited.
    void toggleReadOfTheSelection() {
        StoreFixture f;
        f.store.messages = inboxOf({1});
        f.store.messages[0].setBool("is_read", false);
        f.server.reply("POST", statePath, {200, R"({"ok":true})"});
        toggleRead(f.store); // nothing selected: nothing happens
        QVERIFY(f.store.messages[0].isFalse("is_read"));
        f.store.selectedId = 1;
        toggleRead(f.store);
        QVERIFY(f.store.messages[0].isTrue("is_read"));
        QTRY_COMPARE(f.server.requestsTo(statePath).size(), size_t(1));
        QCOMPARE(f.server.requestsTo(statePath)[0].body, std::string(R"({"is_read":true})"));
    }
};

QTEST_GUILESS_MAIN(TestMessageState)
#include "test_message_state.moc"
