#include "FileFailure.h"
#include "transfer/BlobTransfer.h"

#include <gtest/gtest.h>

using namespace nelvo;

namespace {

struct LinkCase {
    const char* name;
    std::optional<QString> text;
    bool accepted;
};

void PrintTo(const LinkCase& c, std::ostream* os) {
    *os << c.name;
}

class BlobLinkTest : public testing::TestWithParam<LinkCase> {};

const QString sas = QStringLiteral("/transfers/file.bin?sv=2023-11-03&sig=abc%3D");

} // namespace

TEST_P(BlobLinkTest, AcceptsOnlyHttpsOnStorageAndFrontDoorHosts) {
    const LinkCase& c = GetParam();
    if (c.accepted) {
        EXPECT_EQ(BlobTransfer::link(c.text), QUrl(*c.text));
        return;
    }
    try {
        BlobTransfer::link(c.text);
        FAIL() << "accepted";
    } catch (const FileFailure& failure) {
        EXPECT_EQ(failure.kind(), FileFailure::accessDenied);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, BlobLinkTest,
    testing::Values(
        LinkCase{"StorageAccount", "https://nelvoaccount.blob.core.windows.net" + sas, true},
        LinkCase{"FrontDoor", "https://upload.nelvo.com" + sas, true},
        LinkCase{"EveryFrontDoor", "https://upload.staging.nelvo.com" + sas, true},
        LinkCase{"ExplicitPort443", "https://upload.nelvo.dev:443" + sas, true},
        LinkCase{"UpperCaseHost", "https://NelvoAccount.BLOB.core.windows.NET" + sas, true},
        LinkCase{"UpperCaseFrontDoor", "https://UPLOAD.NELVO.APP" + sas, true},
        LinkCase{"Absent", std::nullopt, false}, LinkCase{"Empty", "", false},
        LinkCase{"Relative", sas, false},
        LinkCase{"Unparsable", "https://nelvo account.blob.core.windows.net" + sas, false},
        LinkCase{"Http", "http://nelvoaccount.blob.core.windows.net" + sas, false},
        LinkCase{"UpperCaseScheme", "HTTPS://nelvoaccount.blob.core.windows.net" + sas, false},
        LinkCase{"OtherScheme", "ftp://nelvoaccount.blob.core.windows.net" + sas, false},
        LinkCase{"UserName", "https://user@nelvoaccount.blob.core.windows.net" + sas, false},
        LinkCase{"UserAndPassword", "https://user:pw@nelvoaccount.blob.core.windows.net" + sas,
                 false},
        LinkCase{"Port8443", "https://nelvoaccount.blob.core.windows.net:8443" + sas, false},
        LinkCase{"Port80", "https://upload.nelvo.com:80" + sas, false},
        LinkCase{"NoHost", "https:///transfers/file.bin?sig=1", false},
        LinkCase{"BareSuffix", "https://blob.core.windows.net" + sas, false},
        LinkCase{"DotSuffix", "https://.blob.core.windows.net" + sas, false},
        LinkCase{"ForeignHost", "https://example.com" + sas, false},
        LinkCase{"SuffixInsideForeignHost", "https://x.blob.core.windows.net.example.com" + sas,
                 false},
        LinkCase{"LookalikeSuffix", "https://xblob.core.windows.net" + sas, false},
        LinkCase{"FrontDoorSubdomain", "https://evil.upload.nelvo.com" + sas, false},
        LinkCase{"ApiHost", "https://api.nelvo.com" + sas, false},
        LinkCase{"IpAddress", "https://127.0.0.1" + sas, false}),
    [](const testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

TEST(BlobFrontDoor, MatchesOnlyTheFourHosts) {
    EXPECT_TRUE(BlobTransfer::isFrontDoor(QStringLiteral("upload.nelvo.com")));
    EXPECT_TRUE(BlobTransfer::isFrontDoor(QStringLiteral("upload.nelvo.app")));
    EXPECT_TRUE(BlobTransfer::isFrontDoor(QStringLiteral("upload.staging.nelvo.com")));
    EXPECT_TRUE(BlobTransfer::isFrontDoor(QStringLiteral("upload.nelvo.dev")));
    EXPECT_FALSE(BlobTransfer::isFrontDoor(std::nullopt));
    EXPECT_FALSE(BlobTransfer::isFrontDoor(QStringLiteral("nelvoaccount.blob.core.windows.net")));
    EXPECT_FALSE(BlobTransfer::isFrontDoor(QStringLiteral("upload.nelvo.com.example.com")));
}
