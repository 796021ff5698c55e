#include "CommandFixture.h"
#include "Texts.h"

#include <QDir>
#include <QFile>

using namespace nelvo;
using namespace nelvo::testing_support;

namespace {

const std::string storageUrl = "https://nelvoaccount.blob.core.windows.net/files/blob?sig=x";
const std::string digest = "2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824";

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class CommandExecutionTest : public CommandTest {
protected:
    QStringList statusesDuring(const DeviceCommand& command) {
        QStringList statuses;
        const auto connection = QObject::connect(&model(), &CompanionModel::statusChanged,
                                                 [&] { statuses.append(model().status()); });
        runCommand(command);
        QObject::disconnect(connection);
        return statuses;
    }
};

TEST_F(CommandExecutionTest, ListsTheFolderAndPutsTheStatusBack) {
    const ApprovedFolder docs = approveDirectory(QStringLiteral("Docs"), FolderAccess::view);
    writeFile(directory(QStringLiteral("Docs")) + QStringLiteral("/notes.txt"), "hello");
    model().setStatus(Status::connected);

    const QStringList statuses = statusesDuring(command(docs, "list"));
    const FileReply reply = onlyReply();
    EXPECT_TRUE(reply.success);
    EXPECT_FALSE(reply.error);
    ASSERT_TRUE(reply.result.entries);
    EXPECT_EQ(*reply.result.entries, (std::vector<FileEntry>{{.name = "notes.txt"}}));
    EXPECT_EQ(statuses, (QStringList{Texts::workingIn(QStringLiteral("Docs")),
                                     Texts::status(Status::connected)}));
    EXPECT_TRUE(model().statusIsRoutine());
    EXPECT_FALSE(model().busy());
    EXPECT_TRUE(QDir(stagingDirectory()).isEmpty());
}

struct Refused {
    const char* name;
    FolderAccess access;
    bool commandsAvailable;
    std::string operation;
    std::string path;
    std::function<void(DeviceCommand&)> change;
};

class RefusedCommandTest : public CommandExecutionTest,
                           public testing::WithParamInterface<Refused> {};

// The reply says access_denied, no file changes or leaves the folder, and the status comes back.
TEST_P(RefusedCommandTest, AnswersAccessDeniedAndTouchesNothing) {
    const Refused& row = GetParam();
    const ApprovedFolder docs = approveDirectory(QStringLiteral("Docs"), row.access);
    const QString inside = directory(QStringLiteral("Docs")) + QStringLiteral("/kept.txt");
    const QString outside = scratch.filePath(QStringLiteral("secret.txt"));
    writeFile(inside, "kept");
    writeFile(outside, "secret");
    model().setCommandsAvailable(row.commandsAvailable);
    model().setStatus(Status::connected);
    DeviceCommand refused = command(docs, row.operation, row.path);
    refused.contentUrl = storageUrl;
    refused.uploadUrl = storageUrl;
    refused.contentSizeBytes = 5;
    refused.contentSha256 = digest;
    refused.command = "rm kept.txt";
    if (row.change)
        row.change(refused);

    runCommand(refused);
    const FileReply reply = onlyReply();
    EXPECT_FALSE(reply.success);
    EXPECT_EQ(reply.error, "access_denied");
    EXPECT_EQ(reply.result, FileResult{});
    EXPECT_EQ(model().status(), Texts::status(Status::connected));
    EXPECT_EQ(readFile(inside), "kept");
    EXPECT_EQ(readFile(outside), "secret");
    EXPECT_TRUE(QDir(stagingDirectory()).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Execution, RefusedCommandTest,
    testing::Values(
        Refused{"WriteToAViewOnlyFolder", FolderAccess::view, true, "write", "kept.txt", {}},
        Refused{"WriteWithoutASize", FolderAccess::edit, true, "write", "kept.txt",
                [](DeviceCommand& c) { c.contentSizeBytes.reset(); }},
        Refused{"WriteWithoutADigest", FolderAccess::edit, true, "write", "kept.txt",
                [](DeviceCommand& c) { c.contentSha256.reset(); }},
        Refused{"WriteFromAnAddressOutsideTheAllowList", FolderAccess::edit, true, "write",
                "kept.txt",
                [](DeviceCommand& c) { c.contentUrl = "https://blob.example.com/c/b?sig=x"; }},
        Refused{"WriteFromPlainHttp", FolderAccess::edit, true, "write", "kept.txt",
                [](DeviceCommand& c) {
                    c.contentUrl = "http://nelvoaccount.blob.core.windows.net/c/b?sig=x";
                }},
        Refused{"ReadWithoutAnUploadAddress", FolderAccess::view, true, "read", "kept.txt",
                [](DeviceCommand& c) { c.uploadUrl.reset(); }},
        Refused{"ReadToAnAddressOutsideTheAllowList", FolderAccess::view, true, "read", "kept.txt",
                [](DeviceCommand& c) { c.uploadUrl = "https://evil.example.com:443/x?sig=y"; }},
        Refused{"ReadOutsideTheFolder", FolderAccess::full, true, "read", "../secret.txt", {}},
        Refused{"ListOutsideTheFolder", FolderAccess::full, true, "list", "..", {}},
        Refused{"ListAnAbsolutePath", FolderAccess::full, true, "list", "/etc", {}},
        Refused{"OversizedPath", FolderAccess::full, true, "list", std::string(70'000, 'a'), {}},
        Refused{"UnknownOperation", FolderAccess::full, true, "delete", "kept.txt", {}},
        Refused{"OperationInAnotherCase", FolderAccess::full, true, "WRITE", "kept.txt", {}},
        Refused{"CommandBeforeTheSafetyCheckPassed", FolderAccess::full, false, "command", "", {}},
        Refused{"CommandInAnEditFolder", FolderAccess::edit, true, "command", "", {}},
        Refused{"FolderNoLongerApproved", FolderAccess::full, true, "list", "",
                [](DeviceCommand& c) { c.folderId = Uuid::random(); }}),
    [](const testing::TestParamInfo<Refused>& info) { return info.param.name; });

// A folder whose path now runs through a link is still the approved folder: its bookmark is
// renewed and stored, not refused.
TEST_F(CommandExecutionTest, AStaleBookmarkIsRenewedAndStored) {
    directory(QStringLiteral("old/Docs"));
    const ApprovedFolder docs = approveDirectory(QStringLiteral("old/Docs"), FolderAccess::view);
    ASSERT_TRUE(QDir(scratch.path()).rename(QStringLiteral("old"), QStringLiteral("new")));
    ASSERT_TRUE(QFile::link(scratch.filePath(QStringLiteral("new")),
                            scratch.filePath(QStringLiteral("old"))));

    runCommand(command(docs, "list"));
    EXPECT_TRUE(onlyReply().success);
    const QByteArray renewed = model().folders().at(0).bookmark;
    EXPECT_NE(renewed, docs.bookmark);
    EXPECT_TRUE(renewed.endsWith(
        QFile::encodeName(QDir(scratch.filePath(QStringLiteral("new/Docs"))).canonicalPath())));
    restart();
    EXPECT_EQ(model().folders().at(0).bookmark, renewed);
}

// A run that ended mid-transfer leaves copies of files in the staging folder; a new start removes
// them, and removes a link left there without touching what it points to.
TEST_F(CommandExecutionTest, WhatAnEarlierRunLeftInTheStagingFolderGoesAtStart) {
    const QString outside = directory(QStringLiteral("outside")) + QStringLiteral("/keep.txt");
    writeFile(outside, "not ours to remove");
    model();
    const QString staging = stagingDirectory();
    ASSERT_TRUE(QDir().mkpath(staging + QStringLiteral("/left/deeper")));
    writeFile(staging + QStringLiteral("/copy.bin"), "a copy of a file");
    writeFile(staging + QStringLiteral("/left/deeper/copy.bin"), "another");
    ASSERT_TRUE(QFile::link(outside, staging + QStringLiteral("/link")));

    restart();
    model();
    EXPECT_TRUE(QDir(staging).exists());
    EXPECT_TRUE(QDir(staging).isEmpty(QDir::AllEntries | QDir::System | QDir::Hidden |
                                      QDir::NoDotAndDotDot));
    EXPECT_TRUE(QFile::exists(outside));
}

// A link planted where the staging folder belongs would send file contents elsewhere.
TEST_F(CommandExecutionTest, AStagingFolderThatIsALinkIsNotUsed) {
    const ApprovedFolder docs = approveDirectory(QStringLiteral("Docs"), FolderAccess::view);
    writeFile(directory(QStringLiteral("Docs")) + QStringLiteral("/report.txt"), "private");
    const QString elsewhere = directory(QStringLiteral("elsewhere"));
    // Planted after the start, which made a real folder there.
    ASSERT_TRUE(QDir(stagingDirectory()).removeRecursively());
    ASSERT_TRUE(QFile::link(elsewhere, stagingDirectory()));

    DeviceCommand read = command(docs, "read", "report.txt");
    read.uploadUrl = storageUrl;
    runCommand(read);
    EXPECT_EQ(onlyReply().error, "file_operation_failed");
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
}

TEST_F(CommandExecutionTest, ABookmarkThatNoLongerResolvesFailsTheOperation) {
    const ApprovedFolder gone = folder(QStringLiteral("Gone"), true, false);
    approve({gone});
    runCommand(command(gone, "list"));
    const FileReply reply = onlyReply();
    EXPECT_FALSE(reply.success);
    EXPECT_EQ(reply.error, "file_operation_failed");
}

} // namespace
