#pragma once

#include "model/Prompts.h"

#include <QObject>
#include <memory>

namespace nelvo {

class CompanionModel;
class DesktopWindows;
class TrayIcon;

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
    // Shows the settings window, creating it when there is none, and brings it to the front. The
    // window module is loaded the first time.
    void showWindow();

    Task<std::optional<QString>> chooseFolder(FolderChoice choice) override;
    Task<bool> confirm(Question question) override;

    // For tests and previews.
    TrayIcon* tray() const { return tray_.get(); }
    // Nothing until a window was first needed.
    DesktopWindows* windows() const { return windows_.get(); }

private:
    // The windows, loaded when first asked for; nothing when the module cannot be loaded.
    DesktopWindows* loadWindows();

    CompanionModel* model_ = nullptr;
    std::unique_ptr<TrayIcon> tray_;
    std::unique_ptr<DesktopWindows> windows_;
};

} // namespace nelvo
