#pragma once

#include "FileRecords.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace nelvo::smoke {

// Where the self-test makes its base: $XDG_RUNTIME_DIR when set (private to the user), else the
// temporary directory.
std::filesystem::path temporaryDirectory();

// A "command" operation on the folder itself with fresh identifiers, due `deadline` from now.
FileCommand testCommand(const std::string& text,
                        std::chrono::milliseconds deadline = std::chrono::seconds(30));

// The file's content, nullopt when it does not exist. Throws std::filesystem::filesystem_error.
std::optional<std::string> readText(const std::filesystem::path& file);
void writeText(const std::filesystem::path& file, const std::string& text);

// Tries to start a plain shell in this process, outside any sandbox; true when that succeeded.
bool canStartPrograms();

// Removes the base directory when the test ends, however it ends; errors are ignored.
class BaseRemoval {
public:
    explicit BaseRemoval(std::filesystem::path base) : base_(std::move(base)) {}
    ~BaseRemoval();
    BaseRemoval(const BaseRemoval&) = delete;
    BaseRemoval& operator=(const BaseRemoval&) = delete;

private:
    std::filesystem::path base_;
};

} // namespace nelvo::smoke
