/*
 * Draws a round button and takes clicks only inside its circle. Colours come from the palette at
 * each paint, so a repaint is enough after a scheme change.
 */
#include "mindmap/view/MindMapHomeButton.h"

#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanSymbols.h"

#include <QPainter>

namespace tovan {

MindMapHomeButton::MindMapHomeButton(QWidget* parent) : QAbstractButton(parent)
{
    setFixedSize(diameter, diameter);
    setFocusPolicy(Qt::TabFocus);
    setToolTip(QStringLiteral("Go home"));
    setAccessibleName(QStringLiteral("Go home"));
    applyPointingHandCursor(this);
}

bool MindMapHomeButton::hitButton(const QPoint& pos) const
{
    // Squared distances avoid a root. With the centre at (23, 23) and radius 23, the corner (0, 0)
    // gives 1058 against 529, so that click misses.
    const QPointF d = QPointF(pos) - QRectF(rect()).center();
    return d.x() * d.x() + d.y() * d.y() <= (diameter / 2.0) * (diameter / 2.0);
}

void MindMapHomeButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = TovanPalette::label();
    if (isDown())
        fill = TovanPalette::withAlpha(fill, 0.8);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(QRectF(rect()));
    const double glyph = 17;
    const QRectF r(QRectF(rect()).center() - QPointF(glyph / 2, glyph / 2), QSizeF(glyph, glyph));
    TovanSymbols::paint(&p, r, QStringLiteral("house"), TovanPalette::textBackground());
}

} // namespace tovan
