// Draws the settings window in the states people see, light and dark, into PNG files for a person
// to look at: not paired, paired with 0, 3 and 7 folders, the access pop-up, a tooltip and the
// full-access question. usage: desktop_window_shots OUTPUT_DIR
#include "DesktopFrontEnd.h"
#include "DesktopWindows.h"
#include "async/Async.h"
#include "model/CompanionModel.h"

#include <QApplication>
#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

using namespace nelvo;

namespace {

ApprovedFolders folders(int count) {
    const QStringList names{QStringLiteral("Projects"), QStringLiteral("Invoices 2026"),
                            QStringLiteral("Photos"),   QStringLiteral("Thesis drafts"),
                            QStringLiteral("Website"),  QStringLiteral("Recipes"),
                            QStringLiteral("Music")};
    ApprovedFolders list;
    for (int i = 0; i < count; ++i)
        list.append(
            ApprovedFolder{Uuid::random(), names[i % names.size()], {}, i % 3 != 0, i % 3 == 1});
    return list;
}

QQuickItem* itemWith(QQuickItem* root, const char* name, const QVariant& value) {
    if (root->property(name) == value)
        return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = itemWith(child, name, value))
            return found;
    return nullptr;
}

QObject* findByProperty(QObject* root, const char* name, const QVariant& value) {
    for (QObject* child : root->findChildren<QObject*>())
        if (child->property(name) == value)
            return child;
    return nullptr;
}

// A picture of a window that never appeared would be a blank file that looks like a result.
void waitUntilShown(QWindow* window) {
    if (!QTest::qWaitForWindowExposed(window))
        qFatal("a window to photograph was never shown");
}

class Shots {
public:
    Shots(DesktopFrontEnd& frontEnd, CompanionModel& model, QDir output)
        : frontEnd_(frontEnd), model_(model), output_(std::move(output)) {}

    void take(const QString& name) {
        frontEnd_.showWindow();
        auto* window = qobject_cast<QQuickWindow*>(frontEnd_.windows()->window());
        waitUntilShown(window);
        QTest::qWait(200);
        window->grabWindow().save(output_.filePath(name + QStringLiteral(".png")));
    }
    QObject* view() { return frontEnd_.windows()->window()->property("view").value<QObject*>(); }
    void closeWindow() {
        frontEnd_.windows()->window()->close();
        QCoreApplication::processEvents();
    }

    void series(const QString& scheme) {
        model_.setLoading(false);
        model_.setStatus(Status::notConnected);
        take(scheme + QStringLiteral("-not-paired"));
        closeWindow();

        model_.setPaired(true);
        model_.setOnline(true);
        model_.setStatus(Status::connected);
        for (int count : {0, 3, 7}) {
            model_.setFolders(folders(count));
            take(scheme + QStringLiteral("-paired-%1-folders").arg(count));
            closeWindow();
        }

        model_.setFolders(folders(3));
        frontEnd_.showWindow();
        view()->setProperty("openAccessMenu",
                            QString::fromStdString(model_.folders()[1].id.text()));
        take(scheme + QStringLiteral("-access-popup"));
        closeWindow();

        frontEnd_.showWindow();
        // Hover the first row's remove button, as a pointer would.
        auto* window = qobject_cast<QQuickWindow*>(frontEnd_.windows()->window());
        waitUntilShown(window);
        QQuickItem* remove =
            itemWith(window->contentItem(), "tooltip", QStringLiteral("Remove folder"));
        const QPointF centre =
            remove->mapToScene(QPointF(remove->width() / 2, remove->height() / 2));
        // From elsewhere first: the pointer may still rest there from the other scheme's shot,
        // and a move to where it already is hovers nothing.
        QTest::mouseMove(window, QPoint(1, 1));
        QTest::mouseMove(window, centre.toPoint());
        take(scheme + QStringLiteral("-tooltip"));
        closeWindow();

        auto question = spawn(frontEnd_.confirm(Texts::fullAccess(QStringLiteral("Projects"))));
        QTest::qWait(300);
        for (QWindow* window : QGuiApplication::topLevelWindows())
            if (auto* dialog = qobject_cast<QQuickWindow*>(window);
                dialog && dialog->isVisible() &&
                findByProperty(dialog, "objectName", QStringLiteral("questionCard"))) {
                waitUntilShown(dialog);
                dialog->grabWindow().save(
                    output_.filePath(scheme + QStringLiteral("-full-access-question.png")));
                dialog->close();
            }
        QCoreApplication::processEvents();
        model_.setPaired(false);
        model_.setOnline(false);
        model_.setFolders({});
    }

private:
    DesktopFrontEnd& frontEnd_;
    CompanionModel& model_;
    QDir output_;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2)
        return 2;
    QDir output(QString::fromLocal8Bit(argv[1]));
    output.mkpath(QStringLiteral("."));
    QTemporaryDir scratch;
    DesktopFrontEnd frontEnd;
    CompanionModel::Services services{
        .prompts = &frontEnd,
        .settingsPath = scratch.filePath(QStringLiteral("nelvo-local.conf")),
        .computerName = [] { return QStringLiteral("Workstation"); },
        .saveConnection = [](Connection) -> Task<void> { co_return; },
    };
    CompanionModel model(std::move(services));
    frontEnd.attach(model);
    model.setCommandsAvailable(true);
    model.setCommandStatus({});

    Shots shots(frontEnd, model, output);
    // The window module is loaded as the program loads it, by the first window.
    frontEnd.showWindow();
    if (!frontEnd.windows())
        qFatal("the window module did not load");
    frontEnd.windows()->setDark(false);
    shots.series(QStringLiteral("light"));
    frontEnd.windows()->setDark(true);
    shots.series(QStringLiteral("dark"));
    return 0;
}
