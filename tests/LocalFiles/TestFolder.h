#pragma once

#include "CommandCancellation.h"
#include "FileRecords.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace nelvo::test {

// A scratch tree for one test: an approved folder, a sibling "outside" it must never reach and a
// place for staging files. Removed with everything in it when the test ends.
class TestFolder {
public:
    TestFolder();
    ~TestFolder();
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::filesystem::path& base() const { return base_; }
    std::filesystem::path root() const { return base_ / "folder"; }
    std::filesystem::path outside() const { return base_ / "outside"; }
    std::filesystem::path staging(std::string_view name = "staging") const {
        return base_ / "staging" / name;
    }

private:
    std::filesystem::path base_;
};

// The outcome of one perform: the result, or the failure that ended it.
struct Outcome {
    std::optional<FileResult> result;
    std::optional<FileFailure::Case> failure;
};

// A command as the receiver builds it: fresh ids and the usual 170-second deadline.
FileCommand fileCommand(std::string operation, std::string path);
// A "write" of `content` (already in a staging file) over a target expected at `expectedVersion`.
FileCommand writeCommand(std::string path, std::string expectedVersion, std::string_view content);

Outcome run(const FileCommand& command, const std::filesystem::path& root, bool writable,
            const std::optional<std::filesystem::path>& staging);
Outcome run(const FileCommand& command, const std::filesystem::path& root, bool writable,
            const std::optional<std::filesystem::path>& staging, CommandCancellation& cancellation);

void writeText(const std::filesystem::path& path, std::string_view content, mode_t mode = 0644);
std::string readText(const std::filesystem::path& path);
mode_t permissions(const std::filesystem::path& path);
// Independent of the code under test: one-shot OpenSSL digest.
std::string sha256Hex(std::string_view content);
// Names in `directory` that a write left behind as temporary files.
std::vector<std::string> temporaryFiles(const std::filesystem::path& directory);

} // namespace nelvo::test
