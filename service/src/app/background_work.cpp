/*
 * Runs the service's timed jobs on one thread. start schedules the first demo delivery and
 * launches loop, which calls runOnce about every 250 ms until stop sets stopping_ under the mutex
 * and wakes it. runOnce sends due drafts, wakes snoozed messages, and delivers demo mail when a
 * demo user is set and its time has come. Each job opens its own transactions, so mutex_ guards
 * only stopping_.
 */
#include "app/background_work.h"

#include "demo/demo_generator.h"
#include "http/api_error.h"
#include "mail/drafts.h"
#include "mail/sending.h"
#include "util/time_util.h"

namespace tarnwick::service {

namespace {

constexpr auto kTick = std::chrono::milliseconds(250);

} // namespace

BackgroundWork::BackgroundWork(Database& db, Settings settings) : db_(db), settings_(settings) {}

BackgroundWork::~BackgroundWork() {
    stop();
}

void BackgroundWork::start() {
    // The first delivery waits a full interval: with deliverEverySeconds 10 and now at 1 000 000
    // ms, it is due at 1 010 000.
    nextDemoDelivery_ = nowMs() + settings_.deliverEverySeconds * 1000LL;
    thread_ = std::thread([this] { loop(); });
}

void BackgroundWork::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void BackgroundWork::loop() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        // The lock is released while the jobs run, so stop() can set stopping_ without waiting for
        // database work to end.
        lock.unlock();
        runOnce(nowMs());
        lock.lock();
        // The predicate ends the wait at once when stop was asked for, so stopping does not wait
        // out the rest of the tick.
        wake_.wait_for(lock, kTick, [this] { return stopping_; });
    }
}

void BackgroundWork::runOnce(std::int64_t now) {
    sendDueDrafts(now);
    wakeSnoozed(now);
    if (settings_.demoUser && settings_.deliverEverySeconds > 0 && now >= nextDemoDelivery_) {
        deliverDemoMail(now);
        nextDemoDelivery_ = now + settings_.deliverEverySeconds * 1000LL;
    }
}

void BackgroundWork::sendDueDrafts(std::int64_t now) {
    std::vector<std::pair<std::int64_t, std::int64_t>> due;
    {
        Transaction tx(db_);
        due = dueDrafts(tx, now);
    }
    for (const auto& [userId, draftRow] : due) {
        Transaction tx(db_);
        try {
            sendDraftNow(tx, userId, draftRow, {});
        } catch (const ApiError&) {
            // The draft can no longer be sent (its mailbox was removed, say): it stays a
            // draft without a schedule, so the user sees it and nothing is lost.
            scheduleDraft(tx, draftRow, std::nullopt);
        }
        tx.commit();
    }
}

// A snoozed message comes back unread when its time has come, on every device.
void BackgroundWork::wakeSnoozed(std::int64_t now) {
    Transaction tx(db_);
    // Setting snooze_woken means a message is woken once, and later runs skip it even though
    // snoozed_until stays in the past.
    tx.run("UPDATE messages SET is_read = 0, snooze_woken = 1 WHERE snoozed_until IS NOT NULL "
           "AND snooze_woken = 0 AND snoozed_until <= ?",
           now);
    tx.commit();
}

void BackgroundWork::deliverDemoMail(std::int64_t now) {
    // The counter goes up on every call, so two deliveries at the same millisecond with the same
    // seed still get different random streams.
    demo::DemoRandom random(settings_.demoSeed * 7919 + static_cast<std::uint64_t>(now) +
                            ++demoCounter_);
    Transaction tx(db_);
    const auto live = demo::nextLiveMail(tx, *settings_.demoUser, random, now);
    if (live) {
        deliverToMailbox(tx, live->mailboxId, "inbox", live->mail);
    }
    tx.commit();
}

} // namespace tarnwick::service
