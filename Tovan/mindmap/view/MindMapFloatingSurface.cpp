#include "mindmap/view/MindMapFloatingSurface.h"

#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanShadow.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace tovan {

MindMapFloatingSurface::MindMapFloatingSurface(double cornerRadius, QWidget* parent)
    : QWidget(parent), m_cornerRadius(cornerRadius)
{
}

void MindMapFloatingSurface::paintSurface(QPainter& painter, const QRectF& shape, double cornerRadius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(TovanPalette::withAlpha(TovanPalette::controlBackground(), 0.98));
    painter.drawRoundedRect(shape, cornerRadius, cornerRadius);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(TovanPalette::withAlpha(TovanPalette::secondaryLabel(), 0.15), 1));
    painter.drawRoundedRect(shape.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    painter.restore();
}

void MindMapFloatingSurface::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintSurface(painter, QRectF(rect()), m_cornerRadius);
}

MindMapShadowLayer::MindMapShadowLayer(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

void MindMapShadowLayer::add(QWidget* widget, double cornerRadius, QColor color, double radius, QPointF offset)
{
    m_casters.append({widget, cornerRadius, std::move(color), radius, offset});
    widget->installEventFilter(this);
    update();
}

void MindMapShadowLayer::addSurface(MindMapFloatingSurface* surface)
{
    add(surface, surface->cornerRadius(), QColor::fromRgbF(0, 0, 0, MindMapFloatingSurface::shadowOpacity),
        MindMapFloatingSurface::shadowRadius, QPointF(0, MindMapFloatingSurface::shadowOffsetY));
}

bool MindMapShadowLayer::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        update();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void MindMapShadowLayer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    for (const Caster& c : std::as_const(m_casters)) {
        if (!c.widget || !c.widget->isVisible() || c.widget->parentWidget() != parentWidget())
            continue;
        const QRectF shape(c.widget->geometry().translated(-pos()));
        TovanShadow::paintRoundedRect(painter, shape, std::min(c.cornerRadius, shape.height() / 2), c.color,
                                      c.radius, c.offset);
    }
}

} // namespace tovan
