// The stored connection when no Secret Service can be reached at all.

#include "KeychainHelper.h"
#include "KeychainHelperHere.h"
#include "QtPrinters.h"
#include "StoredConnection.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sstream>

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
        keychain_helper::setStarter(test::startKeychainHelperHere);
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

    // What goes wrong when saving on this desktop, a line each; nothing when all is well.
    std::string savingProblems() const {
        std::ostringstream problems;
        const std::optional<ConnectionError> error = stored::save(connection);
        if (!error)
            problems << "saving succeeded without a Secret Service\n";
        else if (error->kind() != ConnectionError::keychain)
            problems << "saving failed with " << error->what() << ", not as a keychain error\n";
        else if (QString::fromUtf8(error->what()).contains("device-token"))
            problems << "the error shows the token\n";
        for (const QString& file : filesInHome())
            problems << "saving wrote " << file.toStdString() << "\n";
        if (stored::load())
            problems << "a connection loads back\n";
        stored::remove(); // finishes even with nothing to reach
        return problems.str();
    }

    const Connection connection{QUrl("https://api.nelvo.com/api/v1"),
                                QStringLiteral("device-token")};
    QTemporaryDir home_;
};

// The credential must never fall back to a settings file in the clear. Each call is a fresh helper
// process, which picks its backend from the desktop the test has set up.
TEST_P(ConnectionOffline, SavingFailsWithKeychainErrorAndWritesNoFile) {
    EXPECT_EQ(savingProblems(), "");
}

INSTANTIATE_TEST_SUITE_P(Backends, ConnectionOffline, testing::ValuesIn(desktops),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
