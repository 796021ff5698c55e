#include "hub/HubProtocol.h"

#include "hub/HubEndpoint.h"
#include "hub/HubErrors.h"
#include "hub/HubNegotiation.h"

#include <gtest/gtest.h>

using namespace nelvo;
namespace protocol = nelvo::hub_protocol;

namespace {

TEST(RecordBuffer, HandsOutWholeRecordsHoweverTheyArrive) {
    protocol::RecordBuffer buffer(64);
    buffer.append("{\"type\":6}\x1e{\"ty");
    EXPECT_EQ(buffer.next(), "{\"type\":6}");
    EXPECT_EQ(buffer.next(), std::nullopt);
    buffer.append("pe\":7}\x1e\x1e");
    EXPECT_EQ(buffer.next(), "{\"type\":7}");
    EXPECT_EQ(buffer.next(), "");
    EXPECT_EQ(buffer.next(), std::nullopt);
}

// Guards against a server that streams without a separator and makes the client buffer forever.
TEST(RecordBuffer, RefusesARecordBeyondTheLimit) {
    protocol::RecordBuffer growing(8);
    growing.append("12345678");
    EXPECT_THROW(growing.append("9"), RecordError);

    protocol::RecordBuffer whole(8);
    whole.append("123456789\x1e");
    EXPECT_THROW(whole.next(), RecordError);

    protocol::RecordBuffer exact(8);
    exact.append("12345678\x1e"
                 "12345678");
    EXPECT_EQ(exact.next(), "12345678");
}

TEST(HubMessages, WritesTheJsonProtocolForms) {
    EXPECT_EQ(protocol::handshakeRequest(), "{\"protocol\":\"json\",\"version\":1}\x1e");
    EXPECT_EQ(
        protocol::invocation("7", "Accept", Json::array({"ID"})),
        "{\"type\":1,\"invocationId\":\"7\",\"target\":\"Accept\",\"arguments\":[\"ID\"]}\x1e");
    EXPECT_EQ(protocol::ping(), "{\"type\":6}\x1e");
    EXPECT_EQ(protocol::close(), "{\"type\":7}\x1e");
}

TEST(HubMessages, ReadsCompletionsWithNullAbsentOrErrorResults) {
    const auto withNull = protocol::parseMessage(R"({"type":3,"invocationId":"1","result":null})");
    ASSERT_TRUE(withNull.result.has_value());
    EXPECT_TRUE(withNull.result->is_null());
    const auto without = protocol::parseMessage(R"({"type":3,"invocationId":"2"})");
    EXPECT_FALSE(without.result.has_value());
    const auto failed = protocol::parseMessage(R"({"type":3,"invocationId":"3","error":"boom"})");
    EXPECT_EQ(failed.error, "boom");
    const auto unknown = protocol::parseMessage(R"({"type":42,"anything":[1]})");
    EXPECT_EQ(unknown.type, 42);
}

// 2^32 + 1 must not wrap into an invocation; a type beyond an int is unknown like 42.
TEST(HubMessages, TypesBeyondAnIntAreUnknownNotNarrowed) {
    for (const char* text : {R"({"type":4294967297,"target":"Revoked","arguments":[]})",
                             R"({"type":18446744073709551615})", R"({"type":-4294967295})"}) {
        const auto message = protocol::parseMessage(text);
        EXPECT_EQ(message.type, 0) << text;
        EXPECT_EQ(message.target, "") << text;
    }
}

TEST(HubMessages, RefusesTextThatIsNoMessage) {
    for (const char* text :
         {"{not json", "[]", "{}", R"({"type":"1"})", R"({"type":1,"arguments":[]})",
          R"({"type":3})", R"({"type":1,"target":"Command","arguments":{}})",
          R"({"type":1,"target":"Revoked","arguments":[1e400]})"})
        EXPECT_THROW(protocol::parseMessage(text), RecordError) << text;
}

TEST(HubMessages, HandshakeAnswer) {
    EXPECT_EQ(protocol::handshakeError("{}"), std::nullopt);
    EXPECT_EQ(protocol::handshakeError(R"({"error":"upgrade_required"})"), "upgrade_required");
    EXPECT_THROW(protocol::handshakeError(R"({"type":6})"), RecordError);
}

TEST(HubEndpoint, AppendsThePathComponentKeepingTheBasePath) {
    const auto hub = [](const char* base) {
        return hub_endpoint::hubUrl(QUrl(QString::fromLatin1(base))).toString();
    };
    EXPECT_EQ(hub("https://api.nelvo.com"), QStringLiteral("https://api.nelvo.com/localDevice/ws"));
    EXPECT_EQ(hub("https://api.nelvo.com/"),
              QStringLiteral("https://api.nelvo.com/localDevice/ws"));
    EXPECT_EQ(hub("https://api.nelvo.dev/tenant"),
              QStringLiteral("https://api.nelvo.dev/tenant/localDevice/ws"));
    EXPECT_EQ(hub("https://api.nelvo.dev/tenant/"),
              QStringLiteral("https://api.nelvo.dev/tenant/localDevice/ws"));
}

TEST(HubNegotiation, UrlsKeepTheBasePathAndQuery) {
    const QUrl hub(QStringLiteral("https://api.nelvo.com/tenant/localDevice/ws?region=eu"));
    EXPECT_EQ(
        hub_negotiation::negotiateUrl(hub).toString(),
        QStringLiteral(
            "https://api.nelvo.com/tenant/localDevice/ws/negotiate?region=eu&negotiateVersion=1"));
    EXPECT_EQ(
        hub_negotiation::webSocketUrl(hub, QStringLiteral("a+b/c=")).toString(QUrl::FullyEncoded),
        QStringLiteral("wss://api.nelvo.com/tenant/localDevice/ws?region=eu&id=a%2Bb%2Fc%3D"));
    EXPECT_EQ(hub_negotiation::webSocketUrl(QUrl(QStringLiteral("http://127.0.0.1:8080/h")),
                                            QStringLiteral("t"))
                  .toString(),
              QStringLiteral("ws://127.0.0.1:8080/h?id=t"));
}

TEST(HubNegotiation, ReadsTheTokenAndIgnoresUnknownFields) {
    const QByteArray v1 = R"({"negotiateVersion":1,"connectionId":"cid","connectionToken":"tok",
        "availableTransports":[{"transport":"WebSockets","transferFormats":["Text","Binary"]}],
        "useStatefulReconnect":false,"somethingNew":{}})";
    EXPECT_EQ(hub_negotiation::connectionToken(v1), QStringLiteral("tok"));
    const QByteArray v0 = R"({"connectionId":"cid",
        "availableTransports":[{"transport":"WebSockets","transferFormats":["Text"]}]})";
    EXPECT_EQ(hub_negotiation::connectionToken(v0), QStringLiteral("cid"));
    const QByteArray binaryOnly = R"({"connectionId":"cid",
        "availableTransports":[{"transport":"WebSockets","transferFormats":["Binary"]}]})";
    EXPECT_THROW(hub_negotiation::connectionToken(binaryOnly), HubTransportError);
}

} // namespace
