#include "PathComponents.h"

#include "FileFailure.h"

#include <gtest/gtest.h>

using namespace nelvo;

namespace {

struct PathCase {
    const char* name;
    std::string path;
    bool allowRoot;
    std::optional<std::vector<std::string>> components; // nullopt: refused
};

void PrintTo(const PathCase& c, std::ostream* os) {
    *os << c.name;
}

class PathComponentsTest : public testing::TestWithParam<PathCase> {};

using Parts = std::vector<std::string>;

} // namespace

TEST_P(PathComponentsTest, AcceptsOnlyPlainRelativePaths) {
    const PathCase& c = GetParam();
    if (c.components) {
        EXPECT_EQ(pathComponents(c.path, c.allowRoot), *c.components);
    } else {
        try {
            pathComponents(c.path, c.allowRoot);
            FAIL() << "accepted";
        } catch (const FileFailure& failure) {
            EXPECT_EQ(failure, FileFailure::accessDenied);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, PathComponentsTest,
    testing::Values(PathCase{"RootWhenAllowed", "", true, Parts{}},
                    PathCase{"RootWhenRefused", "", false, std::nullopt},
                    PathCase{"Nested", "a/b/c.txt", false, Parts{"a", "b", "c.txt"}},
                    PathCase{"DotNamesAllowed", ".git/.config", false, Parts{".git", ".config"}},
                    PathCase{"ExactlyMaxBytes", std::string(1024, 'a'), false,
                             Parts{std::string(1024, 'a')}},
                    PathCase{"OneByteOver", std::string(1025, 'a'), false, std::nullopt},
                    PathCase{"Backslash", "a\\b", false, std::nullopt},
                    PathCase{"Tab", "a\tb", false, std::nullopt},
                    PathCase{"Nul", std::string("a\0b", 3), false, std::nullopt},
                    PathCase{"C1Control",
                             "a\xC2\x85"
                             "b",
                             false, std::nullopt},
                    PathCase{"RightToLeftOverride",
                             "a\xE2\x80\xAE"
                             "b",
                             false, std::nullopt},
                    PathCase{"ByteOrderMark",
                             "\xEF\xBB\xBF"
                             "a",
                             false, std::nullopt},
                    PathCase{"InvalidUtf8", "a\xFF", false, std::nullopt},
                    PathCase{"LeadingSlash", "/a", true, std::nullopt},
                    PathCase{"TrailingSlash", "a/", true, std::nullopt},
                    PathCase{"DoubleSlash", "a//b", true, std::nullopt},
                    PathCase{"Dot", "a/./b", true, std::nullopt},
                    PathCase{"DotDot", "a/../b", true, std::nullopt},
                    PathCase{"OnlyDotDot", "..", true, std::nullopt},
                    PathCase{"NonAsciiKept", "caf\xC3\xA9/n\xC3\xA4me", false,
                             Parts{"caf\xC3\xA9", "n\xC3\xA4me"}}),
    [](const auto& info) { return std::string(info.param.name); });
