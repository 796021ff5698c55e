#pragma once

#include "CommandClient.h"
#include "async/Task.h"

#include <filesystem>
#include <stdexcept>
#include <string>

namespace nelvo {

// A self-test check that did not hold. Its description is the message followed by ".".
class SmokeFailure : public std::runtime_error {
public:
    explicit SmokeFailure(const std::string& message)
        : std::runtime_error(message + "."), message_(message) {}
    const std::string& message() const { return message_; }

private:
    std::string message_;
};

// Proves on this installation what Full access relies on: the companion itself cannot run a
// program, while the command service runs commands confined to one folder, without network,
// inside their process group, without leftovers, with bounded output, a deadline and cancellation.
class CommandSmokeTest {
public:
    explicit CommandSmokeTest(const CommandClient& client) : client_(client) {}

    // Runs the ten checks in order in a fresh directory that is always removed; throws the first
    // failure. Prints "PASS: main app remains sandboxed" once the first check holds.
    Task<void> verify() const;

    // The command-line self-test: runs verify() on the event loop (a QCoreApplication must exist),
    // prints the PASS or FAIL line and ends the process with 0 or 1.
    [[noreturn]] void start() const;

private:
    Task<void> checkCompanionIsSealed(std::filesystem::path approved) const;
    Task<void> checkAllowedEdit(std::filesystem::path approved) const;
    Task<void> checkFolderEscape(std::filesystem::path base) const;
    Task<void> checkNetworkDenial(std::filesystem::path approved) const;
    Task<void> checkProcessGroup(std::filesystem::path approved) const;
    Task<void> checkBackgroundChild(std::filesystem::path approved) const;
    Task<void> checkOutputBound(std::filesystem::path approved) const;
    Task<void> checkReadOnlyRefusal(std::filesystem::path approved) const;
    Task<void> checkDeadline(std::filesystem::path approved) const;
    Task<void> checkCancellation(std::filesystem::path approved) const;
    Task<FileResult> service(std::filesystem::path approved, std::string text) const;

    const CommandClient& client_;
};

} // namespace nelvo
