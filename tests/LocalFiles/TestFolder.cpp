#include "TestFolder.h"

#include "FolderFiles.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <openssl/evp.h>
#include <stdexcept>
#include <sys/stat.h>

namespace nelvo::test {

TestFolder::TestFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "nelvo-files-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a scratch directory");
    base_ = pattern;
    std::filesystem::create_directory(root());
    std::filesystem::create_directory(outside());
    std::filesystem::create_directory(base_ / "staging");
}

TestFolder::~TestFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(base_, ignored);
}

FileCommand fileCommand(std::string operation, std::string path) {
    return FileCommand{.id = Uuid::random(),
                       .threadId = Uuid::random(),
                       .folderId = Uuid::random(),
                       .operation = std::move(operation),
                       .path = std::move(path),
                       .deadline = std::chrono::system_clock::now() + std::chrono::seconds(170)};
}

FileCommand writeCommand(std::string path, std::string expectedVersion, std::string_view content) {
    FileCommand command = fileCommand("write", std::move(path));
    command.expectedVersion = std::move(expectedVersion);
    command.contentSizeBytes = static_cast<std::int64_t>(content.size());
    command.contentSha256 = sha256Hex(content);
    return command;
}

Outcome run(const FileCommand& command, const std::filesystem::path& root, bool writable,
            const std::optional<std::filesystem::path>& staging,
            CommandCancellation& cancellation) {
    try {
        return Outcome{.result =
                           FolderFiles::perform(command, root, writable, staging, cancellation)};
    } catch (const FileFailure& failure) {
        return Outcome{.failure = failure.kind()};
    }
}

Outcome run(const FileCommand& command, const std::filesystem::path& root, bool writable,
            const std::optional<std::filesystem::path>& staging) {
    CommandCancellation cancellation;
    return run(command, root, writable, staging, cancellation);
}

void writeText(const std::filesystem::path& path, std::string_view content, mode_t mode) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(content.data(), content.size());
    if (::chmod(path.c_str(), mode) != 0)
        throw std::runtime_error("chmod failed");
}

std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

mode_t permissions(const std::filesystem::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0)
        throw std::runtime_error("lstat failed");
    return status.st_mode & 07777;
}

std::string sha256Hex(std::string_view content) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(content.data(), content.size(), digest, &length, EVP_sha256(), nullptr);
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        hex += pair;
    }
    return hex;
}

std::vector<std::string> temporaryFiles(const std::filesystem::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        if (entry.path().filename().string().starts_with(".nelvo-"))
            names.push_back(entry.path().filename().string());
    return names;
}

} // namespace nelvo::test
