/*
 * Ties the panel coordinator to a place in the widget tree. Event filters on the whole parent
 * chain catch any reparenting that could change the top-level window; the chain is then rebuilt
 * and the coordinator told the window it is in now. Owner values take the same route through
 * setInputs().
 */
#include "canvas/view/modes/CanvasMagneticSwitcherPanelHost.h"

#include <QEvent>

namespace tovan {

CanvasMagneticSwitcherPanelHost::CanvasMagneticSwitcherPanelHost(CanvasSwitcherPanelHostInputs inputs, QWidget* parent,
                                                                 CanvasSwitcherWindowProbe probe, ContinuousClock& clock)
    : QWidget(parent)
    , m_coordinator(new CanvasMagneticSwitcherPanelCoordinator(std::move(probe), clock, this))
{
    setFixedSize(0, 0);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    watchAncestors();
    setInputs(std::move(inputs));
}

CanvasMagneticSwitcherPanelHost::~CanvasMagneticSwitcherPanelHost()
{
    // The entries are guarded pointers, since an ancestor may already be gone.
    for (const QPointer<QWidget>& ancestor : std::as_const(m_ancestors))
        if (ancestor)
            ancestor->removeEventFilter(this);
    m_coordinator->remove();
}

QWidget* CanvasMagneticSwitcherPanelHost::anchorWindow() const
{
    QWidget* top = window();
    // Without a parent, window() returns the anchor itself, which is no notebook window.
    return top == this ? nullptr : top;
}

void CanvasMagneticSwitcherPanelHost::setInputs(CanvasSwitcherPanelHostInputs inputs)
{
    // Applied before the window is handed over, so a panel created for a new window starts with
    // the new values.
    m_coordinator->apply(inputs);
    m_coordinator->windowChanged(anchorWindow());
}

void CanvasMagneticSwitcherPanelHost::watchAncestors()
{
    for (const QPointer<QWidget>& ancestor : std::as_const(m_ancestors))
        if (ancestor)
            ancestor->removeEventFilter(this);
    // Former ancestors are let go first, so that after a move they no longer trigger updates here.
    m_ancestors.clear();
    for (QWidget* ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        ancestor->installEventFilter(this);
        m_ancestors << ancestor;
    }
}

void CanvasMagneticSwitcherPanelHost::windowMayHaveChanged()
{
    watchAncestors();
    m_coordinator->windowChanged(anchorWindow());
}

bool CanvasMagneticSwitcherPanelHost::event(QEvent* event)
{
    if (event->type() == QEvent::ParentChange)
        windowMayHaveChanged();
    return QWidget::event(event);
}

bool CanvasMagneticSwitcherPanelHost::eventFilter(QObject* watched, QEvent* event)
{
    // An ancestor moved under another parent, or its window became a child again (or the reverse).
    if (event->type() == QEvent::ParentChange)
        windowMayHaveChanged();
    return QWidget::eventFilter(watched, event);
}

} // namespace tovan
