#pragma once

#include "DesktopWindows.h"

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

// The settings window and the question dialogs, built with Qt Quick. The QML engine is created
// when the first of them is shown.
class WindowHost : public QObject, public DesktopWindows {
    Q_OBJECT

public:
    // `closed` runs once for every settings window that closes.
    WindowHost(CompanionModel& model, std::function<void()> closed, QObject* parent = nullptr);
    ~WindowHost() override;

    void show() override;
    QWindow* window() const override { return window_; }
    Task<bool> ask(Question question) override;
    void setDark(bool dark) override;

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
