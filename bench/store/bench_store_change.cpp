// A store change over 50,000 and 100,000 generated messages: how long from the change (a
// message read, flagged, archived, one arrival) to the counts and the visible list current.
// "full" is the whole recount and list computation every change cost before the counts and
// the list were kept current (what mailCounts and visibleNow did then: a hash of each list, a
// count of all mail, the list filtered and sorted); "kept" is mailCounts and visibleNow now.
//
//   bench_store_change [rounds] [full|kept]   (both unless one is named)

#include "bench/search/mail_generator.h"
#include "client/base/json_keys.h"
#include "client/base/message_time.h"
#include "client/store/arrivals.h"
#include "client/store/mail_store.h"
#include "client/views/mail_counts.h"
#include "client/views/visible_list.h"
#include "client/views/visible_memo.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace tarnwick;

namespace {

const Key flaggedKey("flagged");

struct Figure {
    std::vector<double> ms;
    void print(const char* name) {
        std::sort(ms.begin(), ms.end());
        std::printf("    %-28s median %6.2f ms  max %6.2f ms  (%zu runs)\n", name,
                    ms[ms.size() / 2], ms.back(), ms.size());
    }
};

// The recount and list computation that every change cost before.
void computeInFull(const MailStore& store) {
    volatile quint64 sink = listIdentity(store.messages) ^ listIdentity(store.drafts);
    sink = sink + quint64(countMail(store.messages, store.drafts, nowMs()).unread);
    sink = sink + listIdentity(store.messages) + visible(store).size();
}

// The list the screen holds, as the message list does between two notifications: a list
// changed in place would be seen changing under it, so a change gives a new list.
std::shared_ptr<const RecordList> shownOnScreen;

void bringCurrent(const MailStore& store) {
    volatile size_t sink = size_t(mailCounts(store).unread);
    shownOnScreen = visibleNow(store);
    sink = sink + shownOnScreen->size();
}

double timeIt(const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

Record arrival(qint64 id) {
    Record message;
    message.setInteger("id", id);
    message.setText("address", QStringLiteral("me@work.example"));
    message.setText("folder", QStringLiteral("inbox"));
    message.setText("subject", QStringLiteral("Just arrived %1").arg(id));
    message.setText("received_at", QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
    message.setBool("is_read", false);
    return *Record::parse(message.toJsonText());
}

// One kind of change, `rounds` times, each followed by the counts and list brought current.
void measure(MailStore& store, int rounds, const std::function<void(int round)>& change,
             const std::function<void(const MailStore&)>& current, Figure& figure) {
    for (int round = 0; round < rounds; ++round)
        figure.ms.push_back(timeIt([&] {
            change(round);
            current(store);
        }));
}

void runWith(MailStore& store, int rounds, bool kept, qint64& nextId) {
    const auto current = kept ? std::function<void(const MailStore&)>(bringCurrent)
                              : std::function<void(const MailStore&)>(computeInFull);
    current(store); // the screen shows the list already
    std::printf("  %s:\n", kept ? "kept" : "full");
    const auto shownAt = [&](int round) { return (*visibleNow(store))[size_t(round % 40)]; };
    Figure read, flag, archive, arrive;
    measure(
        store, rounds,
        [&](int round) {
            Record message = store.messages[size_t(round % 40)];
            message.setBool(jsonKeys::isRead, !message.isTrue(jsonKeys::isRead));
        },
        current, read);
    read.print("read toggle");
    measure(
        store, rounds,
        [&](int round) {
            Record message = store.messages[size_t(round % 40)];
            message.setBool(flaggedKey, !message.isTrue(flaggedKey));
        },
        current, flag);
    flag.print("flag toggle");
    for (int round = 0; round < rounds; ++round) {
        const qint64 id = shownAt(round).integer(jsonKeys::id).value_or(0);
        archive.ms.push_back(timeIt([&] {
            auto at = std::find_if(store.messages.begin(), store.messages.end(),
                                   [&](const Record& m) { return m.integer(jsonKeys::id) == id; });
            store.messages.erase(at);
            current(store);
        }));
    }
    archive.print("archive");
    measure(
        store, rounds, [&](int) { mergeArrivals(store.messages, {arrival(nextId++)}); }, current,
        arrive);
    arrive.print("one arrival");
}

void run(int count, int rounds, const QString& only) {
    MailStore store;
    store.persistCache = false;
    store.messages = bench::generateMessages(count, 7);
    store.messages.reserve(store.messages.size() + size_t(rounds) * 4);
    std::printf("%d messages, All inboxes:\n", count);
    qint64 nextId = 2000000000000LL;
    if (only != QLatin1String("kept"))
        runWith(store, rounds, false, nextId);
    if (only != QLatin1String("full"))
        runWith(store, rounds, true, nextId);
    shownOnScreen.reset();
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 24;
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    for (int count : {50000, 100000})
        run(count, rounds, only);
    return 0;
}
