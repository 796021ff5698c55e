#include "async/Async.h"

#include <QTimer>
#include <gtest/gtest.h>

using namespace nelvo;
using namespace std::chrono_literals;

namespace {

Task<void> record(Duration delay, std::vector<int>& order, int mark) {
    co_await Clock::current().sleepFor(delay);
    order.push_back(mark);
}

Task<void> recordAt(Instant deadline, std::vector<int>& order, int mark) {
    co_await Clock::current().sleepUntil(deadline);
    order.push_back(mark);
}

} // namespace

TEST(VirtualClock, WakesSleepersInDeadlineOrderAndMovesWallTime) {
    VirtualClock clock;
    ScopedClock scope(clock);
    const WallTime wallStart = clock.wallNow();
    std::vector<int> order;
    auto late = spawn([&] { return record(3s, order, 3); });
    auto early = spawn([&] { return record(1s, order, 1); });
    auto tie = spawn([&] { return record(1s, order, 2); });
    waitFor(late);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(clock.wallNow() - wallStart, 3s);
    waitFor(early);
    waitFor(tie);
}

TEST(VirtualClock, ManualAdvanceStopsAtEachDeadlineOnTheWay) {
    VirtualClock clock;
    ScopedClock scope(clock);
    clock.setAutoAdvance(false);
    int ticks = 0;
    auto ticker = spawn([&]() -> Task<void> {
        for (;;) {
            co_await Clock::current().sleepFor(10s);
            ++ticks;
        }
    });
    clock.advance(35s);
    EXPECT_EQ(ticks, 3);
    clock.advance(5s);
    EXPECT_EQ(ticks, 4);
    ticker.cancel();
    EXPECT_THROW(waitFor(ticker), TaskCancelled);
}

TEST(VirtualClock, PastDeadlineReturnsAtOnce) {
    VirtualClock clock;
    ScopedClock scope(clock);
    const Instant start = clock.now();
    waitFor([&]() -> Task<void> { co_await clock.sleepUntil(start - 1s); });
    EXPECT_EQ(clock.now(), start);
}

TEST(SystemClock, SleepsInRealTime) {
    Clock& clock = Clock::current();
    ASSERT_EQ(&clock, &SystemClock::instance());
    const Instant start = clock.now();
    const auto steadyStart = std::chrono::steady_clock::now();
    std::vector<int> order;
    auto second = spawn([&] { return recordAt(start + 40ms, order, 2); });
    auto first = spawn([&] { return recordAt(start + 20ms, order, 1); });
    waitFor(second);
    waitFor(first);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_GE(clock.now() - start, 40ms);
    EXPECT_GE(std::chrono::steady_clock::now() - steadyStart, 40ms);
    EXPECT_LT(std::chrono::steady_clock::now() - steadyStart, 2s);
}

// A peer answering in real time against a 5 s virtual time limit: without a grace period the
// idle loop jumps straight to the limit; with one, a prompt answer wins. The grace is far longer
// than the answer takes, so a loaded machine cannot make the answer lose; it costs nothing, since
// the answer ends the wait.
TEST(VirtualClock, IdleGraceLetsRealTimePeersAnswer) {
    struct Row {
        std::chrono::milliseconds grace;
        int peerAnswersAfterMs;
        bool answerWins;
    };
    for (const Row row : {Row{0ms, 200, false}, Row{10s, 10, true}}) {
        VirtualClock clock;
        ScopedClock scope(clock);
        clock.setIdleGrace(row.grace);
        Completion<void> answer;
        QTimer peer;
        peer.setSingleShot(true);
        QObject::connect(&peer, &QTimer::timeout, [answer] { answer.succeed(); });
        peer.start(row.peerAnswersAfterMs);
        auto limit = spawn([]() -> Task<void> { co_await Clock::current().sleepFor(5s); });
        auto waiting = spawn([answer, limit]() -> Task<bool> {
            Completion<bool> first;
            auto onAnswer = spawn([answer, first]() -> Task<void> {
                co_await answer;
                first.succeed(true);
            });
            limit.onFinished([first] { first.succeed(false); });
            const bool answered = co_await first;
            onAnswer.cancel();
            co_return answered;
        });
        EXPECT_EQ(waitFor(waiting), row.answerWins) << row.grace.count() << " ms grace";
        clock.setIdleGrace(0ms); // the limit need not wait out the grace as well
        waitFor(limit);
        clock.settle();
    }
}

// Removing the earliest sleep re-arms the timer for the next one instead of losing it.
TEST(SystemClock, CancelledEarliestSleepLeavesTheOthersOnTime) {
    const auto steadyStart = std::chrono::steady_clock::now();
    std::vector<int> order;
    auto cancelled = spawn([&] { return record(10ms, order, 1); });
    auto kept = spawn([&] { return record(30ms, order, 2); });
    // Runs right after both sleeps are registered (tasks start in spawn order), before either
    // fires.
    auto canceller = spawn([cancelled]() -> Task<void> {
        cancelled.cancel();
        co_return;
    });
    EXPECT_THROW(waitFor(cancelled), TaskCancelled);
    waitFor(kept);
    waitFor(canceller);
    EXPECT_EQ(order, (std::vector<int>{2}));
    EXPECT_GE(std::chrono::steady_clock::now() - steadyStart, 30ms);
    EXPECT_LT(std::chrono::steady_clock::now() - steadyStart, 1s);
}

// The system clock wakes once for sleeps due close together, at the latest deadline that leaves
// none of them later than its slack, and never before the earliest.
TEST(TimerQueue, WakesForTheLatestDeadlineWithinEverySleepsSlack) {
    struct Planned {
        Duration deadline;
        Duration slack;
    };
    struct Row {
        const char* what;
        std::vector<Planned> sleeps;
        Duration wake;
    };
    const std::vector<Row> rows{
        {"one sleep", {{10s, 50ms}}, 10s},
        {"the next within the first's slack", {{10s, 50ms}, {10s + 2ms, 225ms}}, 10s + 2ms},
        {"the next beyond the first's slack", {{10s, 50ms}, {10s + 60ms, 225ms}}, 10s},
        {"a sleep without slack holds the later ones back",
         {{10s, 1s}, {10s + 200ms, 0ms}, {10s + 500ms, 1s}},
         10s + 200ms},
        {"added out of order", {{10s + 20ms, 1s}, {10s, 30ms}, {10s + 40ms, 1s}}, 10s + 20ms},
    };
    const Instant start{};
    for (const Row& row : rows) {
        TimerQueue queue;
        for (const Planned& sleep : row.sleeps)
            queue.add(start + sleep.deadline, sleep.slack, Completion<void>());
        EXPECT_EQ(queue.nextWake(), start + row.wake) << row.what;
    }
}

TEST(TimerQueue, RemovingTheSleepThatHeldTheWakeBackLetsItMoveLater) {
    TimerQueue queue;
    const Instant start{};
    int changes = 0;
    queue.changed = [&changes] { ++changes; };
    queue.add(start + 10s, 1s, Completion<void>());
    const TimerQueue::Key strict = queue.add(start + 10s + 100ms, 0ms, Completion<void>());
    queue.add(start + 10s + 300ms, 1s, Completion<void>());
    EXPECT_EQ(queue.nextWake(), start + 10s + 100ms);
    queue.remove(strict);
    EXPECT_EQ(queue.nextWake(), start + 10s + 300ms);
    EXPECT_EQ(changes, 4);
    // Waking then ends both, the first one 300 ms late and within its slack.
    EXPECT_EQ(queue.fireDue(start + 10s + 300ms), 2);
    EXPECT_EQ(queue.nextWake(), std::nullopt);
}
