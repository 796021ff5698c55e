// The tray icon under a real StatusNotifierItem host (gtk-sni-tray-standalone with its watcher, on
// a private session bus): what the host reads of the menu, and the window it opens.
#include "DesktopFrontEnd.h"
#include "DesktopWindows.h"
#include "QtPrinters.h"
#include "model/CompanionModel.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

namespace nelvo {
namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");

struct MenuEntry {
    int id = 0;
    QString label;
    bool visible = true;
    bool enabled = true;
    bool separator = false;
};

// Asks the session bus as another program would, without blocking this process's event loop
// (which answers for the tray icon).
QString busCall(const QStringList& arguments, bool mustAnswer = true) {
    QProcess gdbus;
    gdbus.start(QStringLiteral("gdbus"),
                QStringList{QStringLiteral("call"), QStringLiteral("--session")} + arguments);
    EXPECT_TRUE(QTest::qWaitFor([&] { return gdbus.state() == QProcess::NotRunning; }, 20000));
    const QByteArray errors = gdbus.readAllStandardError();
    if (mustAnswer) {
        EXPECT_TRUE(errors.isEmpty()) << errors.constData();
    }
    return QString::fromUtf8(gdbus.readAllStandardOutput());
}

QString watcherProperty(const QString& name) {
    return busCall({QStringLiteral("--dest"), watcherService, QStringLiteral("--object-path"),
                    QStringLiteral("/StatusNotifierWatcher"), QStringLiteral("--method"),
                    QStringLiteral("org.freedesktop.DBus.Properties.Get"), watcherService, name},
                   false);
}

// Whether Qt Quick is mapped into this process.
bool quickMapped() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6Quick.so");
}

class TrayHostTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QTest::qWaitFor(
            [] {
                return watcherProperty(QStringLiteral("IsStatusNotifierHostRegistered"))
                    .contains(QStringLiteral("true"));
            },
            20000))
            << "the tray host did not register with its watcher";
        CompanionModel::Services services{
            .prompts = &frontEnd,
            .settingsPath = scratch.filePath(QStringLiteral("nelvo-local.conf")),
            .quit = [this] { ++quits; },
        };
        model = std::make_unique<CompanionModel>(std::move(services));
        model->setLoading(false);
        model->setStatus(Status::notConnected);
        frontEnd.attach(*model);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !itemAddress().isEmpty(); }, 20000))
            << "the tray icon did not register as a StatusNotifierItem";
    }

    // "service" and "path" of our item, as the watcher lists it.
    QString itemAddress() {
        const QRegularExpression item(QStringLiteral("'([^'/]+)(/[^']*)?'"));
        const auto match =
            item.match(watcherProperty(QStringLiteral("RegisteredStatusNotifierItems")));
        return match.hasMatch() ? match.captured(1) : QString();
    }

    QString itemProperty(const QString& name) {
        return busCall({QStringLiteral("--dest"), itemAddress(), QStringLiteral("--object-path"),
                        QStringLiteral("/StatusNotifierItem"), QStringLiteral("--method"),
                        QStringLiteral("org.freedesktop.DBus.Properties.Get"),
                        QStringLiteral("org.kde.StatusNotifierItem"), name});
    }

    QString menuPath() {
        const auto match = QRegularExpression(QStringLiteral("objectpath '([^']+)'"))
                               .match(itemProperty(QStringLiteral("Menu")));
        return match.captured(1);
    }

    std::vector<MenuEntry> menu() {
        const QString layout = busCall(
            {QStringLiteral("--dest"), itemAddress(), QStringLiteral("--object-path"), menuPath(),
             QStringLiteral("--method"), QStringLiteral("com.canonical.dbusmenu.GetLayout"),
             QStringLiteral("0"), QStringLiteral("int32 -1"), QStringLiteral("@as []")});
        std::vector<MenuEntry> entries;
        const QRegularExpression child(QStringLiteral("<\\((\\d+), \\{([^}]*)\\}"));
        for (const auto& match : child.globalMatch(layout)) {
            const QString properties = match.captured(2);
            MenuEntry entry;
            entry.id = match.captured(1).toInt();
            entry.label = QRegularExpression(QStringLiteral("'label': <'([^']*)'>"))
                              .match(properties)
                              .captured(1);
            entry.visible = !properties.contains(QStringLiteral("'visible': <false>"));
            entry.enabled = !properties.contains(QStringLiteral("'enabled': <false>"));
            entry.separator = properties.contains(QStringLiteral("'type': <'separator'>"));
            entries.push_back(entry);
        }
        return entries;
    }

    // The labels a person sees, a separator as "-".
    QStringList shownLabels() {
        QStringList labels;
        for (const MenuEntry& entry : menu())
            if (entry.visible)
                labels.append(entry.separator ? QStringLiteral("-") : entry.label);
        return labels;
    }

    bool windowShown() const {
        return frontEnd.windows()->window() && frontEnd.windows()->window()->isVisible();
    }

    QTemporaryDir scratch;
    int quits = 0;
    DesktopFrontEnd frontEnd;
    std::unique_ptr<CompanionModel> model;
};

TEST_F(TrayHostTest, MenuShowsWhatEachStateAllows) {
    const QString notConnected = Texts::status(Status::notConnected);
    EXPECT_EQ(shownLabels(),
              (QStringList{notConnected, QStringLiteral("Manage folders…"), QStringLiteral("-"),
                           QStringLiteral("Quit nelvo File Access")}));
    EXPECT_FALSE(menu().front().enabled) << "the status line is not a command";

    model->setPaired(true);
    model->setStatus(Status::reconnecting);
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return shownLabels().contains(QStringLiteral("Pause")); }, 20000));
    EXPECT_EQ(shownLabels(),
              (QStringList{Texts::status(Status::reconnecting), QStringLiteral("Manage folders…"),
                           QStringLiteral("Pause"), QStringLiteral("-"),
                           QStringLiteral("Quit nelvo File Access")}));
    EXPECT_FALSE(itemProperty(QStringLiteral("ToolTip")).contains(QStringLiteral("paused")));

    model->togglePause();
    ASSERT_TRUE(QTest::qWaitFor([this] { return shownLabels().contains(QStringLiteral("Resume")); },
                                20000));
    EXPECT_EQ(shownLabels().at(0), Texts::status(Status::paused));
    EXPECT_TRUE(itemProperty(QStringLiteral("ToolTip"))
                    .contains(QStringLiteral("nelvo File Access, paused")));
}

// The panel draws what it reads: one ARGB image for each size the glyph was drawn at, whole and
// not blank (gdbus names the element type on the first image only).
TEST_F(TrayHostTest, TheHostReadsTheIconAtEverySizeItWasDrawnAt) {
    const QString pixmaps = itemProperty(QStringLiteral("IconPixmap"));
    const QRegularExpression image(
        QStringLiteral("\\((\\d+), (\\d+), \\[(?:byte )?([^\\]]*)\\]\\)"));
    QList<int> edges;
    for (const auto& match : image.globalMatch(pixmaps)) {
        const int width = match.captured(1).toInt();
        const int height = match.captured(2).toInt();
        EXPECT_EQ(width, height);
        const QStringList bytes = match.captured(3).split(QStringLiteral(", "));
        EXPECT_EQ(bytes.size(), width * height * 4) << width;
        EXPECT_FALSE(bytes.filter(QRegularExpression(QStringLiteral("^0x(?!00)"))).isEmpty())
            << width << " px is blank";
        edges.append(width);
    }
    EXPECT_EQ(edges, (QList<int>{16, 22, 24, 32, 48, 64}));
}

TEST_F(TrayHostTest, ManageFoldersOpensTheWindowAndOnlyThenLoadsQtQuick) {
    EXPECT_EQ(frontEnd.windows(), nullptr);
    EXPECT_FALSE(quickMapped()) << "the tray alone must not map Qt Quick";
    int manage = 0;
    for (const MenuEntry& entry : menu())
        if (entry.label == QStringLiteral("Manage folders…"))
            manage = entry.id;
    ASSERT_NE(manage, 0);
    busCall({QStringLiteral("--dest"), itemAddress(), QStringLiteral("--object-path"), menuPath(),
             QStringLiteral("--method"), QStringLiteral("com.canonical.dbusmenu.Event"),
             QString::number(manage), QStringLiteral("clicked"), QStringLiteral("<0>"),
             QStringLiteral("0")});
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            return frontEnd.windows() && frontEnd.windows()->window() &&
                   frontEnd.windows()->window()->isVisible();
        },
        20000));
    EXPECT_TRUE(quickMapped());
}

} // namespace
} // namespace nelvo
