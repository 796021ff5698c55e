#include "DesktopFrontEnd.h"

#include "FolderPicker.h"
#include "TrayIcon.h"
#include "WindowHost.h"
#include "model/CompanionModel.h"

namespace nelvo {

DesktopFrontEnd::DesktopFrontEnd(QObject* parent) : QObject(parent) {}

DesktopFrontEnd::~DesktopFrontEnd() = default;

void DesktopFrontEnd::attach(CompanionModel& model) {
    model_ = &model;
    windows_ = std::make_unique<WindowHost>(model, [&model] { model.windowClosed(); });
    tray_ = std::make_unique<TrayIcon>(model, [this] { showWindow(); });
    // The count the model holds now asked before we listened; only later requests open the window.
    connect(&model, &CompanionModel::windowRequestsChanged, this, &DesktopFrontEnd::showWindow,
            Qt::QueuedConnection);
}

void DesktopFrontEnd::showWindow() {
    if (windows_)
        windows_->show();
}

Task<std::optional<QString>> DesktopFrontEnd::chooseFolder(FolderChoice choice) {
    return pickFolder(std::move(choice));
}

Task<bool> DesktopFrontEnd::confirm(Question question) {
    // Questions come from the model's tasks, which first run in the event loop, after attach().
    if (!windows_)
        co_return false;
    co_return co_await windows_->ask(std::move(question));
}

} // namespace nelvo
