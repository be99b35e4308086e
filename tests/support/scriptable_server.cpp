#include "tests/support/scriptable_server.h"

#include <httplib.h>

namespace tarnwick::testing {

// Names compare without regard to case, so "content-type" finds "Content-Type". The first match
// wins, and a missing header gives an empty string.
std::string SeenRequest::header(const std::string& name) const {
    for (const auto& [key, value] : headers)
        if (QByteArray::fromStdString(key).compare(QByteArray::fromStdString(name),
                                                   Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

// A repeated key gives its first value. A missing key gives an empty string, the same as a key
// present with an empty value.
std::string SeenRequest::param(const std::string& name) const {
    auto found = query.find(name);
    return found == query.end() ? std::string() : found->second;
}

ScriptableServer::ScriptableServer() : m_server(std::make_unique<httplib::Server>()) {
    // Requests are served by a pool of 16 threads, so a reply held back by its delay occupies only
    // one of them.
    m_server->new_task_queue = [] { return new httplib::ThreadPool(16); };
    m_server->set_keep_alive_timeout(1);
    auto handle = [this](const httplib::Request& request, httplib::Response& response) {
        SeenRequest seen{request.method, request.path, {}, {}, request.body};
        for (const auto& [key, value] : request.params)
            seen.query.emplace(key, value);
        for (const auto& [key, value] : request.headers)
            seen.headers.emplace(key, value);
        CannedReply canned = answer(seen);
        // The sleep runs on this request's worker thread and holds no lock.
        if (canned.delay.count() > 0)
            std::this_thread::sleep_for(canned.delay);
        if (canned.drop) {
            // A provider that gives up at once makes the server close the connection mid-reply.
            response.set_content_provider(100, "application/json",
                                          [](size_t, size_t, httplib::DataSink&) { return false; });
            return;
        }
        // With an empty content type the body is assigned directly rather than through
        // set_content, so no Content-Type is attached to the reply.
        response.status = canned.status;
        if (canned.contentType.empty())
            response.body = canned.body;
        else
            response.set_content(canned.body, canned.contentType.c_str());
    };
    // The ".*" pattern sends every path of these four methods to the same lambda. Other methods
    // are not routed.
    m_server->Get(".*", handle);
    m_server->Post(".*", handle);
    m_server->Patch(".*", handle);
    m_server->Delete(".*", handle);
    // Binding to any port picks a free one and returns its number, which origin() then reports.
    m_port = m_server->bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // Polls in 1 ms steps until the listening thread is running, so a request sent right after
    // construction does not race the listener.
    while (!m_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

ScriptableServer::~ScriptableServer() {
    // stop() makes listen_after_bind() return, which lets the join below finish.
    m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
}

QString ScriptableServer::origin() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

void ScriptableServer::reply(const std::string& method, const std::string& path,
                             CannedReply answer) {
    std::lock_guard lock(m_mutex);
    // Routes are keyed "METHOD path", for example "GET /api/x". The key must match request.path
    // exactly.
    m_canned[method + " " + path].push_back(std::move(answer));
}

void ScriptableServer::replyWith(const std::string& method, const std::string& path,
                                 std::function<CannedReply(const SeenRequest&)> handler) {
    std::lock_guard lock(m_mutex);
    // Replaces any earlier handler for the route. A handler takes precedence over queued replies
    // for the same route.
    m_handlers[method + " " + path] = std::move(handler);
}

CannedReply ScriptableServer::answer(const SeenRequest& request) {
    std::function<CannedReply(const SeenRequest&)> handler;
    {
        std::lock_guard lock(m_mutex);
        // Every request is logged, including those that end up with a 404.
        m_requests.push_back(request);
        std::string route = request.method + " " + request.path;
        auto scripted = m_handlers.find(route);
        if (scripted != m_handlers.end()) {
            // The handler is copied out and called after the lock is released. A handler may
            // therefore call requests() or reply() without deadlocking, and a slow handler does
            // not block other requests.
            handler = scripted->second;
        } else {
            auto queued = m_canned.find(route);
            if (queued == m_canned.end() || queued->second.empty())
                return CannedReply{404, "{\"error\":\"Not found\"}"};
            CannedReply next = queued->second.front();
            // The front entry is removed only while more than one remains. For example, a queue of
            // [500, 200] answers 500 once and then 200 on every later request.
            if (queued->second.size() > 1)
                queued->second.erase(queued->second.begin());
            return next;
        }
    }
    return handler(request);
}

std::vector<SeenRequest> ScriptableServer::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

std::vector<SeenRequest> ScriptableServer::requestsTo(const std::string& path) const {
    std::vector<SeenRequest> matching;
    // Filters the copy returned by requests(), so the lock is held only while copying.
    for (const auto& request : requests())
        if (request.path == path)
            matching.push_back(request);
    return matching;
}

void ScriptableServer::clearRequests() {
    std::lock_guard lock(m_mutex);
    m_requests.clear();
}

} // namespace tarnwick::testing
