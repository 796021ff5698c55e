#include "transfer/BlobRequests.h"

#include "FileFailure.h"
#include "Uuid.h"
#include "transfer/BlobTransfer.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace nelvo;

TEST(BlobRequests, BlockIdIsBase64OfAnUpperCaseUuid) {
    for (int i = 0; i < 50; ++i) {
        const QByteArray id = BlobTransfer::newBlockId();
        ASSERT_EQ(id.size(), 48);
        const std::string text = QByteArray::fromBase64(id).toStdString();
        ASSERT_TRUE(Uuid::parse(text)) << text;
        EXPECT_EQ(Uuid::parse(text)->text(), text); // written upper-case
    }
}

TEST(BlobRequests, BlockRequestKeepsTheSignedQueryAndEscapesTheId) {
    const QUrl url(QStringLiteral("https://upload.nelvo.com/t/a%20b?sv=2023-11-03&sig=ab%2Bc%3D"));
    const QByteArray id = "QjY4RjRGNkUtRjI5Qi00QTNGLUE5MUQtMDA3Qzk0MjI+/w==";
    const QNetworkRequest request = BlobTransfer::blockRequest(url, QStringLiteral("block"), id);
    EXPECT_EQ(request.url().toEncoded(),
              "https://upload.nelvo.com/t/a%20b?sv=2023-11-03&sig=ab%2Bc%3D"
              "&comp=block&blockid=QjY4RjRGNkUtRjI5Qi00QTNGLUE5MUQtMDA3Qzk0MjI%2B%2Fw%3D%3D");
    EXPECT_EQ(request.rawHeader("x-ms-version"), "2023-11-03");
    EXPECT_EQ(request.attribute(QNetworkRequest::RedirectPolicyAttribute).toInt(),
              QNetworkRequest::ManualRedirectPolicy);

    const QNetworkRequest list = BlobTransfer::blockRequest(url, QStringLiteral("blocklist"));
    EXPECT_TRUE(list.url().toEncoded().endsWith("&sig=ab%2Bc%3D&comp=blocklist"));
}

TEST(BlobRequests, BlockRequestWithoutQueryIsIo) {
    try {
        BlobTransfer::blockRequest(QUrl(QStringLiteral("https://upload.nelvo.com/t/x")),
                                   QStringLiteral("block"));
        FAIL() << "built a request without the signed query";
    } catch (const FileFailure& failure) {
        EXPECT_EQ(failure.kind(), FileFailure::io);
    }
}

TEST(BlobRequests, BlockListBodyIsExact) {
    EXPECT_EQ(
        BlobTransfer::blockListBody({"QQ==", "Qg=="}),
        "<BlockList><Uncommitted>QQ==</Uncommitted><Uncommitted>Qg==</Uncommitted></BlockList>");
    EXPECT_EQ(BlobTransfer::blockListBody({}), "<BlockList></BlockList>");
}
