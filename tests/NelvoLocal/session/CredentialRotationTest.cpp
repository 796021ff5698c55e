#include "CredentialRotation.h"

#include "AsyncTestSupport.h"

#include <gtest/gtest.h>

using namespace nelvo;
using namespace nelvo::testing_support;
using namespace std::chrono_literals;

namespace {

class CredentialRotationTest : public testing::Test {
protected:
    // A rotation that takes 2 s and ends with `result`; counts its calls.
    std::function<Task<bool>()> rotation(bool result) {
        return [this, result]() -> Task<bool> {
            ++rotations;
            co_await Clock::current().sleepFor(2s);
            co_return result;
        };
    }
    bool handle(bool requested, bool operationActive, bool result = true) {
        return waitFor(spawn(
            [=, this] { return gate->handle(requested, operationActive, rotation(result)); }));
    }

    void TearDown() override { clock.settle(); }

    VirtualClock clock;
    ScopedClock scope{clock};
    std::shared_ptr<CredentialRotation> gate = std::make_shared<CredentialRotation>();
    int rotations = 0;
};

TEST_F(CredentialRotationTest, NothingRequestedNothingRuns) {
    EXPECT_FALSE(handle(false, false));
    EXPECT_EQ(rotations, 0);
    EXPECT_FALSE(gate->pending());
}

TEST_F(CredentialRotationTest, DeferredWhileAnOperationRunsThenRunsOnce) {
    EXPECT_FALSE(handle(true, true));
    EXPECT_EQ(rotations, 0);
    EXPECT_TRUE(gate->pending());
    EXPECT_FALSE(gate->rotating());

    EXPECT_TRUE(handle(false, false)); // the command ended
    EXPECT_EQ(rotations, 1);
    EXPECT_FALSE(gate->pending());
    EXPECT_FALSE(handle(false, false));
    EXPECT_EQ(rotations, 1);
}

TEST_F(CredentialRotationTest, TwoRequestsMakeOneRotation) {
    auto first = spawn([this] { return gate->handle(true, false, rotation(true)); });
    auto second = spawn([this]() -> Task<bool> {
        co_await Clock::current().sleepFor(1s);
        EXPECT_TRUE(gate->rotating());
        co_return co_await gate->handle(true, false, rotation(true));
    });
    EXPECT_FALSE(waitFor(second));
    EXPECT_TRUE(waitFor(first));
    EXPECT_EQ(rotations, 1);
    EXPECT_FALSE(gate->pending());
    EXPECT_FALSE(gate->rotating());
}

TEST_F(CredentialRotationTest, FailureKeepsTheRequestPending) {
    EXPECT_FALSE(handle(true, false, false));
    EXPECT_TRUE(gate->pending());
    EXPECT_FALSE(gate->rotating());
    EXPECT_TRUE(handle(false, false, true));
    EXPECT_EQ(rotations, 2);
    EXPECT_FALSE(gate->pending());
}

// Fault guarded: a rotation that throws (its task cancelled) must not leave the gate rotating.
TEST_F(CredentialRotationTest, CancelledRotationReleasesTheGate) {
    auto task = spawn([this] { return gate->handle(true, false, rotation(true)); });
    task.cancel();
    EXPECT_THROW(waitFor(task), TaskCancelled);
    EXPECT_FALSE(gate->rotating());
    EXPECT_TRUE(gate->pending());
}

// The gate outlives a replacement by its owner while a rotation runs.
TEST_F(CredentialRotationTest, ReplacedGateFinishesItsRotation) {
    auto task = spawn([this] { return gate->handle(true, false, rotation(true)); });
    std::weak_ptr<CredentialRotation> old = gate;
    spawn([this]() -> Task<void> {
        co_await Clock::current().sleepFor(1s);
        gate = std::make_shared<CredentialRotation>();
    });
    EXPECT_TRUE(waitFor(task));
    EXPECT_FALSE(gate->pending());
    EXPECT_TRUE(old.expired());
}

} // namespace
