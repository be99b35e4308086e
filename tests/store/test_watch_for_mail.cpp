/*
 * Checks how the mail watch loop spaces its long polls according to the first answer it gets. A
 * local fake server answers bootstrap and changes with canned bodies, and routes every wait
 * request through a handler that timestamps it and records its after parameter in a shared log
 * under a mutex. The first wait receives the scripted answer and each later one a quick no-news
 * reply; the test stops the loop by dropping the token, then compares the gap between the first
 * two polls, the after values sent and how many changes requests were made.
 */
#include "client/store/sync.h"
#include "tests/support/await.h"
#include "tests/support/store_fixture.h"

#include <QElapsedTimer>
#include <QtTest>

#include <mutex>

using namespace tarnwick;
using namespace tarnwick::testing;
using namespace std::chrono_literals;

namespace {

// NewsWithMail and NewsWithoutMail send the same wait reply; they differ only in whether the
// changes endpoint returns message 2.
enum class FirstAnswer { NewsWithMail, NewsWithoutMail, NoNews, Refused, TimedOut };

// Records when each long poll arrived; answers the first as scripted and later ones with
// "nothing new" after a short hold, as the service does.
struct PollLog {
    // Guards arrivals and afters, which both the reply handler and the test read or write.
    std::mutex mutex;
    std::vector<qint64> arrivals; // milliseconds since the test started
    std::vector<std::string> afters;
    QElapsedTimer clock;

    std::size_t count() {
        std::lock_guard lock(mutex);
        return arrivals.size();
    }
};

CannedReply answerFor(FirstAnswer kind) {
    switch (kind) {
    case FirstAnswer::NewsWithMail:
    case FirstAnswer::NewsWithoutMail:
        return {200, "{\"new\":true}"};
    case FirstAnswer::NoNews:
        return {200, "{\"new\":false}"};
    case FirstAnswer::Refused:
        return {500, "{}"};
    case FirstAnswer::TimedOut:
        // The 3000 ms hold outlasts the 600 ms waitTimeout set in the test, so the client gives up
        // before this reply arrives.
        return {200, "{\"new\":false}", "application/json", 3000ms};
    }
    return {};
}

} // namespace

class TestWatchForMail : public QObject {
    Q_OBJECT
private slots:
    void pausesAsTheAnswerSays_data() {
        QTest::addColumn<FirstAnswer>("first");
        QTest::addColumn<int>("minGapMs"); // between the first and second poll
        QTest::addColumn<int>("maxGapMs");
        // Each lower bound is 90% of the expected pause: 720 of 800 ms, 1800 of 2000 ms, and 2340
        // of the 600 ms time-out plus the 2000 ms pause.
        QTest::addColumn<std::string>("secondAfter");
        // Pauses: 800 ms after news without mail, 2 s after a failure; time-out 600 ms. The
        // bounds allow for coarse timers and a busy machine.
        QTest::newRow("news brings mail: no pause")
            << FirstAnswer::NewsWithMail << 0 << 700 << std::string("2");
        // after stays at 1 because only the changes answer for NewsWithMail brings a message with
        // id 2.
        QTest::newRow("news without mail: short pause")
            << FirstAnswer::NewsWithoutMail << 720 << 1900 << std::string("1");
        QTest::newRow("no news: no pause") << FirstAnswer::NoNews << 0 << 700 << std::string("1");
        QTest::newRow("refused: long pause")
            << FirstAnswer::Refused << 1800 << 4000 << std::string("1");
        QTest::newRow("timed out: long pause")
            << FirstAnswer::TimedOut << 2340 << 5000 << std::string("1");
    }
    void pausesAsTheAnswerSays() {
        QFETCH(FirstAnswer, first);
        QFETCH(int, minGapMs);
        QFETCH(int, maxGapMs);
        QFETCH(std::string, secondAfter);
        StoreFixture f;
        // The timings are shortened so the slowest row still brings its second poll within the 8 s
        // wait below.
        f.store.syncTuning.waitTimeout = 600ms;
        f.store.syncTuning.emptyNewsPause = 800ms;
        f.store.syncTuning.quietPause = 2000ms;
        f.store.boxes = recordsOf(mailboxesJson(1));
        f.store.messages = recordsOf({messageJson(1)});
        // One mailbox, message 1 and a full sync at the fake clock's current time form a state
        // that the news answers refresh through the changes endpoint.
        f.store.lastFullSync = f.fakes.clock->current;
        f.server.reply("GET", "/api/native/bootstrap/", {200, bootstrapJson(1)});
        QJsonArray fresh;
        if (first == FirstAnswer::NewsWithMail)
            fresh.append(messageJson(2));
        f.server.reply("GET", "/api/native/changes/", {200, jsonText({{"messages", fresh}})});
        PollLog log;
        log.clock.start();
        f.server.replyWith("GET", "/api/native/wait/", [&](const SeenRequest& request) {
            std::size_t index;
            {
                std::lock_guard lock(log.mutex);
                index = log.arrivals.size();
                log.arrivals.push_back(log.clock.elapsed());
                log.afters.push_back(request.param("after"));
            }
            // Only the first poll gets the scripted answer; later ones reply "nothing new" after
            // 50 ms so the loop keeps turning until it is stopped.
            return index == 0 ? answerFor(first)
                              : CannedReply{200, "{\"new\":false}", "application/json", 50ms};
        });

        auto watching = f.store.watchForMail();
        QVERIFY(f.store.watching);
        // A second call while the first loop runs must finish within 100 ms, since only one loop
        // may run per store.
        testing::await(f.store.watchForMail(), 100); // one loop per store: returns at once
        QTRY_VERIFY_WITH_TIMEOUT(log.count() >= 2, 8000);
        // Dropping the token is what ends the loop; the wait after it allows for a poll still in
        // flight.
        f.store.token.reset();
        testing::await(std::move(watching), 5000);

        QVERIFY(!f.store.watching);
        std::lock_guard lock(log.mutex);
        qint64 gap = log.arrivals[1] - log.arrivals[0];
        QVERIFY2(gap >= minGapMs && gap <= maxGapMs, qPrintable(QString::number(gap)));
        QCOMPARE(log.afters[0], std::string("1"));
        QCOMPARE(log.afters[1], secondAfter);
        const bool refreshed =
            first == FirstAnswer::NewsWithMail || first == FirstAnswer::NewsWithoutMail;
        // The changes endpoint is asked exactly once after news and never otherwise, hence the
        // bool counted as 0 or 1.
        QCOMPARE(f.server.requestsTo("/api/native/changes/").size(), std::size_t(refreshed));
    }
};

QTEST_GUILESS_MAIN(TestWatchForMail)
#include "test_watch_for_mail.moc"
