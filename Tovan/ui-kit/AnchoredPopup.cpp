/*
 * Positions a small popup beside its anchor and shows it without activating it. place() looks at
 * whether the popup is a window: if so it works in screen coordinates within windowFrame(),
 * otherwise in those of the parent widget, and position() does the arithmetic for both. show()
 * does no placing, so place() belongs before it.
 */
#include "ui-kit/AnchoredPopup.h"

#include "ui-kit/TovanDropdownMenuButton.h"

#include <QScreen>
#include <QWidget>

namespace tovan {

Qt::WindowFlags AnchoredPopup::windowFlags()
{
    if (TovanDropdownMenuButton::panelHosting() == TovanDropdownMenuButton::PanelHosting::floatingWindow)
        return Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint
               | Qt::X11BypassWindowManagerHint | Qt::WindowStaysOnTopHint;
    return Qt::Widget;
}

QWidget* AnchoredPopup::host(const QWidget* anchor) { return anchor ? anchor->window() : nullptr; }

void AnchoredPopup::prepare(QWidget* popup)
{
    popup->setAttribute(Qt::WA_ShowWithoutActivating);
    popup->setFocusPolicy(Qt::NoFocus);
}

QPoint AnchoredPopup::position(const QRect& anchor, QSize size, const QRect& bounds, Side preferred, int gap,
                               Side* usedSide)
{
    // An anchor at (100, 50) sized 80 × 20 with a 60 × 30 popup and gap 6 gives 14 above, 76 below
    // and x = 110. If the bounds start at y = 20, above does not fit and 76 is taken.
    const int aboveY = anchor.top() - size.height() - gap;
    const int belowY = anchor.top() + anchor.height() + gap;
    Side side = preferred;
    // Below gives way only if there is room above, so a popup that fits on neither side ends up
    // below.
    if (preferred == Side::above && aboveY < bounds.top())
        side = Side::below;
    else if (preferred == Side::below && belowY + size.height() > bounds.top() + bounds.height() && aboveY >= bounds.top())
        side = Side::above;
    int x = anchor.left() + anchor.width() / 2 - size.width() / 2;
    // The inner maximum keeps the upper limit from dropping under the lower one; a popup wider
    // than the bounds starts at their left edge.
    x = qBound(bounds.left(), x, qMax(bounds.left(), bounds.left() + bounds.width() - size.width()));
    if (usedSide)
        *usedSide = side;
    return {x, side == Side::above ? aboveY : belowY};
}

AnchoredPopup::Side AnchoredPopup::place(QWidget* popup, const QWidget* anchor, Side preferred, int gap)
{
    Side side = preferred;
    if (popup->isWindow()) {
        const QRect anchorRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
        popup->move(position(anchorRect, popup->size(), windowFrame(anchor), preferred, gap, &side));
        return side;
    }
    QWidget* host = popup->parentWidget();
    // mapTo() requires the popup's parent to be an ancestor of the anchor, as host() ensures.
    const QRect anchorRect(anchor->mapTo(host, QPoint(0, 0)), anchor->size());
    popup->move(position(anchorRect, popup->size(), host->rect(), preferred, gap, &side));
    return side;
}

QRect AnchoredPopup::windowFrame(const QWidget* anchor)
{
    const QWidget* window = anchor->window();
    const QRect inside(window->mapToGlobal(QPoint(0, 0)), window->size());
    const QScreen* screen = anchor->screen();
    const QRect shown = screen ? inside.intersected(screen->availableGeometry()) : inside;
    // A window dragged off its screen still keeps its popups beside it.
    return shown.isEmpty() ? inside : shown;
}

void AnchoredPopup::show(QWidget* popup)
{
    popup->show();
    if (!popup->isWindow())
        popup->raise();
}

} // namespace tovan
