#include "TestFolder.h"

#include <array>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/wait.h>

using namespace nelvo;
using namespace nelvo::test;

namespace {

struct ToolRun {
    std::string output;
    std::string errors;
    int exitCode = -1;
};

// Runs the built tool through the shell, so the test exercises exactly what a person would type.
ToolRun runTool(const std::string& arguments, const std::filesystem::path& scratch,
                const std::string& input = "") {
    const auto errorsFile = scratch / "stderr";
    const auto inputFile = scratch / "stdin";
    writeText(inputFile, input);
    const std::string commandLine = std::string("'") + NELVO_FILES_PATH + "' " + arguments + " <'" +
                                    inputFile.string() + "' 2>'" + errorsFile.string() + "'";
    ToolRun run;
    FILE* pipe = ::popen(commandLine.c_str(), "r");
    if (!pipe)
        throw std::runtime_error("popen failed");
    std::array<char, 4096> buffer{};
    std::size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        run.output.append(buffer.data(), n);
    const int status = ::pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.errors = readText(errorsFile);
    return run;
}

const std::string commandId = "8E2A5B1C-1111-4222-8333-444455556666";

std::string commandJson(const std::string& operation, const std::string& path) {
    return R"({"id":")" + commandId + R"(","threadId":")" + commandId + R"(","folderId":")" +
           commandId + R"(","operation":")" + operation + R"(","path":")" + path +
           R"(","deadline":4000000000})";
}

std::size_t lineCount(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

class NelvoFilesTool : public ::testing::Test {
protected:
    void SetUp() override {
        writeText(folder.root() / "a.txt", "hello\n");
        std::filesystem::create_directory(folder.root() / "dir");
    }

    std::string rootArgument() const { return "--root '" + folder.root().string() + "'"; }

    TestFolder folder;
};

} // namespace

TEST_F(NelvoFilesTool, PrintsTheSuccessReplyAsOneLine) {
    const ToolRun run =
        runTool(rootArgument() + " '" + commandJson("list", "") + "'", folder.base());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, R"({"id":")" + commandId +
                              R"(","success":true,"result":{"entries":[{"name":"a.txt",)"
                              R"("directory":false},{"name":"dir","directory":true}],)"
                              R"("truncated":false}})"
                              "\n");
    EXPECT_EQ(run.errors, "");
}

TEST_F(NelvoFilesTool, ReadsTheCommandFromStandardInputIntoStaging) {
    const auto staging = folder.staging();
    const ToolRun run = runTool(rootArgument() + " --staging '" + staging.string() + "'",
                                folder.base(), commandJson("read", "a.txt"));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, R"({"id":")" + commandId + R"(","success":true,"result":{"version":")" +
                              sha256Hex("hello\n") + R"(","sizeBytes":6}})" + "\n");
    EXPECT_EQ(readText(staging), "hello\n");
}

TEST_F(NelvoFilesTool, PrintsAFailureReplyWithItsCode) {
    const ToolRun run = runTool(rootArgument() + " --staging '" + folder.staging().string() +
                                    "' '" + commandJson("read", "absent.txt") + "'",
                                folder.base());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, R"({"id":")" + commandId +
                              R"(","success":false,"error":"not_found","result":{}})" + "\n");
}

TEST_F(NelvoFilesTool, WritesOnlyWhenWritable) {
    const auto staging = folder.staging();
    writeText(staging, "new");
    std::string json = commandJson("write", "a.txt");
    json.insert(json.size() - 1, R"(,"expectedVersion":")" + sha256Hex("hello\n") +
                                     R"(","contentSizeBytes":3,"contentSha256":")" +
                                     sha256Hex("new") + R"(")");
    const std::string arguments =
        rootArgument() + " --staging '" + staging.string() + "' '" + json + "'";

    const ToolRun refused = runTool(arguments, folder.base());
    EXPECT_NE(refused.output.find(R"("error":"access_denied")"), std::string::npos);
    const ToolRun saved = runTool("--writable " + arguments, folder.base());
    EXPECT_NE(saved.output.find(R"("saved":true)"), std::string::npos) << saved.output;
    EXPECT_EQ(readText(folder.root() / "a.txt"), "new");
}

struct UnusableCase {
    const char* name;
    std::string arguments; // after the root argument, unless noRoot
    bool usage = false;
    bool noRoot = false;
};

void PrintTo(const UnusableCase& c, std::ostream* os) {
    *os << c.name;
}

class NelvoFilesToolUnusable : public NelvoFilesTool,
                               public ::testing::WithParamInterface<UnusableCase> {};

TEST_P(NelvoFilesToolUnusable, ExplainsOnStandardErrorAndExitsTwo) {
    const UnusableCase& c = GetParam();
    const ToolRun run =
        runTool(c.noRoot ? c.arguments : rootArgument() + " " + c.arguments, folder.base());
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.output, "");
    if (c.usage) {
        EXPECT_TRUE(run.errors.starts_with("usage: nelvo-files")) << run.errors;
    } else {
        EXPECT_TRUE(run.errors.starts_with("nelvo-files: ")) << run.errors;
        EXPECT_EQ(lineCount(run.errors), 1u) << run.errors;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Unusable, NelvoFilesToolUnusable,
    ::testing::Values(UnusableCase{"JsonMalformed", "'{\"id\":'"},
                      UnusableCase{"JsonMissingKey", "'{\"operation\":\"list\"}'"},
                      UnusableCase{"JsonNotAnObject", "'[]'"}, UnusableCase{"JsonEmptyInput", ""},
                      UnusableCase{"JsonNumberBeyondADouble", "'{\"deadline\":1e400}'"},
                      UnusableCase{"UsageNoRoot", "'{}'", true, true},
                      UnusableCase{"UsageUnknownOption", "--force '{}'", true},
                      UnusableCase{"UsageTwoCommands", "'{}' '{}'", true},
                      UnusableCase{"UsageStagingWithoutValue", "--staging", true}),
    [](const auto& info) { return std::string(info.param.name); });
