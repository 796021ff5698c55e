#include "DeferredClose.h"
#include "TestFolder.h"

#include <gtest/gtest.h>

using namespace nelvo;
using namespace nelvo::test;

namespace {

struct StopCase {
    const char* name;
    std::string operation;
    bool expired;
    bool cancelled;
    FileFailure::Case expected;
};

void PrintTo(const StopCase& c, std::ostream* os) {
    *os << c.name;
}

class FolderStopTest : public ::testing::TestWithParam<StopCase> {};

} // namespace

// The folder does not exist and the path is invalid: any attempt to open something would fail
// differently, and the staging file would appear.
TEST_P(FolderStopTest, StopsBeforeOpeningAnything) {
    const StopCase& c = GetParam();
    TestFolder folder;
    FileCommand command = writeCommand("../escape", "missing", "x");
    command.operation = c.operation;
    if (c.expired)
        command.deadline = std::chrono::system_clock::now() - std::chrono::seconds(1);
    CommandCancellation cancellation;
    if (c.cancelled)
        cancellation.cancel();
    const auto staging = folder.staging();

    const Outcome outcome =
        run(command, folder.base() / "no-such-folder", true, staging, cancellation);

    EXPECT_EQ(outcome.failure, c.expected);
    EXPECT_FALSE(std::filesystem::exists(staging));
}

INSTANTIATE_TEST_SUITE_P(
    Stops, FolderStopTest,
    ::testing::Values(
        StopCase{"ReadExpired", "read", true, false, FileFailure::offline},
        StopCase{"WriteExpired", "write", true, false, FileFailure::offline},
        StopCase{"ListExpired", "list", true, false, FileFailure::offline},
        StopCase{"UnknownExpired", "delete", true, false, FileFailure::offline},
        StopCase{"ReadCancelled", "read", false, true, FileFailure::cancelled},
        StopCase{"CancelledBeatsExpired", "write", true, true, FileFailure::cancelled},
        StopCase{"OtherwiseThePathIsRefused", "read", false, false, FileFailure::accessDenied}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FolderPerform, UnknownOperationsAreRefusedAndChangeNothing) {
    TestFolder folder;
    writeText(folder.root() / "a.txt", "keep");
    for (const char* operation : {"delete", "LIST", "", "read "}) {
        FileCommand command = writeCommand("a.txt", sha256Hex("keep"), "x");
        command.operation = operation;
        writeText(folder.staging(), "x");
        EXPECT_EQ(run(command, folder.root(), true, folder.staging()).failure,
                  FileFailure::accessDenied)
            << '"' << operation << '"';
    }
    EXPECT_EQ(readText(folder.root() / "a.txt"), "keep");
}

TEST(FolderPerform, MissingRootIsAccessDenied) {
    TestFolder folder;
    EXPECT_EQ(run(fileCommand("list", ""), folder.base() / "gone", false, std::nullopt).failure,
              FileFailure::accessDenied);
}

namespace {

std::size_t openDescriptors() {
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                      std::filesystem::directory_iterator()));
}

} // namespace

// Every descriptor an operation opens is closed on every way out, success or failure.
TEST(FolderPerform, LeavesNoDescriptorOpen) {
    TestFolder folder;
    std::filesystem::create_directory(folder.root() / "sub");
    writeText(folder.root() / "sub" / "a.txt", "old");
    writeText(folder.staging("content"), "new");
    const std::size_t before = openDescriptors();

    run(fileCommand("list", "sub"), folder.root(), false, std::nullopt);
    run(fileCommand("list", "sub/a.txt"), folder.root(), false, std::nullopt);
    run(fileCommand("read", "sub/a.txt"), folder.root(), false, folder.staging("read"));
    run(fileCommand("read", "sub/a.txt"), folder.root(), false, folder.staging("read"));
    run(fileCommand("read", "sub/absent"), folder.root(), false, folder.staging("other"));
    run(writeCommand("sub/a.txt", "missing", "new"), folder.root(), true,
        folder.staging("content"));
    FileCommand mismatch = writeCommand("sub/a.txt", sha256Hex("old"), "new");
    ++*mismatch.contentSizeBytes;
    run(mismatch, folder.root(), true, folder.staging("content"));
    const Outcome saved = run(writeCommand("sub/a.txt", sha256Hex("old"), "new"), folder.root(),
                              true, folder.staging("content"));

    EXPECT_TRUE(saved.result);
    DeferredClose::settle(); // the replaced file is let go of after the write returns
    EXPECT_EQ(openDescriptors(), before);
}
