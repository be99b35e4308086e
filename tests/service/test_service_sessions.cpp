// Signing in and out, the token check on every endpoint, error replies, and the web pages
// including sign-up and account deletion.
#include "tests/support/service_process.h"

#include <QElapsedTimer>
#include <QTest>

#include <future>

using tarnwick::testing::Reply;
using tarnwick::testing::ServiceProcess;

// One service with one account, started once. There is no per-test reset, so accounts and sessions
// made by one test function stay for the later ones.
class ServiceSessions : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void loginReplies_data();
    void loginReplies();
    void tokenIsRequired_data();
    void tokenIsRequired();
    void logoutEndsOnlyThatSession();
    void apiErrorsAreJson();
    void webPages_data();
    void webPages();
    void signupCreatesAnAccountThatCanBeDeleted();
    void stopsCleanlyWhileLongPollsWait();

private:
    ServiceProcess service_;
    std::string token_;
};

void ServiceSessions::initTestCase() {
    QVERIFY(service_.start({"--user", "ann@tarnwick.test:ann-password-1"}));
    token_ = service_.login("ann@tarnwick.test", "ann-password-1");
    QVERIFY(!token_.empty());
}

void ServiceSessions::loginReplies_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    // A valid sign-in that also names a device.
    QTest::newRow("valid") << QByteArray(
                                  R"({"email":"ann@tarnwick.test","password":"ann-password-1",)"
                                  R"("device":"Tarnwick linux"})")
                           << 200;
    // Surrounding spaces and capitals in the address still sign in to the same account.
    QTest::newRow("address in other case")
        << QByteArray(R"({"email":" ANN@tarnwick.test ","password":"ann-password-1"})") << 200;
    // A wrong password and an unknown account get the same 401.
    QTest::newRow("wrong password")
        << QByteArray(R"({"email":"ann@tarnwick.test","password":"ann-password-2"})") << 401;
    QTest::newRow("unknown account")
        << QByteArray(R"({"email":"nobody@tarnwick.test","password":"ann-password-1"})") << 401;
    // Missing fields, form encoding and a JSON array are all 400, since the body must be a JSON
    // object with both fields.
    QTest::newRow("missing password") << QByteArray(R"({"email":"ann@tarnwick.test"})") << 400;
    QTest::newRow("not json") << QByteArray("email=ann") << 400;
    QTest::newRow("json but a list") << QByteArray("[]") << 400;
}

void ServiceSessions::loginReplies() {
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    // Posted without a token, since logging in is what issues one.
    const Reply reply = service_.postRaw("/api/native/login/", body.toStdString(), "");
    QCOMPARE(reply.status, status);
    // A find at 0 checks for a prefix, so a charset suffix is allowed. Error replies must be JSON
    // objects as well.
    QVERIFY(reply.contentType.find("application/json") == 0);
    QVERIFY(reply.json.is_object());
    if (status == 200) {
        QCOMPARE(reply.json["email"], "ann@tarnwick.test");
        // Tokens are 64 characters long.
        QCOMPARE(reply.json["token"].get<std::string>().size(), std::size_t(64));
    } else {
        QVERIFY(reply.json["error"].is_string());
        QVERIFY(!reply.json.contains("token"));
    }
}

// Every row must answer 401 without a valid token. Rows use id 1 whether or not such a message or
// mailbox exists.
void ServiceSessions::tokenIsRequired_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path");
    QTest::newRow("bootstrap") << "GET"
                               << "/api/native/bootstrap/";
    QTest::newRow("messages") << "GET"
                              << "/api/native/messages/";
    QTest::newRow("changes") << "GET"
                             << "/api/native/changes/?after=0";
    QTest::newRow("wait") << "GET"
                          << "/api/native/wait/?after=0";
    QTest::newRow("drafts") << "POST"
                            << "/api/native/drafts/";
    QTest::newRow("send") << "POST"
                          << "/api/native/send/";
    QTest::newRow("state") << "POST"
                           << "/api/native/messages/1/state/";
    QTest::newRow("attachments") << "GET"
                                 << "/api/native/messages/1/attachments/";
    QTest::newRow("preferences") << "PATCH"
                                 << "/api/native/preferences/";
    QTest::newRow("folders") << "GET"
                             << "/api/native/mailboxes/1/folders/";
    QTest::newRow("logout") << "POST"
                            << "/api/native/logout/";
}

void ServiceSessions::tokenIsRequired() {
    QFETCH(QString, method);
    QFETCH(QString, path);
    // Each of the two tokens in the list must be refused.
    for (const std::string token :
         {"", "0000000000000000000000000000000000000000000000000000000000000000"}) {
        const std::string p = path.toStdString();
        // GET rows send no body, while PATCH and POST rows send an arbitrary object.
        const Reply reply = method == "GET"     ? service_.get(p, token)
                            : method == "PATCH" ? service_.patch(p, {{"a", 1}}, token)
                                                : service_.post(p, {{"a", 1}}, token);
        QCOMPARE(reply.status, 401);
        QVERIFY(reply.json["error"].is_string());
    }
}

void ServiceSessions::logoutEndsOnlyThatSession() {
    // A second login on the same account yields a separate token.
    const std::string first = service_.login("ann@tarnwick.test", "ann-password-1");
    const std::string& second = token_;
    QVERIFY(!first.empty() && first != second);
    QCOMPARE(service_.get("/api/native/bootstrap/", first).status, 200);
    // The client's logout sends only the Authorization header and no body.
    QCOMPARE(service_.postRaw("/api/native/logout/", "", first, "").status, 200);
    // Only the logged-out token stops working; the earlier session is kept.
    QCOMPARE(service_.get("/api/native/bootstrap/", first).status, 401);
    QCOMPARE(service_.get("/api/native/bootstrap/", second).status, 200);
}

void ServiceSessions::apiErrorsAreJson() {
    const std::string token = token_;
    // An unknown API path still answers with a JSON error, not a web page.
    const Reply missing = service_.get("/api/native/no-such-endpoint/", token);
    QCOMPARE(missing.status, 404);
    QVERIFY(missing.json["error"].is_string());
    const Reply badBody = service_.postRaw("/api/native/drafts/", "{not json", token);
    QCOMPARE(badBody.status, 400);
    QVERIFY(badBody.json["error"].is_string());
    // is_read given as a string instead of a boolean is refused with 400.
    const Reply wrongType =
        service_.post("/api/native/messages/1/state/", {{"is_read", "yes"}}, token);
    QCOMPARE(wrongType.status, 400);
    // A cursor that is not a number is refused with 400.
    const Reply badCursor = service_.get("/api/native/changes/?after=abc", token);
    QCOMPARE(badCursor.status, 400);
}

// Each page is checked for one piece of text that shows it is the expected page.
void ServiceSessions::webPages_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("mentions");
    QTest::newRow("home") << "/"
                          << "Tarnwick";
    QTest::newRow("signup") << "/signup/"
                            << "<form";
    QTest::newRow("password reset") << "/password-reset/"
                                    << "password";
    QTest::newRow("privacy") << "/privacy/"
                             << "hash";
    QTest::newRow("deletion info") << "/account/deletion-info/"
                                   << "/account/delete/";
    QTest::newRow("delete") << "/account/delete/"
                            << "<form";
}

void ServiceSessions::webPages() {
    QFETCH(QString, path);
    QFETCH(QString, mentions);
    // Fetched without a token, as a browser would; each page must be served as HTML.
    const Reply page = service_.get(path.toStdString());
    QCOMPARE(page.status, 200);
    QVERIFY(page.contentType.find("text/html") == 0);
    QVERIFY(page.body.find(mentions.toStdString()) != std::string::npos);
}

void ServiceSessions::signupCreatesAnAccountThatCanBeDeleted() {
    // Posts a URL-encoded form without a token, as the web pages do.
    const auto form = [this](const std::string& path, const std::string& body) {
        return service_.postRaw(path, body, "", "application/x-www-form-urlencoded");
    };
    // %40 encodes '@' in form encoding.
    const std::string fields = "email=new%40tarnwick.test&password=long-enough-1";
    // A confirmation that differs from the password is refused.
    QCOMPARE(form("/signup/", fields + "&confirm=other-password").status, 400);
    // "x" is refused as an address.
    QCOMPARE(form("/signup/", "email=x&password=long-enough-1&confirm=long-enough-1").status, 400);
    // A name containing encoded markup (%3Cb%3E) does not stop the sign-up.
    QCOMPARE(form("/signup/", fields + "&confirm=long-enough-1&name=%3Cb%3E").status, 200);
    // The same address cannot sign up twice, nor take an existing account's address.
    QCOMPARE(form("/signup/", fields + "&confirm=long-enough-1").status, 400);

    // The new account can sign in and owns one mailbox with its address.
    const std::string token = service_.login("new@tarnwick.test", "long-enough-1");
    QVERIFY(!token.empty());
    const Reply boot = service_.get("/api/native/bootstrap/", token);
    QCOMPARE(boot.json["mailboxes"].size(), std::size_t(1));
    QCOMPARE(boot.json["mailboxes"][0]["address"], "new@tarnwick.test");
    QCOMPARE(boot.json["mailboxes"][0]["provider"], "tarnwick");

    // Deletion needs the right password (403 otherwise) and confirm=yes (400 without it).
    QCOMPARE(
        form("/account/delete/", "email=new%40tarnwick.test&password=wrong-password&confirm=yes")
            .status,
        403);
    QCOMPARE(form("/account/delete/", "email=new%40tarnwick.test&password=long-enough-1").status,
             400); // not confirmed
    QCOMPARE(
        form("/account/delete/", "email=new%40tarnwick.test&password=long-enough-1&confirm=yes")
            .status,
        200);
    // After deletion the old token gets 401 and signing in again fails.
    QCOMPARE(service_.get("/api/native/bootstrap/", token).status, 401);
    QVERIFY(service_.login("new@tarnwick.test", "long-enough-1").empty());
}

void ServiceSessions::stopsCleanlyWhileLongPollsWait() {
    // Its own service, so terminating it leaves the shared one running.
    ServiceProcess service;
    QVERIFY(service.start({"--user", "ivy@tarnwick.test:ivy-password-1"}));
    const std::string token = service.login("ivy@tarnwick.test", "ivy-password-1");
    std::vector<std::future<Reply>> parked;
    for (int i = 0; i < 3; ++i) {
        parked.push_back(std::async(
            std::launch::async, [&] { return service.get("/api/native/wait/?after=0", token); }));
    }
    // 300 ms lets the three polls reach the service and start waiting before it is stopped.
    QTest::qWait(300);
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(service.terminate(10000), 0);
    // Stopping must not wait for the parked polls to run out their wait.
    QVERIFY2(timer.elapsed() < 8000, "the service waited for its long polls to time out");
    for (auto& wait : parked) {
        const Reply reply = wait.get();
        // A parked poll may be answered or have its connection dropped (-1), but either way it
        // must end.
        QVERIFY(reply.status == 200 || reply.status == -1);
    }
}

QTEST_GUILESS_MAIN(ServiceSessions)
#include "test_service_sessions.moc"
