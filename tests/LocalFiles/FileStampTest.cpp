#include "FileStamp.h"

#include "TestFolder.h"

#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace nelvo;
using namespace nelvo::test;

namespace {

FileStamp stampOf(const std::filesystem::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0)
        throw std::runtime_error("lstat failed");
    return FileStamp::of(status);
}

struct StampCase {
    const char* name;
    std::function<void(const TestFolder&, const std::filesystem::path&)> change;
    bool shows;
};

void PrintTo(const StampCase& c, std::ostream* os) {
    *os << c.name;
}

class FileStampTest : public ::testing::TestWithParam<StampCase> {};

} // namespace

// The last look before a write's rename relies on the stamp alone: a writer that leaves the size
// and name as they were must still show.
TEST_P(FileStampTest, ShowsEveryWayTheFileCanBeChanged) {
    const StampCase& c = GetParam();
    TestFolder folder;
    const auto path = folder.root() / "a.txt";
    writeText(path, "content");
    // Long ago, so a rewrite now cannot land on the same modification time.
    const timespec longAgo[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), longAgo, 0), 0);
    const FileStamp before = stampOf(path);

    c.change(folder, path);

    EXPECT_EQ(stampOf(path) != before, c.shows);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, FileStampTest,
    ::testing::Values(
        StampCase{"Read", [](const auto&, const auto& path) { readText(path); }, false},
        StampCase{"RewrittenWithTheSameSize",
                  [](const auto&, const auto& path) {
                      std::ofstream(path, std::ios::in | std::ios::out | std::ios::binary)
                          << "CONTENT";
                  },
                  true},
        StampCase{"Grows",
                  [](const auto&, const auto& path) {
                      std::ofstream(path, std::ios::app | std::ios::binary) << "more";
                  },
                  true},
        StampCase{"ReplacedUnderTheSameName",
                  [](const TestFolder& folder, const auto& path) {
                      const auto other = folder.root() / "other.txt";
                      writeText(other, "content");
                      const timespec longAgo[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
                      ::utimensat(AT_FDCWD, other.c_str(), longAgo, 0);
                      std::filesystem::rename(other, path);
                  },
                  true}),
    [](const auto& info) { return std::string(info.param.name); });
