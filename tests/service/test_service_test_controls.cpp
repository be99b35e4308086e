// The controls that client tests drive the service with: delivery, faults on API paths
// (status, body, content type, delay, dropped connection, a number of hits) and reset.
// Without --test-controls they do not exist.
#include "tests/support/service_process.h"

#include <QElapsedTimer>
#include <QTest>

using tarnwick::testing::Reply;
using tarnwick::testing::ServiceProcess;

// Starts one service with a single user and test controls enabled, then checks each control
// through the HTTP client. Faults registered at /__test__/fault replace, delay or drop replies on
// /api/native/ paths; /__test__/deliver files mail into folders; and /__test__/reset clears
// faults. init resets before every slot, so a fault does not outlive the slot that set it, and
// controls are called with an empty token, so they need no login. A second process started without
// the flag shows the control paths answer 404 while the normal API works.
class ServiceTestControls : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void faultReplacesTheReplyForItsHits();
    void faultMatchesByPathPrefixOnly();
    void faultDelaysThenAnswersNormally();
    void faultDropsTheConnection();
    void dropBeforeOrAfterHandling_data();
    void dropBeforeOrAfterHandling();
    void resetClearsFaults();
    void invalidControls_data();
    void invalidControls();
    void deliverIntoFolders();
    void controlsAbsentWithoutTheFlag();

private:
    ServiceProcess service_;
    std::string token_;
};

void ServiceTestControls::initTestCase() {
    // No demo data, so gus starts with only the mail the slots deliver.
    QVERIFY(service_.start({"--user", "gus@tarnwick.test:gus-password-1", "--test-controls"}));
    token_ = service_.login("gus@tarnwick.test", "gus-password-1");
    QVERIFY(!token_.empty());
}

void ServiceTestControls::init() {
    QCOMPARE(service_.postRaw("/__test__/reset", "", "").status, 200);
}

// With after 1 and times 2, the first hit passes through, the next two get the injected 502 HTML,
// and the fourth is normal again.
void ServiceTestControls::faultReplacesTheReplyForItsHits() {
    QCOMPARE(service_
                 .post("/__test__/fault", {{"path", "/api/native/bootstrap/"},
                                           {"status", 502},
                                           {"body", "<html>Bad gateway</html>"},
                                           {"content_type", "text/html"},
                                           {"times", 2},
                                           {"after", 1}})
                 .status,
             200);
    QCOMPARE(service_.get("/api/native/bootstrap/", token_).status, 200); // let through
    for (int i = 0; i < 2; ++i) {
        const Reply reply = service_.get("/api/native/bootstrap/", token_);
        QCOMPARE(reply.status, 502);
        QCOMPARE(reply.body, "<html>Bad gateway</html>");
        // Only the start is compared, so parameters after the type do not matter.
        QVERIFY(reply.contentType.find("text/html") == 0);
    }
    QCOMPARE(service_.get("/api/native/bootstrap/", token_).status, 200);
}

void ServiceTestControls::faultMatchesByPathPrefixOnly() {
    // No times is given, yet the fault still hits the first matching request.
    service_.post(
        "/__test__/fault",
        {{"path", "/api/native/messages/"}, {"status", 500}, {"body", R"({"error":"Injected"})"}});
    // Bootstrap does not start with the fault's path, so it passes.
    QCOMPARE(service_.get("/api/native/bootstrap/", token_).status, 200);
    // The query string does not stop /api/native/messages/?before=5 from matching the prefix.
    const Reply hit = service_.get("/api/native/messages/?before=5", token_);
    QCOMPARE(hit.status, 500);
    QCOMPARE(hit.json["error"], "Injected");
    // No content_type was sent, yet this reply must be JSON.
    QVERIFY(hit.contentType.find("application/json") == 0);
}

void ServiceTestControls::faultDelaysThenAnswersNormally() {
    service_.post("/__test__/fault", {{"path", "/api/native/preferences/"}, {"delay_ms", 700}});
    QElapsedTimer timer;
    timer.start();
    const Reply reply = service_.get("/api/native/preferences/", token_);
    // 650 rather than 700 leaves 50 ms of margin in the timing.
    QVERIFY(timer.elapsed() >= 650);
    QCOMPARE(reply.status, 200);
    // After the delay the real handler answers with its normal reply.
    QVERIFY(reply.json.contains("preferences"));
}

void ServiceTestControls::faultDropsTheConnection() {
    service_.post("/__test__/fault", {{"path", "/api/native/changes/"}, {"close", true}});
    const Reply dropped = service_.get("/api/native/changes/?after=0", token_);
    QCOMPARE(dropped.status, -1); // no reply at all
    // Without times the drop is used up after one hit, so the next request is answered.
    QCOMPARE(service_.get("/api/native/changes/?after=0", token_).status, 200);
}

void ServiceTestControls::dropBeforeOrAfterHandling_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("close"); // the JSON value of "close"
    QTest::addColumn<bool>("handled");
    // Close true acts like before: the connection drops and the handler does not run. After runs
    // the handler, then drops. A relative path such as messages/ is matched under /api/native/.
    QTest::newRow("true, full path") << "/api/native/messages/" << QByteArray("true") << false;
    QTest::newRow("before, relative path") << "messages/" << QByteArray(R"("before")") << false;
    QTest::newRow("after, relative path") << "messages/" << QByteArray(R"("after")") << true;
    QTest::newRow("after, full path")
        << "/api/native/messages/" << QByteArray(R"("after")") << true;
}

void ServiceTestControls::dropBeforeOrAfterHandling() {
    QFETCH(QString, path);
    QFETCH(QByteArray, close);
    QFETCH(bool, handled);
    const std::int64_t id = service_.deliver({{"to", "gus@tarnwick.test"},
                                              {"sender", "a@example.com"},
                                              {"subject", "Drop"},
                                              {"folder", "junk"}}); // out of the synced lists
    const std::string message = "/api/native/messages/" + std::to_string(id) + "/";
    const nlohmann::json fault = {{"path", path.toStdString()},
                                  {"close", nlohmann::json::parse(close.toStdString())}};
    QCOMPARE(service_.post("/__test__/fault", fault).status, 200);
    // The client gets no reply in every row. Only the later GET, which the one-hit fault no longer
    // touches, shows whether the flag was applied.
    QCOMPARE(service_.post(message + "state/", {{"flagged", true}}, token_).status, -1);
    QCOMPARE(service_.get(message, token_).json["message"]["flagged"], handled);
}

void ServiceTestControls::resetClearsFaults() {
    // 50 hits are armed and one is used, so the later 200 comes from the reset, not from the fault
    // running out.
    service_.post("/__test__/fault", {{"path", "/api/native/"}, {"status", 503}, {"times", 50}});
    QCOMPARE(service_.get("/api/native/bootstrap/", token_).status, 503);
    QCOMPARE(service_.postRaw("/__test__/reset", "", "").status, 200);
    QCOMPARE(service_.get("/api/native/bootstrap/", token_).status, 200);
}

void ServiceTestControls::invalidControls_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    // Each row posts a raw body with no token. Malformed or out-of-range controls get 400: a fault
    // outside /api/native/, status 42, a form-encoded body, an unknown close value or a negative
    // after. A named address or account that does not exist gets 404.
    QTest::newRow("fault outside the api")
        << "/__test__/fault" << QByteArray(R"({"path":"/signup/","status":500})") << 400;
    QTest::newRow("fault bad status")
        << "/__test__/fault" << QByteArray(R"({"path":"/api/native/","status":42})") << 400;
    QTest::newRow("fault not json") << "/__test__/fault" << QByteArray("path=/api/native/") << 400;
    QTest::newRow("deliver unknown address")
        << "/__test__/deliver" << QByteArray(R"({"to":"nobody@x.example","sender":"a@b.co"})")
        << 404;
    QTest::newRow("deliver without sender")
        << "/__test__/deliver" << QByteArray(R"({"to":"gus@tarnwick.test"})") << 400;
    QTest::newRow("deliver unknown folder")
        << "/__test__/deliver"
        << QByteArray(R"({"to":"gus@tarnwick.test","sender":"a@b.co","folder":"Nowhere"})") << 400;
    QTest::newRow("fault path outside the api, relative")
        << "/__test__/fault" << QByteArray(R"({"path":"","status":500})") << 400;
    QTest::newRow("fault unknown close")
        << "/__test__/fault" << QByteArray(R"({"path":"messages/","close":"later"})") << 400;
    QTest::newRow("fault negative after")
        << "/__test__/fault" << QByteArray(R"({"path":"/api/native/","after":-1})") << 400;
    QTest::newRow("mailbox for an unknown account")
        << "/__test__/mailbox" << QByteArray(R"({"user":"nobody@x.example","address":"a@b.co"})")
        << 404;
    QTest::newRow("mailbox without address")
        << "/__test__/mailbox" << QByteArray(R"({"user":"gus@tarnwick.test"})") << 400;
}

void ServiceTestControls::invalidControls() {
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    const Reply reply = service_.postRaw(path.toStdString(), body.toStdString(), "");
    QCOMPARE(reply.status, status);
    // Every refusal carries a string error field.
    QVERIFY(reply.json["error"].is_string());
}

void ServiceTestControls::deliverIntoFolders() {
    // The upper-case address still reaches gus, so addresses match regardless of case.
    const std::int64_t inbox = service_.deliver({{"to", "GUS@tarnwick.test"},
                                                 {"sender", "\"Doe, Jane\" <jane@example.com>"},
                                                 {"subject", "Hello"},
                                                 {"body", "Body"},
                                                 {"html", "<p>Body</p>"},
                                                 {"received_at", "2030-01-02T03:04:05Z"}});
    const std::int64_t archived = service_.deliver({{"to", "gus@tarnwick.test"},
                                                    {"sender", "a@example.com"},
                                                    {"subject", "Old"},
                                                    {"body", "x"},
                                                    {"folder", "archive"}});
    // Ids grow in delivery order.
    QVERIFY(inbox > 0 && archived > inbox);
    const auto synced = service_.allChanges(token_);
    // Only the inbox message is in the changes feed; the archived one is left out.
    QCOMPARE(synced.size(), std::size_t(1));
    QCOMPARE(synced[0]["id"], inbox);
    // The given received_at, the quoted sender with its comma and the HTML part, seen as has_html,
    // all come back unchanged.
    QCOMPARE(synced[0]["received_at"], "2030-01-02T03:04:05Z");
    QCOMPARE(synced[0]["sender"], "\"Doe, Jane\" <jane@example.com>");
    QCOMPARE(synced[0]["has_html"], true);
    const auto archive = service_.get("/api/native/messages/?folder=archive", token_);
    // The archive list is newest first, so the archived delivery heads it.
    QCOMPARE(archive.json["messages"][0]["id"], archived);
}

void ServiceTestControls::controlsAbsentWithoutTheFlag() {
    // A fresh process without --test-controls, separate from the shared one.
    ServiceProcess plain;
    QVERIFY(plain.start({"--user", "hal@tarnwick.test:hal-password-1"}));
    // Both control paths answer 404 here.
    QCOMPARE(
        plain.post("/__test__/deliver", {{"to", "hal@tarnwick.test"}, {"sender", "a@b.co"}}).status,
        404);
    QCOMPARE(plain.post("/__test__/fault", {{"path", "/api/native/"}, {"status", 500}}).status,
             404);
    const std::string token = plain.login("hal@tarnwick.test", "hal-password-1");
    // The ordinary API still works in this process.
    QCOMPARE(plain.get("/api/native/bootstrap/", token).status, 200);
}

QTEST_GUILESS_MAIN(ServiceTestControls)
#include "test_service_test_controls.moc"
