#pragma once

#include <httplib.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick::service {

// A failure that the test controls make the service produce for requests whose path
// starts with `pathPrefix`: a delay, then either a dropped connection, a reply of its
// own, or (with neither) the normal reply.
struct Fault {
    std::string pathPrefix;
    std::optional<int> status;
    std::string body;
    std::string contentType = "application/json";
    int delayMs = 0;
    bool close = false;
    int remaining = 1; // how many more requests it hits
    int passFirst = 0; // how many matching requests still go through untouched before it hits
};

class FaultInjector {
public:
    void add(Fault fault);
    void clear();

    // The first fault for this path, counted as used once.
    std::optional<Fault> take(const std::string& path);

    // Applies a fault, if one matches, before the request is routed. Returns Handled when
    // the fault answered (or dropped) the request itself.
    httplib::Server::HandlerResponse apply(const httplib::Request& req, httplib::Response& res);

private:
    std::mutex mutex_;
    std::vector<Fault> faults_;
};

} // namespace tarnwick::service
