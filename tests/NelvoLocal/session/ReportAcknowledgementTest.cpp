#include "ReportAcknowledgement.h"

#include "AsyncTestSupport.h"

#include <gtest/gtest.h>

using namespace nelvo;
using namespace nelvo::testing_support;
using namespace std::chrono_literals;

namespace {

enum class Sender { answers, fails, answersDespiteCancellation };
enum class Ending { value, error, timedOut, cancelled };

struct WaitCase {
    const char* name;
    Sender sender;
    Duration sendTakes;
    std::optional<Duration> callerCancelledAfter;
    Ending ending;
    Duration endsAfter;
    bool senderCancelled;
    friend void PrintTo(const WaitCase& row, std::ostream* out) { *out << row.name; }
};

struct SenderLog {
    bool cancelled = false;
    bool answered = false;
};

Task<int> send(Sender kind, Duration takes, SenderLog* log) {
    try {
        if (kind == Sender::answersDespiteCancellation)
            co_await uncancellableSleep(takes);
        else
            co_await Clock::current().sleepFor(takes);
    } catch (const TaskCancelled&) {
        log->cancelled = true;
        throw;
    }
    if (kind == Sender::fails)
        throw std::runtime_error("the hub closed the connection");
    log->answered = true;
    co_return 7;
}

Ending endingOf(const TaskHandle<int>& task) {
    try {
        EXPECT_EQ(waitFor(task), 7);
        return Ending::value;
    } catch (const TimedOut&) {
        return Ending::timedOut;
    } catch (const TaskCancelled&) {
        return Ending::cancelled;
    } catch (const std::runtime_error&) {
        return Ending::error;
    }
}

class AcknowledgementWait : public testing::TestWithParam<WaitCase> {
protected:
    VirtualClock clock;
    ScopedClock scope{clock};
};

TEST_P(AcknowledgementWait, FirstEndingDecides) {
    const auto& row = GetParam();
    const Instant start = clock.now();
    SenderLog log;
    std::optional<Instant> endedAt;
    auto waiting = spawn([&]() -> Task<int> {
        std::function<Task<int>()> sending = [&] { return send(row.sender, row.sendTakes, &log); };
        try {
            const int value = co_await ReportAcknowledgement::wait<int>(5s, sending);
            endedAt = Clock::current().now();
            co_return value;
        } catch (...) {
            endedAt = Clock::current().now();
            throw;
        }
    });
    if (row.callerCancelledAfter) {
        spawn([waiting, after = *row.callerCancelledAfter]() -> Task<void> {
            co_await Clock::current().sleepFor(after);
            waiting.cancel();
        });
    }
    EXPECT_EQ(endingOf(waiting), row.ending);
    ASSERT_TRUE(endedAt);
    EXPECT_EQ(*endedAt - start, row.endsAfter);

    // Let everything left run out: the loser must already be cancelled, and a late answer must
    // change nothing.
    waitFor(spawn([]() -> Task<void> { co_await Clock::current().sleepFor(1min); }));
    EXPECT_EQ(log.cancelled, row.senderCancelled);
    EXPECT_EQ(clock.pendingSleeps(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    ReportAcknowledgement, AcknowledgementWait,
    testing::Values(
        WaitCase{"AnswerFirst", Sender::answers, 1s, std::nullopt, Ending::value, 1s, false},
        WaitCase{"ErrorFirst", Sender::fails, 2s, std::nullopt, Ending::error, 2s, false},
        WaitCase{"TimeLimitFirst", Sender::answers, 10s, std::nullopt, Ending::timedOut, 5s, true},
        // The answer still arrives at 6 s; the wait has already failed and discards it.
        WaitCase{"LateAnswerDiscarded", Sender::answersDespiteCancellation, 6s, std::nullopt,
                 Ending::timedOut, 5s, false},
        WaitCase{"CallerCancelledFirst", Sender::answers, 10s, 2s, Ending::cancelled, 2s, true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
