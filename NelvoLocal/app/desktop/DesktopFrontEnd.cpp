#include "DesktopFrontEnd.h"

#include "FolderPicker.h"
#include "TrayIcon.h"
#include "WindowModule.h"
#include "model/CompanionModel.h"

namespace nelvo {

DesktopFrontEnd::DesktopFrontEnd(QObject* parent) : QObject(parent) {}

DesktopFrontEnd::~DesktopFrontEnd() = default;

void DesktopFrontEnd::attach(CompanionModel& model) {
    model_ = &model;
    tray_ = std::make_unique<TrayIcon>(model, [this] { showWindow(); });
    // The count the model holds now asked before we listened; only later requests open the window.
    connect(&model, &CompanionModel::windowRequestsChanged, this, &DesktopFrontEnd::showWindow,
            Qt::QueuedConnection);
}

DesktopWindows* DesktopFrontEnd::loadWindows() {
    if (!windows_ && model_) {
        CompanionModel& model = *model_;
        windows_ = loadDesktopWindows(model, [&model] { model.windowClosed(); });
    }
    return windows_.get();
}

void DesktopFrontEnd::showWindow() {
    if (DesktopWindows* windows = loadWindows())
        windows->show();
}

Task<std::optional<QString>> DesktopFrontEnd::chooseFolder(FolderChoice choice) {
    return pickFolder(std::move(choice));
}

Task<bool> DesktopFrontEnd::confirm(Question question) {
    // Questions come from the model's tasks, which first run in the event loop, after attach().
    DesktopWindows* windows = loadWindows();
    if (!windows)
        co_return false;
    co_return co_await windows->ask(std::move(question));
}

} // namespace nelvo
