// Blob transfers against Azurite inside the hermetic network environment: the real client, real
// TLS and the production host names, resolved to the blob peer.
#include "transfer/BlobTransfer.h"

#include "BlobPeer.h"
#include "FileFailure.h"
#include "async/Async.h"
#include "transfer/BlobSession.h"
#include "transfer/HttpClientError.h"
#include "transfer/ReadOnlyFile.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <system_error>

using namespace nelvo;
namespace BlobPeer = nelvo::test::BlobPeer;

namespace {

constexpr qsizetype mebibyte = 1 << 20;

QByteArray randomBytes(qsizetype size) {
    static std::mt19937_64 generator(20261216);
    QByteArray bytes(size, Qt::Uninitialized);
    qsizetype i = 0;
    for (; i + 8 <= size; i += 8) {
        const std::uint64_t word = generator();
        std::memcpy(bytes.data() + i, &word, 8);
    }
    for (; i < size; ++i)
        bytes[i] = static_cast<char>(generator());
    return bytes;
}

QByteArray sha256(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs the task on the event loop and gives the FileFailure it ended with (nullopt: none).
template <typename Body> std::optional<FileFailure::Case> failureOf(Body body) {
    try {
        waitFor(std::move(body));
        return std::nullopt;
    } catch (const FileFailure& failure) {
        return failure.kind();
    }
}

class BlobTransferTest : public testing::Test {
protected:
    // Lets tasks that were cancelled at the end of a test (the time-limit watchdogs) finish.
    void TearDown() override { QCoreApplication::processEvents(); }

    // A blob name of this test's own, so tests never see each other's requests.
    QString blobName(const QString& suffix = {}) const {
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        return QString::fromUtf8(test->test_suite_name()).replace('/', '-') + '.' + test->name() +
               suffix;
    }
    QString path(const QString& name) const { return directory.filePath(name); }
    // Names in the directory, so a left-over temporary file shows.
    QStringList leftovers() const {
        return QDir(directory.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir directory;
};

} // namespace

TEST_F(BlobTransferTest, RoundTripsByteForByte) {
    for (const qsizetype size : {qsizetype{0}, 3 * mebibyte + 3}) {
        const QString blob = blobName(QString::number(size));
        const QByteArray content = randomBytes(size);
        writeFile(path("source"), content);
        const QUrl url = BlobPeer::sas(BlobPeer::storageHost, blob);
        waitFor([&] { return BlobTransfer::upload(path("source"), url); });
        EXPECT_EQ(BlobPeer::get(BlobPeer::storageHost, blob), content);
        EXPECT_EQ(BlobPeer::requests(blob), QStringList{"PUT "});

        // The server may send the digest in either case.
        waitFor([&] {
            return BlobTransfer::download(url, path("copy"), size, sha256(content).toUpper());
        });
        EXPECT_EQ(readFile(path("copy")), content);
        EXPECT_EQ(leftovers(), QStringList({"copy", "source"}));
        QFile::remove(path("copy"));
    }
}

namespace {

// What the calling thread has written so far, in bytes (the kernel's per-thread count of write
// calls and their kind); nothing when the kernel keeps no such count.
std::optional<std::int64_t> bytesWrittenByThisThread() {
    std::ifstream io("/proc/thread-self/io");
    std::string key;
    std::int64_t value = 0;
    while (io >> key >> value)
        if (key == "wchar:")
            return value;
    return std::nullopt;
}

} // namespace

// The received body was written to disk on the main thread, which the window and the connection
// share: a slow disk stalled both.
TEST_F(BlobTransferTest, DownloadWritesTheBodyOffTheMainThread) {
    const QByteArray content = randomBytes(16 * mebibyte);
    writeFile(path("source"), content);
    const QUrl url = BlobPeer::sas(BlobPeer::storageHost, blobName());
    waitFor([&] { return BlobTransfer::upload(path("source"), url); });
    const std::optional<std::int64_t> before = bytesWrittenByThisThread();
    if (!before)
        GTEST_SKIP() << "the kernel keeps no per-thread I/O accounting (/proc/thread-self/io)";
    waitFor(
        [&] { return BlobTransfer::download(url, path("copy"), content.size(), sha256(content)); });
    const std::int64_t written = *bytesWrittenByThisThread() - *before;
    EXPECT_EQ(readFile(path("copy")), content);
    // Wake-ups and the like, nowhere near the body's size.
    EXPECT_LT(written, mebibyte);
}

TEST_F(BlobTransferTest, FrontDoorTakesOneBlockInOneRequest) {
    const QByteArray content = randomBytes(BlobTransfer::blockBytes);
    writeFile(path("source"), content);
    waitFor([&] {
        return BlobTransfer::upload(path("source"),
                                    BlobPeer::sas(BlobPeer::frontDoorHost, blobName()));
    });
    EXPECT_EQ(BlobPeer::requests(blobName()), QStringList{"PUT "});
    EXPECT_EQ(BlobPeer::get(BlobPeer::frontDoorHost, blobName()), content);
}

TEST_F(BlobTransferTest, FrontDoorTakesOneByteMoreAsTwoBlocksAndTheList) {
    const QByteArray content = randomBytes(BlobTransfer::blockBytes + 1);
    writeFile(path("source"), content);
    waitFor([&] {
        return BlobTransfer::upload(path("source"),
                                    BlobPeer::sas(BlobPeer::frontDoorHost, blobName()));
    });

    const QJsonArray blocks = BlobPeer::blocks(BlobPeer::frontDoorHost, blobName());
    ASSERT_EQ(blocks.size(), 2);
    EXPECT_EQ(blocks[0]["size"].toInteger(), BlobTransfer::blockBytes);
    EXPECT_EQ(blocks[1]["size"].toInteger(), 1);
    const QStringList ids{blocks[0]["name"].toString(), blocks[1]["name"].toString()};
    for (const QString& id : ids)
        EXPECT_EQ(id.size(), 48);
    const auto escaped = [](const QString& id) {
        return QString::fromLatin1(id.toLatin1().toPercentEncoding());
    };
    EXPECT_EQ(BlobPeer::requests(blobName()),
              QStringList({"PUT comp=block&blockid=" + escaped(ids[0]),
                           "PUT comp=block&blockid=" + escaped(ids[1]), "PUT comp=blocklist"}));
    EXPECT_EQ(BlobPeer::get(BlobPeer::frontDoorHost, blobName()), content);
}

TEST_F(BlobTransferTest, StorageAccountTakesHundredMebibytesInOneRequest) {
    const QByteArray content = randomBytes(100 * mebibyte);
    writeFile(path("source"), content);
    waitFor([&] {
        return BlobTransfer::upload(path("source"),
                                    BlobPeer::sas(BlobPeer::storageHost, blobName()));
    });
    EXPECT_EQ(BlobPeer::requests(blobName()), QStringList{"PUT "});
    EXPECT_EQ(sha256(BlobPeer::get(BlobPeer::storageHost, blobName()).value_or("")),
              sha256(content));
}

TEST_F(BlobTransferTest, FileThatChangesSizeDuringBlocksIsNeverCommitted) {
    constexpr std::int64_t block = mebibyte;
    struct Case {
        const char* name;
        std::int64_t announced; // what the size was when it was taken
        QByteArray appended;    // what arrives after the first block went out
    };
    for (const Case& c : {Case{"grown", 2 * block, "x"}, Case{"shrunk", 2 * block + 1, {}}}) {
        SCOPED_TRACE(c.name);
        const QString blob = blobName(c.name);
        writeFile(path(c.name), randomBytes(2 * block));
        ReadOnlyFile file(path(c.name));
        const QString appendTo = path(c.name);
        QByteArray appended = c.appended;
        const BlobTransfer::Send send = [&](QNetworkRequest request,
                                            QByteArray body) -> Task<void> {
            co_await BlobTransfer::sendToService(std::move(request), std::move(body));
            QFile grow(appendTo);
            if (grow.open(QIODevice::Append))
                grow.write(std::exchange(appended, {}));
        };
        const QUrl url = BlobPeer::sas(BlobPeer::frontDoorHost, blob);
        EXPECT_EQ(failureOf([&] {
                      return BlobTransfer::uploadBlocks(file, c.announced, url, block, send);
                  }),
                  FileFailure::io);
        const QStringList seen = BlobPeer::requests(blob);
        EXPECT_EQ(seen.filter("comp=block&").size(), 2);
        EXPECT_TRUE(seen.filter("comp=blocklist").isEmpty());
        EXPECT_FALSE(BlobPeer::get(BlobPeer::frontDoorHost, blob));
    }
}

TEST_F(BlobTransferTest, DownloadRefusesContentThatDoesNotMatch) {
    const QByteArray content = randomBytes(64 * 1024);
    BlobPeer::put(BlobPeer::storageHost, blobName(), content);
    const QUrl url = BlobPeer::sas(BlobPeer::storageHost, blobName());
    const QByteArray shorter = content.chopped(1);
    // One byte more than announced, even with the digest of what was announced.
    EXPECT_EQ(failureOf([&] {
                  return BlobTransfer::download(url, path("long"), shorter.size(), sha256(shorter));
              }),
              FileFailure::io);
    EXPECT_EQ(failureOf([&] {
                  return BlobTransfer::download(url, path("other"), content.size(),
                                                sha256("other"));
              }),
              FileFailure::io);
    // The staging file is the caller's to remove; nothing else is left behind.
    EXPECT_EQ(leftovers(), QStringList{"other"});
}

TEST_F(BlobTransferTest, DownloadSizeOutOfRangeIsRefusedBeforeAnyRequest) {
    const QUrl url = BlobPeer::sas(BlobPeer::storageHost, blobName());
    for (const std::int64_t size : {std::int64_t{5'242'880'001}, std::int64_t{-1}})
        EXPECT_EQ(failureOf([&] {
                      return BlobTransfer::download(url, path("copy"), size, QString(64, '0'));
                  }),
                  FileFailure::tooLarge);
    EXPECT_TRUE(BlobPeer::requests(blobName()).isEmpty());
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(BlobTransferTest, DownloadNeverReplacesAnExistingFile) {
    const QByteArray content = "new content";
    BlobPeer::put(BlobPeer::storageHost, blobName(), content);
    writeFile(path("copy"), "old");
    const QUrl url = BlobPeer::sas(BlobPeer::storageHost, blobName());
    EXPECT_THROW(waitFor([&] {
                     return BlobTransfer::download(url, path("copy"), content.size(),
                                                   sha256(content));
                 }),
                 std::system_error);
    EXPECT_EQ(readFile(path("copy")), "old");
    EXPECT_EQ(leftovers(), QStringList{"copy"});
}

TEST_F(BlobTransferTest, RedirectsAndOddStatusesAreRefused) {
    // Following the redirect would find the right content at an allowed host: it must not happen.
    const QByteArray content = "redirected content";
    BlobPeer::put(BlobPeer::storageHost, blobName(), content);
    const QUrl target = BlobPeer::sas(BlobPeer::storageHost, blobName());
    writeFile(path("source"), content);
    for (const int status : {301, 302, 307, 308, 206, 500}) {
        SCOPED_TRACE(status);
        const QUrl url = BlobPeer::refusal(status, content, status / 100 == 3 ? target : QUrl());
        const QString copy = path("copy" + QString::number(status));
        EXPECT_EQ(failureOf([&] {
                      return BlobTransfer::download(url, copy, content.size(), sha256(content));
                  }),
                  FileFailure::io);
        EXPECT_FALSE(QFile::exists(copy));
        EXPECT_EQ(failureOf([&] { return BlobTransfer::upload(path("source"), url); }),
                  FileFailure::io);
    }
    EXPECT_EQ(BlobPeer::requests(blobName()), QStringList{}); // the redirect target was never asked
    EXPECT_EQ(leftovers(), QStringList{"source"});
}

TEST_F(BlobTransferTest, ExpiredOrReadOnlySignatureIsIo) {
    const QByteArray content = "content";
    BlobPeer::put(BlobPeer::storageHost, blobName(), content);
    writeFile(path("source"), content);
    const QUrl expired = BlobPeer::sas(BlobPeer::storageHost, blobName(), {.expired = true});
    const QUrl readOnly = BlobPeer::sas(BlobPeer::storageHost, blobName(), {.permissions = "r"});
    const QUrl expiredFrontDoor =
        BlobPeer::sas(BlobPeer::frontDoorHost, blobName(), {.expired = true});
    EXPECT_EQ(failureOf([&] {
                  return BlobTransfer::download(expired, path("copy"), content.size(),
                                                sha256(content));
              }),
              FileFailure::io);
    EXPECT_EQ(failureOf([&] { return BlobTransfer::upload(path("source"), expired); }),
              FileFailure::io);
    EXPECT_EQ(failureOf([&] { return BlobTransfer::upload(path("source"), readOnly); }),
              FileFailure::io);
    writeFile(path("large"), randomBytes(BlobTransfer::blockBytes + 1));
    EXPECT_EQ(failureOf([&] { return BlobTransfer::upload(path("large"), expiredFrontDoor); }),
              FileFailure::io);
    EXPECT_EQ(BlobPeer::get(BlobPeer::storageHost, blobName()), content);
}

TEST_F(BlobTransferTest, CancellationStopsTheRequestInFlight) {
    const QByteArray content = randomBytes(64 * mebibyte);
    writeFile(path("source"), content);
    BlobPeer::put(BlobPeer::storageHost, blobName("-download"), content);
    const QUrl uploadUrl = BlobPeer::sas(BlobPeer::storageHost, blobName("-upload"));
    const QUrl downloadUrl = BlobPeer::sas(BlobPeer::storageHost, blobName("-download"));

    auto upload = spawn([&] { return BlobTransfer::upload(path("source"), uploadUrl); });
    auto download = spawn([&] {
        return BlobTransfer::download(downloadUrl, path("copy"), content.size(), sha256(content));
    });
    // Cancel once the download has written its first bytes.
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const QStringList partial =
            QDir(directory.path()).entryList(QDir::Hidden | QDir::Files).filter(".download-");
        if (!partial.isEmpty() && QFileInfo(path(partial[0])).size() > 0) {
            upload.cancel();
            download.cancel();
            loop.quit();
        }
    });
    poll.start(1);
    loop.exec();
    EXPECT_THROW(waitFor(upload), TaskCancelled);
    EXPECT_THROW(waitFor(download), TaskCancelled);
    EXPECT_EQ(leftovers(), QStringList{"source"});
    EXPECT_FALSE(BlobPeer::get(BlobPeer::storageHost, blobName("-upload")));
}

TEST_F(BlobTransferTest, CancellationIsHonouredBetweenBlocks) {
    writeFile(path("source"), randomBytes(3 * mebibyte));
    ReadOnlyFile file(path("source"));
    const QUrl url = BlobPeer::sas(BlobPeer::frontDoorHost, blobName());
    auto task = spawn([&]() -> Task<void> {
        const CancellationToken self = co_await currentCancellation();
        const BlobTransfer::Send send = [self](QNetworkRequest request,
                                               QByteArray body) -> Task<void> {
            co_await BlobTransfer::sendToService(std::move(request), std::move(body));
            self.cancel(); // after the first block has gone through
        };
        co_await BlobTransfer::uploadBlocks(file, 3 * mebibyte, url, mebibyte, send);
    });
    EXPECT_THROW(waitFor(task), TaskCancelled);
    EXPECT_EQ(BlobPeer::requests(blobName()).size(), 1);
}

TEST_F(BlobTransferTest, SilentServerTimesOut) {
    VirtualClock clock;
    const ScopedClock installed(clock);
    writeFile(path("source"), "content");
    // The virtual clock jumps ahead whenever the event loop waits, so the 60 s pass at once.
    EXPECT_THROW(waitFor([&] {
                     return BlobTransfer::download(BlobPeer::stall(), path("copy"), 7,
                                                   sha256("content"));
                 }),
                 TimedOut);
    EXPECT_THROW(waitFor([&] { return BlobTransfer::upload(path("source"), BlobPeer::stall()); }),
                 TimedOut);
    EXPECT_GE(clock.now() - VirtualClock::defaultStart, 2 * BlobTransfer::idleLimit);
    EXPECT_EQ(leftovers(), QStringList{"source"});
}

TEST_F(BlobTransferTest, UnreachableHostIsTheClientsError) {
    writeFile(path("source"), "content");
    // Mapped in the namespace, but nothing listens there.
    const QUrl url(QStringLiteral("https://api.nelvo.com/transfers/x?sig=1"));
    EXPECT_THROW(waitFor([&] { return BlobTransfer::upload(path("source"), url); }),
                 HttpClientError);
}
