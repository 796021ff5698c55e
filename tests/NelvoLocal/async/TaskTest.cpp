#include "async/Async.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace nelvo;
using namespace std::chrono_literals;

namespace {

Task<int> answerAfter(Duration delay, int value) {
    co_await Clock::current().sleepFor(delay);
    co_return value;
}

Task<int> sumOfTwo() {
    const int first = co_await answerAfter(1s, 20);
    const int second = co_await answerAfter(2s, 22);
    co_return first + second;
}

class TaskTest : public testing::Test {
protected:
    void TearDown() override { clock.settle(); }

    VirtualClock clock;
    ScopedClock scope{clock};
};

} // namespace

TEST_F(TaskTest, NestedTasksRunInVirtualTime) {
    const Instant start = clock.now();
    EXPECT_EQ(waitFor([] { return sumOfTwo(); }), 42);
    EXPECT_EQ(clock.now() - start, 3s);
}

TEST_F(TaskTest, CancellingEndsTheCurrentSleepAtOnce) {
    const Instant start = clock.now();
    auto task = spawn([] { return answerAfter(1h, 1); });
    auto canceller = spawn([task]() -> Task<void> {
        co_await Clock::current().sleepFor(5s);
        task.cancel();
    });
    EXPECT_THROW(waitFor(task), TaskCancelled);
    EXPECT_EQ(clock.now() - start, 5s);
    waitFor(canceller);
}

// Every wait on a task that ended early (here by a time limit) left its callback on the awaited
// task, one more per wait, for as long as that task ran.
TEST_F(TaskTest, WaitsThatEndEarlyLeaveNoCallbackBehind) {
    const Completion<void> never;
    const auto longRunning = spawn([never]() -> Task<void> { co_await never; });
    for (int round = 0; round < 100; ++round) {
        const auto waiter = spawn([longRunning]() -> Task<void> { co_await longRunning.value(); });
        const auto limit = spawn([waiter]() -> Task<void> {
            co_await Clock::current().sleepFor(1s);
            waiter.cancel();
        });
        EXPECT_THROW(waitFor(waiter), TaskCancelled);
        waitFor(limit);
    }
    EXPECT_EQ(longRunning.pendingCallbacks(), 0u);
    longRunning.cancel();
    EXPECT_THROW(waitFor(longRunning), TaskCancelled);
}

// Tasks handing over to each other run in one turn of the loop, but a task that makes itself ready
// again and again must still let the loop serve its other events.
TEST_F(TaskTest, ATaskThatKeepsYieldingLetsOtherEventsIn) {
    struct Yield {
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> self) { Scheduler::resumeLater(self); }
        void await_resume() const noexcept {}
    };
    bool served = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&served] { served = true; }, Qt::QueuedConnection);
    waitFor([&served]() -> Task<void> {
        while (!served)
            co_await Yield{};
    });
    EXPECT_TRUE(served);
}

TEST_F(TaskTest, ErrorsReachTheAwaiter) {
    auto failing = []() -> Task<int> {
        co_await Clock::current().sleepFor(1s);
        throw std::runtime_error("broken");
    };
    EXPECT_THROW(waitFor(failing), std::runtime_error);
}
