#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QSize>

namespace nelvo {

// The nelvo robot head: the tray icon and the window's title mark.
class NelvoGlyph {
public:
    // The outline in glyph units (58.6513 × 72, y downwards), filled by the even-odd rule so the
    // face is cut out of the head and the eyes are filled again inside it.
    static QPainterPath path();
    static constexpr double unitWidth = 58.6513;
    static constexpr double unitHeight = 72.0;

    // The glyph in `color` at `opacity`, scaled to fit `size` and centred in it, on transparency.
    static QImage image(QSize size, const QColor& color, double opacity = 1.0);
};

} // namespace nelvo
