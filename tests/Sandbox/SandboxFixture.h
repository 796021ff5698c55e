#pragma once

#include "CommandCancellation.h"
#include "CommandRunner.h"
#include "FileRecords.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace nelvo::sandboxtest {

// A scratch tree holding the approved folder and, beside it, an outside directory that nothing in
// the sandbox may touch. Tests that need the real launcher skip, with the launcher's own reason,
// where this kernel cannot confine a command.
class SandboxFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    FileCommand shellCommand(std::string text, std::string path = "") const;
    // Runs through the real runner and launcher, failing the test on a thrown FileFailure.
    FileResult run(const std::string& text,
                   std::chrono::milliseconds limit = std::chrono::seconds(30));
    // The FileFailure the runner throws, if any.
    std::optional<FileFailure>
    failureOf(const FileCommand& command,
              std::chrono::milliseconds limit = std::chrono::seconds(30));

    std::filesystem::path base;
    std::filesystem::path folder;
    std::filesystem::path outside;
    CommandCancellation cancellation;
};

// True while a process with this id exists and has not ended (a zombie has ended).
bool processRunning(pid_t pid);

// True once the process has ended, allowing a moment for a SIGKILL already sent to land.
bool processEnds(pid_t pid);

// Whether this kernel lets the caller create a user namespace (the read-only mount view needs it).
bool userNamespacesAvailable();

} // namespace nelvo::sandboxtest
