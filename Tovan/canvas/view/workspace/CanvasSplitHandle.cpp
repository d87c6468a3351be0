/*
 * Turns pointer, keyboard and assistive input on a split's divider into calls on the callbacks the
 * split supplies. A left press makes the handle active and drags at once, moves go on dragging
 * while the button is held, and a release or a hide ends it. Arrow keys and accessibility actions
 * both go through adjust. What the user sees is a sibling control, which placeAt moves along and
 * which is told of each hover and active change.
 */
#include "canvas/view/workspace/CanvasSplitHandle.h"

#include "ui-kit/HorizontalResizeCursor.h"
#include "ui-kit/TovanPaneDividerControl.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>

#include <cmath>

namespace tovan {

namespace canvasSplitHandleDetail {

// The handle as an adjustable element: its value is the left pane's share, and increment and
// decrement move the fraction by one step.
class AccessibleSplitHandle : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit AccessibleSplitHandle(CanvasSplitHandle* handle) : QAccessibleWidget(handle, QAccessible::Slider) { }

    CanvasSplitHandle* handle() const { return static_cast<CanvasSplitHandle*>(widget()); }

    // Qt asks for the value interface through this cast. It is a second base class, so the
    // static_cast is needed to shift the pointer to that part of the object; a bare this would be
    // the wrong address once it is a void pointer.
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    // The value is asked of the split at each call, so it is not stored here; the name set in the
    // constructor comes from the base class.
    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Value:
            return handle()->accessibleValue();
        case QAccessible::Description:
            return CanvasSplitHandle::accessibleHint();
        default:
            return QAccessibleWidget::text(t);
        }
    }
    // Only the two steps are offered, and doAction ignores other names.
    QStringList actionNames() const override
    {
        return {QAccessibleActionInterface::increaseAction(), QAccessibleActionInterface::decreaseAction()};
    }
    void doAction(const QString& name) override
    {
        if (name == QAccessibleActionInterface::increaseAction())
            handle()->adjust(canvasPaneSplit::Adjustment::increment);
        else if (name == QAccessibleActionInterface::decreaseAction())
            handle()->adjust(canvasPaneSplit::Adjustment::decrement);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    QVariant currentValue() const override { return handle()->percent(); }
    void setCurrentValue(const QVariant&) override { }
    QVariant maximumValue() const override { return 100; }
    QVariant minimumValue() const override { return 0; }
    // The step is a fraction, while this interface counts in percent from 0 to 100. It is rounded
    // rather than cut, since a product such as 0.29 * 100 can land just under 29 and a plain cast
    // would give 28.
    QVariant minimumStepSize() const override { return int(std::lround(canvasPaneSplit::accessibilityStep * 100)); }
};

// Qt offers objects of other classes to this factory too; null tells it to look for an interface
// elsewhere.
QAccessibleInterface* accessibleSplitHandle(const QString&, QObject* object)
{
    if (auto* handle = qobject_cast<CanvasSplitHandle*>(object))
        return new AccessibleSplitHandle(handle);
    return nullptr;
}

} // namespace canvasSplitHandleDetail

// The control is a child of the split and not of the handle, so moving, raising or hiding the
// handle does not carry it along; placeAt has to move both.
CanvasSplitHandle::CanvasSplitHandle(QString accessibleLabel, Behaviour behaviour, QWidget* split)
    : QWidget(split), m_behaviour(std::move(behaviour)), m_control(new TovanPaneDividerControl(split))
{
    // The initialiser of a local static runs once per process, so the first handle installs the
    // factory for all later ones.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(canvasSplitHandleDetail::accessibleSplitHandle);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setObjectName(QStringLiteral("splitHandle"));
    setAccessibleName(accessibleLabel);
    setAccessibleDescription(accessibleHint());
    setAttribute(Qt::WA_Hover);
    // Without tracking, Qt sends moves only while a button is down, and mouseMoveEvent could not
    // follow the hover.
    setMouseTracking(true);
    // A stop of the keyboard as a slider is: the arrows move the divider a step.
    setFocusPolicy(Qt::TabFocus);
    setProperty("focusRingRadius", TovanPaneDividerControl::capsuleWidth / 2);
    // It paints nothing, yet its whole rectangle takes the pointer.
    resize(TovanPaneDividerControl::frameWidth, TovanPaneDividerControl::frameHeight);
    applyHorizontalResizeCursor(this);
    m_control->resize(m_control->sizeHint());
}

void CanvasSplitHandle::placeAt(QPointF centre)
{
    // Half pixels go down to the whole pixel: a centre x of 400.5 and a width of 24 give 388.5, so
    // the left edge is 388.
    const int left = int(std::floor(centre.x() - width() / 2.0));
    const int top = int(std::floor(centre.y() - height() / 2.0));
    move(left, top);
    const QSize drawn = m_control->size();
    // The control may differ in size from the hit area, so half the difference is taken off to
    // share its centre. A control 30 wide over a handle 24 wide starts 3 pixels further left.
    m_control->move(left - (drawn.width() - width()) / 2, top - (drawn.height() - height()) / 2);
    // The control is raised first and the handle after it, which leaves both above the panes and
    // the handle on top.
    m_control->raise();
    raise();
}

// The split is moved before the event is built, so assistive tools are told the new percentage and
// not the old one.
void CanvasSplitHandle::adjust(canvasPaneSplit::Adjustment adjustment)
{
    if (m_behaviour.adjust)
        m_behaviour.adjust(adjustment);
    QAccessibleValueChangeEvent changed(this, percent());
    QAccessible::updateAccessibility(&changed);
}

void CanvasSplitHandle::keyPressEvent(QKeyEvent* event)
{
    // Right and Up give the left pane more, as a slider's value grows.
    switch (event->key()) {
    case Qt::Key_Right:
    case Qt::Key_Up:
        adjust(canvasPaneSplit::Adjustment::increment);
        return;
    case Qt::Key_Left:
    case Qt::Key_Down:
        adjust(canvasPaneSplit::Adjustment::decrement);
        return;
    default:
        // The base class ignores the key, which lets it travel on to the parent widget.
        QWidget::keyPressEvent(event);
    }
}

void CanvasSplitHandle::setHovered(bool hovered)
{
    // Enter, leave, move, release and hide may all report the same state; the signal goes out only
    // on a real change.
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    m_control->setHovered(hovered);
    Q_EMIT hoveredChanged();
}

void CanvasSplitHandle::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    m_control->setActive(active);
    Q_EMIT activeChanged();
}

// The drag moves the handle itself, so a local x means nothing between two events. Mapped to the
// split it does: local 12 in a handle at 388 is 400.
void CanvasSplitHandle::dragAt(QPointF local)
{
    if (m_behaviour.dragTo && parentWidget())
        m_behaviour.dragTo(mapToParent(local).x());
}

void CanvasSplitHandle::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    setHovered(true);
}

void CanvasSplitHandle::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    setHovered(false);
}

void CanvasSplitHandle::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // The press already sends the pointer's position to the split; no offset is kept for where on
    // the handle it was grabbed.
    setActive(true);
    dragAt(event->position());
    event->accept();
}

void CanvasSplitHandle::mouseMoveEvent(QMouseEvent* event)
{
    // The hover follows the pointer in the handle's own coordinates, also while the drag moves it.
    if (!m_active)
        setHovered(rect().contains(event->position().toPoint()));
    // The held button is checked besides the active flag, so a move without it does not drag.
    if (m_active && (event->buttons() & Qt::LeftButton))
        dragAt(event->position());
    event->accept();
}

void CanvasSplitHandle::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_active) {
        setActive(false);
        // Moves leave the hover alone during a drag, so it is worked out again from where the
        // button was let go.
        setHovered(rect().contains(event->position().toPoint()));
    }
    event->accept();
}

void CanvasSplitHandle::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A drag or hover does not outlive the handle's being shown.
    setActive(false);
    setHovered(false);
}

} // namespace tovan
