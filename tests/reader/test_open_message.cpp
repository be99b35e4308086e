// Opening a message: selection, marking read, fetching the HTML body once; and the
// conversation a message belongs to.
#include "client/reader/conversation.h"
#include "client/reader/open_message.h"
#include "tests/support/await.h"
#include "tests/support/store_fixture.h"

#include <QtTest>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

// Paths for message 1, the id that inboxOf({1}) gives the single message in these tests.
const char* bodyPath = "/api/native/messages/1/";
const char* statePath = "/api/native/messages/1/state/";

// An unread message with an HTML part, the case where opening it both marks it read and fetches
// the body.
Record unreadWithHtml() {
    Record message = inboxOf({1})[0];
    message.setBool("is_read", false);
    message.setBool("has_html", true);
    return message;
}

} // namespace

class TestOpenMessage : public QObject {
    Q_OBJECT
private slots:
    void opensMarksReadAndFetchesTheBody() {
        StoreFixture f;
        f.store.messages = {unreadWithHtml()};
        // The 200 ms delay keeps the fetch running, so the test can check selection, the read flag
        // and the loading state before the body arrives.
        CannedReply slowBody{200, R"({"message":{"id":1,"html":"<p>Hi</p>"}})"};
        slowBody.delay = std::chrono::milliseconds(200);
        f.server.reply("GET", bodyPath, slowBody);
        f.server.reply("POST", statePath, {200, R"({"ok":true})"});
        auto opening = openMessage(f.store, 1);
        QCOMPARE(f.store.selectedId, qint64(1));
        QVERIFY(f.store.messages[0].isTrue("is_read")); // without waiting for the service
        QVERIFY(isLoadingBody(f.store, 1));
        await(std::move(opening));
        QVERIFY(!isLoadingBody(f.store, 1));
        QCOMPARE(f.store.messages[0].text("html"), QStringLiteral("<p>Hi</p>"));
        // The body request sends the store's token as a bearer header.
        QCOMPARE(f.server.requestsTo(bodyPath)[0].header("Authorization"), "Bearer secret");
        await(openMessage(f.store, 1)); // fetched once per run
        QCOMPARE(f.server.requestsTo(bodyPath).size(), size_t(1));
    }

    // Archived mail with its HTML held as empty text: opening it neither marks it read nor sends
    // any request, and the 50 ms wait gives late requests time to show up.
    void archivedMailStaysUnread() {
        StoreFixture f;
        Record message = unreadWithHtml();
        message.setBool("archived", true);
        message.setText("html", QString());
        f.store.messages = {message};
        await(openMessage(f.store, 1));
        QTest::qWait(50);
        QVERIFY(f.store.messages[0].isFalse("is_read"));
        QVERIFY(f.server.requests().empty());
    }

    void noFetch_data() {
        QTest::addColumn<bool>("hasHtml");
        QTest::addColumn<bool>("htmlHeld");
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("no HTML part") << false << false << true;
        // An html key holding empty text counts as held, so no fetch is made.
        QTest::newRow("HTML already held, even empty") << true << true << true;
        QTest::newRow("signed out") << true << false << false;
    }
    void noFetch() {
        QFETCH(bool, hasHtml);
        QFETCH(bool, htmlHeld);
        QFETCH(bool, signedIn);
        StoreFixture f;
        Record message = inboxOf({1})[0];
        message.setBool("has_html", hasHtml);
        if (htmlHeld)
            message.setText("html", QString());
        f.store.messages = {message};
        // Without a token, nothing is fetched.
        if (!signedIn)
            f.store.token.reset();
        await(openMessage(f.store, 1));
        QVERIFY(f.server.requestsTo(bodyPath).empty());
    }

    // A reply with no html key stores empty text, so the body counts as held from then on.
    void replyWithoutHtmlStoresEmptyText() {
        StoreFixture f;
        f.store.messages = {inboxOf({1})[0]};
        f.store.messages[0].setBool("has_html", true);
        f.server.reply("GET", bodyPath, {200, R"({"message":{"id":1}})"});
        await(openMessage(f.store, 1));
        QVERIFY(f.store.messages[0].isText("html"));
        QCOMPARE(f.store.messages[0].text("html"), QString());
    }

    void failedFetchStoresNothing_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("not found") << 404 << QByteArray(R"({"error":"Message not found."})");
        QTest::newRow("not JSON") << 200 << QByteArray("<html>");
    }
    // A 404 or a body that is not JSON leaves the html key absent and the loading mark cleared, so
    // the next open asks again, for two requests in all.
    void failedFetchStoresNothing() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        StoreFixture f;
        f.store.messages = {inboxOf({1})[0]};
        f.store.messages[0].setBool("has_html", true);
        f.server.reply("GET", bodyPath, {status, body.toStdString()});
        await(openMessage(f.store, 1));
        QVERIFY(!f.store.messages[0].contains("html"));
        QVERIFY(!isLoadingBody(f.store, 1));
        await(openMessage(f.store, 1)); // tried again
        QCOMPARE(f.server.requestsTo(bodyPath).size(), size_t(2));
    }

    void oneFetchAtATimeAndADroppedReply() {
        StoreFixture f;
        f.store.messages = {inboxOf({1})[0]};
        CannedReply slow{200, R"({"message":{"html":"<p>late</p>"}})"};
        slow.delay = std::chrono::milliseconds(200);
        f.server.reply("GET", bodyPath, slow);
        // The first loadBody is started but not awaited; the second returns while the first runs,
        // so only one fetch per message is made at a time.
        auto first = loadBody(f.store, 1);
        await(loadBody(f.store, 1)); // returns at once: a fetch runs
        Record removed = f.store.messages[0];
        f.store.messages.clear(); // the message went away meanwhile
        // The reply comes after the message has left the store, and the removed record stays
        // without html, so a late answer is not written back.
        await(std::move(first));
        QCOMPARE(f.server.requestsTo(bodyPath).size(), size_t(1));
        QVERIFY(!removed.contains("html"));
    }

    // Ids 1, 2, 3, 4 and 6 share thread t, 5 has another thread and 4 is moved to mailbox 2. From
    // message 2, the conversation leaves out 2 itself, 4 and 5; 6 sorts first with its unreadable
    // date, then 1 before 3.
    void conversation() {
        StoreFixture f;
        f.store.messages = inboxOf({1, 2, 3, 4, 5, 6});
        auto thread = [&](int index, const char* key) {
            f.store.messages[index].setText("thread", QString::fromLatin1(key));
        };
        thread(0, "t");
        thread(1, "t");
        thread(2, "t");
        thread(3, "t");
        thread(4, "other");
        thread(5, "t");
        f.store.messages[3].setInteger("mailbox_id", 2); // another mailbox
        f.store.messages[2].setText("received_at", QStringLiteral("2025-06-03T10:59:00Z"));
        f.store.messages[5].setText("received_at", QStringLiteral("bad")); // counts as 1970
        QCOMPARE(idsOf(tarnwick::conversation(f.store, f.store.messages[1])),
                 (QList<qint64>{6, 1, 3})); // oldest first; equal times by id
        Record live = f.store.messages[1].copy();
        live.setBool("live", true);
        // A live message has no conversation even though its thread matches.
        QVERIFY(tarnwick::conversation(f.store, live).empty());
        QVERIFY(tarnwick::conversation(f.store, inboxOf({9})[0]).empty()); // no thread key
    }

    // Asked again after changes, the conversation answers for the list as it is now, whether the
    // messages joined, left or changed their thread in place.
    void conversationFollowsChanges() {
        StoreFixture f;
        f.store.messages = inboxOf({1, 2, 3, 4});
        for (Record& message : f.store.messages)
            message.setText("thread", QStringLiteral("t"));
        Record open = f.store.messages[0];
        // The open message is left out of its own conversation.
        QCOMPARE(idsOf(tarnwick::conversation(f.store, open)), (QList<qint64>{4, 3, 2}));

        f.store.messages[1].setText("thread", QStringLiteral("other")); // left in place
        Record joined = inboxOf({5})[0];
        joined.setText("thread", QStringLiteral("t"));
        joined.setText("received_at", QStringLiteral("2020-01-01T00:00:00Z"));
        f.store.messages.push_back(joined);
        f.store.messages.erase(f.store.messages.begin() + 2); // id 3 went away
        // Message 2 left the thread, 3 was removed and 5 joined with a 2020 date, so 5 now comes
        // before 4.
        QCOMPARE(idsOf(tarnwick::conversation(f.store, open)), (QList<qint64>{5, 4}));

        f.store.messages[1].setText("thread", QStringLiteral("t")); // id 2 came back
        QCOMPARE(idsOf(tarnwick::conversation(f.store, open)), (QList<qint64>{5, 4, 2}));
        // Another message opened, then this one again.
        QCOMPARE(idsOf(tarnwick::conversation(f.store, f.store.messages[1])),
                 (QList<qint64>{5, 4, 1}));
        QCOMPARE(idsOf(tarnwick::conversation(f.store, open)), (QList<qint64>{5, 4, 2}));
        open.setText("thread", QStringLiteral("other")); // the open message itself moved
        f.store.messages[2].setText("thread", QStringLiteral("other"));
        // The open message and message 4 both moved to thread other, so 4 is the only one sharing
        // its thread.
        QCOMPARE(idsOf(tarnwick::conversation(f.store, open)), (QList<qint64>{4}));
    }
};

QTEST_GUILESS_MAIN(TestOpenMessage)
#include "test_open_message.moc"
