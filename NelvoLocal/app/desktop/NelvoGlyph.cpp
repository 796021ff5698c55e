#include "NelvoGlyph.h"

#include <QPainter>
#include <algorithm>

namespace nelvo {

namespace {

QPainterPath headWithAntenna() {
    QPainterPath head;
    head.addRoundedRect(QRectF(0, 15.63, NelvoGlyph::unitWidth, 56.34 - 15.63), 17.95, 17.95);
    QPainterPath stem;
    stem.addRect(QRectF(27.37, 8.0, 31.28 - 27.37, 15.63 - 8.0 + 1.0));
    QPainterPath ball;
    ball.addEllipse(QPointF(29.33, 4.70), 4.69, 4.69);
    // One outline: overlapping parts would cancel each other under the even-odd rule.
    return head.united(stem).united(ball);
}

} // namespace

QPainterPath NelvoGlyph::path() {
    QPainterPath glyph = headWithAntenna();

    QPainterPath bowTie;
    bowTie.moveTo(20.14, 61.5);
    bowTie.quadTo(20.14, 59.61, 22.0, 60.2);
    bowTie.lineTo(29.33, 63.47);
    bowTie.lineTo(36.66, 60.2);
    bowTie.quadTo(38.51, 59.61, 38.51, 61.5);
    bowTie.lineTo(38.51, 69.97);
    bowTie.quadTo(38.51, 71.86, 36.66, 71.27);
    bowTie.lineTo(29.33, 68.01);
    bowTie.lineTo(22.0, 71.27);
    bowTie.quadTo(20.14, 71.86, 20.14, 69.97);
    bowTie.closeSubpath();
    glyph.addPath(bowTie);

    glyph.addRoundedRect(QRectF(9.78, 25.42, 48.88 - 9.78, 46.56 - 25.42), 8.17, 8.17);
    glyph.addEllipse(QPointF(20.33, 35.98), 4.69, 4.69);
    glyph.addEllipse(QPointF(38.32, 35.98), 4.69, 4.69);
    glyph.setFillRule(Qt::OddEvenFill);
    return glyph;
}

QImage NelvoGlyph::image(QSize size, const QColor& color, double opacity) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const double scale = std::min(size.width() / unitWidth, size.height() / unitHeight);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity);
    painter.translate((size.width() - unitWidth * scale) / 2,
                      (size.height() - unitHeight * scale) / 2);
    painter.scale(scale, scale);
    painter.fillPath(path(), color);
    return image;
}

} // namespace nelvo
