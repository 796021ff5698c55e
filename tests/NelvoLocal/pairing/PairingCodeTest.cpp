#include "PairingCode.h"

#include "PairingCodeFixtures.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace nelvo;
using namespace nelvo::testing_codes;

namespace {

// JSON of a valid code, padded with white space to exactly `bytes` bytes.
QByteArray paddedJson(qsizetype bytes) {
    QByteArray json = codeJson(allowedBase, token());
    json.append(bytes - json.size(), ' ');
    return json;
}

QString validCode() {
    return encode(codeJson(allowedBase, token()));
}

// A valid code whose JSON is two bytes over a multiple of three: its Base64 ends in one "=".
QString paddedOnce() {
    QByteArray json = codeJson(allowedBase, token());
    json.append((5 - json.size() % 3) % 3, ' ');
    return encode(json);
}

// The same code with the padding bits of its last letter set: another spelling of the same bytes.
QString withPaddingBitsSet(QString code) {
    const QString alphabet =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
    const qsizetype last = code.size() - 2;
    code[last] = alphabet[alphabet.indexOf(code[last]) | 1];
    return code;
}

struct CodeCase {
    const char* name;
    QString text;
    bool valid;
};

void PrintTo(const CodeCase& row, std::ostream* out) {
    *out << row.name;
}

std::vector<CodeCase> codeCases() {
    const QString code = validCode();
    // JSON of 3,060 bytes is 4,080 Base64 characters: 4,092 with the prefix; one byte more needs
    // four characters more, and the text reaches 4,096.
    const QString longest = encode(paddedJson(3060));
    const QString tooLong = encode(paddedJson(3061));
    const QString padded = paddedOnce();
    QString urlSafe = code;
    urlSafe.replace(u'+', u'-').replace(u'/', u'_');

    return {
        {"Valid", code, true},
        {"SurroundingWhiteSpace", " \t\n" + code + "\r\n ", true},
        {"UnknownKeyIgnored",
         encode(R"({"x":1,"baseURL":")" + allowedBase.toUtf8() + R"(","pairingToken":")" +
                token().toUtf8() + R"("})"),
         true},
        {"PreviewServer", encode(codeJson("https://app-pr-4.runner.nelvo.dev/api/v1", token())),
         true},
        {"Longest4092", longest, true},
        {"PaddedOnce", padded, true},

        {"Length4096", tooLong, false},
        {"Token96", encode(codeJson(allowedBase, token(96))), false},
        {"Token98", encode(codeJson(allowedBase, token(98))), false},
        {"UrlSafeAlphabet", urlSafe, false},
        {"Unpadded", padded.chopped(1), false},
        {"ExtraPadding", padded + "====", false},
        {"PaddingInside", padded + validCode().mid(12), false},
        {"LineBreakInside", code.left(40) + "\n" + code.mid(40), false},
        {"NoPrefix", code.mid(12), false},
        {"PrefixInOtherCase", "Nelvo-Local:" + code.mid(12), false},
        {"PrefixOnly", "nelvo-local:", false},
        {"ServerNotAllowed", encode(codeJson("http://api.nelvo.com/api/v1", token())), false},
        {"SchemeInUpperCase", encode(codeJson("HTTPS://api.nelvo.com/api/v1", token())), false},
        {"BaseNotAUrl", encode(codeJson("https://api.nelvo.com/api/v1 x", token())), false},
        {"BaseMissing", encode(R"({"pairingToken":")" + token().toUtf8() + R"("})"), false},
        {"BaseNull", encode(R"({"baseURL":null,"pairingToken":")" + token().toUtf8() + R"("})"),
         false},
        {"TokenNotText",
         encode(R"({"baseURL":")" + allowedBase.toUtf8() + R"(","pairingToken":7})"), false},
        {"NotAnObject", encode("[1,2]"), false},
        {"NotJson", encode("hello"), false},
        {"PaddingBitsSet", withPaddingBitsSet(padded), false},
        {"NumberBeyondADouble",
         encode(R"({"baseURL":")" + allowedBase.toUtf8() + R"(","pairingToken":")" +
                token().toUtf8() + R"(","n":1e400})"),
         false},
        {"DeeplyNested",
         encode(R"({"baseURL":")" + allowedBase.toUtf8() + R"(","pairingToken":")" +
                token().toUtf8() + R"(","n":)" + QByteArray(1000, '[') + QByteArray(1000, ']') +
                "}"),
         false},
    };
}

class PairingCodeDecoding : public testing::TestWithParam<CodeCase> {};

TEST_P(PairingCodeDecoding, AcceptsOnlyWellFormedCodesForAllowedServers) {
    const std::optional<PairingCode> decoded = PairingCode::decode(GetParam().text);
    EXPECT_EQ(decoded.has_value(), GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P(Codes, PairingCodeDecoding, testing::ValuesIn(codeCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PairingCode, FixturesExerciseTheBase64Details) {
    const QString code = validCode();
    EXPECT_TRUE(code.contains(u'+') && code.contains(u'/'));
    EXPECT_EQ(encode(paddedJson(3060)).size(), 4092);
    EXPECT_EQ(encode(paddedJson(3061)).size(), 4096);
    EXPECT_TRUE(paddedOnce().endsWith(u'=') && !paddedOnce().endsWith(QStringLiteral("==")));
}

TEST(PairingCode, DecodesServerAndToken) {
    const std::optional<PairingCode> decoded =
        PairingCode::decode(encode(codeJson("https://API.nelvo.com:443/api/v1", token())));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->baseURL.host(), "api.nelvo.com");
    EXPECT_EQ(decoded->baseURL.port(), 443);
    EXPECT_EQ(decoded->pairingToken, token());
}

} // namespace
