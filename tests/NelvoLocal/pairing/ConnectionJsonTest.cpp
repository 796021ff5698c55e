#include "Connection.h"
#include "Json.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace nelvo;

namespace {

const Connection connection{QUrl("https://api.nelvo.com/api/v1"), QStringLiteral("device-token")};

TEST(ConnectionJson, HoldsExactlyBaseUrlAndTokenAndRoundTrips) {
    const QByteArray json = connection.toJson();
    const Json parsed = parseJson(json.toStdString());
    EXPECT_EQ(parsed.size(), 2u);
    EXPECT_EQ(parsed["baseURL"], "https://api.nelvo.com/api/v1");
    EXPECT_EQ(parsed["token"], "device-token");
    EXPECT_EQ(Connection::fromJson(json), connection);
}

TEST(ConnectionJson, IgnoresUnknownKeys) {
    EXPECT_EQ(
        Connection::fromJson(
            R"({"token":"device-token","extra":[1],"baseURL":"https://api.nelvo.com/api/v1"})"),
        connection);
}

TEST(ConnectionJson, RefusesAnythingElse) {
    for (
        const char* text :
        {"", "not json", "[]", R"({"baseURL":"https://api.nelvo.com/api/v1"})", R"({"token":"t"})",
         R"({"baseURL":"https://api.nelvo.com","token":7})", R"({"baseURL":null,"token":"t"})",
         R"({"baseURL":"https://a b","token":"t"})",
         R"({"baseURL":"https://api.nelvo.com/api/v1","token":"t","n":1e400})",
         R"({"baseURL":"https://api.nelvo.com/api/v1","token":"t","n":[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]})"})
        EXPECT_FALSE(Connection::fromJson(QByteArrayView(text))) << text;
}

} // namespace
