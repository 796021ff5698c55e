#include "CommandFixture.h"

#include "FolderBookmark.h"
#include "hub/InternetTime.h"

#include <QFile>

namespace nelvo::testing_support {

CommandTest::CommandTest()
    : ModelTest(std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now())) {}

void CommandTest::SetUp() {
    hub = holdingHub();
    hub->script("Accept", Json(true));
}

std::shared_ptr<HubDouble> CommandTest::holdingHub() {
    std::shared_ptr<HubDouble> held = connectHub();
    held->script("Report", HubDouble::welcome(false));
    held->script("Progress", Json(true));
    held->script("Complete", Json(true));
    return held;
}

ApprovedFolder CommandTest::approveDirectory(const QString& name, FolderAccess access) {
    const QString path = directory(name);
    ApprovedFolder approved{
        .id = Uuid::random(),
        .name = name,
        .bookmark = QByteArray::fromStdString(makeBookmark(QFile::encodeName(path).toStdString())),
        .writable = writableAt(access),
        .commands = access == FolderAccess::full,
    };
    ApprovedFolders folders = model().folders();
    folders.append(approved);
    model().setFolders(std::move(folders));
    return approved;
}

DeviceCommand CommandTest::command(const ApprovedFolder& folder, std::string operation,
                                   std::string path) const {
    return DeviceCommand{
        .id = Uuid::random(),
        .threadId = Uuid::random(),
        .folderId = folder.id,
        .operation = std::move(operation),
        .path = std::move(path),
        .expiresAt = formatInternetTime(clock.wallNow() + std::chrono::minutes(1)),
    };
}

void CommandTest::runCommand(const DeviceCommand& command) {
    runCommand(command, hub);
}

void CommandTest::runCommand(const DeviceCommand& command, const std::shared_ptr<HubDouble>& from) {
    model().receive(command, from);
    runUntilIdle();
}

void CommandTest::runUntilIdle() {
    const RuntimeState& state = model().runtime();
    runUntil([&state] { return !state.current && state.deliveries == 0; });
    settleTasks();
}

std::vector<FileReply> CommandTest::completes(const HubDouble& hub) {
    std::vector<FileReply> replies;
    for (const HubDouble::Call* call : hub.callsOf("Complete"))
        replies.push_back(fileReplyFromJson(call->arguments.at(0)));
    return replies;
}

FileReply CommandTest::onlyReply() const {
    const std::vector<FileReply> replies = completes(*hub);
    EXPECT_EQ(replies.size(), 1u);
    return replies.empty() ? FileReply{} : replies.front();
}

} // namespace nelvo::testing_support
