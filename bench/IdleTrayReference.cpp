// The reference for the idle-memory benchmark: the least a Qt Widgets tray program can be, a tray
// icon with a four-item menu and nothing else.
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMenu menu;
    menu.addAction(QStringLiteral("Status"))->setEnabled(false);
    menu.addAction(QStringLiteral("Manage folders…"));
    menu.addAction(QStringLiteral("Pause"));
    menu.addSeparator();
    QObject::connect(menu.addAction(QStringLiteral("Quit")), &QAction::triggered, &app,
                     &QApplication::quit);
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::black);
    QSystemTrayIcon icon(QIcon(pixmap));
    icon.setContextMenu(&menu);
    icon.show();
    return app.exec();
}
