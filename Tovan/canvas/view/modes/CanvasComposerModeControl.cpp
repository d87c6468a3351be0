#include "canvas/view/modes/CanvasComposerModeControl.h"

#include "canvas/view/modes/CanvasCompactModeBall.h"

#include <cmath>

namespace tovan {

CanvasComposerModeControl::CanvasComposerModeControl(Inputs inputs, QWidget* parent)
    : QWidget(parent)
    , m_menu(new CanvasComposerModeMenu({}, this))
    , m_dock(new CanvasComposerDockButton({}, this))
{
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(m_menu->size());
    m_menu->move(0, 0);
    m_dock->placeCentredAt(CanvasComposerModeMenu::pivotInWidget());
    connect(m_menu, &CanvasComposerModeMenu::interactiveRegionChanged, this, &CanvasComposerModeControl::refreshMask);
    setInputs(std::move(inputs));
}

void CanvasComposerModeControl::setInputs(Inputs inputs)
{
    m_docked = inputs.docked;
    m_menu->setInputs(std::move(inputs.menu));
    m_dock->setAction(std::move(inputs.dock));
    m_menu->setVisible(m_docked);
    m_dock->setVisible(!m_docked);
    refreshMask();
}

void CanvasComposerModeControl::placePivotAt(QPoint pointInParent)
{
    const QPointF pivot = CanvasComposerModeMenu::pivotInWidget();
    move(pointInParent - QPoint(int(pivot.x()), int(pivot.y())));
}

QRegion CanvasComposerModeControl::interactiveRegion() const
{
    if (m_docked)
        return m_menu->mask().translated(m_menu->pos());
    return QRegion(m_dock->geometry());
}

QRect CanvasComposerModeControl::openedReach() const
{
    // The ball and the dock button are 38 points round, the fan's targets sit in 48-point frames.
    QRectF reach(-19, -19, 38, 38);
    if (m_docked) {
        const QPointF pivot = canvasComposerModeMenu::pivot;
        for (const QPointF& at : canvasComposerModeMenu::fanPositions(int(m_menu->items().size())))
            reach |= QRectF(at - pivot - QPointF(24, 24), QSizeF(48, 48));
        // A hovered target's label rises 30 points above its frame and is a little wider than it.
        reach.adjust(-10, -30, 10, 0);
    }
    return QRect(QPoint(int(std::floor(reach.left())), int(std::floor(reach.top()))),
                 QPoint(int(std::ceil(reach.right())), int(std::ceil(reach.bottom()))));
}

void CanvasComposerModeControl::refreshMask()
{
    const QRegion region = interactiveRegion();
    if (region == mask())
        return;
    setMask(region.isEmpty() ? QRegion(0, 0, 1, 1) : region);
    Q_EMIT interactiveRegionChanged();
}

} // namespace tovan
