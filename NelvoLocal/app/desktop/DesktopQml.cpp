#include "DesktopQml.h"

#include "Appearance.h"
#include "IconImages.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <cstdlib>
#include <xcb/xcb.h>

namespace nelvo {

void registerDesktopQml(QQmlEngine& engine, Appearance& appearance) {
    // Appearance is one object for the process; a second engine (tests) sees the same one.
    static bool registered = false;
    if (!registered) {
        qmlRegisterSingletonInstance("Nelvo.Platform", 1, 0, "Appearance", &appearance);
        registered = true;
    }
    engine.addImportPath(QStringLiteral("qrc:/nelvo"));
    engine.addImageProvider(QStringLiteral("nelvo"), new IconImages);
}

bool compositorPresent() {
    if (QGuiApplication::platformName() == QLatin1String("wayland"))
        return true;
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return QGuiApplication::platformName() != QLatin1String("xcb");
    xcb_connection_t* connection = x11->connection();
    // The compositing manager owns this selection on the screen it composites (X servers of a
    // desktop session have one screen).
    const QByteArray name = "_NET_WM_CM_S0";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, name.size(), name.constData()), nullptr);
    if (!atom || atom->atom == XCB_ATOM_NONE) {
        std::free(atom);
        return false;
    }
    xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
    const bool present = owner && owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    std::free(atom);
    return present;
}

} // namespace nelvo
