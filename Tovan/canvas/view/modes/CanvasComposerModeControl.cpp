#include "canvas/view/modes/CanvasComposerModeControl.h"

#include "canvas/view/modes/CanvasCompactModeBall.h"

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

void CanvasComposerModeControl::refreshMask()
{
    const QRegion region = interactiveRegion();
    if (region == mask())
        return;
    setMask(region.isEmpty() ? QRegion(0, 0, 1, 1) : region);
    Q_EMIT interactiveRegionChanged();
}

} // namespace tovan
