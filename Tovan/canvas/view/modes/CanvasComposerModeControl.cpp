#include "canvas/view/modes/CanvasComposerModeControl.h"

#include "canvas/view/modes/CanvasCompactModeBall.h"
#include "ui-kit/KeyboardFocusRing.h"
#include "ui-kit/TovanSpring.h"
#include "ui-kit/UncoveredRepaint.h"

#include <QApplication>
#include <QKeyEvent>

#include <algorithm>
#include <cmath>

namespace tovan {

CanvasComposerModeControl::CanvasComposerModeControl(Inputs inputs, QWidget* parent)
    : QWidget(parent)
    , m_menu(new CanvasComposerModeMenu({}, this))
    , m_dock(new CanvasComposerDockButton({}, this))
    , m_docking(new TovanSpringAnimation(inputs.docked ? 1 : 0, this))
{
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(m_menu->size());
    m_menu->move(0, 0);
    m_dock->placeCentredAt(CanvasComposerModeMenu::pivotInWidget());
    connect(m_menu, &CanvasComposerModeMenu::interactiveRegionChanged, this, &CanvasComposerModeControl::refreshMask);
    connect(m_docking, &TovanSpringAnimation::valueChanged, this, &CanvasComposerModeControl::presentForms);
    // While the switcher floats, Tab from the button in its place goes on to the switcher.
    m_dock->installEventFilter(this);
    setInputs(std::move(inputs));
}

bool CanvasComposerModeControl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_dock && event->type() == QEvent::KeyPress && !m_docked && !m_passingTabOn) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab && !(key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier))
            && m_keyboardToFloating && m_keyboardToFloating())
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CanvasComposerModeControl::takeKeyboardBack(bool forward)
{
    if (QWidget* top = window())
        top->activateWindow();
    if (!m_dock->isVisible() || !m_dock->isEnabled() || !(m_dock->focusPolicy() & Qt::TabFocus))
        return;
    KeyboardFocusRing::giveKeyboardFocus(m_dock);
    if (!forward)
        return;
    // On from the dock button as its own Tab goes, once the switcher is behind.
    m_passingTabOn = true;
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(m_dock, &tab);
    m_passingTabOn = false;
}

void CanvasComposerModeControl::setInputs(Inputs inputs)
{
    m_docked = inputs.docked;
    m_keyboardToFloating = std::move(inputs.keyboardToFloating);
    m_menu->setInputs(std::move(inputs.menu));
    m_dock->setAction(std::move(inputs.dock));
    const double target = m_docked ? 1 : 0;
    if (target != m_docking->target()) {
        if (inputs.dockingAnimation)
            m_docking->animateTo(target, *inputs.dockingAnimation);
        else
            m_docking->jumpTo(target);
    }
    // The form going away may still show, but only the one coming takes the pointer.
    m_menu->setAttribute(Qt::WA_TransparentForMouseEvents, !m_docked);
    m_dock->setAttribute(Qt::WA_TransparentForMouseEvents, m_docked);
    presentForms();
    refreshMask();
}

double CanvasComposerModeControl::dockedPresence() const
{
    return m_docking->value();
}

bool CanvasComposerModeControl::isDockingMoving() const
{
    return m_docking->isRunning();
}

TovanSpring CanvasComposerModeControl::dockingSpring() const
{
    return m_docking->spring();
}

void CanvasComposerModeControl::presentForms()
{
    const double menu = std::clamp(m_docking->value(), 0.0, 1.0);
    m_menu->setPresence(menu);
    m_dock->setPresentation(1 - menu, 1);
    m_dock->setFocusPolicy(m_docked ? Qt::NoFocus : Qt::TabFocus);
    // The slot keeps the keyboard: focus on the form going passes to the one replacing it, before
    // the first one hides.
    if (m_docked) {
        m_menu->setVisible(menu > 0);
        if (m_dock->hasFocus() && m_menu->isVisible())
            m_menu->ball()->setFocus(Qt::TabFocusReason);
        m_dock->setVisible(menu < 1);
    } else {
        m_dock->setVisible(true);
        QWidget* focus = QApplication::focusWidget();
        if (focus && m_menu->isAncestorOf(focus))
            KeyboardFocusRing::giveFocusAsLastPressed(m_dock);
        m_menu->setVisible(menu > 0);
    }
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
    const QRegion before = mask().isEmpty() ? QRegion(rect()) : mask();
    const QRegion next = region.isEmpty() ? QRegion(0, 0, 1, 1) : region;
    setMask(next);
    repaintUncovered(this, before - next);
    Q_EMIT interactiveRegionChanged();
}

} // namespace tovan
