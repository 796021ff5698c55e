// The stored connection when no Secret Service can be reached at all.

#include "QtPrinters.h"
#include "StoredConnection.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace nelvo;

namespace {

// qtkeychain picks its backend from the desktop: the Secret Service through libsecret, or KWallet,
// whose path is the one with a plain-file fallback.
struct Desktop {
    const char* name;
    const char* currentDesktop;
    const char* kdeSessionVersion;
};

void PrintTo(const Desktop& row, std::ostream* out) {
    *out << row.name;
}

const Desktop desktops[] = {
    {"SecretService", "GNOME", ""},
    {"KWallet", "KDE", "4"},
};

class ConnectionOffline : public testing::TestWithParam<Desktop> {
protected:
    void SetUp() override {
        // The backend is chosen once per process; ctest runs every row in a process of its own.
        static const char* const firstDesktop = GetParam().name;
        if (firstDesktop != GetParam().name)
            GTEST_SKIP() << "the keychain backend was already chosen in this process";

        ASSERT_TRUE(home_.isValid());
        // A bus address nobody listens on, and no display to autolaunch a bus from.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home_.filePath("no-bus").toUtf8());
        qunsetenv("DISPLAY");
        qputenv("HOME", home_.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", home_.filePath("config").toUtf8());
        qputenv("XDG_DATA_HOME", home_.filePath("data").toUtf8());
        qputenv("XDG_CURRENT_DESKTOP", GetParam().currentDesktop);
        qputenv("KDE_SESSION_VERSION", GetParam().kdeSessionVersion);
    }

    QStringList filesInHome() const {
        QStringList files;
        QDirIterator it(home_.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        return files;
    }

    QTemporaryDir home_;
};

const Connection connection{QUrl("https://api.nelvo.com/api/v1"), QStringLiteral("device-token")};

// The credential must never fall back to a settings file in the clear.
TEST_P(ConnectionOffline, SavingFailsWithKeychainErrorAndWritesNoFile) {
    const std::optional<ConnectionError> error = stored::save(connection);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), ConnectionError::keychain);
    EXPECT_FALSE(QString::fromUtf8(error->what()).contains("device-token"));
    EXPECT_EQ(filesInHome(), QStringList());
    EXPECT_EQ(stored::load(), std::nullopt);
    stored::remove(); // finishes even with nothing to reach
}

INSTANTIATE_TEST_SUITE_P(Backends, ConnectionOffline, testing::ValuesIn(desktops),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
