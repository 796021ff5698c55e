#include "transfer/DigestingFileWriter.h"

#include "FileDescriptor.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <system_error>

using namespace nelvo;

namespace {

// More than every buffer holds, so buffers are reused, in pieces that straddle their ends.
QByteArray content() {
    QByteArray bytes((DigestingFileWriter::bufferCount + 2) * DigestingFileWriter::bufferBytes + 5,
                     Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7 + i / 4093);
    return bytes;
}

} // namespace

TEST(DigestingFileWriterTest, WritesAndHashesEverythingInOrder) {
    QTemporaryDir directory;
    const QString path = directory.filePath("content");
    const FileDescriptor fd(::open(path.toUtf8().constData(), O_WRONLY | O_CREAT, 0600));
    const QByteArray bytes = content();
    DigestingFileWriter writer(fd.get());
    for (qsizetype done = 0, piece = 1; done < bytes.size(); done += piece, piece = piece * 3 + 1)
        ASSERT_TRUE(writer.append(bytes.constData() + done, std::min(piece, bytes.size() - done)));
    writer.close();

    EXPECT_FALSE(writer.failure());
    EXPECT_EQ(writer.bytes(), bytes.size());
    EXPECT_EQ(writer.sha256(),
              QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
}

TEST(DigestingFileWriterTest, FailedWriteStopsTakingBytesAndIsReported) {
    QTemporaryDir directory;
    const QString path = directory.filePath("content");
    QFile(path).open(QIODevice::WriteOnly);
    // Open for reading only: every write fails.
    const FileDescriptor fd(::open(path.toUtf8().constData(), O_RDONLY));
    const QByteArray bytes = content();
    DigestingFileWriter writer(fd.get());
    bool taken = true;
    for (qsizetype done = 0; taken && done < bytes.size(); done += 65536)
        taken = writer.append(bytes.constData() + done, 65536);
    writer.close();

    EXPECT_FALSE(taken);
    ASSERT_TRUE(writer.failure());
    EXPECT_THROW(std::rethrow_exception(writer.failure()), std::system_error);
}
