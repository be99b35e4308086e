/*
 * Holds the faults that tests control, under one mutex, because requests are handled on many
 * threads. take consumes path faults in the order they were added. apply turns the taken fault
 * into a delay, then a dropped connection, a canned reply or the normal reply. For a drop after
 * handling, apply marks the request so that afterHandling drops it before the reply is written.
 * Mailbox faults are looked up by id and last until clear.
 */
#include "testing/fault_injector.h"

#include "http/connection_drop.h"

#include <chrono>
#include <thread>

namespace tarnwick::service {

void FaultInjector::add(Fault fault) {
    std::lock_guard lock(mutex_);
    faults_.push_back(std::move(fault));
}

void FaultInjector::failMailbox(std::int64_t mailboxId, MailboxFault fault) {
    std::lock_guard lock(mutex_);
    mailboxFaults_[mailboxId] = std::move(fault);
}

std::optional<MailboxFault> FaultInjector::mailboxFault(std::int64_t mailboxId) {
    std::lock_guard lock(mutex_);
    const auto found = mailboxFaults_.find(mailboxId);
    if (found == mailboxFaults_.end()) {
        return std::nullopt;
    }
    return found->second;
}

void FaultInjector::clear() {
    std::lock_guard lock(mutex_);
    faults_.clear();
    mailboxFaults_.clear();
}

std::optional<Fault> FaultInjector::take(const std::string& path) {
    std::lock_guard lock(mutex_);
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        // The first added fault whose prefix starts the path wins, even when a later fault has a
        // longer prefix.
        if (path.compare(0, it->pathPrefix.size(), it->pathPrefix) == 0) {
            // A pass-through uses up none of the fault's hits, yet still ends the search, so a
            // later fault for the same path is not tried on this request.
            if (it->passFirst > 0) {
                --it->passFirst;
                return std::nullopt;
            }
            Fault fault = *it;
            // Example: with times 2, the second hit brings remaining to 0 and erases the fault.
            if (--it->remaining <= 0) {
                faults_.erase(it);
            }
            return fault;
        }
    }
    return std::nullopt;
}

httplib::Server::HandlerResponse FaultInjector::apply(const httplib::Request& req,
                                                      httplib::Response& res) {
    const auto fault = take(req.path);
    if (!fault) {
        return httplib::Server::HandlerResponse::Unhandled;
    }
    // The delay comes before every outcome, including the normal reply.
    if (fault->delayMs > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(fault->delayMs));
    }
    if (fault->drop == DropPoint::AfterHandling) {
        PendingDrop::mark(req, PendingDrop::Moment::BeforeReply);
        return httplib::Server::HandlerResponse::Unhandled;
    }
    if (fault->drop == DropPoint::BeforeHandling) {
        dropConnection(req);
        res.status = 500;
        res.set_header("Connection", "close");
        return httplib::Server::HandlerResponse::Handled;
    }
    if (fault->status) {
        res.status = *fault->status;
        res.set_content(fault->body, fault->contentType);
        return httplib::Server::HandlerResponse::Handled;
    }
    // A fault with only a delay lets the request go on to normal routing.
    return httplib::Server::HandlerResponse::Unhandled;
}

void FaultInjector::afterHandling(const httplib::Request& req) {
    PendingDrop::dropIfMarked(req, PendingDrop::Moment::BeforeReply);
}

} // namespace tarnwick::service
