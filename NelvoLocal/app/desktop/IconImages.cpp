#include "IconImages.h"

#include "NelvoGlyph.h"

#include <QLoggingCategory>
#include <QMutexLocker>
#include <QPainter>
#include <QStringList>
#include <QSvgRenderer>

namespace nelvo {

namespace {

Q_LOGGING_CATEGORY(desktopLog, "com.nelvo.local.desktop")

constexpr int fallbackEdge = 16;

QColor colourOf(const QString& hex) {
    return QColor(QLatin1Char('#') + hex);
}

} // namespace

IconImages::IconImages() : QQuickImageProvider(QQuickImageProvider::Image) {}

IconImages::~IconImages() = default;

QSvgRenderer* IconImages::renderer(const QString& name) {
    const QMutexLocker locker(&lock_);
    auto found = renderers_.find(name);
    if (found == renderers_.end()) {
        auto loaded =
            std::make_shared<QSvgRenderer>(QStringLiteral(":/nelvo/icons/%1.svg").arg(name));
        if (!loaded->isValid())
            qCWarning(desktopLog) << "The icon" << name << "is missing from the resources";
        found = renderers_.insert(name, std::move(loaded));
    }
    return found->get();
}

QImage IconImages::requestImage(const QString& id, QSize* size, const QSize& requestedSize) {
    const QStringList parts = id.split(QLatin1Char('/'));
    const QSize edge = requestedSize.isValid() && !requestedSize.isEmpty()
                           ? requestedSize
                           : QSize(fallbackEdge, fallbackEdge);
    if (size)
        *size = edge;

    if (parts.size() == 2 && parts[0] == QLatin1String("logo"))
        return NelvoGlyph::image(edge, colourOf(parts[1]));

    QImage image(edge, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (parts.size() != 3 || parts[0] != QLatin1String("icon"))
        return image;
    QSvgRenderer* svg = renderer(parts[1]);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    {
        const QMutexLocker locker(&lock_);
        svg->render(&painter, QRectF(QPointF(0, 0), edge));
    }
    // Keep the drawn shape, take the colour from the caller: a template image.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), colourOf(parts[2]));
    return image;
}

} // namespace nelvo
