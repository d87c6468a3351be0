/*
 * Draws what lies behind the toolbar's controls, and the divider line within the group.
 * setPlates() keeps the plates in parent coordinates and sizes the widget around them and their
 * shadows; paintEvent() then shifts each plate by the widget's position to get local coordinates.
 * Neither widget takes the pointer or the keyboard focus.
 */
#include "canvas/view/toolbar/CanvasToolbarChrome.h"

#include "canvas/view/toolbar/CanvasToolbarRules.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanShadow.h"

#include <QPainter>

#include <cmath>

namespace tovan {

CanvasToolbarChrome::CanvasToolbarChrome(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

void CanvasToolbarChrome::setPlates(const QList<QRectF>& plates)
{
    m_plates = plates;
    QRectF bounds;
    // united() ignores the null starting rectangle, so the bounds are not stretched to the
    // parent's origin.
    for (const QRectF& plate : plates)
        bounds = bounds.united(plate);
    const double reach = std::ceil(TovanShadow::reach(shadowBlur));
    // The shadow is drawn 4 points lower than its plate, so only the bottom edge needs that much
    // more room.
    bounds.adjust(-reach, -reach, reach, reach + shadowOffsetY);
    setGeometry(bounds.toAlignedRect());
    // Plates can change while their union stays the same; setGeometry() alone would then cause no
    // repaint.
    update();
}

void CanvasToolbarChrome::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF origin = pos();
    const double radius = canvasToolbar::Metrics::chromeRadius;
    for (const QRectF& plate : std::as_const(m_plates)) {
        const QRectF r = plate.translated(-origin);
        // The shadow goes first so that the fill lies over it, and the edge goes last so that the
        // fill does not hide its inner half.
        TovanShadow::paintRoundedRect(p, r, radius, TovanPalette::withAlpha(Qt::black, shadowOpacity), shadowBlur,
                                      QPointF(0, shadowOffsetY));
        const QPainterPath shape = kit::continuousRoundedRect(r, radius);
        p.fillPath(shape, TovanPalette::withAlpha(TovanPalette::controlBackground(), 0.99));
        // The hairline is centred on the edge, as a stroked border is. In dark the plate has the
        // canvas's own colour and a black line would not show, so the edge is drawn in the label colour.
        const QColor edge = TovanPalette::isDark() ? TovanPalette::label() : QColor(Qt::black);
        p.strokePath(shape, QPen(TovanPalette::withAlpha(edge, 0.1), 1));
    }
}

CanvasToolbarSeparator::CanvasToolbarSeparator(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void CanvasToolbarSeparator::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const double thickness = canvasToolbar::Metrics::separatorThickness;
    // In the 7-point slot the line starts at (7 - 1) / 2 = 3, which agrees with
    // RowLayout::separatorLine.
    p.fillRect(QRectF((width() - thickness) / 2, 0, thickness, height()), TovanPalette::separator());
}

} // namespace tovan
