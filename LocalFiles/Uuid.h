#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nelvo {

// A 128-bit identifier in its 8-4-4-4-12 text form: written upper-case, read in either case.
class Uuid {
public:
    Uuid() = default;

    static std::optional<Uuid> parse(std::string_view text);
    static Uuid random();

    std::string text() const;
    bool operator==(const Uuid&) const = default;

private:
    std::array<std::uint8_t, 16> bytes_{};
};

} // namespace nelvo
