#include "FileFailure.h"
#include "async/Errors.h"
#include "transfer/BlobTransfer.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stop_token>

using namespace nelvo;

class BlobDigestTest : public testing::Test {
protected:
    void SetUp() override {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Three reads of 1 MiB and a short one, so the running total crosses chunk boundaries.
        ASSERT_EQ(file.write(QByteArray(3 * 1'048'576 + 5, 'a')), 3 * 1'048'576 + 5);
    }

    QTemporaryDir directory;
    QString path = directory.filePath("content");
    static constexpr std::int64_t size = 3 * 1'048'576 + 5;
};

TEST_F(BlobDigestTest, GivesLowerCaseHexAndTheByteCount) {
    const BlobTransfer::Digest digest = BlobTransfer::digest(path, size);
    EXPECT_EQ(digest.bytes, size);
    EXPECT_EQ(digest.sha256,
              QCryptographicHash::hash(QByteArray(size, 'a'), QCryptographicHash::Sha256).toHex());
}

TEST_F(BlobDigestTest, MoreThanTheLimitIsIo) {
    try {
        BlobTransfer::digest(path, size - 1);
        FAIL() << "read past the limit";
    } catch (const FileFailure& failure) {
        EXPECT_EQ(failure.kind(), FileFailure::io);
    }
}

TEST_F(BlobDigestTest, StopsWhenAsked) {
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(BlobTransfer::digest(path, size, stop.get_token()), TaskCancelled);
}

TEST_F(BlobDigestTest, MissingFileIsTheSystemsError) {
    EXPECT_THROW(BlobTransfer::digest(directory.filePath("absent"), size), std::system_error);
}
