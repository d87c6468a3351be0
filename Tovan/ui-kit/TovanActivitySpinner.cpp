/*
 * Paints a faint full ring with a brighter arc on it, whose angle comes from the shared animation
 * clock rather than from a counter of its own. Showing the widget subscribes it to the clock and
 * hiding it unsubscribes it; the clock then asks for the repaints. Spinners painted at the same
 * moment therefore show the same angle.
 */
#include "ui-kit/TovanActivitySpinner.h"

#include "ui-kit/TovanAnimationClock.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QPainter>

#include <cmath>

namespace tovan {

TovanActivitySpinner::TovanActivitySpinner(Size size, QWidget* parent) : QWidget(parent), m_size(size)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

double TovanActivitySpinner::diameter(Size size) { return size == Size::mini ? 11 : 16; }

void TovanActivitySpinner::setColor(std::optional<QColor> color)
{
    m_color = color;
    update();
}

QSize TovanActivitySpinner::sizeHint() const
{
    const int d = int(std::ceil(diameter(m_size)));
    return {d, d};
}

void TovanActivitySpinner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    TovanAnimationClock::shared().subscribe(this, 1.0 / 30.0);
}

void TovanActivitySpinner::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    TovanAnimationClock::shared().unsubscribe(this);
}

void TovanActivitySpinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double d = diameter(m_size);
    const QRectF box((width() - d) / 2, (height() - d) / 2, d, d);
    const QColor ink = m_color ? *m_color : TovanPalette::color(SemanticColor::secondaryLabel, colorSchemeOf(this));
    const double line = m_size == Size::mini ? 1.5 : 2;
    QPen track(TovanPalette::withAlphaScaled(ink, 0.25), line);
    painter.setPen(track);
    // A pen is centred on its path, so the ring is inset by half the line: at mini size 11 - 1.5
    // gives a path 9.5 across, whose outer edge just fills the box.
    const QRectF ring = box.adjusted(line / 2, line / 2, -line / 2, -line / 2);
    painter.drawEllipse(ring);
    // One turn a second: a clock reading of 12.25 leaves 0.25, which is 90 degrees.
    const double turn = TovanMotionPreference::shared().reduceMotion()
                            ? 0
                            : std::fmod(TovanAnimationClock::shared().now(), 1.0) * 360.0;
    painter.setPen(QPen(ink, line, Qt::SolidLine, Qt::RoundCap));
    // drawArc counts in sixteenths of a degree, counter-clockwise from three o'clock. The minus
    // sign makes the arc turn clockwise, and its length is 100 degrees.
    painter.drawArc(ring, int(-turn * 16), 100 * 16);
}

} // namespace tovan
