#include "hub/InternetTime.h"

#include <gtest/gtest.h>

using namespace nelvo;
using namespace std::chrono_literals;

namespace {

const WallTime may6 = std::chrono::sys_days{std::chrono::year{2025} / 5 / 6} + 14h + 3min + 11s;

struct ParseCase {
    const char* name;
    const char* text;
    std::optional<WallTime> expected;
};

class InternetTimeParsing : public testing::TestWithParam<ParseCase> {};

TEST_P(InternetTimeParsing, ParsesOnlyTheInternetForm) {
    EXPECT_EQ(parseInternetTime(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InternetTimeParsing,
    testing::Values(
        ParseCase{"Utc", "2025-05-06T14:03:11Z", may6},
        ParseCase{"PositiveOffset", "2025-05-06T16:03:11+02:00", may6},
        ParseCase{"NegativeOffset", "2025-05-06T09:33:11-04:30", may6},
        ParseCase{"LeapDay", "2024-02-29T00:00:00Z",
                  std::chrono::sys_days{std::chrono::year{2024} / 2 / 29}},
        ParseCase{"Fraction", "2025-05-06T14:03:11.000Z", std::nullopt},
        ParseCase{"FractionWithOffset", "2025-05-06T14:03:11.5+00:00", std::nullopt},
        ParseCase{"NoZone", "2025-05-06T14:03:11", std::nullopt},
        ParseCase{"SpaceSeparator", "2025-05-06 14:03:11Z", std::nullopt},
        ParseCase{"LowerCaseZ", "2025-05-06T14:03:11z", std::nullopt},
        ParseCase{"CompactOffset", "2025-05-06T14:03:11+0200", std::nullopt},
        ParseCase{"NoSeconds", "2025-05-06T14:03Z", std::nullopt},
        ParseCase{"Feb30", "2025-02-30T00:00:00Z", std::nullopt},
        ParseCase{"Hour24", "2025-05-06T24:00:00Z", std::nullopt},
        ParseCase{"Second60", "2025-05-06T23:59:60Z", std::nullopt},
        ParseCase{"SignedDigits", "2025-+5-06T14:03:11Z", std::nullopt},
        ParseCase{"TrailingText", "2025-05-06T14:03:11Zjunk", std::nullopt},
        ParseCase{"Empty", "", std::nullopt},
        // The clock holds 1677-09-21T00:12:43.145224192Z to 2262-04-11T23:47:16.854775807Z;
        // beyond that a time would wrap into another one, so it does not parse.
        ParseCase{"EarliestWholeSecond", "1677-09-21T00:12:44Z",
                  std::chrono::sys_days{std::chrono::year{1677} / 9 / 21} + 12min + 44s},
        ParseCase{"BeforeEarliest", "1677-09-21T00:12:43Z", std::nullopt},
        ParseCase{"LatestWholeSecond", "2262-04-11T23:47:16Z",
                  std::chrono::sys_days{std::chrono::year{2262} / 4 / 11} + 23h + 47min + 16s},
        ParseCase{"AfterLatest", "2262-04-11T23:47:17Z", std::nullopt},
        ParseCase{"OffsetPastLatest", "2262-04-11T23:47:16-00:01", std::nullopt},
        ParseCase{"Year1000", "1000-01-01T00:00:00Z", std::nullopt},
        ParseCase{"Year9999", "9999-12-31T23:59:59Z", std::nullopt},
        ParseCase{"Year0", "0000-01-01T00:00:00Z", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InternetTime, WritesUtcWholeSecondsWithZ) {
    EXPECT_EQ(formatInternetTime(may6 + 999ms), "2025-05-06T14:03:11Z");
    EXPECT_EQ(formatInternetTime(std::chrono::sys_days{std::chrono::year{1999} / 12 / 31} + 23h +
                                 59min + 59s),
              "1999-12-31T23:59:59Z");
    EXPECT_EQ(parseInternetTime(formatInternetTime(may6)), may6);
}

} // namespace
