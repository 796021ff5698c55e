// Commands that move file contents through blob storage, against Azurite inside the hermetic
// network environment: the real transfer client, real TLS and the production host names.
#include "BlobPeer.h"
#include "CommandFixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

using namespace nelvo;
using namespace nelvo::testing_support;
using namespace std::chrono_literals;
namespace BlobPeer = nelvo::test::BlobPeer;

namespace {

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class CommandTransferTest : public CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        // The blob peer answers in real time: let virtual time jump only once it has gone quiet.
        clock.setIdleGrace(100ms);
    }

    // A blob name of this test's own.
    static QString blobName() {
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        return QStringLiteral("model.") + QString::fromUtf8(test->name());
    }

    static std::string sasFor(const QString& blob) {
        return BlobPeer::sas(BlobPeer::storageHost, blob).toString().toStdString();
    }

    // A write of `content`, stored as the blob, into "incoming/new.txt" of an editable folder.
    DeviceCommand writeOf(const QByteArray& content, const QByteArray& digest) {
        const ApprovedFolder docs = approveDirectory(QStringLiteral("Docs"), FolderAccess::edit);
        directory(QStringLiteral("Docs/incoming"));
        BlobPeer::put(BlobPeer::storageHost, blobName(), content);
        DeviceCommand write = command(docs, "write", "incoming/new.txt");
        write.expectedVersion = "missing"; // a new file
        write.contentUrl = sasFor(blobName());
        write.contentSizeBytes = content.size();
        write.contentSha256 = digest.toStdString();
        return write;
    }

    QString written() {
        return directory(QStringLiteral("Docs")) + QStringLiteral("/incoming/new.txt");
    }

    static QByteArray sha256(const QByteArray& bytes) {
        return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    }
};

TEST_F(CommandTransferTest, ReadUploadsTheFileAsItIsOnDisk) {
    const ApprovedFolder docs = approveDirectory(QStringLiteral("Docs"), FolderAccess::view);
    const QByteArray content = QByteArray("line of the report\n").repeated(4096);
    QFile file(directory(QStringLiteral("Docs")) + QStringLiteral("/report.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();

    DeviceCommand read = command(docs, "read", "report.txt");
    read.uploadUrl = sasFor(blobName());
    runCommand(read);

    const FileReply reply = onlyReply();
    EXPECT_TRUE(reply.success) << reply.error.value_or("");
    EXPECT_EQ(reply.result.sizeBytes, content.size());
    EXPECT_TRUE(reply.result.version);
    EXPECT_EQ(BlobPeer::get(BlobPeer::storageHost, blobName()), content);
    EXPECT_TRUE(QDir(stagingDirectory()).isEmpty());
}

TEST_F(CommandTransferTest, WriteStoresTheDownloadedContentInTheFolder) {
    const QByteArray content = "written by the assistant\n";
    runCommand(writeOf(content, sha256(content)));
    const FileReply reply = onlyReply();
    EXPECT_TRUE(reply.success) << reply.error.value_or("");
    EXPECT_EQ(reply.result.saved, true);
    EXPECT_EQ(readFile(written()), content);
    EXPECT_TRUE(QDir(stagingDirectory()).isEmpty());
}

// Content that does not match its digest must never reach the folder.
TEST_F(CommandTransferTest, WriteOfContentThatDoesNotMatchItsDigestLeavesTheFolderAlone) {
    runCommand(writeOf("tampered on the way\n", sha256("something else")));
    const FileReply reply = onlyReply();
    EXPECT_FALSE(reply.success);
    EXPECT_EQ(reply.error, "file_operation_failed");
    EXPECT_FALSE(
        QFile::exists(directory(QStringLiteral("Docs")) + QStringLiteral("/incoming/new.txt")));
    EXPECT_TRUE(QDir(stagingDirectory()).isEmpty());
}

} // namespace
