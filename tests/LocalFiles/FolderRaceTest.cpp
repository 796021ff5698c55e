#include "TestFolder.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

using namespace nelvo;
using namespace nelvo::test;

namespace {

struct Identity {
    dev_t device;
    ino_t inode;
    bool operator==(const Identity&) const = default;
};

Identity identityOf(const std::filesystem::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0)
        throw std::runtime_error("lstat failed");
    return {status.st_dev, status.st_ino};
}

std::vector<std::string> sortedNames(const std::filesystem::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

constexpr int iterations = 300;

} // namespace

// Guards against checking a path and then using it: while operations run, "sub" keeps trading
// places with a link to a directory outside the folder. Whatever the timing, nothing outside may
// be listed, read or written.
TEST(FolderRace, DirectorySwappedForALinkNeverLeadsOutside) {
    TestFolder folder;
    const auto root = folder.root();
    std::filesystem::create_directory(root / "sub");
    writeText(root / "sub" / "file.txt", "inside");
    writeText(root / "sub" / "same.txt", "same");
    writeText(folder.outside() / "secret.txt", "outside");
    writeText(folder.outside() / "same.txt", "same");
    std::filesystem::create_directory_symlink(folder.outside(), root / "swap");
    const Identity outsideSame = identityOf(folder.outside() / "same.txt");

    std::atomic<bool> stop = false;
    std::atomic<int> swaps = 0;
    std::thread swapper([&] {
        while (!stop) {
            if (::renameat2(AT_FDCWD, (root / "sub").c_str(), AT_FDCWD, (root / "swap").c_str(),
                            RENAME_EXCHANGE) == 0)
                ++swaps;
        }
    });
    while (swaps == 0)
        std::this_thread::yield();

    // Collected rather than asserted, so the swapper is always stopped and joined.
    std::vector<std::string> escapes;
    for (int i = 0; i < iterations; ++i) {
        const Outcome listed = run(fileCommand("list", "sub"), root, false, std::nullopt);
        if (listed.result) {
            for (const FileEntry& entry : *listed.result->entries)
                if (entry.name == "secret.txt")
                    escapes.push_back("listed outside");
        }

        const auto staging = folder.staging("read-" + std::to_string(i));
        if (run(fileCommand("read", "sub/secret.txt"), root, false, staging).result)
            escapes.push_back("read outside");

        const Outcome inside = run(fileCommand("read", "sub/file.txt"), root, false, staging);
        if (inside.result && readText(staging) != "inside")
            escapes.push_back("read something else");

        const auto content = folder.staging("write-" + std::to_string(i));
        writeText(content, "same");
        run(writeCommand("sub/same.txt", sha256Hex("same"), "same"), root, true, content);
        run(writeCommand("sub/new-" + std::to_string(i), "missing", "same"), root, true, content);
    }
    stop = true;
    swapper.join();

    EXPECT_EQ(escapes, std::vector<std::string>{});
    EXPECT_EQ(sortedNames(folder.outside()), (std::vector<std::string>{"same.txt", "secret.txt"}));
    EXPECT_EQ(identityOf(folder.outside() / "same.txt"), outsideSame);
    EXPECT_EQ(readText(folder.outside() / "secret.txt"), "outside");
}
