#include "ModelFixture.h"
#include "pairing/PairingCodeFixtures.h"

#include <QFile>

using namespace nelvo;
using namespace nelvo::testing_support;
using namespace std::chrono_literals;

namespace {

QString pairLink(const QString& base = testing_codes::allowedBase) {
    const QString code =
        testing_codes::encode(testing_codes::codeJson(base, testing_codes::token()));
    return QStringLiteral("nelvo-local://pair?code=") +
           QString::fromLatin1(QUrl::toPercentEncoding(code));
}

const Connection previous{.baseURL = QUrl(QStringLiteral("https://api.staging.nelvo.com/api/v1")),
                          .token = QStringLiteral("old-device-token")};

class PairingTest : public ModelTest {
protected:
    // Start-up run to its end, with or without a stored connection.
    void startUp(std::optional<Connection> stored = std::nullopt) {
        storedConnection = std::move(stored);
        model().startUp();
        runUntil([this] { return !model().loading(); });
        settle();
    }
    // Opens a link and lets the pairing run to its end.
    void pair(const QString& link) {
        model().open(link);
        runUntil([this] { return !model().connecting(); });
        settle();
    }
    bool loopRunning() { return model().runtime().hubTask.has_value(); }
};

TEST_F(PairingTest, AConfirmedLinkEnrollsStoresAndStartsTheLoop) {
    startUp();
    const int windows = model().windowRequests();
    approve({folder("Notes", true, true)});
    pair(pairLink());

    ASSERT_EQ(enrollments.size(), 1u);
    const QNetworkRequest& sent = enrollments.front();
    EXPECT_EQ(sent.url().toString(), "https://api.nelvo.com/api/v1/localDevice/enroll");
    EXPECT_EQ(sent.rawHeader("nv-local-device-token"), testing_codes::token().toUtf8());
    ASSERT_EQ(savedConnections.size(), 1u);
    EXPECT_EQ(savedConnections.front().token, "device-token");
    EXPECT_TRUE(model().paired());
    EXPECT_FALSE(model().paused());
    EXPECT_TRUE(model().launchAtLogin());
    EXPECT_TRUE(QFile::exists(autostartPath()));
    EXPECT_EQ(model().status(), "Connecting…");
    EXPECT_TRUE(loopRunning());
    EXPECT_EQ(model().windowRequests(), windows + 1);
    // The pairing question, then the keep-folders question with the kept folder lowered.
    ASSERT_EQ(prompts.questions.size(), 2u);
    EXPECT_EQ(prompts.questions[0].kind, Question::Kind::pairing);
    EXPECT_TRUE(prompts.questions[0].detail.endsWith("Server: api.nelvo.com"));
    EXPECT_EQ(accessOf(model().folders().front()), FolderAccess::view);
}

TEST_F(PairingTest, ALinkDuringStartUpIsHeldUntilLoadingEnds) {
    model().startUp();
    model().open(pairLink());
    settle();
    EXPECT_TRUE(prompts.questions.empty());
    EXPECT_FALSE(selfTestDone);

    runUntil([this] { return model().paired() && !model().connecting(); });
    EXPECT_TRUE(selfTestDone);
    EXPECT_EQ(savedConnections.size(), 1u);
    // Pairing took the place of the window a first launch would ask for: one request, from it.
    EXPECT_EQ(model().windowRequests(), 1);
}

TEST_F(PairingTest, ASecondLinkBeforeTheFirstIsTakenReplacesIt) {
    model().startUp();
    model().open(pairLink(QStringLiteral("https://api.nelvo.dev/api/v1")));
    model().open(pairLink(QStringLiteral("https://api.test.nelvo.dev/api/v1")));
    runUntil([this] { return model().paired() && !model().connecting(); });
    ASSERT_EQ(enrollments.size(), 1u);
    EXPECT_EQ(enrollments.front().url().host(), "api.test.nelvo.dev");
}

TEST_F(PairingTest, ALinkWhilePairingIsIgnored) {
    startUp();
    prompts.held.emplace();
    model().open(pairLink(QStringLiteral("https://api.nelvo.dev/api/v1")));
    settle();
    ASSERT_TRUE(model().connecting());
    model().open(pairLink(QStringLiteral("https://api.test.nelvo.dev/api/v1")));
    prompts.held->succeed(true);
    runUntil([this] { return !model().connecting(); });
    settle();
    ASSERT_EQ(enrollments.size(), 1u);
    EXPECT_EQ(enrollments.front().url().host(), "api.nelvo.dev");
    EXPECT_FALSE(model().runtime().pendingCode.has_value());
}

TEST_F(PairingTest, DecliningQuitsOnlyAnUnpairedCompanion) {
    prompts.confirms = false;
    startUp();
    pair(pairLink());
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(model().paired());

    restart();
    quits = 0;
    startUp(previous);
    const QString status = model().status();
    pair(pairLink());
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(model().paired());
    EXPECT_EQ(model().runtime().connection, previous);
    EXPECT_EQ(model().status(), status);
    EXPECT_TRUE(enrollments.empty());
    EXPECT_TRUE(loopRunning());
}

TEST_F(PairingTest, AnUnusableEnrollmentAnswerKeepsTheOldConnectionAndReconnects) {
    const std::vector<std::pair<const char*, enrollment::Answer>> answers{
        {"created", {.status = 201, .body = R"({"token":"device-token"})"}},
        {"over 4095 bytes",
         {.status = 200,
          .body = R"({"token":"device-token","pad":")" + QByteArray(4096, 'x') + "\"}"}},
        {"invalid JSON", {.status = 200, .body = R"({"token":)"}},
        {"no token text", {.status = 200, .body = R"({"token":7})"}},
        {"a redirect", {.status = 302, .body = {}}},
    };
    for (const auto& [name, answer] : answers) {
        SCOPED_TRACE(name);
        restart();
        enrollmentAnswer = answer;
        startUp(previous);
        const int windows = model().windowRequests();
        pair(pairLink());
        EXPECT_EQ(model().status(), Texts::status(Status::couldNotConnect));
        EXPECT_FALSE(model().statusIsRoutine());
        EXPECT_EQ(model().runtime().connection, previous);
        EXPECT_TRUE(savedConnections.empty());
        EXPECT_TRUE(loopRunning());
        EXPECT_EQ(model().windowRequests(), windows + 1);
    }
}

TEST_F(PairingTest, AFailedStoreLeavesAnUnpairedCompanionUnpairedAndStopped) {
    saveFails = true;
    startUp();
    pair(pairLink());
    EXPECT_FALSE(model().paired());
    EXPECT_FALSE(loopRunning());
    EXPECT_FALSE(QFile::exists(autostartPath()));
    EXPECT_EQ(quits, 0);
}

TEST_F(PairingTest, AnInvalidCodeShowsTheTextAndChangesNothing) {
    startUp(previous);
    const int windows = model().windowRequests();
    pair(pairLink(QStringLiteral("https://evil.example.com/api/v1")));
    EXPECT_EQ(model().status(),
              "The connection link is invalid. Choose Connect this computer in nelvo again.");
    EXPECT_EQ(model().windowRequests(), windows + 1);
    EXPECT_TRUE(prompts.questions.empty());
    EXPECT_EQ(model().runtime().connection, previous);
    EXPECT_TRUE(loopRunning());
}

TEST_F(PairingTest, LinksThatAreNotOursAreIgnoredAndTheOpenLinkAsksForTheWindow) {
    startUp();
    const int windows = model().windowRequests();
    for (const char* link : {"nelvo-local://PAIR?code=x", "https://api.nelvo.com/pair?code=x",
                             "nelvo-local://pair?code=a&code=b", "nelvo-local://open?x=1", ""}) {
        model().open(QString::fromLatin1(link));
        settle();
    }
    EXPECT_EQ(model().windowRequests(), windows);
    EXPECT_FALSE(model().connecting());
    EXPECT_EQ(model().status(),
              "Not connected. Choose Connect this computer in the nelvo desktop app.");
    model().open(QUrl(QStringLiteral("NELVO-LOCAL://open")));
    EXPECT_EQ(model().windowRequests(), windows + 1);
}

} // namespace
