#pragma once

#include <QIconEngine>
#include <QList>
#include <QPixmap>

namespace nelvo {

// An icon of pixmaps drawn ahead for the sizes it is shown at, handed out as they are. QIcon's own
// engine keeps every pixmap it hands out in the application's pixmap cache, whose clean-up timer
// then wakes the idle tray program half a minute after each time the panel reads the icon.
class DrawnIconEngine final : public QIconEngine {
public:
    explicit DrawnIconEngine(QList<QPixmap> pixmaps);

    // The smallest pixmap that covers `size`, scaled down to it when larger; the largest when
    // none does.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QIconEngine* clone() const override;

private:
    const QPixmap& closest(const QSize& size) const;

    QList<QPixmap> pixmaps_;
};

} // namespace nelvo
