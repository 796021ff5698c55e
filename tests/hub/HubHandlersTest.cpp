#include "hub/HubHandlers.h"

#include "HubClientFixture.h"
#include "hub/DeviceCommand.h"

using namespace nelvo;
using namespace nelvo::test;
using namespace std::chrono_literals;

namespace {

Json commandJson(int n) {
    char id[37];
    std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012d", n);
    return Json{{"id", id},       {"threadId", id},
                {"folderId", id}, {"operation", "list"},
                {"path", ""},     {"expiresAt", "2030-01-01T00:00:00Z"}};
}

// A connection with the three device handlers, recording what reached them.
class HubHandlers : public HubClientTest {
protected:
    std::shared_ptr<HubConnection> connectedWithHandlers() {
        auto connection = build(options());
        connection->on("Command", hub_handlers::withArgument<DeviceCommand>(
                                      deviceCommandFromJson, [this](DeviceCommand command) {
                                          commands.push_back(command);
                                      }));
        connection->on("Cancel",
                       hub_handlers::withArgument<std::string>(
                           hub_handlers::text, [this](std::string id) { cancels.push_back(id); }));
        connection->on("Revoked", hub_handlers::withoutArguments([this] { ++revocations; }));
        EXPECT_FALSE(start(*connection));
        return connection;
    }

    std::vector<DeviceCommand> commands;
    std::vector<std::string> cancels;
    int revocations = 0;
};

TEST_F(HubHandlers, EachServerMethodReachesItsHandler) {
    auto connection = connectedWithHandlers();
    peer().push("Command", Json::array({commandJson(1)}));
    peer().push("Cancel", Json::array({"00000000-0000-4000-8000-000000000001"}));
    peer().push("Revoked");
    ASSERT_TRUE(waitUntil([&] { return revocations == 1; }));
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0], deviceCommandFromJson(commandJson(1)));
    EXPECT_EQ(cancels, std::vector<std::string>{"00000000-0000-4000-8000-000000000001"});
}

// An invocation whose arguments do not decode, or for a method nobody registered, is dropped; the
// connection goes on and later invocations still arrive.
TEST_F(HubHandlers, UndecodableOrUnknownInvocationsAreDroppedWithoutHarm) {
    auto connection = connectedWithHandlers();
    Json broken = commandJson(1);
    broken.erase("expiresAt");
    peer().push("Command", Json::array({broken}));
    peer().push("Command", Json::array());
    peer().push("Command", Json::array({commandJson(1), commandJson(2)}));
    peer().push("Cancel", Json::array({42}));
    peer().push("Revoked", Json::array({"unexpected"}));
    peer().push("Shutdown", Json::array({true}));
    peer().push("Command", Json::array({commandJson(3)}));
    // Handlers run in the order the invocations came: once the last one arrived, all have.
    ASSERT_TRUE(waitUntil([&] { return !commands.empty(); }));
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].id.text(), "00000000-0000-4000-8000-000000000003");
    EXPECT_TRUE(cancels.empty());
    EXPECT_EQ(revocations, 0);
    EXPECT_EQ(connection->state(), HubConnection::State::connected);
    EXPECT_EQ(closedCount_, 0);
}

// Pushed invocations carry no invocation id: the client sends nothing back for them.
TEST_F(HubHandlers, PushesAreNeverAnswered) {
    peer().script("Progress", Json::array({{{"result", true}}}));
    auto connection = connectedWithHandlers();
    peer().push("Command", Json::array({commandJson(1)}));
    peer().push("Revoked");
    ASSERT_TRUE(waitUntil([&] { return revocations == 1; }));
    // A round trip after the pushes: anything the client sent for them would have arrived first.
    EXPECT_EQ(invoke(*connection, "Progress", Json::array({"x"})).result, true);
    const Json state = peer().state();
    EXPECT_EQ(state["others"], Json::array());
    EXPECT_EQ(state["invocations"].size(), 1u);
}

TEST_F(HubHandlers, ABurstOfCommandsArrivesInOrder) {
    auto connection = connectedWithHandlers();
    constexpr int burst = 300;
    for (int n = 0; n < burst; ++n)
        peer().push("Command", Json::array({commandJson(n)}));
    ASSERT_TRUE(waitUntil([&] { return commands.size() == burst; }));
    for (int n = 0; n < burst; ++n)
        EXPECT_EQ(commands[n], deviceCommandFromJson(commandJson(n))) << n;
}

// Records split over several WebSocket messages, several in one message, and message types this
// client does not know all leave the connection working.
TEST_F(HubHandlers, RecordsAreReassembledWhateverTheFraming) {
    auto connection = connectedWithHandlers();
    const std::string first = encodeJson(
        {{"type", 1}, {"target", "Command"}, {"arguments", Json::array({commandJson(1)})}});
    const std::string second =
        encodeJson({{"type", 1}, {"target", "Cancel"}, {"arguments", Json::array({"abc"})}});
    const std::string rs = "\x1e";
    const std::size_t half = first.size() / 2;
    peer().control({{"op", "send"},
                    {"frames", Json::array({first.substr(0, half),
                                            first.substr(half) + rs + R"({"type":6})" + rs +
                                                R"({"type":42,"x":1})" + rs + second + rs})}});
    ASSERT_TRUE(waitUntil([&] { return cancels.size() == 1; }));
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0], deviceCommandFromJson(commandJson(1)));
    EXPECT_EQ(closedCount_, 0);
}

struct HostileRecord {
    const char* name;
    std::string record;
};

class HubHostileRecords : public HubHandlers, public testing::WithParamInterface<HostileRecord> {};

// A record the client cannot read closes the connection with an error that says so, however the
// JSON library fails on it; nothing reaches a handler, and the next connection works.
TEST_P(HubHostileRecords, CloseTheConnectionAndTheNextOneWorks) {
    auto connection = connectedWithHandlers();
    peer().control({{"op", "send"}, {"frames", Json::array({GetParam().record + "\x1e"})}});
    ASSERT_TRUE(waitClosed());
    EXPECT_TRUE(isA<HubTransportError>(closedError_));
    EXPECT_NE(textOf(closedError_).find("Invalid data from the server"), std::string::npos)
        << textOf(closedError_);
    EXPECT_EQ(revocations, 0);

    auto next = connectedWithHandlers();
    peer().push("Revoked");
    EXPECT_TRUE(waitUntil([&] { return revocations == 1; }));
}

std::string nestedArguments(int depth) {
    return R"({"type":1,"target":"Revoked","arguments":[)" + std::string(depth, '[') +
           std::string(depth, ']') + "]}";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HubHostileRecords,
    testing::Values(HostileRecord{"NotJson", "{not json"},
                    HostileRecord{"NumberBeyondADouble",
                                  R"({"type":1,"target":"Revoked","arguments":[1e400]})"},
                    HostileRecord{"DeeplyNested", nestedArguments(15'000)}),
    [](const auto& info) { return std::string(info.param.name); });

// A type that would narrow to an invocation is an unknown type: ignored, the connection goes on.
TEST_F(HubHandlers, ATypeBeyondAnIntIsIgnored) {
    auto connection = connectedWithHandlers();
    peer().control(
        {{"op", "send"},
         {"frames", Json::array({R"({"type":4294967297,"target":"Revoked","arguments":[]})"
                                 "\x1e"})}});
    peer().push("Cancel", Json::array({"after"}));
    ASSERT_TRUE(waitUntil([&] { return cancels.size() == 1; }));
    EXPECT_EQ(revocations, 0);
    EXPECT_EQ(closedCount_, 0);
}

} // namespace
