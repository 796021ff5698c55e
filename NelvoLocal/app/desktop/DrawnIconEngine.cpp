#include "DrawnIconEngine.h"

#include <QPainter>
#include <algorithm>

namespace nelvo {

DrawnIconEngine::DrawnIconEngine(QList<QPixmap> pixmaps) : pixmaps_(std::move(pixmaps)) {
    std::sort(pixmaps_.begin(), pixmaps_.end(), [](const QPixmap& a, const QPixmap& b) {
        return a.width() * a.height() < b.width() * b.height();
    });
}

const QPixmap& DrawnIconEngine::closest(const QSize& size) const {
    const auto covering = std::find_if(pixmaps_.cbegin(), pixmaps_.cend(), [&](const QPixmap& p) {
        return p.width() >= size.width() && p.height() >= size.height();
    });
    return covering != pixmaps_.cend() ? *covering : pixmaps_.last();
}

QPixmap DrawnIconEngine::pixmap(const QSize& size, QIcon::Mode, QIcon::State) {
    if (pixmaps_.isEmpty() || size.isEmpty())
        return QPixmap();
    const QPixmap& drawn = closest(size);
    if (drawn.width() <= size.width() && drawn.height() <= size.height())
        return drawn;
    return drawn.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

void DrawnIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
                            QIcon::State state) {
    painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
}

QSize DrawnIconEngine::actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) {
    return pixmap(size, mode, state).size();
}

QList<QSize> DrawnIconEngine::availableSizes(QIcon::Mode, QIcon::State) {
    QList<QSize> sizes;
    for (const QPixmap& drawn : pixmaps_)
        sizes.append(drawn.size());
    return sizes;
}

QIconEngine* DrawnIconEngine::clone() const {
    return new DrawnIconEngine(pixmaps_);
}

} // namespace nelvo
