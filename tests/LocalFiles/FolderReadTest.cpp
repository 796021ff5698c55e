#include "FileDescriptor.h"
#include "FolderAccess.h"
#include "FolderFiles.h"
#include "PipelinedSha256.h"
#include "TestFolder.h"

#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace nelvo;
using namespace nelvo::test;

namespace {

// Content that spans several copy buffers and ends in a partial one.
std::string patterned(std::size_t size) {
    std::string content(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        content[i] = static_cast<char>(i * 131 % 251);
    return content;
}

} // namespace

TEST(FolderRead, CopiesToStagingAndReportsVersionAndSize) {
    TestFolder folder;
    // The largest goes round the ring of hashing buffers twice.
    constexpr std::size_t ringBytes = PipelinedSha256::bufferCount * FolderFiles::copyBufferBytes;
    for (const std::string& content :
         {std::string(), patterned(3 * FolderFiles::copyBufferBytes + 17),
          patterned(2 * ringBytes + 17)}) {
        std::filesystem::create_directories(folder.root() / "docs");
        writeText(folder.root() / "docs" / "report.bin", content);
        const auto staging = folder.staging(std::to_string(content.size()));

        const Outcome outcome =
            run(fileCommand("read", "docs/report.bin"), folder.root(), false, staging);

        ASSERT_TRUE(outcome.result);
        EXPECT_EQ(*outcome.result,
                  (FileResult{.version = sha256Hex(content),
                              .sizeBytes = static_cast<std::int64_t>(content.size())}));
        EXPECT_EQ(readText(staging), content);
        EXPECT_EQ(permissions(staging), 0600u);
    }
}

TEST(FolderRead, NeverOverwritesWhatIsAtTheStagingLocation) {
    TestFolder folder;
    writeText(folder.root() / "a.txt", "folder content");
    writeText(folder.staging("existing"), "keep me");
    writeText(folder.outside() / "target", "keep me too");
    std::filesystem::create_symlink(folder.outside() / "target", folder.staging("link"));
    std::filesystem::create_symlink(folder.outside() / "nothing", folder.staging("dangling"));

    for (const char* name : {"existing", "link", "dangling"})
        EXPECT_EQ(
            run(fileCommand("read", "a.txt"), folder.root(), false, folder.staging(name)).failure,
            FileFailure::io)
            << name;
    EXPECT_EQ(run(fileCommand("read", "a.txt"), folder.root(), false, std::nullopt).failure,
              FileFailure::io);

    EXPECT_EQ(readText(folder.staging("existing")), "keep me");
    EXPECT_EQ(readText(folder.outside() / "target"), "keep me too");
    EXPECT_FALSE(std::filesystem::exists(folder.outside() / "nothing"));
}

TEST(FolderRead, FileAboveTheLimitIsTooLarge) {
    TestFolder folder;
    const auto big = folder.root() / "big.bin";
    writeText(big, "");
    std::filesystem::resize_file(big, FolderFiles::maxBytes + 1); // sparse: costs no disk
    const auto staging = folder.staging();

    EXPECT_EQ(run(fileCommand("read", "big.bin"), folder.root(), false, staging).failure,
              FileFailure::tooLarge);
    EXPECT_FALSE(std::filesystem::exists(staging));
}

namespace {

struct ChangeCase {
    const char* name;
    std::function<void(const std::filesystem::path&)> change;
    std::optional<FileFailure::Case> expected;
};

void PrintTo(const ChangeCase& c, std::ostream* os) {
    *os << c.name;
}

class FolderCopyChangeTest : public ::testing::TestWithParam<ChangeCase> {};

void drain(int fd) {
    char buffer[65536];
    while (::read(fd, buffer, sizeof buffer) > 0) {
    }
}

} // namespace

// The copy writes into a pipe that this test reads: once the first bytes arrive the copy is
// underway, and it cannot reach the end of the file before the test has made its change.
TEST_P(FolderCopyChangeTest, SourceChangedDuringCopyIsAConflict) {
    const ChangeCase& c = GetParam();
    TestFolder folder;
    const auto path = folder.root() / "moving.bin";
    writeText(path, patterned(4 * FolderFiles::copyBufferBytes));
    const FileDescriptor source(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    FileDescriptor readEnd(ends[0]);
    FileDescriptor writeEnd(ends[1]);

    std::optional<FileFailure::Case> failure;
    std::thread copier([&] {
        const CommandCancellation cancellation;
        try {
            FolderFiles::copy(source.get(), FolderFiles::CopyTarget{writeEnd.get()}, cancellation);
        } catch (const FileFailure& f) {
            failure = f.kind();
        }
        writeEnd.reset();
    });
    char first;
    ASSERT_EQ(::read(readEnd.get(), &first, 1), 1);
    c.change(path);
    drain(readEnd.get());
    copier.join();

    EXPECT_EQ(failure, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, FolderCopyChangeTest,
    ::testing::Values(
        ChangeCase{"Unchanged", [](const auto&) {}, std::nullopt},
        ChangeCase{"Grows",
                   [](const auto& path) {
                       std::ofstream(path, std::ios::app | std::ios::binary) << "more";
                   },
                   FileFailure::conflict},
        ChangeCase{"Shrinks",
                   [](const auto& path) {
                       std::filesystem::resize_file(path, FolderFiles::copyBufferBytes);
                   },
                   FileFailure::conflict},
        ChangeCase{"ModificationTimeChanges",
                   [](const auto& path) {
                       const timespec times[2] = {{0, UTIME_OMIT}, {1'000'000'000, 5}};
                       ::utimensat(AT_FDCWD, path.c_str(), times, 0);
                   },
                   FileFailure::conflict}),
    [](const auto& info) { return std::string(info.param.name); });
