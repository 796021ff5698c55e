#include "DeferredClose.h"
#include "FileDescriptor.h"
#include "FolderAccess.h"
#include "FolderFiles.h"
#include "TestFolder.h"

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace nelvo;
using namespace nelvo::test;

namespace {

constexpr const char* newContent = "new content\n";

struct WriteCase {
    const char* name;
    std::optional<std::string> existing; // content of the target before, absent: no file
    mode_t existingMode;
    std::function<void(FileCommand&)> adjust; // turns a well-formed write into the case
    std::optional<FileFailure::Case> expected;
    mode_t modeAfter = 0;
    bool writable = true;
    bool staged = true;
};

void PrintTo(const WriteCase& c, std::ostream* os) {
    *os << c.name;
}

class FolderWriteTest : public ::testing::TestWithParam<WriteCase> {};

std::string versionOf(const std::optional<std::string>& content) {
    return content ? sha256Hex(*content) : "missing";
}

const auto asIs = [](FileCommand&) {};

// How many of this process's descriptors refer to the file `status` describes.
int descriptorsOn(const struct stat& status) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        struct stat open {};
        if (::stat(entry.path().c_str(), &open) == 0 && open.st_dev == status.st_dev &&
            open.st_ino == status.st_ino)
            ++count;
    }
    return count;
}

} // namespace

TEST_P(FolderWriteTest, ReplacesOnlyTheExpectedVersionWithVerifiedContent) {
    const WriteCase& c = GetParam();
    TestFolder folder;
    const auto directory = folder.root() / "docs";
    const auto target = directory / "notes.txt";
    std::filesystem::create_directory(directory);
    if (c.existing)
        writeText(target, *c.existing, c.existingMode);
    const auto staging = folder.staging();
    writeText(staging, newContent);
    FileCommand command = writeCommand("docs/notes.txt", versionOf(c.existing), newContent);
    c.adjust(command);

    struct stat replaced {};
    if (c.existing) {
        ASSERT_EQ(::stat(target.c_str(), &replaced), 0);
    }

    const Outcome outcome =
        run(command, folder.root(), c.writable, c.staged ? std::optional(staging) : std::nullopt);

    EXPECT_EQ(outcome.failure, c.expected);
    if (c.expected) {
        EXPECT_EQ(std::filesystem::exists(target), c.existing.has_value());
        if (c.existing) {
            EXPECT_EQ(readText(target), *c.existing);
            EXPECT_EQ(permissions(target), c.existingMode);
        }
    } else {
        ASSERT_TRUE(outcome.result);
        EXPECT_EQ(*outcome.result,
                  (FileResult{.version = sha256Hex(newContent),
                              .sizeBytes = static_cast<std::int64_t>(std::strlen(newContent)),
                              .saved = true}));
        EXPECT_EQ(readText(target), newContent);
        EXPECT_EQ(permissions(target), c.modeAfter);
    }
    // The replaced content is let go of after the write returns, but it is let go of.
    DeferredClose::settle();
    if (c.existing) {
        EXPECT_EQ(descriptorsOn(replaced), 0);
    }
    EXPECT_TRUE(temporaryFiles(directory).empty());
    EXPECT_EQ(readText(staging), newContent);
}

INSTANTIATE_TEST_SUITE_P(
    Writes, FolderWriteTest,
    ::testing::Values(
        WriteCase{"CreatesNewFileOwnerOnly", std::nullopt, 0, asIs, std::nullopt, 0600},
        WriteCase{"ReplaceKeepsMode0644", "old", 0644, asIs, std::nullopt, 0644},
        WriteCase{"ReplaceDropsSetIdBits", "old", 04755, asIs, std::nullopt, 0755},
        WriteCase{"UpperCaseHashAccepted", "old", 0644,
                  [](FileCommand& c) {
                      for (char& ch : *c.contentSha256)
                          ch = static_cast<char>(std::toupper(ch));
                  },
                  std::nullopt, 0644},
        WriteCase{"MissingExpectedButFileExists", "old", 0644,
                  [](FileCommand& c) { c.expectedVersion = "missing"; }, FileFailure::conflict},
        WriteCase{"StaleVersion", "old", 0644,
                  [](FileCommand& c) { c.expectedVersion = sha256Hex("older"); },
                  FileFailure::conflict},
        WriteCase{"ExpectedVersionButFileMissing", std::nullopt, 0,
                  [](FileCommand& c) { c.expectedVersion = sha256Hex("old"); },
                  FileFailure::conflict},
        WriteCase{"SizeMismatch", "old", 0644, [](FileCommand& c) { ++*c.contentSizeBytes; },
                  FileFailure::io},
        WriteCase{"SizeMismatchNewFile", std::nullopt, 0,
                  [](FileCommand& c) { --*c.contentSizeBytes; }, FileFailure::io},
        WriteCase{"HashMismatch", "old", 0644,
                  [](FileCommand& c) { c.contentSha256 = sha256Hex("other"); }, FileFailure::io},
        WriteCase{"NotWritable", "old", 0644, asIs, FileFailure::accessDenied, 0, false},
        WriteCase{"NoStaging", "old", 0644, asIs, FileFailure::accessDenied, 0, true, false},
        WriteCase{"NoExpectedVersion", "old", 0644,
                  [](FileCommand& c) { c.expectedVersion.reset(); }, FileFailure::accessDenied},
        WriteCase{"NoContentHash", "old", 0644, [](FileCommand& c) { c.contentSha256.reset(); },
                  FileFailure::accessDenied},
        WriteCase{"NoContentSize", "old", 0644, [](FileCommand& c) { c.contentSizeBytes.reset(); },
                  FileFailure::accessDenied},
        WriteCase{"DeclaredSizeAboveLimit", "old", 0644,
                  [](FileCommand& c) { c.contentSizeBytes = FolderFiles::maxBytes + 1; },
                  FileFailure::accessDenied},
        WriteCase{"EmptyPath", "old", 0644, [](FileCommand& c) { c.path = ""; },
                  FileFailure::accessDenied}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FolderWrite, StagingThatCannotBeOpenedIsIo) {
    TestFolder folder;
    writeText(folder.root() / "a.txt", "old");
    std::filesystem::create_symlink(folder.outside() / "x", folder.staging("link"));
    for (const char* name : {"absent", "link"}) {
        const Outcome outcome = run(writeCommand("a.txt", sha256Hex("old"), newContent),
                                    folder.root(), true, folder.staging(name));
        EXPECT_EQ(outcome.failure, FileFailure::io) << name;
    }
    EXPECT_EQ(readText(folder.root() / "a.txt"), "old");
    EXPECT_TRUE(temporaryFiles(folder.root()).empty());
}

namespace {

// Writes `content` over "a.txt", which holds "old", from a staging "file" that is a pipe: `feed`
// writes into it while the copy runs, so whatever it does happens while the copy is provably
// still running.
Outcome writeThroughPipe(const TestFolder& folder, const std::string& content,
                         CommandCancellation& cancellation, const std::function<void(int)>& feed) {
    std::signal(SIGPIPE, SIG_IGN); // the copy may stop reading before the feed is done
    writeText(folder.root() / "a.txt", "old");
    const auto staging = folder.staging();
    if (::mkfifo(staging.c_str(), 0600) != 0)
        throw std::runtime_error("mkfifo failed");
    Outcome outcome;
    std::thread writer([&] {
        outcome = run(writeCommand("a.txt", sha256Hex("old"), content), folder.root(), true,
                      staging, cancellation);
    });
    {
        const FileDescriptor pipe(::open(staging.c_str(), O_WRONLY | O_CLOEXEC));
        EXPECT_TRUE(pipe.valid());
        feed(pipe.get());
    }
    writer.join();
    return outcome;
}

} // namespace

TEST(FolderWrite, CancelledDuringCopyLeavesTheTargetUntouched) {
    TestFolder folder;
    const std::string content(8 * FolderFiles::copyBufferBytes, 'x');
    CommandCancellation cancellation;

    const Outcome outcome = writeThroughPipe(folder, content, cancellation, [&](int pipe) {
        // Larger than the pipe's buffer, so this returns only once the copy has taken most of it.
        EXPECT_EQ(::write(pipe, content.data(), 2 * FolderFiles::copyBufferBytes),
                  static_cast<ssize_t>(2 * FolderFiles::copyBufferBytes));
        cancellation.cancel();
        // Wakes a copy that is waiting for more, so it sees the cancellation.
        (void)!::write(pipe, "x", 1);
    });

    EXPECT_EQ(outcome.failure, FileFailure::cancelled);
    EXPECT_EQ(readText(folder.root() / "a.txt"), "old");
    EXPECT_TRUE(temporaryFiles(folder.root()).empty());
}

// The target is checked once while the copy runs and again after it: whichever look comes after
// the change must refuse the write.
TEST(FolderWrite, TargetChangedDuringTheCopyIsAConflict) {
    TestFolder folder;
    const std::string content(3 * FolderFiles::copyBufferBytes, 'x');
    CommandCancellation cancellation;

    const Outcome outcome = writeThroughPipe(folder, content, cancellation, [&](int pipe) {
        (void)!::write(pipe, content.data(), FolderFiles::copyBufferBytes);
        writeText(folder.root() / "a.txt", "changed");
        (void)!::write(pipe, content.data(), content.size() - FolderFiles::copyBufferBytes);
    });

    EXPECT_EQ(outcome.failure, FileFailure::conflict);
    EXPECT_EQ(readText(folder.root() / "a.txt"), "changed");
    EXPECT_TRUE(temporaryFiles(folder.root()).empty());
}

namespace {

// Makes every write of this process beyond `bytes` into a file fail (EFBIG) until it ends.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        const rlimit limit{.rlim_cur = bytes, .rlim_max = previous_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit previous_{};
    void (*previousHandler_)(int);
};

} // namespace

// The temporary file cannot take the content (as on a full disk) while the target is checked on
// the other thread: the failure reaches the caller, a stale target still answers conflict first.
TEST(FolderWrite, FailedCopyIsIoUnlessTheTargetIsStale) {
    for (const bool stale : {false, true}) {
        TestFolder folder;
        const auto target = folder.root() / "a.txt";
        writeText(target, "old");
        const std::string content(3 * FolderFiles::copyBufferBytes, 'x');
        writeText(folder.staging(), content);
        const FileCommand command =
            writeCommand("a.txt", sha256Hex(stale ? "older" : "old"), content);

        Outcome outcome;
        {
            const FileSizeLimit limit(FolderFiles::copyBufferBytes / 2);
            outcome = run(command, folder.root(), true, folder.staging());
        }

        EXPECT_EQ(outcome.failure, stale ? FileFailure::conflict : FileFailure::io) << stale;
        EXPECT_EQ(readText(target), "old");
        EXPECT_TRUE(temporaryFiles(folder.root()).empty());
    }
}
