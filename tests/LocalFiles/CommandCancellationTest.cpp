#include "CommandCancellation.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace nelvo;

TEST(CommandCancellation, CheckAndCommitFollowTheFlag) {
    CommandCancellation cancellation;
    EXPECT_NO_THROW(cancellation.check());
    EXPECT_EQ(cancellation.commit([] { return 7; }), 7);

    cancellation.cancel();
    cancellation.cancel();
    EXPECT_THROW(cancellation.check(), FileFailure);
    bool ran = false;
    EXPECT_THROW(cancellation.commit([&] { ran = true; }), FileFailure);
    EXPECT_FALSE(ran);
}

TEST(CommandCancellation, CancelDuringCommitWaitsForTheBody) {
    CommandCancellation cancellation;
    std::atomic<bool> bodyStarted = false;
    std::atomic<bool> bodyFinished = false;
    std::atomic<bool> cancelReturnedBeforeBodyEnded = false;
    std::thread canceller;
    cancellation.commit([&] {
        bodyStarted = true;
        canceller = std::thread([&] {
            cancellation.cancel();
            cancelReturnedBeforeBodyEnded = !bodyFinished;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        bodyFinished = true;
    });
    canceller.join();
    EXPECT_TRUE(bodyStarted);
    EXPECT_FALSE(cancelReturnedBeforeBodyEnded);
    EXPECT_TRUE(cancellation.isCancelled());
}
