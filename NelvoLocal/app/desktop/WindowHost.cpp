#include "WindowHost.h"

#include "Appearance.h"
#include "DesktopQml.h"
#include "VersionLine.h"
#include "WindowModel.h"
#include "async/Completion.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QScreen>

namespace nelvo {

namespace {

Q_LOGGING_CATEGORY(windowLog, "com.nelvo.local.desktop")

const QString windowFile = QStringLiteral("qrc:/nelvo/Nelvo/Desktop/ConnectionWindow.qml");
const QString questionFile = QStringLiteral("qrc:/nelvo/Nelvo/Desktop/QuestionWindow.qml");

// The card never grows past the screen's usable height less this margin.
constexpr int screenMargin = 32;
// Used when no screen is known.
constexpr int fallbackLimit = 768;

int screenLimit() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().height() - screenMargin : fallbackLimit;
}

void centre(QWindow& window) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), window.size());
        frame.moveCenter(screen->availableGeometry().center());
        window.setPosition(frame.topLeft());
    }
}

// Hands the answer of a question window to the task that waits for it.
class AnswerRelay : public QObject {
    Q_OBJECT
public:
    Completion<bool> answer;
public slots:
    void deliver(bool confirmed) { answer.succeed(confirmed); }
};

} // namespace

WindowHost::WindowHost(CompanionModel& model, std::function<void()> closed, QObject* parent)
    : QObject(parent), model_(model), closed_(std::move(closed)),
      appearance_(std::make_unique<Appearance>()) {}

WindowHost::~WindowHost() {
    // Going away with the companion is not the user closing the window.
    if (QQuickWindow* open = window_.data()) {
        open->disconnect(this);
        delete open;
    }
}

QQmlEngine& WindowHost::engine() {
    if (!engine_) {
        keepQmlOutOfTheDiskCache();
        engine_ = std::make_unique<QQmlEngine>();
        registerDesktopQml(*engine_, *appearance_);
        windowModel_ = std::make_unique<WindowModel>(model_, installedVersionLine());
    }
    return *engine_;
}

QQuickWindow* WindowHost::create(const QString& file, const QVariantMap& properties) {
    QQmlComponent component(&engine(), QUrl(file));
    QObject* made = component.createWithInitialProperties(properties);
    auto* window = qobject_cast<QQuickWindow*>(made);
    if (!window) {
        // Only a broken installation gets here: the files are built into the program.
        qCCritical(windowLog).noquote()
            << "The window could not be built:" << component.errorString();
        delete made;
    }
    return window;
}

void WindowHost::show() {
    if (!window_) {
        engine();
        window_ = create(windowFile,
                         {
                             {QStringLiteral("model"), QVariant::fromValue(windowModel_.get())},
                             {QStringLiteral("translucent"), compositorPresent()},
                             {QStringLiteral("screenLimit"), screenLimit()},
                         });
        if (!window_)
            return;
        centre(*window_);
        connect(window_, &QWindow::visibleChanged, this, [this](bool visible) {
            if (!visible)
                windowHidden();
        });
    }
    window_->show();
    window_->raise();
    window_->requestActivate();
}

void WindowHost::windowHidden() {
    // The next show() builds a fresh window with its pop-ups and confirmation closed.
    if (QQuickWindow* closing = window_.data()) {
        window_.clear();
        closing->deleteLater();
        closed_();
    }
}

void WindowHost::setDark(bool dark) {
    appearance_->setDark(dark);
}

Task<bool> WindowHost::ask(Question question) {
    QQuickWindow* dialog =
        create(questionFile, {
                                 {QStringLiteral("message"), question.message},
                                 {QStringLiteral("detail"), question.detail},
                                 {QStringLiteral("confirmText"), question.confirmButton},
                                 {QStringLiteral("declineText"), question.declineButton},
                                 {QStringLiteral("translucent"), compositorPresent()},
                             });
    if (!dialog)
        co_return false;
    // A cancelled wait, like any other end, takes the dialog away.
    const QPointer<QQuickWindow> guarded(dialog);
    auto dismiss = qScopeGuard([guarded] {
        if (guarded) {
            guarded->hide();
            guarded->deleteLater();
        }
    });
    if (window_)
        dialog->setTransientParent(window_);
    AnswerRelay relay;
    QObject::connect(dialog, SIGNAL(answered(bool)), &relay, SLOT(deliver(bool)));
    // Closing the dialog some other way (the window manager) is no answer.
    QObject::connect(dialog, &QWindow::visibleChanged, &relay, [&relay](bool visible) {
        if (!visible)
            relay.deliver(false);
    });
    centre(*dialog);
    dialog->show();
    dialog->requestActivate();
    co_return co_await relay.answer;
}

} // namespace nelvo

#include "WindowHost.moc"
