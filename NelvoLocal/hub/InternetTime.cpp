#include "InternetTime.h"

#include <chrono>
#include <cstdio>

namespace nelvo {

namespace {

// Reads exactly `width` decimal digits at `at`.
std::optional<int> digits(std::string_view text, std::size_t at, std::size_t width) {
    if (at + width > text.size())
        return std::nullopt;
    int value = 0;
    for (std::size_t i = at; i < at + width; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

bool hasAt(std::string_view text, std::size_t at, char c) {
    return at < text.size() && text[at] == c;
}

// The zone designator: "Z" or "+hh:mm" / "-hh:mm"; returns the offset east of UTC.
std::optional<std::chrono::minutes> zoneOffset(std::string_view zone) {
    if (zone == "Z")
        return std::chrono::minutes{0};
    if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || zone[3] != ':')
        return std::nullopt;
    const auto hours = digits(zone, 1, 2);
    const auto minutes = digits(zone, 4, 2);
    if (!hours || !minutes || *hours > 23 || *minutes > 59)
        return std::nullopt;
    const std::chrono::minutes offset{*hours * 60 + *minutes};
    return zone[0] == '+' ? offset : -offset;
}

constexpr auto earliestTime = std::chrono::ceil<std::chrono::seconds>(WallTime::min());
constexpr auto latestTime = std::chrono::floor<std::chrono::seconds>(WallTime::max());

} // namespace

std::optional<WallTime> parseInternetTime(std::string_view text) {
    // 2025-05-06T14:03:11 is 19 characters; the zone follows.
    if (!hasAt(text, 4, '-') || !hasAt(text, 7, '-') || !hasAt(text, 10, 'T') ||
        !hasAt(text, 13, ':') || !hasAt(text, 16, ':'))
        return std::nullopt;
    const auto year = digits(text, 0, 4);
    const auto month = digits(text, 5, 2);
    const auto day = digits(text, 8, 2);
    const auto hour = digits(text, 11, 2);
    const auto minute = digits(text, 14, 2);
    const auto second = digits(text, 17, 2);
    if (!year || !month || !day || !hour || !minute || !second)
        return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year{*year},
                                           std::chrono::month{static_cast<unsigned>(*month)},
                                           std::chrono::day{static_cast<unsigned>(*day)}};
    if (!date.ok() || *hour > 23 || *minute > 59 || *second > 59)
        return std::nullopt;
    const auto offset = zoneOffset(text.substr(19));
    if (!offset)
        return std::nullopt;
    const std::chrono::sys_seconds utc = std::chrono::sys_days{date} + std::chrono::hours{*hour} +
                                         std::chrono::minutes{*minute} +
                                         std::chrono::seconds{*second} - *offset;
    // The clock counts nanoseconds, which reach only about 1678 to 2262: a time outside would
    // wrap into a wrong one (an expiry long past taken for one to come), so it does not parse.
    if (utc < earliestTime || utc > latestTime)
        return std::nullopt;
    return WallTime{utc};
}

std::string formatInternetTime(WallTime time) {
    const auto seconds = std::chrono::floor<std::chrono::seconds>(time);
    const auto days = std::chrono::floor<std::chrono::days>(seconds);
    const std::chrono::year_month_day date{days};
    const std::chrono::hh_mm_ss clock{seconds - days};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ",
                  static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), static_cast<int>(clock.hours().count()),
                  static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()));
    return text;
}

} // namespace nelvo
