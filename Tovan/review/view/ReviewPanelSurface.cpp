/*
 * Paints the rounded panel background and keeps a picture of it for each panel widget. A paint
 * event redraws that picture only when it no longer fits the widget, and otherwise just copies it.
 */
#include "review/view/ReviewPanelSurface.h"

#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/TovanShadow.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QPainter>

namespace tovan {

void ReviewPanelSurface::paint(QPainter& painter, const QRectF& rect, ColorScheme scheme)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    TovanShadow::paintRoundedRect(painter, rect, cornerRadius, QColor(0, 0, 0, qRound(0.025 * 255)), 5, QPointF(0, 2));
    const QPainterPath shape = kit::continuousRoundedRect(rect, cornerRadius);
    painter.fillPath(shape, TovanPalette::color(SemanticColor::windowBackground, scheme));
    QPen outline(TovanPalette::withAlpha(TovanPalette::color(SemanticColor::secondaryLabel, scheme), 0.14), 1);
    painter.setPen(outline);
    painter.setBrush(Qt::NoBrush);
    // A pen of width 1 straddles its path, so the path moves in by half a unit and its radius
    // shrinks to 14.5, which keeps the stroke inside rect.
    painter.drawPath(kit::continuousRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5));
    painter.restore();
}

ReviewPanel::ReviewPanel(QWidget* parent) : QWidget(parent) { }

void ReviewPanel::paintEvent(QPaintEvent*)
{
    const ColorScheme scheme = colorSchemeOf(this);
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (m_surface.size() != pixels || m_surfaceScheme != scheme || m_surface.devicePixelRatio() != ratio) {
        m_surface = QPixmap(pixels);
        // Set before painting, so that drawing stays in logical units: a 300 by 200 panel at ratio
        // 2 has 600 by 400 pixels.
        m_surface.setDevicePixelRatio(ratio);
        m_surface.fill(Qt::transparent);
        QPainter surface(&m_surface);
        ReviewPanelSurface::paint(surface, QRectF(rect()), scheme);
        m_surfaceScheme = scheme;
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_surface);
}

} // namespace tovan
