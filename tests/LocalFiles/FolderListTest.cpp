#include "FileDescriptor.h"
#include "FolderFiles.h"
#include "TestFolder.h"

#include <fcntl.h>
#include <gtest/gtest.h>

using namespace nelvo;
using namespace nelvo::test;

namespace {

struct CapCase {
    const char* name;
    int files;
    int links; // never qualify, so they must not count toward the cap
    std::size_t listed;
    bool truncated;
};

void PrintTo(const CapCase& c, std::ostream* os) {
    *os << c.name;
}

class FolderListCapTest : public ::testing::TestWithParam<CapCase> {};

std::vector<std::string> namesOf(const FileResult& result) {
    std::vector<std::string> names;
    for (const FileEntry& entry : *result.entries)
        names.push_back(entry.name);
    return names;
}

} // namespace

TEST_P(FolderListCapTest, CapsAtTwoHundredQualifyingEntries) {
    const CapCase& c = GetParam();
    TestFolder folder;
    for (int i = 0; i < c.files; ++i)
        writeText(folder.root() / ("f" + std::to_string(i)), "");
    for (int i = 0; i < c.links; ++i)
        std::filesystem::create_symlink("f0", folder.root() / ("l" + std::to_string(i)));

    const Outcome outcome = run(fileCommand("list", ""), folder.root(), false, std::nullopt);

    ASSERT_TRUE(outcome.result);
    EXPECT_EQ(outcome.result->entries->size(), c.listed);
    EXPECT_EQ(outcome.result->truncated, c.truncated);
}

INSTANTIATE_TEST_SUITE_P(Cap, FolderListCapTest,
                         ::testing::Values(CapCase{"Exactly200", 200, 0, 200, false},
                                           CapCase{"Exactly201", 201, 0, 200, true},
                                           CapCase{"Exactly200AndLinks", 200, 5, 200, false},
                                           CapCase{"Empty", 0, 0, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FolderList, SortsByCodePointWithoutGroupingDirectories) {
    TestFolder folder;
    const std::string decomposedE = "e\xCC\x81"; // "e" + combining acute: composes to U+00E9
    for (const std::string& name : std::vector<std::string>{"c", "a", "B", decomposedE, "f", "Z"})
        writeText(folder.root() / name, "");
    std::filesystem::create_directory(folder.root() / "b");

    const Outcome outcome = run(fileCommand("list", ""), folder.root(), false, std::nullopt);

    ASSERT_TRUE(outcome.result);
    // Composed, "é" sorts after "f"; the name itself is reported as it is on disk.
    EXPECT_EQ(namesOf(*outcome.result),
              (std::vector<std::string>{"B", "Z", "a", "b", "c", "f", decomposedE}));
    EXPECT_TRUE((*outcome.result->entries)[3].directory);
    EXPECT_FALSE((*outcome.result->entries)[2].directory);
}

TEST(FolderList, ListsANestedDirectoryAndReportsOnlyListFields) {
    TestFolder folder;
    std::filesystem::create_directories(folder.root() / "a" / "b" / "inner");
    writeText(folder.root() / "a" / "b" / ".hidden", "x");

    const Outcome outcome = run(fileCommand("list", "a/b"), folder.root(), false, std::nullopt);

    ASSERT_TRUE(outcome.result);
    EXPECT_EQ(outcome.result->entries,
              (std::vector<FileEntry>{{".hidden", false}, {"inner", true}}));
    FileResult listFieldsOnly{.entries = outcome.result->entries, .truncated = false};
    EXPECT_EQ(*outcome.result, listFieldsOnly);
}

// A folder its caller holds open is read on a description of its own: reading moves a
// description's offset, so a shared one would list nothing the second time.
TEST(FolderList, ListsAFolderHeldOpenAsOftenAsAsked) {
    TestFolder folder;
    writeText(folder.root() / "a", "");
    std::filesystem::create_directories(folder.root() / "d" / "inner");
    const FileDescriptor held(::open(folder.root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    CommandCancellation cancellation;
    for (int round = 0; round < 2; ++round) {
        const FileResult top = FolderFiles::performIn(fileCommand("list", ""), held.get(), false,
                                                      std::nullopt, cancellation);
        EXPECT_EQ(namesOf(top), (std::vector<std::string>{"a", "d"}));
        const FileResult nested = FolderFiles::performIn(fileCommand("list", "d"), held.get(),
                                                         false, std::nullopt, cancellation);
        EXPECT_EQ(namesOf(nested), (std::vector<std::string>{"inner"}));
    }
}
