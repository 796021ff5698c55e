#include "Appearance.h"
#include "DesktopQml.h"

#include <QQmlEngine>
#include <QtQuickTest>

// Every test file gets the window's QML module, its icons and one appearance it can switch.
class DesktopQuickSetup : public QObject {
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine* engine) {
        static auto* appearance = new nelvo::Appearance(qApp);
        nelvo::registerDesktopQml(*engine, *appearance);
    }
};

QUICK_TEST_MAIN_WITH_SETUP(desktop, DesktopQuickSetup)

#include "QuickTestMain.moc"
