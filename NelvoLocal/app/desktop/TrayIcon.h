#pragma once

#include <QObject>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace nelvo {

class CompanionModel;

// The tray icon and its menu: the status line, "Manage folders…", "Pause"/"Resume" while paired,
// and "Quit". A StatusNotifierItem where the desktop hosts one, an XEmbed icon otherwise.
class TrayIcon : public QObject {
    Q_OBJECT

public:
    TrayIcon(CompanionModel& model, std::function<void()> showWindow, QObject* parent = nullptr);
    ~TrayIcon() override;

    QMenu& menu() { return *menu_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void update();
    void redrawIcon();

    CompanionModel& model_;
    std::unique_ptr<QMenu> menu_;
    QSystemTrayIcon* icon_;
    QAction* status_;
    QAction* pause_;
};

} // namespace nelvo
