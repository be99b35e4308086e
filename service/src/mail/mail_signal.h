#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace tarnwick::service {

// Wakes long polls when mail enters the synchronised set of any user. Waiters compare a
// generation counter, so a delivery between their check and their wait is never missed;
// each waiter then checks its own user's mail in the database.
class MailSignal {
public:
    std::uint64_t generation() const;

    void notifyArrival();

    // Ends every wait at once; used when the service shuts down.
    void shutDown();

    bool isShutDown() const;

    // Waits until the generation differs from `seen`, the deadline passes or the service
    // shuts down.
    void waitForChange(std::uint64_t seen, std::chrono::steady_clock::time_point deadline);

    // Counts the requests that wait: admits one more unless `limit` already wait. Every
    // admitted waiter calls releaseWaiter once when it stops waiting.
    bool admitWaiter(int limit);
    void releaseWaiter();

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t generation_ = 0;
    bool shutDown_ = false;
    int waiters_ = 0;
};

} // namespace tarnwick::service
