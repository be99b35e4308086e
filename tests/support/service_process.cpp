/*
 * Wraps RunningService: it warns when a start fails, and it offers blocking HTTP helpers that each
 * open a fresh httplib client on the service's port and convert the result into a Reply. login,
 * deliver and allChanges are built on post and get. They sign a user in, deliver mail through the
 * test-controls route, and page through the changes feed until a short page arrives.
 */
#include "tests/support/service_process.h"

#include <QTest>

namespace tarnwick::testing {

ServiceProcess::ServiceProcess(const QStringList& users, const QStringList& extra) {
    // The test controls always come first, ahead of any users and extra flags. deliver() posts to
    // the "/__test__/deliver" route.
    QStringList arguments{"--test-controls"};
    for (const QString& user : users)
        arguments << "--user" << user;
    // The result of start() is not kept here; callers check isRunning() instead.
    start(arguments + extra);
}

ServiceProcess::~ServiceProcess() {
    stop();
}

bool ServiceProcess::start(const QStringList& arguments) {
    if (service_.start(arguments))
        return true;
    qWarning("tarnwick-service did not start: %s", qPrintable(service_.errorOutput()));
    return false;
}

void ServiceProcess::stop() {
    service_.stop();
}

int ServiceProcess::terminate(int waitMs) {
    return service_.terminate(waitMs);
}

std::unique_ptr<httplib::Client> ServiceProcess::client() const {
    auto client = std::make_unique<httplib::Client>("127.0.0.1", port());
    // Allows up to 60 seconds for a reply and 5 seconds to connect.
    client->set_read_timeout(60, 0);
    client->set_connection_timeout(5, 0);
    return client;
}

Reply toReply(const httplib::Result& result) {
    Reply reply;
    // A request that got no response keeps status -1, an empty body and a null json value.
    if (!result) {
        return reply;
    }
    reply.status = result->status;
    reply.body = result->body;
    reply.contentType = result->get_header_value("Content-Type");
    // With exceptions turned off, a body that is not JSON parses to a discarded value instead of
    // throwing.
    reply.json = nlohmann::json::parse(reply.body, nullptr, false);
    return reply;
}

namespace {

httplib::Headers headersFor(const std::string& token) {
    httplib::Headers headers;
    // An empty token sends no Authorization header, so the request goes out unauthenticated.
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
    // The body is dumped compactly and sent with postRaw's default "application/json" content
    // type.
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
    // Any status other than 200, or a 200 reply without a "token" field, gives an empty string.
    if (reply.status != 200 || !reply.json.contains("token")) {
        return {};
    }
    return reply.json["token"].get<std::string>();
}

std::int64_t ServiceProcess::deliver(const nlohmann::json& message) const {
    const Reply reply = post("/__test__/deliver", message);
    if (reply.status != 200) {
        qWarning("delivery failed: %d %s", reply.status, reply.body.c_str());
        return 0;
    }
    return reply.json["id"].get<std::int64_t>();
}

nlohmann::json ServiceProcess::allChanges(const std::string& token) const {
    nlohmann::json all = nlohmann::json::array();
    // The cursor starts at 0. After each page it holds the id of that page's last message.
    std::int64_t after = 0;
    while (true) {
        const Reply page = get("/api/native/changes/?after=" + std::to_string(after), token);
        if (page.status != 200) {
            // A failed page returns null rather than the messages gathered so far.
            return nullptr;
        }
        for (const auto& message : page.json["messages"]) {
            all.push_back(message);
            after = message["id"].get<std::int64_t>();
        }
        // A page with fewer than 100 messages ends the loop. With 250 messages the pages hold 100,
        // 100 and 50. With exactly 200, a third request returns an empty page, which ends the
        // loop.
        if (page.json["messages"].size() < 100) {
            return all;
        }
    }
}

} // namespace tarnwick::testing
