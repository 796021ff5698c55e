#pragma once

#include "model/Prompts.h"

#include <QObject>
#include <memory>

namespace nelvo {

class CompanionModel;
class TrayIcon;
class WindowHost;

// The desktop's face of the companion: the tray icon with its menu, the settings window and the
// questions as dialogs in the window's style. The model is created with this as its Prompts, then
// attached.
class DesktopFrontEnd : public QObject, public Prompts {
    Q_OBJECT

public:
    explicit DesktopFrontEnd(QObject* parent = nullptr);
    ~DesktopFrontEnd() override;

    // Puts up the tray icon and opens the window on every later window request of the model.
    void attach(CompanionModel& model);
    // Shows the settings window, creating it when there is none, and brings it to the front.
    void showWindow();

    Task<std::optional<QString>> chooseFolder(FolderChoice choice) override;
    Task<bool> confirm(Question question) override;

    // For tests and previews.
    TrayIcon* tray() const { return tray_.get(); }
    WindowHost* windows() const { return windows_.get(); }

private:
    CompanionModel* model_ = nullptr;
    std::unique_ptr<TrayIcon> tray_;
    std::unique_ptr<WindowHost> windows_;
};

} // namespace nelvo
