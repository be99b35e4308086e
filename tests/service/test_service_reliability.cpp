// How the service holds up when things go wrong around it: requests repeated after their
// reply was lost, a second copy on a port in use and a restart, replies on kept-alive
// connections, many waiting long polls, oversized and malformed bodies, and links that must
// not follow a forged Host header.
#include "tests/support/service_process.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <future>
#include <vector>

using tarnwick::testing::Reply;
using tarnwick::testing::ServiceProcess;

namespace {

// Test accounts: each Account string joins an address and its password with a colon for --user,
// and initTestCase logs in with the same two halves.
const std::string kDana = "dana@tarnwick.test";
const std::string kEli = "eli@tarnwick.test";
const QString kDanaAccount = "dana@tarnwick.test:dana-password-1";
const QString kEliAccount = "eli@tarnwick.test:eli-password-1";

// Messages of a list whose subject is `subject`.
nlohmann::json withSubject(const nlohmann::json& list, const std::string& subject) {
    // Builds a new array instead of filtering in place, so the caller's list is left as it was. A
    // list with no matching subject gives an empty array, which the checks below read as size 0.
    nlohmann::json found = nlohmann::json::array();
    for (const auto& message : list) {
        if (message["subject"] == subject) {
            found.push_back(message);
        }
    }
    return found;
}

// What the service sent back on a raw connection after `request` was written, up to the
// moment it closed the connection or `waitMs` passed. Raw, because an HTTP client would send
// a whole body before it reads.
struct RawExchange {
    // Every byte read, in arrival order, with status line and headers included, because nothing
    // here parses HTTP.
    std::string received;
    // Set when recv returns 0 (the service closed) or fails with anything but a timeout. It stays
    // false when waitMs runs out on an open connection, and when connect fails.
    bool closed = false;
};

// Sends `request` with a single write and then reads until the connection closes or `waitMs`
// passes. Callers pass only headers and the start of a body, so any answer must come from the
// headers alone.
RawExchange exchangeRaw(int port, const std::string& request, int waitMs) {
    RawExchange result;
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A failed connect returns an empty, unclosed result, so the caller's status-line check fails
    // instead of the test hanging.
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return result;
    }
    // A 100 ms receive timeout makes an idle recv return EAGAIN or EWOULDBLOCK, so the loop can
    // check the clock again. Without it, a recv on a silent open connection would block past
    // waitMs. With waitMs 3000 that is at most about 30 idle wakeups.
    timeval timeout{0, 100 * 1000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    // MSG_NOSIGNAL turns a write to an already closed connection into an error return, where it
    // would otherwise raise SIGPIPE and end the test process.
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    QElapsedTimer timer;
    timer.start();
    char buffer[4096];
    while (timer.elapsed() < waitMs) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            result.received.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
            result.closed = true;
            break;
        }
    }
    close(fd);
    return result;
}

} // namespace

// One service process serves every test function. It is started once in initTestCase and reset by
// init before each test function and each data row, while the two login tokens from initTestCase
// are reused throughout.
class ServiceReliability : public QObject {
    Q_OBJECT

private slots:
    // The flags --wait-seconds 1 and --max-waiting-polls 4 are what
    // waitingPollsBeyondTheLimitAreSentBack counts on: four polls may wait, a fifth is refused,
    // and the waiting ones return after about a second.
    void initTestCase();
    void init();
    void repeatedMoveAfterALostReply_data();
    void repeatedMoveAfterALostReply();
    void repeatedSendAfterALostReply();
    void repeatedDraftUploadsChangeNothing();
    void secondCopyOnTheSamePortFailsAtOnce();
    void restartOnTheSamePortWorksAtOnce();
    void keptAliveRepliesAreNotDelayed();
    void waitingPollsBeyondTheLimitAreSentBack();
    void oversizedBodiesAreRefusedBeforeTheyArrive_data();
    void oversizedBodiesAreRefusedBeforeTheyArrive();
    void bodiesUnderTheirLimitAreRead();
    void malformedJsonIsRefused_data();
    void malformedJsonIsRefused();
    void downloadLinksIgnoreTheHostHeader();

private:
    std::int64_t danaMailbox() const;
    void loseNextReply(const std::string& path) const;
    nlohmann::json attachmentList(const ServiceProcess& service, const std::string& token,
                                  const std::string& host) const;

    // The shared service process. The test functions that need another configuration start their
    // own ServiceProcess instead of changing this one.
    ServiceProcess service_;
    // Session tokens of the two accounts. They are never renewed, so the reset in init must leave
    // these sessions usable.
    std::string dana_;
    std::string eli_;
};

void ServiceReliability::initTestCase() {
    QVERIFY(service_.start({"--user", kDanaAccount, "--user", kEliAccount, "--test-controls",
                            "--wait-seconds", "1", "--max-waiting-polls", "4"}));
    dana_ = service_.login(kDana, "dana-password-1");
    eli_ = service_.login(kEli, "eli-password-1");
    QVERIFY(!dana_.empty() && !eli_.empty());
}

void ServiceReliability::init() {
    // Clears state left by the previous test or row. It is posted without a token and must answer
    // 200.
    QCOMPARE(service_.postRaw("/__test__/reset", "", "").status, 200);
}

std::int64_t ServiceReliability::danaMailbox() const {
    // Id of the first mailbox listed by bootstrap. Drafts name it in mailbox_id.
    return service_.get("/api/native/bootstrap/", dana_).json["mailboxes"][0]["id"];
}

// The next request on `path` is carried out, but its connection is dropped before the reply.
void ServiceReliability::loseNextReply(const std::string& path) const {
    // Callers pass a path tail such as "messages/", "send/" or "drafts/". The next matching post
    // is then expected to come back with status -1.
    QCOMPARE(service_.post("/__test__/fault", {{"path", path}, {"close", "after"}}).status, 200);
}

// Three cases of a move whose reply is lost and which the client repeats: archiving from the
// inbox, moving an archived message back to the inbox, and undoing an archive.
void ServiceReliability::repeatedMoveAfterALostReply_data() {
    QTest::addColumn<QString>("startIn");   // the folder the message is delivered to
    QTest::addColumn<bool>("archiveFirst"); // archived (reply received) before the request
    QTest::addColumn<QString>("request");   // "action/" or "undo/"
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("endIn");
    QTest::newRow("archive") << "inbox" << false << "action/"
                             << "archive"
                             << "archive";
    // Leaving the archive gives the message a new id, so the repeat must report that id and must
    // not move it a second time.
    QTest::newRow("back to the inbox, under a new id") << "archive" << false << "action/"
                                                       << "inbox"
                                                       << "inbox";
    // The message is archived first with its reply received, so the lost request is the undo. The
    // empty action makes the body an empty object.
    QTest::newRow("undo of an archive") << "inbox" << true << "undo/"
                                        << ""
                                        << "inbox";
}

void ServiceReliability::repeatedMoveAfterALostReply() {
    QFETCH(QString, startIn);
    QFETCH(bool, archiveFirst);
    QFETCH(QString, request);
    QFETCH(QString, action);
    QFETCH(QString, endIn);
    // The data tag makes the subject different for each row.
    const std::string subject = "Move " + std::string(QTest::currentDataTag());
    // Delivered straight into `startIn`. A non-positive id means the delivery failed.
    const std::int64_t id = service_.deliver({{"to", kDana},
                                              {"sender", "a@example.com"},
                                              {"subject", subject},
                                              {"body", "x"},
                                              {"folder", startIn.toStdString()}});
    QVERIFY(id > 0);
    const std::string path = "/api/native/messages/" + std::to_string(id) + "/";
    if (archiveFirst) {
        QCOMPARE(service_.post(path + "action/", {{"action", "archive"}}, dana_).status, 200);
    }
    const nlohmann::json body = action.isEmpty() ? nlohmann::json::object()
                                                 : nlohmann::json{{"action", action.toStdString()}};
    // The fault is armed right before the request it targets. Status -1 means the reply was lost
    // even though the service carried the request out.
    loseNextReply("messages/");
    QCOMPARE(service_.post(path + request.toStdString(), body, dana_).status, -1);

    // Repeated with the same body, as a client does after a lost reply. It must succeed, not fail
    // and not move the message again.
    const Reply repeated = service_.post(path + request.toStdString(), body, dana_);
    QCOMPARE(repeated.status, 200);
    const nlohmann::json synced = withSubject(service_.allChanges(dana_), subject);
    const nlohmann::json archived = withSubject(
        service_.get("/api/native/messages/?folder=archive", dana_).json["messages"], subject);
    // Archived end: the message is found only in the archive folder, still under its original id.
    if (endIn == "archive") {
        QCOMPARE(synced.size(), std::size_t(0));
        QCOMPARE(archived.size(), std::size_t(1));
        QCOMPARE(repeated.json["id"], id);
    } else {
        // Back in the inbox once, under the one new id the first request gave it.
        QCOMPARE(synced.size(), std::size_t(1));
        QCOMPARE(archived.size(), std::size_t(0));
        // An undo reply nests the id under "message", while an action reply carries it at the top
        // level.
        const nlohmann::json newId =
            request == "undo/" ? repeated.json["message"]["id"] : repeated.json["id"];
        QCOMPARE(synced[0]["id"], newId);
        // The single synced copy carries the new id from the first request, and the repeat
        // reported that same id, so no second copy was made.
        QVERIFY(newId.get<std::int64_t>() > id);
        QCOMPARE(synced[0]["folder"], "inbox");
    }
}

void ServiceReliability::repeatedSendAfterALostReply() {
    const std::string subject = "Sent only once";
    // A draft with a client-chosen id at version 0, addressed to the second account.
    nlohmann::json draft = {{"id", "0b6f3a52-9d1e-4c7a-8e2f-5a6b7c8d9e0f"},
                            {"version", 0},
                            {"mailbox_id", danaMailbox()},
                            {"recipient", kEli},
                            {"cc", ""},
                            {"bcc", ""},
                            {"reply_to_id", nullptr},
                            {"subject", subject},
                            {"body", "Hello"},
                            {"html", ""}};
    const Reply stored = service_.post("/api/native/drafts/", draft, dana_);
    QCOMPARE(stored.status, 200);
    // The send names the draft and the version the store returned. This is the request whose reply
    // gets lost.
    const nlohmann::json send = {{"id", draft["id"]}, {"version", stored.json["draft"]["version"]}};
    loseNextReply("send/");
    QCOMPARE(service_.post("/api/native/send/", send, dana_).status, -1);

    // The repeat must report an immediate send (scheduled false) and the id of the one sent copy,
    // not send again.
    const Reply repeated = service_.post("/api/native/send/", send, dana_);
    QCOMPARE(repeated.status, 200);
    QCOMPARE(repeated.json["scheduled"], false);
    const nlohmann::json sentCopies = withSubject(service_.allChanges(dana_), subject);
    QCOMPARE(sentCopies.size(), std::size_t(1));
    QCOMPARE(repeated.json["id"], sentCopies[0]["id"]);

    // The whole send again, as a client that saw no answer does it: the draft goes up with
    // the version it held, then the send uses the version that comes back.
    const Reply again = service_.post("/api/native/drafts/", draft, dana_);
    QCOMPARE(again.status, 200);
    // Uploading the already sent draft at its old version 0 returns the version the send used, so
    // the resend below is the same request again.
    QCOMPARE(again.json["draft"]["version"], send["version"]);
    const Reply resent =
        service_.post("/api/native/send/",
                      {{"id", draft["id"]}, {"version", again.json["draft"]["version"]}}, dana_);
    QCOMPARE(resent.status, 200);
    // Same id as before: the resend is recognised and no new message is made.
    QCOMPARE(resent.json["id"], repeated.json["id"]);

    QCOMPARE(withSubject(service_.allChanges(dana_), subject).size(), std::size_t(1));
    // The recipient also holds exactly one copy.
    QCOMPARE(withSubject(service_.allChanges(eli_), subject).size(), std::size_t(1));
    // Nor does the late upload bring the sent draft back.
    QCOMPARE(withSubject(service_.get("/api/native/drafts/", dana_).json["drafts"], subject).size(),
             std::size_t(0));

    // Other text under the sent draft's id is somebody's work, and is kept.
    draft["body"] = "Written on another device meanwhile";
    // Different text under the sent draft's id is stored as a new draft starting at version 1.
    const Reply edited = service_.post("/api/native/drafts/", draft, dana_);
    QCOMPARE(edited.status, 200);
    QCOMPARE(edited.json["draft"]["version"], 1);
    const auto kept =
        withSubject(service_.get("/api/native/drafts/", dana_).json["drafts"], subject);
    QCOMPARE(kept.size(), std::size_t(1));
    QCOMPARE(kept[0]["body"], "Written on another device meanwhile");
}

void ServiceReliability::repeatedDraftUploadsChangeNothing() {
    nlohmann::json draft = {{"id", "7c1d2e3f-4a5b-4c6d-8e7f-9a0b1c2d3e4f"},
                            {"version", 0},
                            {"mailbox_id", danaMailbox()},
                            {"recipient", "x@example.com"},
                            {"subject", "Draft"},
                            {"body", "one"},
                            {"updated_at", "2030-01-01T00:00:00.000Z"},
                            {"local", true}};
    // The first upload is stored, but its reply is dropped.
    loseNextReply("drafts/");
    QCOMPARE(service_.post("/api/native/drafts/", draft, dana_).status, -1);
    const Reply repeated = service_.post("/api/native/drafts/", draft, dana_);
    QCOMPARE(repeated.status, 200);
    // The repeat of the version-0 upload yields version 1, not 2, so the lost upload and its
    // repeat count as one change.
    QCOMPARE(repeated.json["draft"]["version"], 1);

    // The stored text again, from the stored version, keeps the version and the draft.
    draft["version"] = 1;
    // Only updated_at differs from the stored draft. The reply must equal the stored draft, so a
    // timestamp alone is not a change.
    draft["updated_at"] = "2030-01-01T00:00:05.000Z";
    const Reply same = service_.post("/api/native/drafts/", draft, dana_);
    QCOMPARE(same.status, 200);
    QCOMPARE(same.json["draft"], repeated.json["draft"]);

    // A real change still makes a new version, and an outdated one with other text conflicts.
    draft["body"] = "two";
    // New text at the current version 1 makes version 2.
    QCOMPARE(service_.post("/api/native/drafts/", draft, dana_).json["draft"]["version"], 2);
    draft["body"] = "three";
    // Still at version 1 while the store holds 2, and with other text, so the upload conflicts
    // with 409.
    QCOMPARE(service_.post("/api/native/drafts/", draft, dana_).status, 409);
}

void ServiceReliability::secondCopyOnTheSamePortFailsAtOnce() {
    const QString port = QString::number(service_.port());
    // The second copy gets its own database file in a temporary folder, so the port is the only
    // thing the two copies share.
    QTemporaryDir folder;
    QProcess second;
    second.start(qEnvironmentVariable("TARNWICK_SERVICE_BIN"),
                 {"--port", port, "--db", folder.filePath("second.db")});
    // The second copy must exit on its own within 5 s, with exit code 1 and exactly this message
    // on stderr.
    QVERIFY(second.waitForFinished(5000));
    QCOMPARE(second.exitCode(), 1);
    QCOMPARE(QString::fromUtf8(second.readAllStandardError()).trimmed(),
             "tarnwick-service: cannot listen on 127.0.0.1:" + port +
                 ": the port is in use, perhaps by another tarnwick-service.");
    QCOMPARE(service_.get("/api/native/bootstrap/", dana_).status, 200); // the first one serves
}

void ServiceReliability::restartOnTheSamePortWorksAtOnce() {
    ServiceProcess first;
    QVERIFY(first.start({"--user", kDanaAccount}));
    const int port = first.port();
    // A connection the service closes itself when it stops leaves the port in TIME_WAIT.
    httplib::Client keptAlive("127.0.0.1", port);
    keptAlive.set_keep_alive(true);
    // The keep-alive request leaves an open connection that the service has to close itself when
    // it stops.
    QCOMPARE(keptAlive.Get("/privacy/")->status, 200);
    // Terminate must succeed with exit code 0 within 10 s before the restart.
    QCOMPARE(first.terminate(10000), 0);

    ServiceProcess restarted;
    // The port is passed explicitly, so a successful start on the same port shows the address
    // could be bound again at once.
    QVERIFY(restarted.start({"--user", kDanaAccount, "--port", QString::number(port)}));
    QCOMPARE(restarted.port(), port);
}

void ServiceReliability::keptAliveRepliesAreNotDelayed() {
    httplib::Client client("127.0.0.1", service_.port());
    client.set_keep_alive(true);
    const httplib::Headers headers = {{"Authorization", "Bearer " + dana_}};
    std::vector<qint64> times;
    // 15 requests on one kept-alive connection, each timed from send to full reply.
    for (int i = 0; i < 15; ++i) {
        QElapsedTimer timer;
        timer.start();
        const auto reply = client.Get("/api/native/preferences/", headers);
        QVERIFY(reply && reply->status == 200);
        times.push_back(timer.elapsed());
    }
    // After sorting, index 15 / 2 = 7 is the median. A single slow outlier cannot fail the test,
    // but delays on most replies do.
    std::sort(times.begin(), times.end());
    // A reply held back until the client's delayed ACK takes about 40 ms.
    QVERIFY2(times[times.size() / 2] < 25, qPrintable(QString::number(times[times.size() / 2])));
}

void ServiceReliability::waitingPollsBeyondTheLimitAreSentBack() {
    // The newest message for the second account. A poll with after set to its id has nothing newer
    // to report, so it waits.
    const std::int64_t newest = service_.deliver(
        {{"to", kEli}, {"sender", "a@example.com"}, {"subject", "Newest"}, {"body", "x"}});
    const std::string idle = "/api/native/wait/?after=" + std::to_string(newest);
    std::vector<std::future<Reply>> held;
    for (int i = 0; i < 4; ++i) {
        // The lambdas capture this and `idle` by reference. That is safe because every future is
        // collected below before either goes out of scope.
        held.push_back(std::async(std::launch::async, [&] { return service_.get(idle, eli_); }));
    }
    // 300 ms lets all four polls reach the service and take the four waiting places before the
    // fifth arrives.
    QTest::qWait(300);
    QElapsedTimer timer;
    timer.start();
    // A fifth waiting poll exceeds --max-waiting-polls 4. It must be refused with 503 and a JSON
    // error within 500 ms, not held for the one-second wait.
    const Reply turnedAway = service_.get(idle, eli_);
    QCOMPARE(turnedAway.status, 503);
    QVERIFY(turnedAway.json["error"].is_string());
    QVERIFY(timer.elapsed() < 500);
    // News is still told at once.
    const Reply news = service_.get("/api/native/wait/?after=0", eli_);
    // after=0 predates the delivered message, so this poll reports new and succeeds while all four
    // waiting places are taken.
    QCOMPARE(news.status, 200);
    QCOMPARE(news.json["new"], true);

    // Each held poll ends when its one-second wait runs out, with 200 and new false.
    for (auto& poll : held) {
        const Reply reply = poll.get();
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.json["new"], false);
    }
    // Their places are free again.
    QCOMPARE(service_.get(idle, eli_).status, 200);
}

void ServiceReliability::oversizedBodiesAreRefusedBeforeTheyArrive_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("header"); // the length announced; no body follows
    QTest::addColumn<int>("status");
    // 1048577 is 1024 × 1024 + 1, one byte over 1 MiB.
    QTest::newRow("preferences over 1 MiB") << "/api/native/preferences/"
                                            << "Content-Length: 1048577" << 413;
    // 8388609 is 8 × 1048576 + 1.
    QTest::newRow("draft over 8 MiB") << "/api/native/drafts/"
                                      << "Content-Length: 8388609" << 413;
    // 50331649 is 48 × 1048576 + 1.
    QTest::newRow("send over 48 MiB") << "/api/native/send/"
                                      << "Content-Length: 50331649" << 413;
    // 27 digits are more than a 64-bit integer holds (its maximum has 20), yet the reply must
    // still be 413.
    QTest::newRow("a length no number holds")
        << "/api/native/send/"
        << "Content-Length: 999999999999999999999999999" << 413;
    // 2000000 is over the 1048576-byte limit for web form pages.
    QTest::newRow("web page over 1 MiB") << "/signup/"
                                         << "Content-Length: 2000000" << 413;
    // Chunked encoding announces no length, so the expected answer is 411 instead of 413.
    QTest::newRow("draft in chunks") << "/api/native/drafts/"
                                     << "Transfer-Encoding: chunked" << 411;
}

void ServiceReliability::oversizedBodiesAreRefusedBeforeTheyArrive() {
    QFETCH(QString, path);
    QFETCH(QString, header);
    QFETCH(int, status);
    // The request stops after the opening of a body. A service that waited for the announced
    // length would never answer, so the refusal must come from the headers.
    const std::string request = "POST " + path.toStdString() +
                                " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
                                "application/json\r\n" +
                                header.toStdString() + "\r\n\r\n{\"subject\":\"";
    const RawExchange exchange = exchangeRaw(service_.port(), request, 3000);
    const std::string statusLine = "HTTP/1.1 " + std::to_string(status) + " ";
    // rfind(statusLine, 0) == 0 tests for a prefix. On failure the received bytes are printed.
    QVERIFY2(exchange.received.rfind(statusLine, 0) == 0, exchange.received.c_str());
    // The service must say Connection: close and then actually close, instead of reading the
    // announced body.
    QVERIFY(exchange.received.find("Connection: close\r\n") != std::string::npos);
    QVERIFY(exchange.closed);
}

void ServiceReliability::bodiesUnderTheirLimitAreRead() {
    // 2 × 1024 × 1024 = 2097152 bytes. Plain 'x' needs no escaping, so the JSON body stays close
    // to that size, well under the 8 MiB draft limit.
    const std::string body(2 * 1024 * 1024, 'x'); // over the default limit, under a draft's
    const Reply stored = service_.post(
        "/api/native/drafts/", {{"id", "large-draft-1"}, {"version", 0}, {"body", body}}, dana_);
    QCOMPARE(stored.status, 200);
    // The stored body must come back whole, not cut at some smaller limit.
    QCOMPARE(stored.json["draft"]["body"].get<std::string>().size(), body.size());
}

void ServiceReliability::malformedJsonIsRefused_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("sentence");
    // 100000 opening and 100000 closing brackets are well-formed JSON, so depth is the only thing
    // wrong with it.
    const QByteArray deep = QByteArray("{\"subject\":") + QByteArray(100000, '[') +
                            QByteArray(100000, ']') + QByteArray("}");
    QTest::newRow("cut off") << QByteArray(R"({"id":"a","subject":)")
                             << "The request body is not valid JSON.";
    // The byte 0xff can never occur in UTF-8.
    QTest::newRow("invalid UTF-8") << QByteArray("{\"id\":\"a\",\"subject\":\"\xff\"}")
                                   << "The request body is not valid JSON.";
    QTest::newRow("nested deeply") << deep << "The request body is nested too deeply.";
    // 200000 unclosed brackets must be refused for depth rather than as cut off, so the depth
    // limit must be hit before the end of the input is reached.
    QTest::newRow("nested deeply, never closed")
        << QByteArray(200000, '[') << "The request body is nested too deeply.";
    // Valid JSON, but an array where an object is required.
    QTest::newRow("not an object")
        << QByteArray("[1]") << "The request body must be a JSON object.";
}

void ServiceReliability::malformedJsonIsRefused() {
    QFETCH(QByteArray, body);
    QFETCH(QString, sentence);
    // postRaw sends the bytes as they are, including the invalid UTF-8 row.
    const Reply reply = service_.postRaw("/api/native/drafts/", body.toStdString(), dana_);
    QCOMPARE(reply.status, 400);
    QCOMPARE(reply.json["error"], sentence.toStdString());
    // The service still answers afterwards, so the deep inputs did not bring it down.
    QCOMPARE(service_.get("/api/native/bootstrap/", dana_).status, 200); // still serving
}

// Delivers a new message with one text/html attachment on every call, then lists its attachments
// using the given token and Host header. It returns a null JSON value if the request fails or the
// status is not 200.
nlohmann::json ServiceReliability::attachmentList(const ServiceProcess& service,
                                                  const std::string& token,
                                                  const std::string& host) const {
    const std::int64_t id = service.deliver(
        {{"to", kDana},
         {"sender", "files@example.com"},
         {"subject", "File"},
         {"body", "x"},
         {"attachments", {{{"name", "a.html"}, {"type", "text/html"}, {"data", "PGI+"}}}}});
    httplib::Client client("127.0.0.1", service.port());
    const auto reply = client.Get("/api/native/messages/" + std::to_string(id) + "/attachments/",
                                  {{"Authorization", "Bearer " + token}, {"Host", host}});
    return reply && reply->status == 200 ? nlohmann::json::parse(reply->body)["attachments"]
                                         : nlohmann::json();
}

void ServiceReliability::downloadLinksIgnoreTheHostHeader() {
    // By default links start with the address the service listens on.
    const auto local = attachmentList(service_, dana_, "attacker.example");
    const std::string url = local[0]["url"];
    QVERIFY2(url.rfind(service_.origin().toStdString() + "/download/", 0) == 0, url.c_str());
    httplib::Client browser("127.0.0.1", service_.port());
    // The origin prefix is stripped to leave a path, which is fetched without an Authorization
    // header, the way a browser would follow the link.
    const auto file = browser.Get(url.substr(service_.origin().toStdString().size()));
    QVERIFY(file && file->status == 200);
    // These headers are expected on an HTML attachment: the browser must not guess another type,
    // and any page it shows is sandboxed with nothing allowed to load.
    QCOMPARE(file->get_header_value("X-Content-Type-Options"), "nosniff");
    QCOMPARE(file->get_header_value("Content-Security-Policy"), "default-src 'none'; sandbox");

    // A separate service given --public-origin. Its links must use that origin, with a single
    // slash before download, even under the forged Host header.
    ServiceProcess published;
    QVERIFY(published.start({"--user", kDanaAccount, "--test-controls", "--public-origin",
                             "https://mail.example.org/"}));
    const std::string token = published.login(kDana, "dana-password-1");
    const auto list = attachmentList(published, token, "attacker.example");
    QVERIFY(list[0]["url"].get<std::string>().rfind("https://mail.example.org/download/", 0) == 0);
}

QTEST_GUILESS_MAIN(ServiceReliability)
#include "test_service_reliability.moc"
