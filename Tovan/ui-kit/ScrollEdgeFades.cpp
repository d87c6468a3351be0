/*
 * Lays a mouse-transparent widget over a scroll area's viewport and paints a gradient at each end
 * where the horizontal bar can still move. The bar's value and range signals ask for a repaint,
 * and paintEvent then reads the bar afresh, so no scroll state is stored here. Event filters on
 * the area and its viewport keep the overlay in place and turn vertical wheel movement into
 * sideways scrolling.
 */
#include "ui-kit/ScrollEdgeFades.h"

#include <QApplication>
#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

namespace tovan::kit {

ScrollEdgeFades::ScrollEdgeFades(QScrollArea* area, std::function<QColor()> background)
    : QWidget(area), m_area(area), m_background(std::move(background))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    QScrollBar* bar = area->horizontalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
    connect(bar, &QScrollBar::rangeChanged, this, qOverload<>(&QWidget::update));
    area->installEventFilter(this);
    // The viewport needs its own filter: wheel events over the content arrive there, and it can be
    // resized without the area changing size.
    area->viewport()->installEventFilter(this);
    place();
}

bool ScrollEdgeFades::fadesLeadingEdge() const
{
    return m_area && m_area->horizontalScrollBar()->value() > m_area->horizontalScrollBar()->minimum();
}

bool ScrollEdgeFades::fadesTrailingEdge() const
{
    return m_area && m_area->horizontalScrollBar()->value() < m_area->horizontalScrollBar()->maximum();
}

void ScrollEdgeFades::place()
{
    if (!m_area)
        return;
    // The overlay and the viewport are both children of the area, so the viewport's geometry fits
    // without mapping. Raising keeps the fades above the content.
    setGeometry(m_area->viewport()->geometry());
    raise();
}

bool ScrollEdgeFades::eventFilter(QObject* watched, QEvent* event)
{
    // The type first: while the area is taken down its viewport still sends events here, and the
    // area is then no longer a scroll area to be looked at.
    const QEvent::Type type = event->type();
    if (type != QEvent::Resize && type != QEvent::LayoutRequest && type != QEvent::Wheel)
        return false;
    if (!m_area)
        return false;
    if (watched == m_area && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        place();
    if (watched == m_area->viewport() && event->type() == QEvent::Resize)
        place();
    // A wheel turned up or down moves the strip sideways; it has nothing to scroll up or down.
    if (watched == m_area->viewport() && event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        QScrollBar* bar = m_area->horizontalScrollBar();
        const QPoint pixels = wheel->pixelDelta();
        const QPoint angle = wheel->angleDelta();
        const bool upDown = std::abs(angle.y()) > std::abs(angle.x()) || std::abs(pixels.y()) > std::abs(pixels.x());
        // A strip that fits entirely has nothing to scroll, so its wheel event is passed on;
        // otherwise returning true ends its handling here.
        if (upDown && bar->maximum() > bar->minimum()) {
            // Pixel deltas are used as they come. Otherwise one notch is an angle of 120: with a
            // single step of 20 and 3 wheel lines, 120 * 20 * 3 / 120 gives 60. Multiplying before
            // dividing keeps notches smaller than 120 from being rounded to zero too early.
            // Turning up gives a positive delta and so lowers the bar's value.
            const int delta = !pixels.isNull() ? pixels.y()
                                               : angle.y() * bar->singleStep() * QApplication::wheelScrollLines() / 120;
            bar->setValue(bar->value() - delta);
            return true;
        }
    }
    return false;
}

void ScrollEdgeFades::paintEvent(QPaintEvent*)
{
    const bool leading = fadesLeadingEdge();
    const bool trailing = fadesTrailingEdge();
    if (!leading && !trailing)
        return;
    QPainter p(this);
    const QColor solid = m_background ? m_background() : palette().color(QPalette::Window);
    QColor clear = solid;
    // The same colour at zero alpha, so only the alpha varies along the gradient; fading to
    // transparent black would darken the middle.
    clear.setAlpha(0);
    // At most half the width, so the two fades never overlap: a strip 50 wide gets 25 at each end,
    // one 200 wide gets the full 36.
    const int w = std::min(fadeWidth, width() / 2);
    if (leading) {
        QLinearGradient g(0, 0, w, 0);
        g.setColorAt(0, solid);
        // Stays solid for the first 30 percent, about 11 of 36 pixels, before it begins to clear.
        // The trailing fade mirrors this with its stop at 0.7.
        g.setColorAt(0.3, solid);
        g.setColorAt(1, clear);
        p.fillRect(QRect(0, 0, w, height()), g);
    }
    if (trailing) {
        QLinearGradient g(width() - w, 0, width(), 0);
        g.setColorAt(0, clear);
        g.setColorAt(0.7, solid);
        g.setColorAt(1, solid);
        p.fillRect(QRect(width() - w, 0, w, height()), g);
    }
}

} // namespace tovan::kit
