#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace tarnwick::testing {

// One request as the server received it.
struct SeenRequest {
    std::string method;
    std::string path;
    std::multimap<std::string, std::string> query;
    std::multimap<std::string, std::string> headers;
    std::string body;

    std::string header(const std::string& name) const;
    std::string param(const std::string& name) const;
};

// What the server answers. `delay` holds the answer back; `drop` closes the connection
// without any answer.
struct CannedReply {
    int status = 200;
    std::string body = "{}";
    std::string contentType = "application/json";
    std::chrono::milliseconds delay{0};
    bool drop = false;
};

// A real HTTP server on 127.0.0.1 whose answers a test scripts per method and path. Answers
// queued for a route are used in order; the last one repeats. Unscripted routes answer 404.
class ScriptableServer {
public:
    ScriptableServer();
    ~ScriptableServer();

    QString origin() const; // "http://127.0.0.1:PORT"
    void reply(const std::string& method, const std::string& path, CannedReply answer);
    void replyWith(const std::string& method, const std::string& path,
                   std::function<CannedReply(const SeenRequest&)> handler);
    std::vector<SeenRequest> requests() const;
    std::vector<SeenRequest> requestsTo(const std::string& path) const;
    void clearRequests();

private:
    CannedReply answer(const SeenRequest& request);

    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::map<std::string, std::vector<CannedReply>> m_canned;
    std::map<std::string, std::function<CannedReply(const SeenRequest&)>> m_handlers;
    std::vector<SeenRequest> m_requests;
};

} // namespace tarnwick::testing
