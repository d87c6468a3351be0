#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <Qt>

class QWidget;

namespace tovan {

// A small popup beside an anchor widget (a chip's passage preview, a popover) that never takes the
// keyboard focus: a frameless tool window placed where we say, or, where the desktop cannot place a
// floating window (Wayland), an overlay inside the anchor's window. The hosting follows
// TovanDropdownMenuButton::panelHosting(), so every panel of the window behaves alike.
class AnchoredPopup {
public:
    enum class Side { above, below };

    // The window flags of a popup under the current hosting (Qt::Widget for an overlay).
    static Qt::WindowFlags windowFlags();
    // A new popup's parent: the anchor's window (the owner of the tool window, or the overlay's host).
    static QWidget* host(const QWidget* anchor);
    // Makes `popup` show without activation and refuse focus.
    static void prepare(QWidget* popup);

    // Where a popup of `size` goes beside `anchor` (both in the coordinates of `bounds`): centred on
    // the anchor, `gap` away on the preferred side, on the other side when the preferred one has no
    // room, and moved sideways to stay within `bounds`. `usedSide` receives the side taken.
    static QPoint position(const QRect& anchor, QSize size, const QRect& bounds, Side preferred, int gap,
                           Side* usedSide = nullptr);

    // Moves `popup` beside `anchor` as position() says, in screen coordinates for a tool window and
    // in its host's for an overlay; returns the side taken.
    static Side place(QWidget* popup, const QWidget* anchor, Side preferred, int gap);
    // Where a floating popup opened from `anchor` must stay, in screen coordinates: the part of the
    // anchor's screen its window covers (a popup never hangs past its window's edge); the window alone
    // without a screen or off it.
    static QRect windowFrame(const QWidget* anchor);
    // Shows a placed popup (an overlay is raised above its siblings).
    static void show(QWidget* popup);
};

} // namespace tovan
