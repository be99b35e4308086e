/*
 * Keeps MailSignal's shared state under one mutex: a generation counter raised on each arrival, a
 * shut-down flag and a count of admitted waiters. Notifications are sent after the lock is
 * released, and waitForChange's predicate re-checks both conditions, so a spurious wakeup does not
 * end a wait early.
 */
#include "mail/mail_signal.h"

namespace tarnwick::service {

std::uint64_t MailSignal::generation() const {
    std::lock_guard lock(mutex_);
    return generation_;
}

void MailSignal::notifyArrival() {
    {
        std::lock_guard lock(mutex_);
        ++generation_;
    }
    changed_.notify_all();
}

void MailSignal::shutDown() {
    {
        std::lock_guard lock(mutex_);
        shutDown_ = true;
    }
    changed_.notify_all();
}

bool MailSignal::isShutDown() const {
    std::lock_guard lock(mutex_);
    return shutDown_;
}

void MailSignal::waitForChange(std::uint64_t seen, std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    changed_.wait_until(lock, deadline, [&] { return shutDown_ || generation_ != seen; });
}

bool MailSignal::admitWaiter(int limit) {
    std::lock_guard lock(mutex_);
    // A limit of zero or less admits nobody.
    if (waiters_ >= limit) {
        return false;
    }
    ++waiters_;
    return true;
}

void MailSignal::releaseWaiter() {
    std::lock_guard lock(mutex_);
    --waiters_;
}

} // namespace tarnwick::service
