#pragma once

#include <QHash>
#include <QMutex>
#include <QQuickImageProvider>
#include <QString>
#include <memory>

class QSvgRenderer;

namespace nelvo {

// The window's monochrome icons, tinted as template images are: "icon/<name>/<rrggbb>" draws
// icons/<name>.svg in that colour, "logo/<rrggbb>" the nelvo glyph. Each icon file is read once.
class IconImages : public QQuickImageProvider {
public:
    IconImages();
    ~IconImages() override;

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

private:
    QSvgRenderer* renderer(const QString& name);

    // The QML engine may ask from its image loader thread.
    QMutex lock_;
    QHash<QString, std::shared_ptr<QSvgRenderer>> renderers_;
};

} // namespace nelvo
