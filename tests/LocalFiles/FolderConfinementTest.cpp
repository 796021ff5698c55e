#include "TestFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace nelvo;
using namespace nelvo::test;

namespace {

// A folder holding, besides a plain file and a directory, everything that must stay out of reach:
// links to and inside the folder, multiply-linked files and a named pipe.
class ConfinementTree {
public:
    ConfinementTree() {
        const auto root = folder.root();
        writeText(folder.outside() / "secret.txt", "outside");
        writeText(root / "plain.txt", "plain");
        std::filesystem::create_directory(root / "sub");
        writeText(root / "sub" / "plain.txt", "nested");
        std::filesystem::create_symlink(folder.outside() / "secret.txt", root / "link.txt");
        std::filesystem::create_symlink("plain.txt", root / "alias.txt");
        writeText(root / "pair-a.txt", "pair");
        std::filesystem::create_hard_link(root / "pair-a.txt", root / "pair-b.txt");
        std::filesystem::create_hard_link(folder.outside() / "secret.txt", root / "twin.txt");
        std::filesystem::create_directory_symlink(folder.outside(), root / "via");
        std::filesystem::create_directory_symlink("sub", root / "viain");
        if (::mkfifo((root / "pipe").c_str(), 0600) != 0)
            throw std::runtime_error("mkfifo failed");
    }

    // The outside directory exactly as it was made.
    bool outsideUntouched() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.outside()))
            names.push_back(entry.path().filename().string());
        return names == std::vector<std::string>{"secret.txt"} &&
               readText(folder.outside() / "secret.txt") == "outside";
    }

    TestFolder folder;
};

struct ReachCase {
    const char* name;
    std::string operation;
    std::string path;
    FileFailure::Case expected;
    // For "write": the content the target has, so that only confinement can refuse the write.
    const char* currentContent = nullptr;
};

void PrintTo(const ReachCase& c, std::ostream* os) {
    *os << c.name;
}

class FolderConfinementTest : public ::testing::TestWithParam<ReachCase> {};

} // namespace

TEST_P(FolderConfinementTest, RefusesEverythingButPlainFilesInTheFolder) {
    const ReachCase& c = GetParam();
    ConfinementTree tree;
    std::optional<std::filesystem::path> staging = tree.folder.staging();
    FileCommand command = fileCommand(c.operation, c.path);
    if (c.operation == "write") {
        writeText(*staging, "replacement");
        command = writeCommand(c.path, c.currentContent ? sha256Hex(c.currentContent) : "missing",
                               "replacement");
    }

    const Outcome outcome = run(command, tree.folder.root(), true, staging);

    EXPECT_EQ(outcome.failure, c.expected);
    EXPECT_TRUE(tree.outsideUntouched());
    EXPECT_EQ(readText(tree.folder.root() / "pair-a.txt"), "pair");
    EXPECT_EQ(readText(tree.folder.root() / "plain.txt"), "plain");
    EXPECT_TRUE(temporaryFiles(tree.folder.root()).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Reach, FolderConfinementTest,
    ::testing::Values(
        ReachCase{"ReadLinkToOutside", "read", "link.txt", FileFailure::accessDenied},
        ReachCase{"ReadLinkInsideFolder", "read", "alias.txt", FileFailure::accessDenied},
        ReachCase{"ReadHardLinkedPair", "read", "pair-b.txt", FileFailure::accessDenied},
        ReachCase{"ReadHardLinkToOutside", "read", "twin.txt", FileFailure::accessDenied},
        ReachCase{"ReadThroughLinkedDirectory", "read", "via/secret.txt",
                  FileFailure::accessDenied},
        ReachCase{"ReadThroughLinkedDirectoryInside", "read", "viain/plain.txt",
                  FileFailure::accessDenied},
        ReachCase{"ReadThroughFile", "read", "plain.txt/x", FileFailure::accessDenied},
        ReachCase{"ReadThroughMissingDirectory", "read", "nowhere/x", FileFailure::accessDenied},
        ReachCase{"ReadDirectory", "read", "sub", FileFailure::accessDenied},
        ReachCase{"ReadNamedPipeDoesNotStall", "read", "pipe", FileFailure::accessDenied},
        ReachCase{"ReadMissing", "read", "absent.txt", FileFailure::notFound},
        ReachCase{"ReadTraversal", "read", "../outside/secret.txt", FileFailure::accessDenied},
        ReachCase{"ListLinkedDirectory", "list", "via", FileFailure::accessDenied},
        ReachCase{"ListLinkedDirectoryInside", "list", "viain", FileFailure::accessDenied},
        ReachCase{"ListFile", "list", "plain.txt", FileFailure::accessDenied},
        ReachCase{"WriteOverLinkToOutside", "write", "link.txt", FileFailure::accessDenied,
                  "outside"},
        ReachCase{"WriteOverLinkInsideFolder", "write", "alias.txt", FileFailure::accessDenied,
                  "plain"},
        ReachCase{"WriteOverHardLinkedPair", "write", "pair-a.txt", FileFailure::accessDenied,
                  "pair"},
        ReachCase{"WriteOverHardLinkToOutside", "write", "twin.txt", FileFailure::accessDenied,
                  "outside"},
        ReachCase{"WriteThroughLinkedDirectory", "write", "via/new.txt", FileFailure::accessDenied},
        ReachCase{"WriteOverNamedPipe", "write", "pipe", FileFailure::accessDenied, ""},
        ReachCase{"WriteOverDirectory", "write", "sub", FileFailure::accessDenied, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FolderConfinement, ListsOnlyDirectoriesAndSinglyLinkedFiles) {
    ConfinementTree tree;
    const Outcome outcome = run(fileCommand("list", ""), tree.folder.root(), false, std::nullopt);
    ASSERT_TRUE(outcome.result);
    EXPECT_EQ(outcome.result->entries,
              (std::vector<FileEntry>{{"plain.txt", false}, {"sub", true}}));
    EXPECT_EQ(outcome.result->truncated, false);
}

TEST(FolderConfinement, RootThatIsALinkIsRefused) {
    ConfinementTree tree;
    const auto linkedRoot = tree.folder.base() / "linked-root";
    std::filesystem::create_directory_symlink(tree.folder.root(), linkedRoot);
    for (const char* operation : {"list", "read"}) {
        const Outcome outcome =
            run(fileCommand(operation, operation == std::string("list") ? "" : "plain.txt"),
                linkedRoot, false, tree.folder.staging());
        EXPECT_EQ(outcome.failure, FileFailure::accessDenied) << operation;
    }
}
