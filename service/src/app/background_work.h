#pragma once

#include "db/database.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

namespace tarnwick::service {

// The service's one background thread: it sends scheduled drafts when they are due, wakes
// snoozed messages, and (when asked) delivers a demo message every few seconds.
class BackgroundWork {
public:
    struct Settings {
        std::optional<std::int64_t> demoUser;
        int deliverEverySeconds = 0;
        std::uint64_t demoSeed = 1;
    };

    BackgroundWork(Database& db, Settings settings);
    BackgroundWork(const BackgroundWork&) = delete;
    BackgroundWork& operator=(const BackgroundWork&) = delete;
    ~BackgroundWork();

    void start();
    void stop();

private:
    void runOnce(std::int64_t nowMs);
    void loop();
    void sendDueDrafts(std::int64_t nowMs);
    void wakeSnoozed(std::int64_t nowMs);
    void deliverDemoMail(std::int64_t nowMs);

    Database& db_;
    Settings settings_;
    std::int64_t nextDemoDelivery_ = 0;
    std::uint64_t demoCounter_ = 0;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace tarnwick::service
