#pragma once

#include "FolderAccessLevel.h"
#include "ModelFixture.h"

#include <string>
#include <vector>

namespace nelvo::testing_support {

// Commands from a hub double to a model whose folders are real directories in the scratch
// directory. The hub acknowledges every command and takes every reply unless a test says otherwise.
class CommandTest : public ModelTest {
protected:
    // The calendar starts at the system's, to the second: the file layer checks its deadlines
    // against the system clock.
    CommandTest();
    void SetUp() override;

    // A new session's hub that takes reports and replies but leaves "Accept" for the test to
    // answer.
    std::shared_ptr<HubDouble> holdingHub();
    // A directory of the scratch directory, approved at `access` with a real bookmark.
    ApprovedFolder approveDirectory(const QString& name, FolderAccess access);
    // A command for `folder`, expiring a minute from now.
    DeviceCommand command(const ApprovedFolder& folder, std::string operation,
                          std::string path = {}) const;
    // Receives `command` from `hub` and runs until it has been answered or dropped.
    void runCommand(const DeviceCommand& command);
    void runCommand(const DeviceCommand& command, const std::shared_ptr<HubDouble>& from);
    // Runs until no command is in flight and no reply is on its way.
    void runUntilIdle();

    // The replies the hub received, in order.
    static std::vector<FileReply> completes(const HubDouble& hub);
    // The one reply the hub received; fails the test unless there is exactly one.
    FileReply onlyReply() const;

    std::shared_ptr<HubDouble> hub;
};

} // namespace nelvo::testing_support
