#include "PairingLink.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace nelvo;

namespace {

struct LinkCase {
    const char* name;
    QString link;
    std::optional<QString> code;
};

void PrintTo(const LinkCase& row, std::ostream* out) {
    *out << row.name;
}

QString pairLink(const QString& query) {
    return "nelvo-local://pair?" + query;
}

const std::vector<LinkCase> codeCases = {
    {"Plain", pairLink("code=abc"), "abc"},
    {"DevelopScheme", "nelvo-local-develop://pair?code=abc", "abc"},
    {"UpperCaseScheme", "NELVO-LOCAL://pair?code=abc", "abc"},
    {"MixedCaseDevelopScheme", "Nelvo-Local-Develop://pair?code=abc", "abc"},
    {"PathAfterHost", "nelvo-local://pair/some/path?code=abc", "abc"},
    {"PercentDecoded", pairLink("code=nelvo-local%3AeyJ%2B%2F%3D%3D"), "nelvo-local:eyJ+/=="},
    {"PlusStaysPlus", pairLink("code=a+b=="), "a+b=="},
    {"EncodedAmpersandInValue", pairLink("code=a%26b"), "a&b"},
    {"LongestValue", pairLink("code=" + QString(4095, u'A')), QString(4095, u'A')},

    {"UpperCaseHost", "nelvo-local://PAIR?code=abc", std::nullopt},
    {"CapitalisedHost", "nelvo-local://Pair?code=abc", std::nullopt},
    {"EncodedHost", "nelvo-local://p%61ir?code=abc", std::nullopt},
    {"OpenHost", "nelvo-local://open?code=abc", std::nullopt},
    {"OtherScheme", "https://pair?code=abc", std::nullopt},
    {"SchemePrefixOnly", "nelvo://pair?code=abc", std::nullopt},
    {"NoAuthority", "nelvo-local:pair?code=abc", std::nullopt},
    {"EmptyAuthority", "nelvo-local:///pair?code=abc", std::nullopt},
    {"CodeTwice", pairLink("code=abc&code=abc"), std::nullopt},
    {"CodeAndAnother", pairLink("code=abc&x=1"), std::nullopt},
    {"TrailingAmpersand", pairLink("code=abc&"), std::nullopt},
    {"LeadingAmpersand", pairLink("&code=abc"), std::nullopt},
    {"NoQuery", "nelvo-local://pair", std::nullopt},
    {"EmptyQuery", pairLink(""), std::nullopt},
    {"NameWithoutValue", pairLink("code"), std::nullopt},
    {"EmptyValue", pairLink("code="), std::nullopt},
    {"NameInOtherCase", pairLink("Code=abc"), std::nullopt},
    {"ValueOf4096", pairLink("code=" + QString(4096, u'A')), std::nullopt},
    {"User", "nelvo-local://me@pair?code=abc", std::nullopt},
    {"UserAndPassword", "nelvo-local://me:pw@pair?code=abc", std::nullopt},
    {"EmptyUserInfo", "nelvo-local://@pair?code=abc", std::nullopt},
    {"Fragment", pairLink("code=abc#top"), std::nullopt},
    {"EmptyFragment", pairLink("code=abc#"), std::nullopt},
    {"Space", pairLink("code=a b"), std::nullopt},
    {"Empty", "", std::nullopt},
};

class PairLinkCode : public testing::TestWithParam<LinkCase> {};

TEST_P(PairLinkCode, YieldsTheCodeOfExactPairLinksOnly) {
    EXPECT_EQ(PairingLink::code(GetParam().link), GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(Links, PairLinkCode, testing::ValuesIn(codeCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct OpenCase {
    const char* name;
    QString link;
    bool opens;
};

void PrintTo(const OpenCase& row, std::ostream* out) {
    *out << row.name;
}

const std::vector<OpenCase> openCases = {
    {"Bare", "nelvo-local://open", true},
    {"UpperCaseDevelopScheme", "NELVO-LOCAL-DEVELOP://open", true},
    {"AnyQuery", "nelvo-local://open?x=1", false},
    {"EmptyQuery", "nelvo-local://open?", false},
    {"CodeQuery", "nelvo-local://open?code=abc", false},
    {"UpperCaseHost", "nelvo-local://OPEN", false},
    {"Fragment", "nelvo-local://open#x", false},
    {"User", "nelvo-local://me@open", false},
    {"PairHost", "nelvo-local://pair", false},
    {"OtherScheme", "https://open", false},
};

class OpenLink : public testing::TestWithParam<OpenCase> {};

TEST_P(OpenLink, OpensTheWindowOnlyForTheBareOpenLink) {
    EXPECT_EQ(PairingLink::opensWindow(GetParam().link), GetParam().opens);
}

INSTANTIATE_TEST_SUITE_P(Links, OpenLink, testing::ValuesIn(openCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
