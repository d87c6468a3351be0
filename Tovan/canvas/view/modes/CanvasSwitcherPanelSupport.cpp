#include "canvas/view/modes/CanvasMagneticSwitcherPanelCoordinator.h"

#include <QGuiApplication>
#include <QScreen>

#include <xcb/xcb.h>

#include <cstdlib>

namespace tovan {

namespace canvasSwitcherPanelSupportDetail {

// A compositing manager owns the selection _NET_WM_CM_S<screen> while it runs.
bool x11CompositingActive()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    int screen = 0;
    if (const QByteArray display = qgetenv("DISPLAY"); display.contains('.'))
        screen = std::atoi(display.mid(display.lastIndexOf('.') + 1).constData());
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(name.size()), name.constData()), nullptr);
    if (!atom)
        return false;
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
    const bool active = owner && owner->owner != XCB_NONE;
    std::free(owner);
    std::free(atom);
    return active;
}

} // namespace canvasSwitcherPanelSupportDetail

bool canvasSwitcherPanelsSupported()
{
    const QString platform = QGuiApplication::platformName();
    if (platform.startsWith(QLatin1String("wayland")))
        return false;
    if (platform == QLatin1String("xcb"))
        return canvasSwitcherPanelSupportDetail::x11CompositingActive();
    return true;
}

} // namespace tovan
