#include "FileRecords.h"

#include "FileFailure.h"
#include "TaskCancelled.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace nelvo;

namespace {

const Uuid commandId = *Uuid::parse("6f9619ff-8b86-d011-b42d-00c04fc964ff");

FileCommand minimalCommand() {
    return FileCommand{.id = commandId,
                       .threadId = commandId,
                       .folderId = commandId,
                       .operation = "list",
                       .path = "",
                       .deadline = fromSecondsSinceReferenceDate(800'000'000.5)};
}

} // namespace

TEST(FileRecords, EmptyResultEncodesAsEmptyObject) {
    EXPECT_EQ(encodeJson(toJson(FileResult())), "{}");
}

TEST(FileRecords, FailureReplyCarriesCodeAndEmptyResult) {
    const FileReply reply{.id = commandId,
                          .success = false,
                          .error = std::string(FileFailure(FileFailure::io).rawValue()),
                          .result = {}};
    EXPECT_EQ(encodeJson(toJson(reply)),
              R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","success":false,)"
              R"("error":"file_operation_failed","result":{}})");
}

TEST(FileRecords, CommandOptionalsAreLeftOutAndNullReadsAsAbsent) {
    const FileCommand command = minimalCommand();
    const std::string text = encodeJson(toJson(command));
    for (const char* key : {"expectedVersion", "command", "contentSizeBytes", "contentSha256"})
        EXPECT_EQ(text.find(key), std::string::npos) << key;
    EXPECT_EQ(fileCommandFromJson(parseJson(text)), command);

    Json withNulls = toJson(command);
    for (const char* key : {"expectedVersion", "command", "contentSizeBytes", "contentSha256"})
        withNulls[key] = nullptr;
    withNulls["somethingNew"] = 42;
    EXPECT_EQ(fileCommandFromJson(withNulls), command);
}

TEST(FileRecords, FullCommandRoundTripsAndReadsLowerCaseIds) {
    FileCommand command = minimalCommand();
    command.operation = "write";
    command.path = "a/b.txt";
    command.expectedVersion = "missing";
    command.command = "ls";
    command.contentSizeBytes = 5'242'880'000;
    command.contentSha256 = "AB";
    Json json = toJson(command);
    EXPECT_EQ(json["id"], "6F9619FF-8B86-D011-B42D-00C04FC964FF");
    json["id"] = "6f9619ff-8b86-d011-b42d-00c04fc964ff";
    EXPECT_EQ(fileCommandFromJson(parseJson(encodeJson(json))), command);
}

TEST(FileRecords, DeadlineIsSecondsSinceTwoThousandOne) {
    FileCommand command = minimalCommand();
    command.deadline = std::chrono::sys_days{std::chrono::year{2001} / 1 / 2};
    EXPECT_DOUBLE_EQ(toJson(command)["deadline"].get<double>(), 86'400.0);
}

TEST(FileRecords, MissingOrMistypedRequiredKeyRefusesTheRecord) {
    const Json valid = toJson(minimalCommand());
    const std::vector<std::pair<const char*, Json>> breakages = {
        {"id", nullptr},   {"id", "not-a-uuid"}, {"threadId", 7},           {"operation", true},
        {"path", nullptr}, {"deadline", "soon"}, {"contentSizeBytes", 1.5}, {"expectedVersion", 12},
    };
    for (const auto& [key, value] : breakages) {
        Json broken = valid;
        broken[key] = value;
        EXPECT_THROW(fileCommandFromJson(broken), RecordError) << key << " = " << value;
    }
    EXPECT_THROW(fileReplyFromJson(parseJson(R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF",)"
                                             R"("success":true})")),
                 RecordError);
    EXPECT_THROW(parseJson("{"), RecordError);
}

// What the JSON library refuses in its own way, and nesting that copying or destroying the value
// would recurse through, are record errors like any malformed text.
TEST(ParseJson, RefusesNumbersBeyondADoubleAndDeepNesting) {
    const auto nested = [](std::size_t depth) {
        return std::string(depth, '[') + std::string(depth, ']');
    };
    EXPECT_NO_THROW(parseJson(nested(maxJsonDepth)));
    EXPECT_NO_THROW(parseJson(R"({"a":"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[\"[[["})"));
    for (const std::string& text :
         {std::string(R"({"sizeBytes":1e400})"), std::string("-1e400"), nested(maxJsonDepth + 1),
          R"({"entries":)" + nested(15'000) + "}"})
        EXPECT_THROW(parseJson(text), RecordError) << text.substr(0, 40);
}

TEST(FileRecords, ResultRoundTripsEveryField) {
    const FileResult result{.version = std::string(64, 'a'),
                            .sizeBytes = 12,
                            .entries = std::vector<FileEntry>{{"a", false}, {"d", true}},
                            .truncated = false,
                            .saved = true,
                            .stdoutText = "out/\xC3\xA9",
                            .stderrText = "err",
                            .exitCode = -3};
    const std::string text = encodeJson(toJson(result));
    EXPECT_NE(text.find(R"("stdout":"out\/é")"), std::string::npos) << text;
    EXPECT_EQ(fileResultFromJson(parseJson(text)), result);
}

// Far deadlines overflowed the conversion to the clock and read as long expired.
TEST(FileRecords, DeadlinesBeyondTheClockAreClamped) {
    const auto now = std::chrono::system_clock::now();
    for (const double far : {9e9, 9.3e9, 1e300}) {
        Json json = toJson(minimalCommand());
        json["deadline"] = far;
        EXPECT_GT(fileCommandFromJson(json).deadline, now) << far;
        json["deadline"] = -far;
        const FileCommand past = fileCommandFromJson(json);
        EXPECT_LT(past.deadline, now) << -far;
        // The clock's first instant once overflowed on its way back to seconds.
        EXPECT_LE(toJson(past)["deadline"].get<double>(), -9e9) << -far;
    }
}

TEST(FileFailure, RawCodesAndMessages) {
    EXPECT_EQ(FileFailure(FileFailure::io).rawValue(), "file_operation_failed");
    EXPECT_EQ(FileFailure(FileFailure::accessDenied).rawValue(), "access_denied");
    EXPECT_EQ(FileFailure::fromRawValue("conflict"), FileFailure(FileFailure::conflict));
    EXPECT_EQ(FileFailure::fromRawValue("io"), std::nullopt);
    EXPECT_STREQ(FileFailure(FileFailure::offline).what(),
                 "The request expired. Check the file before trying again.");
}

TEST(FileFailure, ReplyBoundaryNamesEveryError) {
    const std::pair<std::exception_ptr, FileFailure::Case> errors[] = {
        {std::make_exception_ptr(FileFailure(FileFailure::conflict)), FileFailure::conflict},
        {std::make_exception_ptr(TaskCancelled()), FileFailure::cancelled},
        {std::make_exception_ptr(std::runtime_error("disk on fire")), FileFailure::io},
        {std::make_exception_ptr(42), FileFailure::io},
    };
    for (const auto& [error, expected] : errors)
        EXPECT_EQ(FileFailure::of(error).kind(), expected);
    EXPECT_EQ(FileFailure::named("not_found").kind(), FileFailure::notFound);
    EXPECT_EQ(FileFailure::named("io").kind(), FileFailure::io);
    EXPECT_EQ(FileFailure::named("").kind(), FileFailure::io);
}
