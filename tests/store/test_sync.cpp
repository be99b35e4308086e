/*
 * Tests MailStore::sync against a scripted server. It covers paging backwards through the message
 * archive by the before cursor, keeping held mail when any page is broken, and stopping at a page
 * limit. It also covers signing out on 401, reusing unchanged records without a new cache write,
 * keeping fetched bodies and local drafts, and announcing only mail newer than the notify mark.
 * The last slots cover compareNewest's ordering and registerAccounts' address slots. Each slot
 * builds its own StoreFixture and inspects the server, the store and the fake vault and notifier
 * after awaiting the sync.
 */
#include "client/store/mail_store_p.h"
#include "client/store/sync.h"
#include "tests/support/await.h"
#include "tests/support/store_fixture.h"

#include <QTemporaryDir>
#include <QtTest>

#include <map>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

using Pages = std::map<std::string, CannedReply>; // "before" value ("" first) → reply

// Serves each archive page by the request's before value; an unlisted cursor gets a 404 with an
// empty map. Pages is captured by value so the map outlives this call.
void scriptPages(ScriptableServer& server, const std::string& path, Pages pages) {
    server.replyWith("GET", path, [pages](const SeenRequest& request) {
        auto found = pages.find(request.param("before"));
        return found == pages.end() ? CannedReply{404, "{}"} : found->second;
    });
}

void scriptEmptyDrafts(ScriptableServer& server) {
    // An empty drafts page with a null cursor lets each sync finish its draft step without further
    // requests.
    server.reply("GET", "/api/native/drafts/", {200, pageJson("drafts", {}, QJsonValue())});
}

} // namespace

class TestSync : public QObject {
    Q_OBJECT
private slots:
    // The first page holds 7 and 9 with cursor 9. The second page repeats 7 with a later time,
    // then 3, then 4 with no time, and ends with a null cursor.
    void pagesThroughTheArchiveNewestFirst() {
        StoreFixture f;
        f.server.reply("GET", "/api/native/bootstrap/", {200, bootstrapJson(2)});
        scriptPages(f.server, "/api/native/messages/",
                    {{"",
                      {200, pageJson("messages",
                                     {messageJson(7, "2026-01-01T10:00:00Z"),
                                      messageJson(9, "2026-01-03T10:00:00Z")},
                                     "9")}},
                     {"9",
                      {200, pageJson("messages",
                                     {messageJson(7, "2026-01-09T10:00:00Z"),
                                      messageJson(3, "2026-01-01T10:00:00Z"), messageJson(4, "")},
                                     QJsonValue())}}});
        scriptEmptyDrafts(f.server);

        testing::await(f.store.sync());

        // 9 is newest; 7 keeps its first, earlier time, which it shares with 3, so the larger id 7
        // goes first; 4 has no time and goes last.
        QCOMPARE(idsOf(f.store.messages), (QList<qint64>{9, 7, 3, 4}));
        // The first copy of a repeated id wins.
        QCOMPARE(f.store.messages[1].text("received_at"), QStringLiteral("2026-01-01T10:00:00Z"));
        QCOMPARE(f.store.boxes.size(), std::size_t(2));
        auto pages = f.server.requestsTo("/api/native/messages/");
        QCOMPARE(pages.size(), std::size_t(2));
        // The first request carries no query at all, not an empty before.
        QVERIFY(pages[0].query.empty());
        // Each later request passes the previous page's next_before as before.
        QCOMPARE(pages[1].param("before"), std::string("9"));
        QCOMPARE(pages[1].header("Authorization"), std::string("Bearer secret"));
        QVERIFY(f.store.lastFullSync.has_value());
        QVERIFY(!f.store.offline);
        QVERIFY(!f.store.syncing);
        QCOMPARE(f.store.statusMessage, QString());
    }

    void brokenArchiveKeepsTheHeldMail_data() {
        // Every row's first page holds message 5 with cursor 5, and each row breaks the second
        // page in one way. The ways are a repeated cursor, a missing next_before, an empty page
        // that still points onward, a non-array list, an array of arrays, a 500 and a non-JSON
        // body.
        QTest::addColumn<QString>("first");  // reply to the first page
        QTest::addColumn<QString>("second"); // reply to before=5
        QTest::addColumn<int>("status");
        QString page5 = QString::fromStdString(pageJson("messages", {messageJson(5)}, "5"));
        QString end = QString::fromStdString(pageJson("messages", {}, QJsonValue()));
        QTest::newRow("cursor repeats") << page5 << page5 << 200;
        QTest::newRow("no next_before") << page5 << QStringLiteral("{\"messages\":[]}") << 200;
        QTest::newRow("empty page goes on")
            << page5 << QString::fromStdString(pageJson("messages", {}, "4")) << 200;
        QTest::newRow("list is not a list")
            << page5 << QStringLiteral("{\"messages\":{},\"next_before\":null}") << 200;
        QTest::newRow("list of lists")
            << page5 << QStringLiteral("{\"messages\":[[1]],\"next_before\":null}") << 200;
        QTest::newRow("page fails half-way") << page5 << end << 500;
        QTest::newRow("not json") << page5 << QStringLiteral("<html>") << 200;
    }
    void brokenArchiveKeepsTheHeldMail() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(int, status);
        StoreFixture f;
        f.store.messages = recordsOf({messageJson(2), messageJson(1)});
        f.store.boxes = recordsOf(mailboxesJson(1));
        f.server.reply("GET", "/api/native/bootstrap/", {200, bootstrapJson(3)});
        scriptPages(f.server, "/api/native/messages/",
                    {{"", {200, first.toStdString()}}, {"5", {status, second.toStdString()}}});
        scriptEmptyDrafts(f.server);

        testing::await(f.store.sync());

        // Whatever broke, the held mail and the single box stay as they were: neither message 5
        // nor the bootstrap's three boxes are taken in.
        QCOMPARE(idsOf(f.store.messages), (QList<qint64>{2, 1}));
        QCOMPARE(f.store.boxes.size(), std::size_t(1));
        QVERIFY(f.store.offline);
        QCOMPARE(f.store.statusMessage,
                 QStringLiteral("Sync interrupted · saved mail was kept on this device"));
        QVERIFY(!f.store.syncing);
        // lastFullSync stays unset, so a broken sync is never recorded as complete.
        QVERIFY(!f.store.lastFullSync);
    }

    void anEndlessArchiveStopsAtThePageLimit() {
        StoreFixture f;
        f.store.syncTuning.pageLimit = 5;
        f.server.reply("GET", "/api/native/bootstrap/", {200, bootstrapJson()});
        // Each reply holds one message and a cursor one lower than the request's, so the archive
        // never ends.
        f.server.replyWith("GET", "/api/native/messages/", [](const SeenRequest& request) {
            qint64 before =
                request.param("before").empty() ? 1000000 : std::stoll(request.param("before"));
            return CannedReply{
                200, pageJson("messages", {messageJson(before - 1)}, QString::number(before - 1))};
        });
        testing::await(f.store.sync());
        // With pageLimit 5 the sync makes exactly five page requests and then gives up as offline.
        QCOMPARE(f.server.requestsTo("/api/native/messages/").size(), std::size_t(5));
        QVERIFY(f.store.offline);
    }

    void expiredSessionSignsOutAndKeepsTheMail() {
        StoreFixture f;
        f.fakes.vault->values.insert("token", "secret-token");
        f.store.messages = recordsOf({messageJson(1)});
        // A 401 on bootstrap ends the sync before any message page is asked for.
        f.server.reply("GET", "/api/native/bootstrap/", {401, "{\"error\":\"no\"}"});

        testing::await(f.store.sync());

        QVERIFY(!f.store.token);
        QVERIFY(!f.fakes.vault->values.contains("token"));
        QCOMPARE(f.store.statusMessage, QStringLiteral("Session expired. Sign in again."));
        QCOMPARE(idsOf(f.store.messages), (QList<qint64>{1}));
        QVERIFY(!f.store.syncing);
        QVERIFY(f.server.requestsTo("/api/native/messages/").empty());
    }

    // A full sync of mail that came back unchanged keeps the held objects (the screens keep
    // what they derived, and no second copy lives through the sync) and does not write the
    // cache again; a changed message replaces its object and is written.
    void unchangedMailKeepsItsObjectsAndItsFile() {
        QTemporaryDir dataHome;
        // Points XDG_DATA_HOME at a temporary directory, so the persisted cache goes there and is
        // removed with dataHome.
        qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
        StoreFixture f;
        f.store.persistCache = true;
        f.server.reply("GET", "/api/native/bootstrap/", {200, bootstrapJson()});
        scriptEmptyDrafts(f.server);
        auto serve = [&](const QJsonArray& page) {
            scriptPages(f.server, "/api/native/messages/",
                        {{"", {200, pageJson("messages", page, QJsonValue())}}});
        };
        // StoreInternals exposes how many cache writes the store has begun.
        auto writes = [&] { return StoreInternals::cacheWritesBegun(f.store); };
        serve({messageJson(6), messageJson(5)});
        testing::await(f.store.sync());
        const RecordList first = f.store.messages, firstBoxes = f.store.boxes;
        const qsizetype writesAfterFirst = writes();
        QCOMPARE(writesAfterFirst, 1);

        testing::await(f.store.sync());
        // Identical data must leave the same objects in place and begin no new cache write.
        QVERIFY(f.store.messages[0].sameObject(first[0]));
        QVERIFY(f.store.messages[1].sameObject(first[1]));
        QVERIFY(f.store.boxes[0].sameObject(firstBoxes[0]));
        QCOMPARE(writes(), writesAfterFirst);
        QVERIFY(f.store.lastFullSync.has_value() && !f.store.offline);

        // Marking message 6 read changes only that record: it gets a new object, message 5 keeps
        // its own, and exactly one more write begins.
        QJsonObject read6 = messageJson(6);
        read6["is_read"] = true;
        serve({read6, messageJson(5)});
        testing::await(f.store.sync());
        QVERIFY(!f.store.messages[0].sameObject(first[0]));
        QVERIFY(f.store.messages[0].isTrue("is_read"));
        QVERIFY(f.store.messages[1].sameObject(first[1]));
        QCOMPARE(writes(), writesAfterFirst + 1);
    }

    void keepsFetchedBodiesAndLocalDrafts() {
        StoreFixture f;
        // The held copy of message 5 carries fetched HTML, while the fresh copy only says
        // has_html, so the body must carry over.
        Record held = Record::fromJson(messageJson(5));
        held.setBool("has_html", true);
        held.setText("html", "<p>kept</p>");
        f.store.messages = {held};
        // The local draft d-1 has the same id and version as a server draft with another subject,
        // yet the typed body and local flag must survive.
        Record local = Record::fromJson({{"id", "d-1"},
                                         {"version", 2},
                                         {"subject", "mine"},
                                         {"body", "typed here"},
                                         {"local", true}});
        f.store.drafts = {local};
        f.server.reply("GET", "/api/native/bootstrap/", {200, bootstrapJson()});
        QJsonObject fresh5 = messageJson(5);
        fresh5["has_html"] = true;
        scriptPages(f.server, "/api/native/messages/",
                    {{"", {200, pageJson("messages", {fresh5}, QJsonValue())}}});
        f.server.reply("GET", "/api/native/drafts/",
                       {200, pageJson("drafts",
                                      {QJsonObject{{"id", "d-1"},
                                                   {"version", 2},
                                                   {"subject", "old"},
                                                   {"updated_at", "2026-01-01T00:00:00Z"}},
                                       QJsonObject{{"id", 40},
                                                   {"version", 1},
                                                   {"updated_at", "2026-01-02T00:00:00Z"}}},
                                      QJsonValue())});
        // Uploading the local draft fails with 500, which shows in the status without failing the
        // sync.
        f.server.reply("POST", "/api/native/drafts/", {500, "{}"});

        testing::await(f.store.sync());

        QCOMPARE(f.store.messages[0].text("html"), QStringLiteral("<p>kept</p>"));
        QCOMPARE(f.store.drafts.size(), std::size_t(2));
        QCOMPARE(f.store.drafts[0].text("body"), QStringLiteral("typed here"));
        QVERIFY(f.store.drafts[0].isTrue("local"));
        QCOMPARE(f.store.drafts[1].integer("id"), 40);
        // The local draft went up and the refusal shows; the sync itself succeeded.
        auto uploads = f.server.requestsTo("/api/native/drafts/");
        // Exactly one upload attempt was made for the one local draft.
        QCOMPARE(std::count_if(uploads.begin(), uploads.end(),
                               [](const SeenRequest& r) { return r.method == "POST"; }),
                 1);
        QCOMPARE(f.store.statusMessage,
                 QStringLiteral("A draft is saved on this device but could not sync (500)."));
        QVERIFY(!f.store.offline);
    }

    void announcesOnlyMailNewToThisDevice() {
        StoreFixture f;
        f.store.messages = recordsOf({messageJson(1)});
        // Mark 1 means message 1 is already known; message 3 is in the sent folder.
        f.store.notifyAfter = 1;
        QJsonObject sent = messageJson(3);
        sent["folder"] = "sent";
        f.server.reply("GET", "/api/native/bootstrap/", {200, bootstrapJson()});
        scriptPages(
            f.server, "/api/native/messages/",
            {{"",
              {200, pageJson("messages", {sent, messageJson(2), messageJson(1)}, QJsonValue())}}});
        scriptEmptyDrafts(f.server);

        testing::await(f.store.sync());

        QCOMPARE(f.fakes.notifier->shown.size(), 1);
        // Only message 2 is new incoming mail, so it alone is announced.
        QCOMPARE(f.fakes.notifier->shown[0].id, 2);
        QCOMPARE(f.fakes.notifier->shown[0].title, QStringLiteral("Ada Lovelace"));
        QCOMPARE(f.fakes.notifier->shown[0].body, QStringLiteral("Message 2"));
        // The mark still moves to 3, and the vault stores it as text.
        QCOMPARE(f.store.notifyAfter, 3);
        QCOMPARE(f.fakes.vault->values.value("notify_after"), QStringLiteral("3"));
    }

    void aFirstSyncAnnouncesNothingButSetsTheMark() {
        StoreFixture f;
        // A zero mark means no earlier sync, so nothing is announced, yet the mark is set to the
        // newest id 8.
        f.store.notifyAfter = 0;
        f.server.reply("GET", "/api/native/bootstrap/", {200, bootstrapJson()});
        scriptPages(f.server, "/api/native/messages/",
                    {{"", {200, pageJson("messages", {messageJson(8)}, QJsonValue())}}});
        scriptEmptyDrafts(f.server);
        testing::await(f.store.sync());
        QVERIFY(f.fakes.notifier->shown.isEmpty());
        QCOMPARE(f.fakes.vault->values.value("notify_after"), QStringLiteral("8"));
    }

    void noSyncStartsWhileSigningOut() {
        StoreFixture f;
        f.store.signingOut = true;
        // With signingOut set, sync and refreshIfReady both return without a request and leave no
        // sync pending.
        testing::await(f.store.sync());
        testing::await(f.store.refreshIfReady());
        QVERIFY(f.server.requests().empty());
        QCOMPARE(StoreInternals::pendingSyncs(f.store), 0);
    }

    void listOrder_data() {
        // compareNewest is negative when a belongs first in the list.
        QTest::addColumn<QJsonObject>("a");
        QTest::addColumn<QJsonObject>("b");
        QTest::addColumn<int>("sign"); // negative: a first
        QTest::newRow("later first") << messageJson(1, "2026-01-02T00:00:00Z")
                                     << messageJson(2, "2026-01-01T00:00:00Z") << -1;
        // Times compare as instants: 10:00 at +02:00 is 08:00 UTC, earlier than 09:00 UTC, so b
        // comes first.
        QTest::newRow("offsets compared as instants")
            << messageJson(1, "2026-01-01T10:00:00+02:00") << messageJson(2, "2026-01-01T09:00:00Z")
            << 1;
        QTest::newRow("equal times: larger id first") << messageJson(5) << messageJson(9) << 1;
        // A missing time sorts after any dated message, whatever the id.
        QTest::newRow("missing time last") << QJsonObject{{"id", 99}} << messageJson(1) << 1;
        QTest::newRow("text ids: greater text first")
            << QJsonObject{{"id", "b"}} << QJsonObject{{"id", "a"}} << -1;
        QTest::newRow("same") << messageJson(4) << messageJson(4) << 0;
        QTest::newRow("integer id and its text are equal")
            << QJsonObject{{"id", 3}} << QJsonObject{{"id", "3"}} << 0;
        // As text 10 is less than 9, so the message with id 9 comes first.
        QTest::newRow("integer id against text: by its decimal text")
            << QJsonObject{{"id", 10}} << QJsonObject{{"id", "9"}} << 1;
        // A null id reads as empty text, which is less than the text null, so it comes after.
        QTest::newRow("null id is empty text")
            << QJsonObject{{"id", QJsonValue::Null}} << QJsonObject{{"id", "null"}} << 1;
        QTest::newRow("null id equals empty text id")
            << QJsonObject{{"id", QJsonValue::Null}} << QJsonObject{{"id", ""}} << 0;
    }
    void listOrder() {
        QFETCH(QJsonObject, a);
        QFETCH(QJsonObject, b);
        QFETCH(int, sign);
        int order = compareNewest(Record::fromJson(a), Record::fromJson(b), "received_at");
        // Only the sign of the result is compared.
        QCOMPARE(order < 0 ? -1 : (order > 0 ? 1 : 0), sign);
    }

    // Addresses are folded to lower case, so the two spellings of one address share slot 0 from
    // its first appearance, and only two slots exist.
    void accountSlotsFollowListOrder() {
        RecordList boxes =
            recordsOf({QJsonObject{{"address", "B@x.org"}}, QJsonObject{{"address", "a@x.org"}},
                       QJsonObject{{"address", "b@X.org"}}});
        registerAccounts(boxes);
        QCOMPARE(accountSlots().value("b@x.org"), 0);
        QCOMPARE(accountSlots().value("a@x.org"), 1);
        QCOMPARE(accountSlots().size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestSync)
#include "test_sync.moc"
