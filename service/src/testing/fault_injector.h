#pragma once

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick::service {

// When a dropped connection is dropped: before the request is handled (nothing happened,
// as when a request is lost on its way) or after (the work is done, only the reply is lost).
enum class DropPoint { None, BeforeHandling, AfterHandling };

// A failure that the test controls make the service produce for requests whose path
// starts with `pathPrefix`: a delay, then either a dropped connection, a reply of its
// own, or (with neither) the normal reply.
struct Fault {
    std::string pathPrefix;
    std::optional<int> status;
    std::string body;
    std::string contentType = "application/json";
    int delayMs = 0;
    DropPoint drop = DropPoint::None;
    int remaining = 1; // how many more requests it hits
    int passFirst = 0; // how many matching requests still go through untouched before it hits
};

// A mailbox whose provider the test controls pretend to be out of reach: every live read of
// it and its part of search in all folders fail with this reply, until the faults are cleared.
struct MailboxFault {
    int status = 502;
    nlohmann::json body; // the JSON reply, with at least "error"
};

class FaultInjector {
public:
    void add(Fault fault);
    void failMailbox(std::int64_t mailboxId, MailboxFault fault);
    std::optional<MailboxFault> mailboxFault(std::int64_t mailboxId);
    // Ends every fault, those of mailboxes too.
    void clear();

    // The first fault for this path, counted as used once.
    std::optional<Fault> take(const std::string& path);

    // Applies a fault, if one matches, before the request is routed. Returns Handled when
    // the fault answered (or dropped) the request itself.
    httplib::Server::HandlerResponse apply(const httplib::Request& req, httplib::Response& res);

    // Called once the request was handled and before its reply is written: drops the
    // connection when the fault that apply() took asked for that. Every request passes here
    // on the thread that handled it.
    void afterHandling(const httplib::Request& req);

private:
    std::mutex mutex_;
    std::vector<Fault> faults_;
    std::map<std::int64_t, MailboxFault> mailboxFaults_;
};

} // namespace tarnwick::service
