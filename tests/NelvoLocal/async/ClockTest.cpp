#include "async/Async.h"

#include <gtest/gtest.h>

using namespace nelvo;
using namespace std::chrono_literals;

namespace {

Task<void> record(Duration delay, std::vector<int>& order, int mark) {
    co_await Clock::current().sleepFor(delay);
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
    auto second = spawn([&] { return record(40ms, order, 2); });
    auto first = spawn([&] { return record(20ms, order, 1); });
    waitFor(second);
    waitFor(first);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_GE(clock.now() - start, 40ms);
    EXPECT_GE(std::chrono::steady_clock::now() - steadyStart, 40ms);
    EXPECT_LT(std::chrono::steady_clock::now() - steadyStart, 2s);
}
