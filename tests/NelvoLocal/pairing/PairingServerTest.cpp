#include "PairingServer.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace nelvo;

namespace {

struct ServerCase {
    const char* name;
    const char* url;
    bool allowed;
};

void PrintTo(const ServerCase& row, std::ostream* out) {
    *out << row.name;
}

const ServerCase serverCases[] = {
    {"Production", "https://api.nelvo.com/api/v1", true},
    {"Staging", "https://api.staging.nelvo.com/api/v1", true},
    {"Development", "https://api.nelvo.dev/api/v1", true},
    {"Test", "https://api.test.nelvo.dev/api/v1", true},
    {"ExplicitPort443", "https://api.nelvo.com:443/api/v1", true},
    {"UpperCaseHost", "https://API.NELVO.COM/api/v1", true},
    {"Preview", "https://app-pr-12.runner.nelvo.dev/api/v1", true},
    {"PreviewWithOneLabel", "https://web-2.app-pr-7.runner.nelvo.dev/api/v1", true},
    {"UpperCasePreview", "https://WEB.APP-PR-3.RUNNER.NELVO.DEV/api/v1", true},

    {"Http", "http://api.nelvo.com/api/v1", false},
    // The URL parser lower-cases the scheme: these passed as "https".
    {"UpperCaseScheme", "HTTPS://api.nelvo.com/api/v1", false},
    {"MixedCaseScheme", "Https://api.nelvo.com/api/v1", false},
    {"Port8443", "https://api.nelvo.com:8443/api/v1", false},
    {"Port80", "https://api.nelvo.com:80/api/v1", false},
    {"TrailingSlash", "https://api.nelvo.com/api/v1/", false},
    {"EncodedTrailingSlash", "https://api.nelvo.com/api/v1%2F", false},
    {"OtherVersion", "https://api.nelvo.com/api/v2", false},
    {"UpperCasePath", "https://api.nelvo.com/API/v1", false},
    {"DotSegment", "https://api.nelvo.com/api/./v1", false},
    {"NoPath", "https://api.nelvo.com", false},
    {"Query", "https://api.nelvo.com/api/v1?x=1", false},
    {"EmptyQuery", "https://api.nelvo.com/api/v1?", false},
    {"Fragment", "https://api.nelvo.com/api/v1#x", false},
    {"User", "https://me@api.nelvo.com/api/v1", false},
    {"UserAndPassword", "https://me:pw@api.nelvo.com/api/v1", false},
    {"EmptyUserInfo", "https://@api.nelvo.com/api/v1", false},
    {"OtherHost", "https://nelvo.com/api/v1", false},
    {"AllowedHostAsPrefix", "https://api.nelvo.com.example.org/api/v1", false},
    {"TrailingDot", "https://api.nelvo.com./api/v1", false},
    {"Address", "https://127.0.0.1/api/v1", false},
    {"PreviewWithTwoLabels", "https://a.b.app-pr-1.runner.nelvo.dev/api/v1", false},
    {"PreviewWithoutNumber", "https://app-pr-.runner.nelvo.dev/api/v1", false},
    {"PreviewGluedLabel", "https://xapp-pr-1.runner.nelvo.dev/api/v1", false},
    {"PreviewUnderscore", "https://a_b.app-pr-1.runner.nelvo.dev/api/v1", false},
    {"PreviewAsPrefix", "https://app-pr-1.runner.nelvo.dev.example.org/api/v1", false},
    {"PreviewOtherDomain", "https://app-pr-1.runner.nelvo.com/api/v1", false},
    {"NoHost", "https:///api/v1", false},
    {"Relative", "/api/v1", false},
};

class AllowList : public testing::TestWithParam<ServerCase> {};

TEST_P(AllowList, AllowsOnlyExactApiBases) {
    EXPECT_EQ(PairingServer::isAllowed(QString::fromUtf8(GetParam().url)), GetParam().allowed)
        << GetParam().url;
}

INSTANTIATE_TEST_SUITE_P(Servers, AllowList, testing::ValuesIn(serverCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
