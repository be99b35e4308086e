/*
 * Starts the service binary named by an environment variable with a database in a temporary
 * folder, learns its port from the first line it prints, and sends HTTP requests to it, returning
 * each answer as a Reply. Every request method builds a new client against the stored port, so
 * start must succeed before any call. The destructor stops the child. Login, delivery and change
 * paging are built on post and get.
 */
#include "service_process.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QTest>

#include <signal.h>
#include <sys/prctl.h>

namespace tarnwick::testing {

ServiceProcess::~ServiceProcess() {
    // Ends the child when the fixture goes, so no service outlives its test.
    stop();
}

bool ServiceProcess::start(const QStringList& arguments) {
    const QString binary = qEnvironmentVariable("TARNWICK_SERVICE_BIN");
    if (binary.isEmpty() || !folder_.isValid()) {
        qWarning("TARNWICK_SERVICE_BIN is not set or no temporary folder");
        return false;
    }
    // Port 0 lets the service choose a free port, which start then reads back. Caller arguments
    // come after these defaults.
    QStringList all = {"--port", "0", "--db", folder_.filePath("service.db")};
    all += arguments;
    process_.setProgram(binary);
    process_.setArguments(all);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // If the test dies, the service goes with it instead of holding the test's output open.
    process_.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    process_.start();
    const QRegularExpression listening(R"(^listening on http://127\.0\.0\.1:(\d+)\s*$)");
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        if (process_.canReadLine()) {
            const QString line = QString::fromUtf8(process_.readLine());
            const auto match = listening.match(line);
            if (!match.hasMatch()) {
                qWarning("unexpected first line: %s", qPrintable(line));
                return false;
            }
            port_ = match.captured(1).toInt();
            return true;
        }
        // A service that exits before announcing ends the wait at once instead of after the full
        // 60 seconds.
        if (process_.state() == QProcess::NotRunning) {
            break;
        }
        // Waits at most 100 ms per round, so the deadline and the process state are checked again.
        process_.waitForReadyRead(100);
    }
    qWarning("tarnwick-service did not start");
    return false;
}

void ServiceProcess::stop() {
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        // Escalates to kill when the service ignores terminate for 10 seconds.
        if (!process_.waitForFinished(10000)) {
            process_.kill();
            process_.waitForFinished();
        }
    }
}

int ServiceProcess::terminate(int waitMs) {
    process_.terminate();
    // Gives -1 both for a timeout and for an abnormal exit such as a crash, so only a clean exit
    // yields the service's own code.
    if (!process_.waitForFinished(waitMs) || process_.exitStatus() != QProcess::NormalExit) {
        return -1;
    }
    return process_.exitCode();
}

std::unique_ptr<httplib::Client> ServiceProcess::client() const {
    // A new client for each request, with a 60-second read timeout and a 5-second connection
    // timeout.
    auto client = std::make_unique<httplib::Client>("127.0.0.1", port_);
    client->set_read_timeout(60, 0);
    client->set_connection_timeout(5, 0);
    return client;
}

Reply toReply(const httplib::Result& result) {
    Reply reply;
    // A transport failure leaves the Reply default-constructed.
    if (!result) {
        return reply;
    }
    reply.status = result->status;
    reply.body = result->body;
    reply.contentType = result->get_header_value("Content-Type");
    // Parses without exceptions, so a body that is not JSON yields a discarded value instead of
    // throwing.
    reply.json = nlohmann::json::parse(reply.body, nullptr, false);
    return reply;
}

namespace {

httplib::Headers headersFor(const std::string& token) {
    httplib::Headers headers;
    // An empty token sends no Authorization header.
    if (!token.empty()) {
        headers.emplace("Authorization", "Bearer " + token);
    }
    return headers;
}

} // namespace

Reply ServiceProcess::get(const std::string& path, const std::string& token) const {
    return toReply(client()->Get(path, headersFor(token)));
}

Reply ServiceProcess::post(const std::string& path, const nlohmann::json& body,
                           const std::string& token) const {
    return postRaw(path, body.dump(), token);
}

Reply ServiceProcess::postRaw(const std::string& path, const std::string& body,
                              const std::string& token, const std::string& contentType) const {
    return toReply(client()->Post(path, headersFor(token), body, contentType));
}

Reply ServiceProcess::patch(const std::string& path, const nlohmann::json& body,
                            const std::string& token) const {
    return toReply(client()->Patch(path, headersFor(token), body.dump(), "application/json"));
}

Reply ServiceProcess::del(const std::string& path, const std::string& token) const {
    return toReply(client()->Delete(path, headersFor(token)));
}

std::string ServiceProcess::login(const std::string& email, const std::string& password) const {
    const Reply reply =
        post("/api/native/login/",
             {{"email", email}, {"password", password}, {"device", "Tarnwick test"}});
    // An empty string marks a failed login.
    if (reply.status != 200 || !reply.json.contains("token")) {
        return {};
    }
    return reply.json["token"].get<std::string>();
}

std::int64_t ServiceProcess::deliver(const nlohmann::json& message) const {
    const Reply reply = post("/__test__/deliver", message);
    // A failed delivery returns 0 instead of an id.
    if (reply.status != 200) {
        qWarning("delivery failed: %d %s", reply.status, reply.body.c_str());
        return 0;
    }
    return reply.json["id"].get<std::int64_t>();
}

nlohmann::json ServiceProcess::allChanges(const std::string& token) const {
    nlohmann::json all = nlohmann::json::array();
    std::int64_t after = 0;
    while (true) {
        // Each page starts after the last id received. For example, pages of 100, 100 and 50
        // messages end after the third.
        const Reply page = get("/api/native/changes/?after=" + std::to_string(after), token);
        if (page.status != 200) {
            // A failure on any page returns null and drops the messages already gathered.
            return nullptr;
        }
        for (const auto& message : page.json["messages"]) {
            all.push_back(message);
            after = message["id"].get<std::int64_t>();
        }
        if (page.json["messages"].size() < 100) {
            return all;
        }
    }
}

} // namespace tarnwick::testing
