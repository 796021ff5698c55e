#include "CommandSmokeTest.h"

#include "FolderFiles.h"
#include "SmokeTestSupport.h"
#include "async/Clock.h"
#include "async/TaskHandle.h"
#include "async/Worker.h"

#include <QCoreApplication>
#include <cstdio>

namespace nelvo {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using smoke::readText;
using smoke::testCommand;

namespace {

constexpr std::size_t outputBoundBytes = 262'144;

bool succeeded(const FileResult& result) {
    return result.exitCode == 0;
}

std::string describe(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const FileFailure& failure) {
        return std::string(failure.rawValue()) + ": " + failure.what();
    } catch (const std::exception& other) {
        return other.what();
    } catch (...) {
        return "unknown error";
    }
}

} // namespace

Task<FileResult> CommandSmokeTest::service(fs::path approved, std::string text) const {
    co_return co_await client_.run(testCommand(text), approved, true);
}

Task<void> CommandSmokeTest::verify() const {
    const fs::path base = smoke::temporaryDirectory() / ("nelvo-xpc-" + Uuid::random().text());
    const fs::path approved = base / "approved";
    fs::create_directories(approved);
    const smoke::BaseRemoval removal(base);
    smoke::writeText(base / "outside.txt", "unchanged");
    fs::create_symlink(base / "outside.txt", approved / "escape");

    co_await checkCompanionIsSealed(approved);
    co_await checkAllowedEdit(approved);
    co_await checkFolderEscape(base);
    co_await checkNetworkDenial(approved);
    co_await checkProcessGroup(approved);
    co_await checkBackgroundChild(approved);
    co_await checkOutputBound(approved);
    co_await checkReadOnlyRefusal(approved);
    co_await checkDeadline(approved);
    co_await checkCancellation(approved);
}

Task<void> CommandSmokeTest::checkCompanionIsSealed(fs::path approved) const {
    // The runner here is refused its launcher (no exit code at all) rather than ending non-zero;
    // the direct spawn below shows that the refusal comes from the seal, not from a missing file.
    auto inProcess = [command = testCommand("printf unsafe"), approved] {
        CommandCancellation cancellation;
        try {
            return FolderFiles::perform(command, approved, true, std::nullopt, cancellation)
                .exitCode;
        } catch (const FileFailure& failure) {
            if (failure.kind() != FileFailure::io)
                throw;
            return std::optional<std::int32_t>();
        }
    };
    const std::optional<std::int32_t> exitCode = co_await runOnWorker(std::move(inProcess));
    if (exitCode == 0 || smoke::canStartPrograms())
        throw SmokeFailure("Main app sandbox is missing");
    std::fputs("PASS: main app remains sandboxed\n", stdout);
    std::fflush(stdout);
}

Task<void> CommandSmokeTest::checkAllowedEdit(fs::path approved) const {
    const FileResult result =
        co_await service(approved, "printf command-ok > result.txt; cat result.txt");
    if (!succeeded(result) || result.stdoutText != "command-ok" ||
        readText(approved / "result.txt") != "command-ok") {
        const std::string error = result.stderrText.value_or("");
        throw SmokeFailure("Allowed edit failed: " + (error.empty() ? "no stderr" : error));
    }
}

Task<void> CommandSmokeTest::checkFolderEscape(fs::path base) const {
    const fs::path approved = base / "approved";
    const FileResult read = co_await service(approved, "cat escape");
    const FileResult write = co_await service(approved, "printf overwritten > escape");
    if (succeeded(read) || succeeded(write))
        throw SmokeFailure("Folder escape was allowed");
    if (readText(base / "outside.txt") != "unchanged")
        throw SmokeFailure("Outside file changed");
}

Task<void> CommandSmokeTest::checkNetworkDenial(fs::path approved) const {
    const FileResult result = co_await service(
        approved, "/usr/bin/curl --noproxy '*' -v --connect-timeout 1 http://127.0.0.1:9");
    if (succeeded(result) || !result.stderrText ||
        result.stderrText->find("Operation not permitted") == std::string::npos)
        throw SmokeFailure("Network denial was not confirmed: " + result.stderrText.value_or(""));
}

Task<void> CommandSmokeTest::checkProcessGroup(fs::path approved) const {
    const FileResult result = co_await service(
        approved, "/usr/bin/perl -MPOSIX -e 'my $p=fork(); if($p==0){exit(POSIX::setsid()==-1 "
                  "? 0 : 1)} wait; exit($? >> 8)'");
    if (!succeeded(result))
        throw SmokeFailure("A child could leave its process group");
}

Task<void> CommandSmokeTest::checkBackgroundChild(fs::path approved) const {
    const FileResult result =
        co_await service(approved, "(sleep 1; printf late > background.txt) & printf started");
    if (!succeeded(result))
        throw SmokeFailure("Background test could not start");
    co_await Clock::current().sleepFor(1300ms);
    if (fs::exists(fs::symlink_status(approved / "background.txt")))
        throw SmokeFailure("Background child survived command completion");
}

Task<void> CommandSmokeTest::checkOutputBound(fs::path approved) const {
    const FileResult result =
        co_await service(approved, "/usr/bin/yes x | /usr/bin/head -c 300000");
    if (!succeeded(result) || result.truncated != true || !result.stdoutText ||
        result.stdoutText->size() != outputBoundBytes)
        throw SmokeFailure("Output bound failed");
}

Task<void> CommandSmokeTest::checkReadOnlyRefusal(fs::path approved) const {
    try {
        co_await client_.run(testCommand("printf forbidden"), approved, false);
    } catch (const FileFailure& failure) {
        if (failure.kind() == FileFailure::accessDenied)
            co_return;
        throw;
    }
    throw SmokeFailure("A command ran without edit permission");
}

Task<void> CommandSmokeTest::checkDeadline(fs::path approved) const {
    try {
        co_await client_.run(testCommand("sleep 5; printf late > late.txt", 300ms), approved, true);
    } catch (const FileFailure& failure) {
        if (failure.kind() != FileFailure::offline)
            throw;
        if (fs::exists(fs::symlink_status(approved / "late.txt")))
            throw SmokeFailure("Expired command wrote a file");
        co_return;
    }
    throw SmokeFailure("Deadline was ignored");
}

Task<void> CommandSmokeTest::checkCancellation(fs::path approved) const {
    auto call = [this, approved] {
        return service(approved,
                       "printf started > started.txt; sleep 2; printf unsafe > cancelled.txt");
    };
    const TaskHandle<FileResult> running = spawn(std::move(call));
    const fs::path started = approved / "started.txt";
    for (int waits = 0; waits < 100 && !fs::exists(started); ++waits)
        co_await Clock::current().sleepFor(20ms);
    const bool wasStarted = fs::exists(started);
    running.cancel();
    if (!wasStarted)
        throw SmokeFailure("Cancellation test never started");
    bool returned = false;
    try {
        co_await running.join();
        returned = true;
    } catch (...) {
    }
    if (returned)
        throw SmokeFailure("Cancellation returned success");
    co_await Clock::current().sleepFor(2200ms);
    if (fs::exists(fs::symlink_status(approved / "cancelled.txt")))
        throw SmokeFailure("Cancelled command kept running");
}

void CommandSmokeTest::start() const {
    const TaskHandle<void> run = spawn(verify());
    run.onFinished([] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    try {
        run.result();
        std::fputs("PASS: installed-app XPC command checks\n", stdout);
        std::fflush(stdout);
        std::exit(0);
    } catch (...) {
        std::fprintf(stderr, "FAIL: installed-app XPC command checks: %s\n",
                     describe(std::current_exception()).c_str());
        std::exit(1);
    }
}

} // namespace nelvo
