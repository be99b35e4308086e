/*
 * Checks that Chain runs coroutine steps one after another in the order they were added, even when
 * a later step would finish sooner. An exception stays with the task of the step that threw, and
 * the next step still runs. drain() waits for every step added so far and returns at once on an
 * idle chain.
 */
#include "client/base/chain.h"
#include "tests/support/await.h"

#include <QCoroTimer>
#include <QtTest>

using namespace tarnwick;
using namespace std::chrono_literals;

class TestChain : public QObject {
    Q_OBJECT
private slots:
    void runsInOrderAndFailuresStayWithTheirCaller() {
        Chain chain;
        QStringList log;
        // Each step logs its start and end around a pause, so any interleaving would show in the
        // log. The 0 ms step added second must still wait for the 50 ms first step.
        auto step = [&](QString name, std::chrono::milliseconds pause, bool fail) {
            return chain.run([&log, name, pause, fail]() -> QCoro::Task<int> {
                log << name + " start";
                co_await QCoro::sleepFor(pause);
                log << name + " end";
                if (fail)
                    throw std::runtime_error("failed");
                co_return 1;
            });
        };
        auto slow = step("a", 50ms, true);
        auto fast = step("b", 0ms, false);
        QVERIFY(chain.busy());
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, testing::await(std::move(slow)));
        QCOMPARE(testing::await(std::move(fast)), 1);
        QCOMPARE(log, (QStringList{"a start", "a end", "b start", "b end"}));
        QVERIFY(!chain.busy());
    }

    void drainWaitsForEverythingAppendedSoFar() {
        Chain chain;
        int finished = 0;
        for (int i = 0; i < 3; ++i) {
            // An immediately invoked coroutine lambda. QCoro tasks start eagerly, so each call
            // queues its step on the chain without being awaited.
            [](Chain& c, int& done) -> QCoro::Task<> {
                co_await c.run([&done]() -> QCoro::Task<> {
                    co_await QCoro::sleepFor(10ms);
                    ++done;
                });
            }(chain, finished);
        }
        testing::await(chain.drain());
        QCOMPARE(finished, 3);
        testing::await(chain.drain()); // an idle chain drains at once
    }
};

QTEST_GUILESS_MAIN(TestChain)
#include "test_chain.moc"
