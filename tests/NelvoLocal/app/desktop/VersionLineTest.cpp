#include "VersionLine.h"

#include "QtPrinters.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace nelvo {
namespace {

struct VersionCase {
    const char* name;
    const char* json; // nullptr: no file at all
    const char* line;
};

class VersionLineTest : public testing::TestWithParam<VersionCase> {};

TEST_P(VersionLineTest, ShowsEachMissingValueAsAnEnDash) {
    QTemporaryDir scratch;
    const QString path = scratch.filePath(QStringLiteral("build-info.json"));
    if (GetParam().json) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(GetParam().json);
    }
    EXPECT_EQ(versionLine(path), QString::fromUtf8(GetParam().line));
}

INSTANTIATE_TEST_SUITE_P(
    Files, VersionLineTest,
    testing::Values(VersionCase{"Both", R"({"shortVersion": "1.4.0", "version": "212"})",
                                "Version 1.4.0 (212)"},
                    VersionCase{"NoShortVersion", R"({"version": "212"})", "Version \u2013 (212)"},
                    VersionCase{"NotText", R"({"shortVersion": 1.4, "version": "212"})",
                                "Version \u2013 (212)"},
                    VersionCase{"NotJson", "1.4.0", "Version \u2013 (\u2013)"},
                    VersionCase{"NoFile", nullptr, "Version \u2013 (\u2013)"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace nelvo
