#include "mindmap/view/MindMapFloatingSurface.h"

#include "ui-kit/CachedPicture.h"
#include "ui-kit/ScaleFadeEffect.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanShadow.h"

#include <QEvent>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tovan {

MindMapFloatingSurface::MindMapFloatingSurface(double cornerRadius, QWidget* parent)
    : QWidget(parent), m_cornerRadius(cornerRadius)
{
}

void MindMapFloatingSurface::paintSurface(QPainter& painter, const QRectF& shape, double cornerRadius)
{
    // The panels over the map repaint with whatever moves beneath them: their large antialiased
    // shapes are drawn once per size, radius and scheme.
    cachedPicture::paint(painter, QStringLiteral("mindMapFloatingSurface|%1").arg(cornerRadius), shape, 0,
                         [cornerRadius](QPainter& p, const QRectF& r) { drawSurface(p, r, cornerRadius); });
}

void MindMapFloatingSurface::drawSurface(QPainter& painter, const QRectF& shape, double cornerRadius)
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
    // A panel inside another floating widget moves with it too.
    for (QWidget* w = widget; w && w != parentWidget(); w = w->parentWidget())
        w->installEventFilter(this);
    update();
}

void MindMapShadowLayer::addSurface(MindMapFloatingSurface* surface)
{
    add(surface, surface->cornerRadius(), QColor::fromRgbF(0, 0, 0, MindMapFloatingSurface::shadowOpacity),
        MindMapFloatingSurface::shadowRadius, QPointF(0, MindMapFloatingSurface::shadowOffsetY));
}

QRect MindMapShadowLayer::shadowBounds(const Caster& caster, QRect shape) const
{
    const int reach = int(std::ceil(TovanShadow::reach(caster.radius))) + 2;
    const QRect moved = shape.translated(caster.offset.toPoint());
    return shape.united(moved).adjusted(-reach, -reach, reach, reach);
}

bool MindMapShadowLayer::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::Move && type != QEvent::Resize && type != QEvent::Show && type != QEvent::Hide)
        return QWidget::eventFilter(watched, event);
    QWidget* host = parentWidget();
    auto* moved = qobject_cast<QWidget*>(watched);
    if (!host || !moved)
        return QWidget::eventFilter(watched, event);
    // Only the shadows of that panel (or of the panels inside it) are drawn again, where they were
    // and where they are: a panel that moves repaints no other part of the map.
    for (const Caster& c : std::as_const(m_casters)) {
        if (!c.widget || (c.widget != moved && !moved->isAncestorOf(c.widget)))
            continue;
        const QRect now(c.widget->mapTo(host, QPoint(0, 0)), c.widget->size());
        QRect before = now;
        if (type == QEvent::Move && c.widget == moved)
            before.moveTopLeft(moved->parentWidget()->mapTo(host, static_cast<QMoveEvent*>(event)->oldPos()));
        else if (type == QEvent::Move)
            before.translate(static_cast<QMoveEvent*>(event)->oldPos() - moved->pos());
        else if (type == QEvent::Resize && c.widget == moved)
            before.setSize(static_cast<QResizeEvent*>(event)->oldSize());
        else if (type == QEvent::Resize)
            before = QRect(); // the panel inside keeps its place
        QRegion dirty(shadowBounds(c, now).translated(-pos()));
        if (!before.isNull())
            dirty += shadowBounds(c, before).translated(-pos());
        update(dirty);
    }
    return QWidget::eventFilter(watched, event);
}

void MindMapShadowLayer::refresh(QWidget* caster)
{
    QWidget* host = parentWidget();
    if (!host || !caster || !host->isAncestorOf(caster))
        return;
    for (const Caster& c : std::as_const(m_casters)) {
        if (c.widget == caster)
            update(shadowBounds(c, QRect(caster->mapTo(host, QPoint(0, 0)), caster->size())).translated(-pos()));
    }
}

void MindMapShadowLayer::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRegion exposed = event->region();
    QWidget* host = parentWidget();
    for (const Caster& c : std::as_const(m_casters)) {
        if (!c.widget || !c.widget->isVisible() || !host || !host->isAncestorOf(c.widget))
            continue;
        const QRectF shape(QRect(c.widget->mapTo(host, QPoint(0, 0)), c.widget->size()).translated(-pos()));
        // A panel coming or going fades its shadow with it (at full size: the scale is slight, and
        // a blurred picture per step of it would be made anew each frame).
        const auto* effect = qobject_cast<const ScaleFadeEffect*>(c.widget->graphicsEffect());
        painter.setOpacity(effect && effect->isEnabled() ? effect->opacity() : 1.0);
        // Under the panel's own body the shadow cannot be seen: only its rim and what lies outside
        // are painted (a panel repainting itself then blends no shadow).
        const double inset = std::min(c.cornerRadius, shape.height() / 2) + 1;
        const QRect body = shape.adjusted(inset, inset, -inset, -inset).toRect();
        const bool seeThrough = effect && effect->isEnabled() && effect->opacity() < 1;
        const QRegion visible = body.isEmpty() || seeThrough ? exposed : exposed - QRegion(body);
        if (visible.isEmpty())
            continue;
        painter.setClipRegion(visible);
        TovanShadow::paintRoundedRect(painter, shape, std::min(c.cornerRadius, shape.height() / 2), c.color,
                                      c.radius, c.offset);
    }
}

} // namespace tovan
