#include "hub/HubFailure.h"

#include "async/Errors.h"
#include "hub/HubErrors.h"

#include <gtest/gtest.h>

using namespace nelvo;

namespace {

struct TextCase {
    const char* name;
    const char* text;
    HubFailure expected;
};

class HubFailureText : public testing::TestWithParam<TextCase> {};

TEST_P(HubFailureText, ClassifiesBySubstringInOrder) {
    EXPECT_EQ(classifyHubFailure(std::runtime_error(GetParam().text)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HubFailureText,
    testing::Values(
        TextCase{"UpgradeRequired", "Handshake was rejected: upgrade_required",
                 HubFailure::upgradeRequired},
        TextCase{"UpgradeBeatsUnauthorized", "unauthorized: upgrade_required",
                 HubFailure::upgradeRequired},
        TextCase{"Unauthorized", "negotiate: unauthorized device", HubFailure::unauthorized},
        TextCase{"Status401", "Negotiation failed with status code '401'",
                 HubFailure::unauthorized},
        TextCase{"Status403", "Negotiation failed with status code '403'", HubFailure::transport},
        TextCase{"Bare401", "status 401", HubFailure::transport},
        TextCase{"CaseMatters", "Unauthorized", HubFailure::transport},
        TextCase{"UpgradeCaseMatters", "UPGRADE_REQUIRED", HubFailure::transport},
        TextCase{"Other", "Connection reset by peer", HubFailure::transport}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HubFailure, KnownFailureWinsOverItsText) {
    EXPECT_EQ(classifyHubFailure(HubFailureError(HubFailure::unauthorized, "upgrade_required")),
              HubFailure::unauthorized);
    EXPECT_EQ(classifyHubFailure(HubFailureError(HubFailure::upgradeRequired, "nothing")),
              HubFailure::upgradeRequired);
}

TEST(HubFailure, RecoveryReasonNamesTimeoutsAndCases) {
    EXPECT_EQ(recoveryReason(TimedOut()), "timeout");
    // The hub client's own time limits once read "timeout" on the wire: they are failures like
    // any other.
    EXPECT_EQ(recoveryReason(HubTimeoutError("Server handshake timeout elapsed without an answer")),
              "transport");
    EXPECT_EQ(recoveryReason(hubError<HubTimeoutError>("Negotiation timed out")), "transport");
    EXPECT_EQ(recoveryReason(HubServerError("HubException: upgrade_required")), "upgradeRequired");
    EXPECT_EQ(recoveryReason(HubTransportError("status code '401'")), "unauthorized");
    EXPECT_EQ(recoveryReason(HubTransportError("socket closed")), "transport");
    EXPECT_EQ(recoveryReason(HubFailureError(HubFailure::unauthorized, "")), "unauthorized");
}

} // namespace
