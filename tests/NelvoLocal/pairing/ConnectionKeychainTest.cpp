// Runs against a real gnome-keyring on a private session bus (tests/peers/with-secret-service).

#include "KeychainHelper.h"
#include "KeychainHelperHere.h"
#include "QtPrinters.h"
#include "StoredConnection.h"

#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>

using namespace nelvo;

namespace {

const Connection first{QUrl("https://api.nelvo.com/api/v1"), QStringLiteral("first-device-token")};
const Connection second{QUrl("https://app-pr-3.runner.nelvo.dev/api/v1"),
                        QStringLiteral("second-device-token")};

// qtkeychain files the service and key as the attributes "server" and "user".
const QStringList itemAttributes{"server", "com.nelvo.local", "user", "device"};

struct ToolRun {
    int exitCode = -1;
    QByteArray output;
};

ToolRun runTool(const QString& program, const QStringList& arguments,
                const QByteArray& input = {}) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(10'000))
        return {};
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(10'000))
        return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAll()};
}

// Writes the item the way another program would, with the attributes qtkeychain reads for text.
void storeWithSecretTool(const QByteArray& data) {
    const ToolRun run = runTool("secret-tool",
                                QStringList{"store", "--label=nelvo test item"} + itemAttributes +
                                    QStringList{"type", "plaintext"},
                                data);
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
}

int storedItemCount() {
    const ToolRun run = runTool("secret-tool", QStringList{"search", "--all"} + itemAttributes);
    int items = 0;
    for (const QByteArray& line : run.output.split('\n'))
        items += line.startsWith('[') ? 1 : 0;
    return items;
}

class ConnectionKeychain : public testing::Test {
protected:
    // The suite shares one keyring: each test starts from an empty one.
    void SetUp() override {
        keychain_helper::setStarter(test::startKeychainHelperHere);
        stored::remove();
    }
};

TEST_F(ConnectionKeychain, NothingStoredLoadsAsNothing) {
    EXPECT_EQ(stored::load(), std::nullopt);
}

TEST_F(ConnectionKeychain, SavedConnectionLoadsBackFromTheSecretService) {
    ASSERT_EQ(stored::save(first), std::nullopt);
    EXPECT_EQ(stored::load(), first);

    const ToolRun lookup = runTool("secret-tool", QStringList{"lookup"} + itemAttributes);
    EXPECT_EQ(lookup.exitCode, 0);
    EXPECT_EQ(lookup.output, first.toJson());
}

TEST_F(ConnectionKeychain, SavingAgainReplacesTheItemInPlace) {
    ASSERT_EQ(stored::save(first), std::nullopt);
    ASSERT_EQ(stored::save(second), std::nullopt);
    EXPECT_EQ(stored::load(), second);
    EXPECT_EQ(storedItemCount(), 1);
}

TEST_F(ConnectionKeychain, DeletedConnectionLoadsAsNothing) {
    ASSERT_EQ(stored::save(first), std::nullopt);
    stored::remove();
    EXPECT_EQ(stored::load(), std::nullopt);
    EXPECT_EQ(storedItemCount(), 0);
    stored::remove(); // deleting what is not there still finishes
}

TEST_F(ConnectionKeychain, ItemFromElsewhereLoadsOnlyWhenItDecodes) {
    storeWithSecretTool(first.toJson());
    EXPECT_EQ(stored::load(), first);

    for (const QByteArray& data : {QByteArray("not json"), QByteArray(R"({"baseURL":"x"})"),
                                   QByteArray(R"({"baseURL":"https://a b","token":"t"})")}) {
        storeWithSecretTool(data);
        EXPECT_EQ(stored::load(), std::nullopt) << data.toStdString();
    }
}

// The keyring helper is not interrupted: its late answer must land harmlessly after the task is
// gone.
TEST_F(ConnectionKeychain, CancelledLoadEndsAtOnceAndItsLateAnswerGoesNowhere) {
    ASSERT_EQ(stored::save(first), std::nullopt);
    const TaskHandle<std::optional<Connection>> loading = spawn([] { return Connection::load(); });
    QCoreApplication::processEvents(); // the task starts and asks the keychain
    loading.cancel();
    EXPECT_THROW(waitFor(loading), TaskCancelled);
    // Calls run in order, so this one ends after the abandoned one has answered.
    EXPECT_EQ(stored::load(), first);
}

// A locked keyring has to read as "not paired" at once, not hang start-up on an unlock prompt.
TEST_F(ConnectionKeychain, LockedKeyringReadsAsNotFoundAndRefusesSaving) {
    ASSERT_EQ(stored::save(first), std::nullopt);
    const ToolRun lock = runTool("gdbus", {"call", "--session", "--dest", "org.freedesktop.secrets",
                                           "--object-path", "/org/freedesktop/secrets", "--method",
                                           "org.freedesktop.Secret.Service.Lock",
                                           "['/org/freedesktop/secrets/collection/login']"});
    ASSERT_EQ(lock.exitCode, 0) << lock.output.toStdString();

    EXPECT_EQ(stored::load(), std::nullopt);
    const std::optional<ConnectionError> error = stored::save(second);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), ConnectionError::keychain);
}

} // namespace
