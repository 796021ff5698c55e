#include "hub/DeviceCommand.h"
#include "hub/DeviceReport.h"
#include "hub/InternetTime.h"

#include <gtest/gtest.h>

using namespace nelvo;
using namespace std::chrono_literals;

namespace {

const Uuid commandId = *Uuid::parse("6f9619ff-8b86-d011-b42d-00c04fc964ff");
const Uuid threadId = *Uuid::parse("0E984725-C51C-4BF4-9960-E1C80E27ABA0");
const Uuid folderId = *Uuid::parse("A3BB189E-8BF9-3888-9912-ACE4E6543002");

// The smallest command a server may send, with lower-case identifiers as some servers write them.
Json minimalCommandJson() {
    return Json{{"id", "6f9619ff-8b86-d011-b42d-00c04fc964ff"},
                {"threadId", "0e984725-c51c-4bf4-9960-e1c80e27aba0"},
                {"folderId", "A3BB189E-8BF9-3888-9912-ACE4E6543002"},
                {"operation", "read"},
                {"path", "notes/a.txt"},
                {"expiresAt", "2025-05-06T14:03:11Z"}};
}

struct CommandCase {
    const char* name;
    Json json;
    bool decodes;
};

std::vector<CommandCase> commandCases() {
    auto with = [](const char* key, Json value) {
        Json json = minimalCommandJson();
        json[key] = std::move(value);
        return json;
    };
    auto without = [](const char* key) {
        Json json = minimalCommandJson();
        json.erase(key);
        return json;
    };
    return {
        {"Minimal", minimalCommandJson(), true},
        {"NullSizeIsAbsent", with("contentSizeBytes", nullptr), true},
        {"UnknownKeyIgnored", with("priority", "high"), true},
        {"FractionalExpiryStillDecodes", with("expiresAt", "2025-01-01T00:00:00.000Z"), true},
        {"MissingExpiry", without("expiresAt"), false},
        {"NullExpiry", with("expiresAt", nullptr), false},
        {"MissingId", without("id"), false},
        {"IdNotUuid", with("id", "6f9619ff8b86d011b42d00c04fc964ff"), false},
        {"FolderIdNumber", with("folderId", 5), false},
        {"MissingPath", without("path"), false},
        {"OperationNotText", with("operation", Json::array()), false},
        {"SizeNotInteger", with("contentSizeBytes", 1.5), false},
        {"SizeAsText", with("contentSizeBytes", "12"), false},
        {"UrlNotText", with("contentUrl", true), false},
    };
}

class DeviceCommandDecoding : public testing::TestWithParam<CommandCase> {};

TEST_P(DeviceCommandDecoding, DecodesOrRefusesWhole) {
    const CommandCase& row = GetParam();
    if (row.decodes)
        EXPECT_NO_THROW(deviceCommandFromJson(row.json));
    else
        EXPECT_THROW(deviceCommandFromJson(row.json), RecordError);
}

INSTANTIATE_TEST_SUITE_P(Cases, DeviceCommandDecoding, testing::ValuesIn(commandCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DeviceCommand, ReadsEveryFieldAndEitherCaseOfIds) {
    Json json = minimalCommandJson();
    json["expectedVersion"] = "missing";
    json["command"] = "ls -la";
    json["contentSizeBytes"] = 5'242'880'000;
    json["contentSha256"] = "ab";
    json["contentUrl"] = "https://a.blob.core.windows.net/c/in";
    json["uploadUrl"] = "https://a.blob.core.windows.net/c/out";
    const DeviceCommand command = deviceCommandFromJson(parseJson(encodeJson(json)));
    EXPECT_EQ(command.id, commandId);
    EXPECT_EQ(command.threadId, threadId);
    EXPECT_EQ(command.folderId, folderId);
    EXPECT_EQ(command.contentSizeBytes, 5'242'880'000);
    EXPECT_EQ(command.contentUrl, "https://a.blob.core.windows.net/c/in");
    EXPECT_EQ(command.uploadUrl, "https://a.blob.core.windows.net/c/out");
    EXPECT_EQ(command.expiry(),
              WallTime{std::chrono::sys_days{std::chrono::year{2025} / 5 / 6} + 14h + 3min + 11s});
    // Written back in the device's form: upper-case identifiers, keys in the record's order.
    EXPECT_EQ(toJson(command)["threadId"], "0E984725-C51C-4BF4-9960-E1C80E27ABA0");
    EXPECT_EQ(deviceCommandFromJson(toJson(command)), command);
}

TEST(DeviceCommand, FractionalExpiryDoesNotParse) {
    Json json = minimalCommandJson();
    json["expiresAt"] = "2025-01-01T00:00:00.000Z";
    EXPECT_EQ(deviceCommandFromJson(json).expiry(), std::nullopt);
}

TEST(DeviceCommand, FileCommandCopiesFieldsAndSetsDeadlineByOperation) {
    Json json = minimalCommandJson();
    json["expectedVersion"] = "v1";
    json["contentSizeBytes"] = 3;
    json["contentSha256"] = "abc";
    const DeviceCommand read = deviceCommandFromJson(json);
    const WallTime start = std::chrono::sys_days{std::chrono::year{2026} / 1 / 1};
    const FileCommand file = read.fileCommand(start);
    EXPECT_EQ(file.id, commandId);
    EXPECT_EQ(file.threadId, threadId);
    EXPECT_EQ(file.folderId, folderId);
    EXPECT_EQ(file.operation, "read");
    EXPECT_EQ(file.path, "notes/a.txt");
    EXPECT_EQ(file.expectedVersion, "v1");
    EXPECT_EQ(file.contentSizeBytes, 3);
    EXPECT_EQ(file.contentSha256, "abc");
    EXPECT_EQ(file.deadline, start + 170s);

    DeviceCommand shell = read;
    shell.operation = "command";
    shell.command = "make";
    EXPECT_EQ(shell.fileCommand(start).deadline, start + 120s);
    EXPECT_EQ(shell.fileCommand(start).command, "make");
}

TEST(DeviceWelcome, DecodesQueuedCommandsInOrder) {
    Json second = minimalCommandJson();
    second["id"] = threadId.text();
    const Json json{{"rotateCredential", true},
                    {"queued", Json::array({minimalCommandJson(), second})},
                    {"motd", "hello"}};
    const DeviceWelcome welcome = deviceWelcomeFromJson(json);
    EXPECT_TRUE(welcome.rotateCredential);
    ASSERT_EQ(welcome.queued.size(), 2u);
    EXPECT_EQ(welcome.queued[0].id, commandId);
    EXPECT_EQ(welcome.queued[1].id, threadId);
}

TEST(DeviceWelcome, RefusedWhenAnyPartIsMissingOrBad) {
    Json badCommand = minimalCommandJson();
    badCommand.erase("expiresAt");
    const std::vector<std::pair<const char*, Json>> cases = {
        {"no queued key", Json{{"rotateCredential", false}}},
        {"queued null", Json{{"rotateCredential", false}, {"queued", nullptr}}},
        {"no rotateCredential", Json{{"queued", Json::array()}}},
        {"rotateCredential as text", Json{{"rotateCredential", "no"}, {"queued", Json::array()}}},
        {"one bad command", Json{{"rotateCredential", false},
                                 {"queued", Json::array({minimalCommandJson(), badCommand})}}},
        {"not an object", Json::array()},
    };
    for (const auto& [name, json] : cases)
        EXPECT_THROW(deviceWelcomeFromJson(json), RecordError) << name;
}

ReportRecovery sampleRecovery() {
    return ReportRecovery{.id = commandId,
                          .failedAt = std::chrono::sys_days{std::chrono::year{2025} / 5 / 6} + 14h +
                                      3min + 11s + 750ms,
                          .source = "heartbeat",
                          .reason = "timeout",
                          .appVersion = "1.4.0",
                          .attempts = 3};
}

TEST(DeviceReport, EncodesKeysInOrderWithUpperCaseIdsAndWholeSeconds) {
    const DeviceReport report{
        .name = "Studio",
        .folders = {{.id = folderId, .name = "Docs", .writable = true, .commandsAllowed = false}},
        .paused = true,
        .recovery = sampleRecovery()};
    EXPECT_EQ(
        encodeJson(toJson(report)),
        R"({"protocolVersion":2,"name":"Studio","folders":[{"id":"A3BB189E-8BF9-3888-9912-)"
        R"(ACE4E6543002","name":"Docs","writable":true,"commandsAllowed":false}],"paused":true,)"
        R"("recovery":{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","failedAt":)"
        R"("2025-05-06T14:03:11Z","source":"heartbeat","reason":"timeout",)"
        R"("appVersion":"1.4.0","attempts":3}})");
}

TEST(DeviceReport, AbsentOptionalsLeaveTheirKeysOut) {
    EXPECT_EQ(encodeJson(toJson(DeviceReport{.name = "Mac"})),
              R"({"protocolVersion":2,"name":"Mac","folders":[],"paused":false})");
    ReportRecovery recovery = sampleRecovery();
    recovery.appVersion.reset();
    recovery.attempts = 0;
    const std::string text = encodeJson(toJson(recovery));
    EXPECT_EQ(text.find("appVersion"), std::string::npos);
    EXPECT_EQ(text.find("null"), std::string::npos);
    EXPECT_NE(text.find(R"("attempts":0)"), std::string::npos);
}

TEST(DeviceReport, NameIsCutToOneHundredCharacters) {
    EXPECT_EQ(DeviceReport::reportedName(std::string(130, 'x')), std::string(100, 'x'));
    EXPECT_EQ(DeviceReport::reportedName("Ana's laptop"), "Ana's laptop");
    EXPECT_EQ(DeviceReport::reportedName(""), "Mac");
    // Multi-byte and combined characters count once each and are never split.
    std::string accented;
    for (int i = 0; i < 101; ++i)
        accented += "e\xCC\x81"; // e + combining acute
    EXPECT_EQ(DeviceReport::reportedName(accented), accented.substr(0, 300));
    std::string flags;
    for (int i = 0; i < 120; ++i)
        flags += "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"; // regional indicators D E
    EXPECT_EQ(DeviceReport::reportedName(flags), flags.substr(0, 800));
}

} // namespace
