#include "SmokeTestSupport.h"

#include "async/Clock.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace nelvo::smoke {

namespace fs = std::filesystem;

fs::path temporaryDirectory() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        return runtime;
    return fs::temp_directory_path();
}

FileCommand testCommand(const std::string& text, std::chrono::milliseconds deadline) {
    return FileCommand{.id = Uuid::random(),
                       .threadId = Uuid::random(),
                       .folderId = Uuid::random(),
                       .operation = "command",
                       .path = "",
                       .command = text,
                       .deadline = Clock::current().wallNow() + deadline};
}

std::optional<std::string> readText(const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        if (!fs::exists(fs::symlink_status(file)))
            return std::nullopt;
        throw fs::filesystem_error("cannot read", file, std::make_error_code(std::errc(errno)));
    }
    return std::string(std::istreambuf_iterator<char>(stream), {});
}

void writeText(const fs::path& file, const std::string& text) {
    std::ofstream stream(file, std::ios::binary | std::ios::trunc);
    stream << text;
    stream.close();
    if (!stream)
        throw fs::filesystem_error("cannot write", file, std::make_error_code(std::errc::io_error));
}

bool canStartPrograms() {
    char* argv[] = {const_cast<char*>("/bin/sh"), const_cast<char*>("-c"),
                    const_cast<char*>("exit 0"), nullptr};
    pid_t pid = 0;
    if (::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, environ) != 0)
        return false;
    ::waitpid(pid, nullptr, 0);
    return true;
}

BaseRemoval::~BaseRemoval() {
    std::error_code ignored;
    fs::remove_all(base_, ignored);
}

} // namespace nelvo::smoke
