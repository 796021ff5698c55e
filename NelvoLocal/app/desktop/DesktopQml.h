#pragma once

class QQmlEngine;

namespace nelvo {

class Appearance;

// Makes the window's QML types, the palette's appearance and the icons available to `engine`.
void registerDesktopQml(QQmlEngine& engine, Appearance& appearance);

// True where the window system can draw translucent windows (a Wayland session, or an X11 screen
// with a compositing manager); without one, round corners would show black.
bool compositorPresent();

} // namespace nelvo
