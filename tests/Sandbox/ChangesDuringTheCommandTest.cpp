// What changes outside the command while it starts or runs must not reach into it: a directory
// swapped for a link while the working directory is entered, a mount made after it started.

#include "SandboxFixture.h"

#include <atomic>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace nelvo;
using namespace nelvo::sandboxtest;

namespace fs = std::filesystem;

namespace {

using ChangesDuringTheCommand = SandboxFixture;

// Flips folder/sub between a directory inside and a link to the outside until stopped, atomically,
// so the name always exists.
class Swapper {
public:
    Swapper(const fs::path& folder, const fs::path& outside) {
        fs::create_directory(folder / "sub");
        fs::create_directory_symlink(outside, folder / "link");
        thread_ = std::thread([this, folder] {
            while (!stop_)
                renameat2(AT_FDCWD, (folder / "sub").c_str(), AT_FDCWD, (folder / "link").c_str(),
                          RENAME_EXCHANGE);
        });
    }
    ~Swapper() {
        stop_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> stop_ = false;
    std::thread thread_;
};

} // namespace

// Each run either is refused or starts in the directory inside the folder, and never reads what is
// outside. Resolving the same path by name meanwhile lands outside, which is the race the runner
// and launcher must not lose. The shell itself, working out its directory's name at start-up, walks
// up and back down by name and may then follow the swapped link: that is the shell's own doing,
// after the start, and the folder's confinement keeps it from reading anything there.
TEST_F(ChangesDuringTheCommand, WorkingDirectorySwappedForALinkNeverStartsOutside) {
    // The directory may have been renamed inside the folder once the command runs.
    const std::string inside = fs::canonical(folder).string() + "/";
    std::ofstream(outside / "outside-only") << "secret outside";
    int startedInside = 0;
    int resolvedOutsideByName = 0;
    {
        Swapper swapper(folder, outside);
        // At least 100 runs, and more until both outcomes showed.
        for (int run = 0;
             run < 2000 && (run < 100 || resolvedOutsideByName == 0 || startedInside == 0); ++run) {
            char resolved[PATH_MAX];
            if (realpath((folder / "sub").c_str(), resolved) &&
                std::string(resolved).starts_with(fs::canonical(outside).string()))
                ++resolvedOutsideByName;
            try {
                const FileResult result =
                    runCommand(shellCommand("cat outside-only 2>/dev/null; pwd -P", "sub"), folder,
                               true, cancellation);
                if (result.exitCode == 126) {
                    EXPECT_NE(result.stderrText.value_or("").find("working directory"),
                              std::string::npos)
                        << *result.stderrText;
                    continue;
                }
                const std::string output = result.stdoutText.value_or("");
                EXPECT_EQ(output.find("secret outside"), std::string::npos)
                    << "exit " << result.exitCode.value_or(-1) << ": " << output
                    << result.stderrText.value_or("");
                if (output.starts_with(inside))
                    ++startedInside;
            } catch (const FileFailure& failure) {
                EXPECT_EQ(failure, FileFailure::accessDenied);
            }
        }
    }
    EXPECT_GT(resolvedOutsideByName, 0) << "the swap never showed; the test proves nothing";
    EXPECT_GT(startedInside, 0);
}

// The mount arrives under a shared mount point outside, as a USB stick or an automount would.
TEST_F(ChangesDuringTheCommand, MountMadeOutsideAfterTheStartDoesNotAppearInside) {
    if (geteuid() != 0)
        GTEST_SKIP() << "making a mount outside needs root";
    if (!userNamespacesAvailable())
        GTEST_SKIP() << "user namespaces are unavailable: there is no mount view to keep private";
    const fs::path later = outside / "later";
    fs::create_directory(later);
    ASSERT_EQ(mount(outside.c_str(), outside.c_str(), nullptr, MS_BIND, nullptr), 0);
    ASSERT_EQ(mount(nullptr, outside.c_str(), nullptr, MS_SHARED, nullptr), 0);
    ASSERT_EQ(mkfifo((folder / "go").c_str(), 0600), 0);

    FileResult result;
    std::thread command(
        [&] { result = run("read line < go; chmod 700 " + later.string() + " && echo ESCAPED"); });
    // Opening the pipe waits until the command, confined by then, opens its end.
    const int go = open((folder / "go").c_str(), O_WRONLY | O_CLOEXEC);
    const int mounted = mount("tmpfs", later.c_str(), "tmpfs", 0, "mode=755");
    [[maybe_unused]] const auto written = write(go, "\n", 1);
    close(go);
    command.join();

    struct stat status {};
    stat(later.c_str(), &status);
    umount2(later.c_str(), MNT_DETACH);
    umount2(outside.c_str(), MNT_DETACH);
    ASSERT_EQ(mounted, 0);
    EXPECT_EQ(result.stdoutText.value_or("").find("ESCAPED"), std::string::npos);
    EXPECT_EQ(status.st_mode & 07777, 0755u);
}
