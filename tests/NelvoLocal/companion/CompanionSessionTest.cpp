// The companion end to end against the real peers: commands pushed by the hub peer, contents
// through Azurite, shell commands in the sandbox, and the connection surviving what servers do.
#include "BlobPeer.h"
#include "SessionFixture.h"

#include <QCryptographicHash>
#include <fstream>
#include <set>
#include <sstream>

using namespace nelvo;
using namespace nelvo::testing_support;
using namespace std::chrono_literals;
namespace BlobPeer = nelvo::test::BlobPeer;

namespace {

std::string sha256(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
}

void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string readFile(const std::filesystem::path& path) {
    std::ostringstream text;
    text << std::ifstream(path, std::ios::binary).rdbuf();
    return text.str();
}

class CompanionSessionTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        writeFile(folder() / "notes.txt", "first notes\n");
    }
    Task<void> online() {
        const Condition isOnline = [](const CompanionModel& model) { return model.online(); };
        co_await until(isOnline);
    }
    // The id of a command as the device writes it back.
    static std::string idOf(const Json& command) {
        return Uuid::parse(command["id"].get<std::string>())->text();
    }
    static Json shellLine(const char* line) {
        Json fields = Json::object();
        fields["command"] = line;
        return fields;
    }
    // Once online, a shell command that runs until it is stopped, once it has started.
    Task<Json> startLongCommand() {
        co_await online();
        const Json running = command("command", "", shellLine("touch started; sleep 100"));
        Json arguments = Json::array();
        arguments.push_back(running);
        co_await push("Command", std::move(arguments));
        co_await appears(folder() / "started");
        co_return running;
    }
};

TEST_F(CompanionSessionTest, ListReadAndWriteGoThroughTheFolderAndTheBlobService) {
    startCompanion();
    run([&]() -> Task<void> {
        co_await online();
        Json list = command("list", "");
        const Json listed = co_await exchange(std::move(list));
        EXPECT_TRUE(listed["success"].get<bool>()) << listed;
        const Json entries = Json::array({{{"name", "notes.txt"}, {"directory", false}}});
        EXPECT_EQ(listed["result"]["entries"], entries);

        const QString readBlob = QStringLiteral("read-notes");
        Json upload = Json::object();
        upload["uploadUrl"] =
            BlobPeer::sas(BlobPeer::storageHost, readBlob).toString().toStdString();
        Json readCommand = command("read", "notes.txt", upload);
        const Json read = co_await exchange(std::move(readCommand));
        EXPECT_TRUE(read["success"].get<bool>()) << read;
        const auto uploaded = BlobPeer::get(BlobPeer::storageHost, readBlob);
        EXPECT_EQ(sha256(uploaded.value_or(QByteArray())), sha256(QByteArray("first notes\n")));

        const QByteArray content("second notes\n");
        const QString writeBlob = QStringLiteral("write-notes");
        BlobPeer::put(BlobPeer::storageHost, writeBlob, content);
        Json source = Json::object();
        source["contentUrl"] =
            BlobPeer::sas(BlobPeer::storageHost, writeBlob).toString().toStdString();
        source["contentSizeBytes"] = content.size();
        source["contentSha256"] = sha256(content);
        Json stale = source;
        stale["expectedVersion"] = "not-the-version";
        Json staleWrite = command("write", "notes.txt", stale);
        const Json refused = co_await exchange(std::move(staleWrite));
        EXPECT_EQ(refused["error"], "conflict") << refused;
        EXPECT_EQ(readFile(folder() / "notes.txt"), "first notes\n");

        Json current = source;
        current["expectedVersion"] = read.value("result", Json::object()).value("version", "");
        Json write = command("write", "notes.txt", current);
        const Json written = co_await exchange(std::move(write));
        EXPECT_TRUE(written["success"].get<bool>()) << written;
        EXPECT_EQ(readFile(folder() / "notes.txt"), content.toStdString());
    });
}

TEST_F(CompanionSessionTest, AShellCommandAnswersWithItsOutputAndExitCode) {
    startCompanion();
    run([&]() -> Task<void> {
        co_await online();
        Json shell = command("command", "", shellLine("cat notes.txt; echo oops >&2; exit 3"));
        const Json reply = co_await exchange(std::move(shell), 60s);
        EXPECT_TRUE(reply["success"].get<bool>()) << reply;
        EXPECT_EQ(reply["result"]["stdout"], "first notes\n");
        EXPECT_EQ(reply["result"]["stderr"], "oops\n");
        EXPECT_EQ(reply["result"]["exitCode"], 3);
    });
}

// A running shell command that is stopped cannot say what it changed: its reply says it was
// stopped, whose text asks the user to check the folder.
TEST_F(CompanionSessionTest, ARefusedProgressStopsTheCommand) {
    startCompanion();
    run([&]() -> Task<void> {
        Json refuse = results({false});
        co_await script("Progress", std::move(refuse));
        co_await online();
        Json shell = command("command", "", shellLine("sleep 100"));
        const Json reply = co_await exchange(std::move(shell), 90s);
        EXPECT_FALSE(reply["success"].get<bool>()) << reply;
        EXPECT_EQ(reply["error"], "cancelled");
    });
}

TEST_F(CompanionSessionTest, CancelStopsARunningCommand) {
    startCompanion();
    run([&]() -> Task<void> {
        const Json running = co_await startLongCommand();
        Json id = Json::array({running["id"]});
        co_await push("Cancel", std::move(id));
        const Json completes = co_await invocations("Complete", 1);
        EXPECT_EQ(completes[0]["arguments"][0]["id"], idOf(running));
        EXPECT_EQ(completes[0]["arguments"][0]["error"], "cancelled");
    });
}

// The reply of a command cut off by a closed connection is queued and delivered after the
// reconnect, and nothing is answered twice.
TEST_F(CompanionSessionTest, AReplyCutOffByAClosedConnectionArrivesAfterTheReconnect) {
    startCompanion();
    run([&]() -> Task<void> {
        const Json running = co_await startLongCommand();
        co_await peer("drop");
        const Json completes = co_await invocations("Complete", 1);
        EXPECT_EQ(completes[0]["arguments"][0]["id"], idOf(running));
        const Json reports = co_await invocations("Report", 2);
        EXPECT_NE(completes[0]["connection"], reports[0]["connection"]);
        EXPECT_EQ(reports[1]["arguments"][0]["recovery"]["source"], "socketClosed");
        co_await online();
        const Json state = co_await peer("state");
        int replies = 0;
        for (const Json& invocation : state["invocations"])
            replies += invocation["target"] == "Complete" &&
                       invocation["arguments"][0]["id"] == idOf(running);
        EXPECT_EQ(replies, 1);
    });
}

TEST_F(CompanionSessionTest, TheCompanionComesBackAfterAPeerRestart) {
    startCompanion();
    run([&]() -> Task<void> {
        co_await online();
        Json down = Json::object();
        down["downMs"] = 1500;
        co_await peer("restart", std::move(down));
        const Json reports = co_await invocations("Report", 2, 60s);
        EXPECT_EQ(reports[1]["arguments"][0]["recovery"]["source"], "socketClosed");
        co_await online();
    });
}

TEST_F(CompanionSessionTest, ASilentPeerIsGivenUpAfterTheServerTimeout) {
    startCompanion();
    run([&]() -> Task<void> {
        co_await online();
        co_await peer("silence");
        const Json reports = co_await invocations("Report", 2, 90s);
        EXPECT_NE(reports[0]["connection"], reports[1]["connection"]);
        co_await online();
    });
}

TEST_F(CompanionSessionTest, ARefusedCredentialIsForgotten) {
    startCompanion();
    run([&]() -> Task<void> {
        co_await online();
        Json other = Json::object();
        other["token"] = "another-device-token";
        co_await peer("configure", std::move(other));
        co_await peer("drop");
        const Condition forgotten = [](const CompanionModel& model) { return !model.paired(); };
        co_await until(forgotten);
        EXPECT_FALSE(model().runtime().connection);
        const Json state = co_await peer("state");
        EXPECT_EQ(state["negotiations"].size(), 2u);
    });
}

TEST_F(CompanionSessionTest, UpgradeRequiredStopsWithTheUpdateText) {
    startCompanion();
    run([&]() -> Task<void> {
        co_await online();
        Json refusal = Json::object();
        refusal["negotiate"] = Json{{"status", 403}, {"body", "upgrade_required"}};
        co_await peer("configure", std::move(refusal));
        co_await peer("drop");
        const Condition updateText = [](const CompanionModel& model) {
            return model.status() == Texts::status(Status::updateRequired);
        };
        co_await until(updateText);
        EXPECT_FALSE(model().online());
        EXPECT_TRUE(model().runtime().hubTask->isFinished());
        const Json state = co_await peer("state");
        EXPECT_EQ(state["negotiations"].size(), 2u);
    });
}

TEST_F(CompanionSessionTest, ARotationAtTheHandshakeReconnectsWithTheNewToken) {
    run([]() -> Task<void> {
        Json welcomes = results({HubDouble::welcome(true), HubDouble::welcome(false)});
        co_await script("Report", std::move(welcomes));
        Json rotation = results({"rotated-token"});
        rotation[0]["acceptToken"] = "rotated-token";
        co_await script("RotateCredential", std::move(rotation));
    });
    startCompanion();
    run([&]() -> Task<void> {
        const Json reports = co_await invocations("Report", 2);
        EXPECT_FALSE(reports[1]["arguments"][0].contains("recovery"));
        co_await online();
        const std::optional<Connection> stored = co_await Connection::load();
        EXPECT_EQ(stored.value_or(Connection()).token, "rotated-token");
        const Json state = co_await peer("state");
        EXPECT_EQ(state["negotiations"].size(), 2u);
        EXPECT_TRUE(state["negotiations"][1]["tokenMatched"].get<bool>());
    });
}

// A hub sending the wrong types or a flood of commands: nothing crashes, and every command that
// was taken on is answered exactly once.
TEST_F(CompanionSessionTest, BadAndFloodingPushesGetAtMostOneReplyEach) {
    startCompanion();
    run([&]() -> Task<void> {
        co_await online();
        const Json badArguments[] = {Json::array({42}), Json::array({"x", "y"}), Json::array()};
        for (const Json& arguments : badArguments)
            co_await push("Command", arguments);
        Json badCancel = Json::array({7});
        co_await push("Cancel", std::move(badCancel));

        const Json repeated = command("list", "");
        Json frames = Json::array();
        for (int i = 0; i < 50; ++i) {
            Json invocation = Json::object();
            invocation["type"] = 1;
            invocation["target"] = "Command";
            invocation["arguments"] = Json::array({i % 2 ? repeated : command("list", "")});
            frames.push_back(encodeJson(invocation) + "\x1e");
        }
        Json flood = Json::object();
        flood["frames"] = std::move(frames);
        co_await peer("send", std::move(flood));
        // The flood arrives at once, so one of it is taken on and the rest refused while it runs;
        // once its reply is in, a last command is free to run, and its answer closes the flood.
        co_await invocations("Complete", 1);
        Json list = command("list", "");
        const Json last = co_await exchange(std::move(list));
        EXPECT_TRUE(last["success"].get<bool>());
        const Json state = co_await peer("state");
        std::set<std::string> answered;
        int accepted = 0;
        for (const Json& invocation : state["invocations"]) {
            if (invocation["target"] == "Accept")
                ++accepted;
            if (invocation["target"] == "Complete") {
                EXPECT_TRUE(answered.insert(invocation["arguments"][0]["id"]).second)
                    << "answered twice: " << invocation;
            }
        }
        EXPECT_EQ(int(answered.size()), accepted);
        EXPECT_TRUE(model().online());
    });
}

} // namespace
