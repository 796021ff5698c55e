#include "LeasedOperation.h"

#include "AsyncTestSupport.h"

#include <gtest/gtest.h>

using namespace nelvo;
using namespace nelvo::testing_support;
using namespace std::chrono_literals;

namespace {

constexpr Duration leaseDuration = 30s;
constexpr Duration progressInterval = 10s;

class LeasedOperationTest : public testing::Test {
protected:
    // Runs `operation` under a lease accepted at `acceptedOn`; pings follow `script`, the last
    // answer repeating, each taking `roundTrip`.
    TaskHandle<int> runLease(Instant acceptedOn, std::function<Task<int>()> operation,
                             std::vector<Answer> script = {Answer::confirm},
                             Duration roundTrip = 100ms) {
        auto progress = [this, script, roundTrip] {
            ++pings;
            const auto index = std::min<std::size_t>(pings - 1, script.size() - 1);
            return ping(roundTrip, script[index]);
        };
        return spawn([=, this] {
            return LeasedOperation::run<int>(acceptedOn, cancellation, leaseDuration,
                                             progressInterval, progress, operation);
        });
    }
    // Every lease leaves nothing behind: watchdog, progress loop and pings have all ended.
    void TearDown() override {
        clock.settle();
        EXPECT_EQ(clock.pendingSleeps(), 0u);
    }
    std::function<Task<int>()> sleepingFor(Duration length) {
        return [this, length] { return sleepingOperation(length, &cancelledAt); };
    }

    VirtualClock clock;
    ScopedClock scope{clock};
    const Instant start = clock.now();
    std::shared_ptr<CommandCancellation> cancellation = std::make_shared<CommandCancellation>();
    int pings = 0;
    std::optional<Instant> cancelledAt;
};

TEST_F(LeasedOperationTest, LeaseOverBeforeTheStartRunsNothing) {
    for (const Duration waited : {30s, 31s}) {
        cancellation = std::make_shared<CommandCancellation>();
        bool called = false;
        auto task = runLease(start - waited, [&called]() -> Task<int> {
            called = true;
            co_return 1;
        });
        EXPECT_THROW(waitFor(task), FileFailure);
        EXPECT_FALSE(called);
        EXPECT_TRUE(cancellation->isCancelled());
        EXPECT_EQ(clock.now(), start);
        EXPECT_EQ(clock.pendingSleeps(), 0u);
    }
}

TEST_F(LeasedOperationTest, ShortOperationSendsNoPing) {
    EXPECT_EQ(waitFor(runLease(start, sleepingFor(5s))), 42);
    EXPECT_EQ(pings, 0);
    EXPECT_FALSE(cancellation->isCancelled());
}

TEST_F(LeasedOperationTest, ConfirmedPingsKeepALongOperationAlive) {
    EXPECT_EQ(waitFor(runLease(start, sleepingFor(5min))), 42);
    EXPECT_EQ(clock.now() - start, 5min);
    EXPECT_GE(pings, 29);
    EXPECT_FALSE(cancellation->isCancelled());
    EXPECT_FALSE(cancelledAt);
}

TEST_F(LeasedOperationTest, CancellingTheCallerCancelsTheOperation) {
    auto task = runLease(start, sleepingFor(5min));
    auto canceller = spawn([task]() -> Task<void> {
        co_await Clock::current().sleepFor(7s);
        task.cancel();
    });
    EXPECT_TRUE(isCancellation(errorOf(task)));
    EXPECT_TRUE(cancellation->isCancelled());
    EXPECT_EQ(cancelledAt, start + 7s);
    waitFor(canceller);
}

// Fault guarded: a value produced after the lease ran out must not be reported as a success.
TEST_F(LeasedOperationTest, ValueArrivingAfterExpiryEndsCancelled) {
    // The operation cannot be interrupted (like a file copy between check points) and finishes
    // at 40 s, after the lease ran out at 30 s.
    bool produced = false;
    auto task = runLease(start,
                         [&produced]() -> Task<int> {
                             co_await uncancellableSleep(40s);
                             produced = true;
                             co_return 42;
                         },
                         {Answer::fail});
    const auto error = errorOf(task);
    EXPECT_TRUE(produced);
    ASSERT_TRUE(error);
    EXPECT_THROW(std::rethrow_exception(error), FileFailure);
    EXPECT_TRUE(cancellation->isCancelled());
    EXPECT_EQ(clock.now() - start, 40s);
}

TEST_F(LeasedOperationTest, OperationErrorsPassThroughUnchanged) {
    auto task = runLease(start, []() -> Task<int> {
        co_await Clock::current().sleepFor(3s);
        throw FileFailure(FileFailure::conflict);
    });
    try {
        waitFor(task);
        ADD_FAILURE() << "no error";
    } catch (const FileFailure& failure) {
        EXPECT_EQ(failure.kind(), FileFailure::conflict);
    }
    EXPECT_FALSE(cancellation->isCancelled());
}

// A stopped operation often fails because it was stopped (a shell command's service only sees its
// connection go away); that failure is still reported as the stop.
TEST_F(LeasedOperationTest, AStoppedOperationThatFailsEndsCancelled) {
    auto task = runLease(start, [this]() -> Task<int> {
        co_await Clock::current().sleepFor(3s);
        cancellation->cancel();
        throw FileFailure(FileFailure::io);
    });
    try {
        waitFor(task);
        ADD_FAILURE() << "no error";
    } catch (const FileFailure& failure) {
        EXPECT_EQ(failure.kind(), FileFailure::cancelled);
    }
}

struct ExpiryCase {
    const char* name;
    Duration acceptedBeforeStart;
    std::vector<Answer> script;
    Duration roundTrip;
    Duration cancelledAfterStart;
    friend void PrintTo(const ExpiryCase& row, std::ostream* out) { *out << row.name; }
};

class LeaseExpiry : public LeasedOperationTest, public testing::WithParamInterface<ExpiryCase> {};

TEST_P(LeaseExpiry, CancelsAtTheRightInstant) {
    const auto& row = GetParam();
    auto task =
        runLease(start - row.acceptedBeforeStart, sleepingFor(10min), row.script, row.roundTrip);
    EXPECT_TRUE(isCancellation(errorOf(task)));
    EXPECT_TRUE(cancellation->isCancelled());
    ASSERT_TRUE(cancelledAt);
    EXPECT_EQ(*cancelledAt - start, row.cancelledAfterStart);
}

INSTANTIATE_TEST_SUITE_P(
    Leases, LeaseExpiry,
    testing::Values(
        ExpiryCase{"NoPingConfirmed", 0s, {Answer::fail}, 1s, 30s},
        ExpiryCase{"AcceptedBeforeRunStarted", 25s, {Answer::fail}, 1s, 5s},
        // Sent at 10 s, confirmed at 15 s: the lease lasts until 40 s, not 45 s.
        ExpiryCase{
            "ExtensionCountsFromTheSendingTime", 0s, {Answer::confirm, Answer::fail}, 5s, 40s},
        // Sent at 10 s and 21 s, both confirmed; then silence: 21 s + 30 s.
        ExpiryCase{"SilenceAfterConfirmedPings",
                   0s,
                   {Answer::confirm, Answer::confirm, Answer::fail},
                   1s,
                   51s},
        // Sent at 10 s, confirmed at 35 s: too late to revive a lease that ended at 30 s.
        ExpiryCase{"LateConfirmationDoesNotRevive", 0s, {Answer::confirm}, 25s, 30s},
        ExpiryCase{"NegativePingEndsTheLeaseAtOnce", 0s, {Answer::deny}, 1s, 11s}),
    [](const auto& info) { return std::string(info.param.name); });

// The production clock is wired in: a short lease runs on real time. It lasts 25 pings, so only a
// stall far beyond anything a loaded machine does could end it while they are confirmed.
TEST(LeasedOperationRealTime, PingsExtendAndSilenceExpires) {
    using namespace std::chrono;
    auto runFor = [](Duration length, Answer answer, std::shared_ptr<CommandCancellation> flag) {
        return spawn([=] {
            std::function<Task<bool>()> progress = [answer] { return ping(5ms, answer); };
            std::function<Task<int>()> operation = [length] {
                return sleepingOperation(length, nullptr);
            };
            return LeasedOperation::run<int>(Clock::current().now(), flag, 1s, 40ms, progress,
                                             operation);
        });
    };
    const auto started = steady_clock::now();
    auto kept = std::make_shared<CommandCancellation>();
    EXPECT_EQ(waitFor(runFor(1500ms, Answer::confirm, kept)), 42);
    EXPECT_FALSE(kept->isCancelled());
    EXPECT_GE(steady_clock::now() - started, 1500ms);

    const auto silent = steady_clock::now();
    auto dropped = std::make_shared<CommandCancellation>();
    EXPECT_THROW(waitFor(runFor(1min, Answer::fail, dropped)), FileFailure);
    EXPECT_TRUE(dropped->isCancelled());
    EXPECT_GE(steady_clock::now() - silent, 1s);
    EXPECT_LT(steady_clock::now() - silent, 30s);
    settleTasks();
}

} // namespace
