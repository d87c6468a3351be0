#pragma once

#include "TestPatience.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QRect>
#include <QString>
#include <QTest>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

// What the X server says of windows, asked on the application's own connection: where a window
// and its frame are drawn, who has the keyboard, whether a window manager runs. A test of what the
// learner sees asks here, not Qt's idea of its windows.
namespace tovan::test::xserver {

template <class Reply>
using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

template <class Reply>
Owned<Reply> owned(Reply* reply)
{
    return Owned<Reply>(reply, &std::free);
}

inline xcb_connection_t* connection()
{
    const auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

inline xcb_window_t rootWindow()
{
    return xcb_setup_roots_iterator(xcb_get_setup(connection())).data->root;
}

inline xcb_atom_t atom(const QByteArray& name)
{
    xcb_connection_t* c = connection();
    const auto reply = owned(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Whether a window manager owns the screen's selection, as ICCCM has it announce itself.
inline bool aWindowManagerRuns()
{
    xcb_connection_t* c = connection();
    const xcb_atom_t selection = atom(QByteArrayLiteral("WM_S0"));
    if (selection == XCB_ATOM_NONE)
        return false;
    const auto owner = owned(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
    return owner && owner->owner != XCB_NONE;
}

// The window's rectangle on the screen (its top-left corner translated to the root).
inline QRect rectOnScreen(xcb_window_t window)
{
    xcb_connection_t* c = connection();
    const auto geometry = owned(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    const auto at = owned(xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, rootWindow(), 0, 0), nullptr));
    if (!geometry || !at)
        return {};
    return QRect(at->dst_x, at->dst_y, geometry->width, geometry->height);
}

// The window the learner sees for `window`: the window manager's frame round it (the child of the
// root it hangs under), or the window itself where nothing frames it.
inline xcb_window_t frameOf(xcb_window_t window)
{
    xcb_connection_t* c = connection();
    const xcb_window_t root = rootWindow();
    for (xcb_window_t w = window; w != XCB_NONE;) {
        const auto tree = owned(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr));
        if (!tree || tree->parent == root || tree->parent == XCB_NONE)
            return w;
        w = tree->parent;
    }
    return window;
}

inline bool isViewable(xcb_window_t window)
{
    xcb_connection_t* c = connection();
    const auto attributes = owned(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

// The window that has the X input focus.
inline xcb_window_t inputFocus()
{
    xcb_connection_t* c = connection();
    const auto focus = owned(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    return focus ? focus->focus : XCB_NONE;
}

// The window the window manager says is active (_NET_ACTIVE_WINDOW), none without one.
inline xcb_window_t activeWindow()
{
    xcb_connection_t* c = connection();
    const xcb_atom_t name = atom(QByteArrayLiteral("_NET_ACTIVE_WINDOW"));
    const auto reply = owned(xcb_get_property_reply(
        c, xcb_get_property(c, 0, rootWindow(), name, XCB_ATOM_WINDOW, 0, 1), nullptr));
    if (!reply || xcb_get_property_value_length(reply.get()) < int(sizeof(xcb_window_t)))
        return XCB_NONE;
    return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
}

// Whether the X server has the keyboard on `window` and, under a window manager, says it is the
// active one.
inline bool hasTheKeyboard(const QWidget* window)
{
    const auto id = xcb_window_t(window->winId());
    return inputFocus() == id && (!aWindowManagerRuns() || activeWindow() == id);
}

inline QString windowText(xcb_window_t window)
{
    return window == XCB_NONE ? QStringLiteral("none") : QStringLiteral("0x") + QString::number(window, 16);
}

// Whether a window shown now is framed by the window manager within `ms`, as the X server has it.
inline bool aWindowIsFramedWithin(int ms)
{
    QWidget marker(nullptr, Qt::Window);
    marker.resize(40, 40);
    marker.show();
    const auto id = xcb_window_t(marker.winId());
    const bool framed = QTest::qWaitFor([&] { return frameOf(id) != id && isViewable(frameOf(id)); }, ms);
    marker.hide();
    return framed;
}

// Owning the screen comes before taking windows: one shown while a window manager starts is never
// shown at all. A window is offered, again and each time for longer, until one is framed (within
// about a minute); the test's windows come after it.
inline bool aWindowFramedSoon()
{
    bool framed = false;
    for (int ms = 1000; !framed && ms <= 32000; ms *= 2)
        framed = aWindowIsFramedWithin(ms);
    return framed;
}

} // namespace tovan::test::xserver
