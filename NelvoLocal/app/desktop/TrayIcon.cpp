#include "TrayIcon.h"

#include "DrawnIconEngine.h"
#include "NelvoGlyph.h"
#include "model/CompanionModel.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QPalette>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <array>

namespace nelvo {

namespace {

// The sizes panels ask for; the glyph keeps its proportions inside each square.
constexpr std::array iconEdges{16, 22, 24, 32, 48, 64};
constexpr double pausedOpacity = 0.4;

QString accessibleName(bool paused) {
    return paused ? TrayIcon::tr("nelvo File Access, paused") : TrayIcon::tr("nelvo File Access");
}

} // namespace

TrayIcon::TrayIcon(CompanionModel& model, std::function<void()> showWindow, QObject* parent)
    : QObject(parent), model_(model), menu_(std::make_unique<QMenu>()),
      icon_(new QSystemTrayIcon(this)) {
    status_ = menu_->addAction(QString());
    status_->setEnabled(false);
    QAction* manage = menu_->addAction(tr("Manage folders…"));
    connect(manage, &QAction::triggered, this, std::move(showWindow));
    pause_ = menu_->addAction(QString());
    connect(pause_, &QAction::triggered, &model_, &CompanionModel::togglePause);
    menu_->addSeparator();
    QAction* quit = menu_->addAction(tr("Quit nelvo File Access"));
    connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);

    icon_->setContextMenu(menu_.get());
    for (auto changed : {&CompanionModel::statusChanged, &CompanionModel::pairedChanged,
                         &CompanionModel::pausedChanged})
        connect(&model_, changed, this, &TrayIcon::update);
    // The glyph is drawn in the panel's text colour, as a template image would be.
    qApp->installEventFilter(this);
    update();
    icon_->show();
}

TrayIcon::~TrayIcon() = default;

bool TrayIcon::eventFilter(QObject* watched, QEvent* event) {
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
        redrawIcon();
    return QObject::eventFilter(watched, event);
}

void TrayIcon::update() {
    // The model's status is shown as it is: the model already translated it.
    status_->setText(model_.status());
    pause_->setText(model_.paused() ? tr("Resume") : tr("Pause"));
    pause_->setVisible(model_.paired());
    icon_->setToolTip(accessibleName(model_.paused()));
    redrawIcon();
}

void TrayIcon::redrawIcon() {
    const QColor colour = QApplication::palette().color(QPalette::WindowText);
    const double opacity = model_.paused() ? pausedOpacity : 1.0;
    QList<QPixmap> pixmaps;
    for (int edge : iconEdges)
        pixmaps.append(QPixmap::fromImage(NelvoGlyph::image(QSize(edge, edge), colour, opacity)));
    icon_->setIcon(QIcon(new DrawnIconEngine(std::move(pixmaps))));
}

} // namespace nelvo
