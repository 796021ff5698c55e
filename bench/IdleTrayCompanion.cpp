// The companion's desktop front end as it idles after start-up with its window never opened: the
// model and the tray icon with its menu, no QML loaded.
#include "DesktopFrontEnd.h"
#include "model/CompanionModel.h"

#include <QApplication>
#include <QTemporaryDir>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTemporaryDir scratch;
    nelvo::DesktopFrontEnd frontEnd;
    nelvo::CompanionModel model({
        .prompts = &frontEnd,
        .settingsPath = scratch.filePath(QStringLiteral("nelvo-local.conf")),
    });
    model.setLoading(false);
    frontEnd.attach(model);
    return app.exec();
}
