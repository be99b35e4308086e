/*
 * Checks how the service client handles replies and requests. It tests how a reply body is decoded
 * by the charset in its content type, and how MailboxApi::json turns a reply into a map or an
 * AccountError message. It tests how a 409 reconnect reply from LiveFolders::liveJson raises
 * ReconnectNeeded and changes the stored mailbox. It also tests how MailStore::call builds
 * requests, times them out and ends them on dispose. Data-driven slots pair a _data function that
 * adds named rows with a body that fetches each column by name. The transport slots run against a
 * local ScriptableServer and block on await until a pending call ends.
 */
#include "client/service/errors.h"
#include "client/service/service_json.h"
#include "client/store/mail_store.h"
#include "client/store/reconnect_needed.h"
#include "tests/support/await.h"
#include "tests/support/scriptable_server.h"

#include <QtTest>

using namespace tarnwick;
using namespace tarnwick::testing;
using namespace std::chrono_literals;

namespace {

// Puts the status first, as Reply's braced order needs, and defaults it to 200 so decoding rows
// give only a content type and a body.
Reply replyOf(QByteArray contentType, QByteArray body, int status = 200) {
    return Reply{status, std::move(contentType), std::move(body)};
}

} // namespace

class TestServiceClient : public QObject {
    Q_OBJECT
private slots:
    void decodesByCharset_data() {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected"); // a null string: decoding fails
        QByteArray utf8 = QStringLiteral("é").toUtf8();
        QTest::newRow("json is utf-8") << QByteArray("application/json") << utf8 << "é";
        // A lone 0xE9 byte is not valid UTF-8, so a JSON reply with no charset yields no text at
        // all.
        QTest::newRow("json rejects latin-1 bytes")
            << QByteArray("application/json") << QByteArray("\xe9") << QString();
        QTest::newRow("utf-8 charset") << QByteArray("text/plain; charset=UTF-8") << utf8 << "é";
        QTest::newRow("quoted charset")
            << QByteArray("application/json; charset=\"utf-8\"") << utf8 << "é";
        // An explicit Latin-1 charset overrides the JSON default, so the same single byte decodes
        // to é.
        QTest::newRow("latin-1 charset")
            << QByteArray("application/json; charset=iso-8859-1") << QByteArray("\xe9") << "é";
        QTest::newRow("ascii accepts ascii")
            << QByteArray("text/plain; charset=us-ascii") << QByteArray("ok") << "ok";
        // A byte above 0x7F lies outside ASCII, so us-ascii decoding fails instead of substituting
        // a character.
        QTest::newRow("ascii rejects high bytes")
            << QByteArray("text/plain; charset=us-ascii") << QByteArray("\xe9") << QString();
        // With no content type, or with a charset the decoder does not take, the body falls back
        // to Latin-1, which maps every byte, so these rows cannot fail.
        QTest::newRow("no content type is latin-1") << QByteArray() << QByteArray("\xe9") << "é";
        QTest::newRow("unknown charset is latin-1")
            << QByteArray("text/html; charset=koi8-r") << QByteArray("\xe9") << "é";
    }
    void decodesByCharset() {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        auto text = decodeBody(replyOf(contentType, body));
        // Checks presence before content, so a failed decode is reported as a mismatch instead of
        // dereferencing an empty optional.
        QCOMPARE(text.has_value(), !expected.isNull());
        if (text)
            QCOMPARE(*text, expected);
    }

    void jsonReplies_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error"); // null: the map is returned
        QTest::newRow("ok") << 200 << QByteArray("application/json") << QByteArray("{\"a\":1}")
                            << QString();
        // The error field of a failing reply becomes the AccountError message as written.
        QTest::newRow("500 with error")
            << 500 << QByteArray("application/json")
            << QByteArray("{\"error\":\"Mailbox is busy.\"}") << "Mailbox is busy.";
        // With no error field the message is the generic retry text.
        QTest::newRow("404 empty map") << 404 << QByteArray("application/json") << QByteArray("{}")
                                       << "Something went wrong. Try again.";
        // A top-level array is not a map, so even a 200 counts as an unreachable service.
        QTest::newRow("200 list") << 200 << QByteArray("application/json") << QByteArray("[]")
                                  << "Tarnwick could not be reached. Try again.";
        // A non-JSON body, such as a gateway's HTML page, gives the same unreachable message as
        // the array above.
        QTest::newRow("html error page")
            << 502 << QByteArray("text/html") << QByteArray("<html>Bad gateway</html>")
            << "Tarnwick could not be reached. Try again.";
        // Scalar error values are shown in their text form: 42, true and 1.5 appear exactly as in
        // the JSON.
        QTest::newRow("number as error")
            << 500 << QByteArray("application/json") << QByteArray("{\"error\":42}") << "42";
        QTest::newRow("true as error")
            << 400 << QByteArray("application/json") << QByteArray("{\"error\":true}") << "true";
        QTest::newRow("fraction as error")
            << 400 << QByteArray("application/json") << QByteArray("{\"error\":1.5}") << "1.5";
        // A null or empty error falls back to the generic message, so the user never sees a blank
        // failure.
        QTest::newRow("null error")
            << 500 << QByteArray("application/json") << QByteArray("{\"error\":null}")
            << "Something went wrong. Try again.";
        QTest::newRow("empty error")
            << 500 << QByteArray("application/json") << QByteArray("{\"error\":\"\"}")
            << "Something went wrong. Try again.";
        // The charset is applied before parsing, so Latin-1 bytes inside a JSON string reach the
        // message as é.
        QTest::newRow("latin-1 json") << 400 << QByteArray("application/json; charset=iso-8859-1")
                                      << QByteArray("{\"error\":\"Caf\xe9\"}") << "Café";
    }
    void jsonReplies() {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        Reply reply = replyOf(contentType, body, status);
        // Rows with a null error expect success and read the field a from the returned map.
        if (error.isNull()) {
            QCOMPARE(MailboxApi::json(reply).integer("a"), 1);
            return;
        }
        try {
            MailboxApi::json(reply);
            // Reached only if json() returned instead of throwing.
            QFAIL("no AccountError");
        } catch (const AccountError& failure) {
            QCOMPARE(failure.message(), error);
        }
    }

    // The reply marks reconnect for mailbox 7, which is the second stored box and the only one
    // with can_modify set.
    void reconnectMarksTheMailbox() {
        MailStore store;
        store.boxes = rowsFromJson(
            R"([{"id":3,"address":"a@x.org"},{"id":7,"address":"b@x.org","can_modify":true}])");
        Reply reply = replyOf("application/json", R"({"reconnect":true,"mailbox_id":7})", 409);
        try {
            LiveFolders::liveJson(store, reply, 7);
            QFAIL("no ReconnectNeeded");
        } catch (const ReconnectNeeded& needed) {
            QCOMPARE(needed.toString(),
                     QStringLiteral("Allow Tarnwick to manage mail in b@x.org to do this."));
            // sameObject checks identity, so the exception holds the live list entry and not a
            // copy of it.
            QVERIFY(needed.mailbox().sameObject(store.boxes[1]));
        }
        // The throw leaves a side effect: the matched box now reads can_modify false, and the
        // other box, which never had the key, still lacks it.
        QVERIFY(store.boxes[1].isFalse("can_modify"));
        QVERIFY(!store.boxes[0].contains("can_modify"));

        try {
            // The third argument 99 matches no stored box, so the message uses the generic account
            // wording even though the reply still names mailbox 7.
            LiveFolders::liveJson(store, reply, 99);
            QFAIL("no ReconnectNeeded");
        } catch (const ReconnectNeeded& needed) {
            QCOMPARE(needed.toString(),
                     QStringLiteral("Allow Tarnwick to manage mail in this account to do this."));
        }
        // A 409 without the reconnect mark is an ordinary failure.
        Reply conflict = replyOf("application/json", R"({"error":"Conflict."})", 409);
        QVERIFY_THROWS_EXCEPTION(AccountError, LiveFolders::liveJson(store, conflict, 7));
    }

    // Checks what reaches the wire. The path value 42 appears in the path, the token is sent as a
    // bearer header, the body is labelled JSON, and a query value holding a space and an ampersand
    // survives encoding.
    void sendsExactRequests() {
        ScriptableServer server;
        server.reply("POST", "/api/native/messages/42/state/", {200, R"({"ok":true})"});
        MailStore store;
        store.server = server.origin();
        store.token = QStringLiteral("secret-token");
        Request request;
        request.pathValues = {"42"};
        request.query.addQueryItem("after", "a b&c");
        request.body = R"({"is_read":true})";
        Reply reply = await(store.call(endpoints::messageState, request));
        QCOMPARE(reply.status, 200);
        auto seen = server.requestsTo("/api/native/messages/42/state/");
        // Exactly one request reached the path, so the call was sent once.
        QCOMPARE(seen.size(), size_t(1));
        QCOMPARE(seen[0].header("Authorization"), std::string("Bearer secret-token"));
        QCOMPARE(seen[0].header("Content-Type"), std::string("application/json"));
        // param gives the decoded value, so this holds only if the client percent-encoded the
        // space and the ampersand instead of letting & split the query.
        QCOMPARE(seen[0].param("after"), std::string("a b&c"));
        QCOMPARE(seen[0].body, std::string(R"({"is_read":true})"));
    }

    void noAnswerFailsLikeTheNetwork() {
        ScriptableServer server;
        // This route answers after 2000 ms, while the endpoint below allows only 200 ms.
        server.reply("GET", "/api/native/slow/", {200, "{}", "application/json", 2000ms});
        // The second route is scripted with a trailing true flag and has a long 5000 ms allowance,
        // yet the call must still fail.
        server.reply("GET", "/api/native/dropped/", {200, "{}", "application/json", 0ms, true});
        MailStore store;
        store.server = server.origin();
        Endpoint slow{Verb::Get, "slow/", 200ms};
        QElapsedTimer timer;
        timer.start();
        try {
            await(store.call(slow));
            QFAIL("the request did not time out");
        } catch (const RequestFailed& failure) {
            QCOMPARE(failure.reason(), RequestFailed::Reason::TimedOut);
        }
        // 1500 ms is well under the server's 2000 ms delay, so the endpoint's own 200 ms limit
        // ended the wait and not the server's answer.
        QVERIFY(timer.elapsed() < 1500);
        QVERIFY_THROWS_EXCEPTION(RequestFailed,
                                 await(store.call(Endpoint{Verb::Get, "dropped/", 5000ms})));

        store.server = QStringLiteral("http://127.0.0.1:1"); // nothing listens there
        // A refused connection must surface as the same RequestFailed type as a timeout.
        QVERIFY_THROWS_EXCEPTION(RequestFailed, await(store.call(endpoints::bootstrap)));
    }

    // A call is left pending on a route that delays for a second before dispose() is called.
    void disposeClosesTheClient() {
        ScriptableServer server;
        server.reply("GET", "/api/native/slow/", {200, "{}", "application/json", 1000ms});
        MailStore store;
        store.server = server.origin();
        int notified = 0;
        connect(&store, &MailStore::storeChanged, this, [&] { ++notified; });
        auto pending = store.call(Endpoint{Verb::Get, "slow/", 5000ms});
        store.dispose();
        // Ended by dispose() itself: the replies go with the client, so a request left for a
        // later turn of the event loop would never end.
        QVERIFY(pending.isReady());
        QVERIFY_THROWS_EXCEPTION(RequestFailed, await(std::move(pending)));
        // After dispose, new calls fail too instead of starting a request.
        QVERIFY_THROWS_EXCEPTION(RequestFailed, await(store.call(endpoints::bootstrap)));
        // changed() after dispose must not reach the connected slot, so notified stays zero.
        store.changed();
        QCOMPARE(notified, 0);
    }
};

// Runs the slots without a GUI application object, since nothing here needs widgets.
QTEST_GUILESS_MAIN(TestServiceClient)
#include "test_service_client.moc"
