#pragma once

#include "async/Task.h"
#include "model/Prompts.h"

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QVariantMap>
#include <functional>
#include <memory>

class QQmlEngine;

namespace nelvo {

class Appearance;
class CompanionModel;
class WindowModel;

// The settings window and the question dialogs. The QML engine is created when the first of them
// is shown: a tray that is never opened does not pay for it.
class WindowHost : public QObject {
    Q_OBJECT

public:
    // `closed` runs once for every settings window that closes.
    WindowHost(CompanionModel& model, std::function<void()> closed, QObject* parent = nullptr);
    ~WindowHost() override;

    // Creates the window centred on the screen when there is none; raises and activates it.
    void show();
    QQuickWindow* window() const { return window_; }
    bool engineLoaded() const { return engine_ != nullptr; }

    // True only when the user chose the confirming button.
    Task<bool> ask(Question question);

    // Drawn the desktop's way unless a preview or test asks for light or dark.
    Appearance& appearance() { return *appearance_; }

private:
    QQmlEngine& engine();
    QQuickWindow* create(const QString& file, const QVariantMap& properties);
    void windowHidden();

    CompanionModel& model_;
    std::function<void()> closed_;
    std::unique_ptr<Appearance> appearance_;
    std::unique_ptr<QQmlEngine> engine_;
    std::unique_ptr<WindowModel> windowModel_;
    QPointer<QQuickWindow> window_;
};

} // namespace nelvo
