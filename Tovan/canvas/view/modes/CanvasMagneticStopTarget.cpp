/*
 * Draws a round stop whose look runs between resting and selected, and describes it to assistive
 * technology. setSelected stores the new state at once and sends a spring towards 0 or 1; each
 * value of the spring calls refreshLook, and shadow, discFill and paintControl derive their
 * colours from the clamped selection(). The accessible interface reads isMode and isSelected
 * straight from the stop, so it reports the final state while the look is still moving. markAsMode
 * belongs before the first setSelected, since changes are announced only for modes.
 */
#include "canvas/view/modes/CanvasMagneticStopTarget.h"

#include "canvas/view/modes/CanvasModeHoverLabel.h"
#include "ui-kit/AccessibleButtonFace.h"
#include "ui-kit/KeyboardFocusRing.h"
#include "ui-kit/TovanSpring.h"
#include "ui-kit/TovanSymbols.h"

#include <QPainter>

namespace tovan {

namespace canvasMagneticStopDetail {
constexpr TovanSpring selectionSpring{0.38, 0.72};
constexpr double disc = 30;

// A mode's stop reads as one of the modes, checked while shown; "Next Corner" as a plain button.
// Each is focusable: the panel lets the keyboard in only when Tab brings it from the notebook
// window, so the widgets take focus only then, yet every stop is a stop of the keyboard.
class StopAccessible : public AccessibleButtonFace {
public:
    explicit StopAccessible(CanvasMagneticStopTarget* stop) : AccessibleButtonFace(stop, QAccessible::Button) {}
    CanvasMagneticStopTarget* stop() const { return static_cast<CanvasMagneticStopTarget*>(object()); }

    QAccessible::Role role() const override { return stop()->isMode() ? QAccessible::RadioButton : QAccessible::Button; }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.focusable = true;
        if (stop()->isMode()) {
            s.checkable = true;
            s.checked = stop()->isSelected();
        }
        return s;
    }
};

// Both names must stay equal to the qualified class names Qt passes in; null leaves the object to
// other factories.
QAccessibleInterface* stopAccessibleFactory(const QString& className, QObject* object)
{
    if ((className == QLatin1String("tovan::CanvasMagneticStopTarget")
         || className == QLatin1String("tovan::CanvasMagneticActionStop"))
        && object && object->isWidgetType())
        return new StopAccessible(static_cast<CanvasMagneticStopTarget*>(object));
    return nullptr;
}

// The event names the flag that changed, not its new value, so it is the same for selecting and
// deselecting. Listeners read the value through state(), which is why callers update the stop
// first.
void tellChecked(CanvasMagneticStopTarget* stop)
{
    if (!QAccessible::isActive())
        return;
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(stop, changed);
    QAccessible::updateAccessibility(&event);
}

} // namespace canvasMagneticStopDetail

CanvasMagneticStopTarget::CanvasMagneticStopTarget(const QString& symbol, const QString& title, QWidget* switcher)
    : CanvasModeCircleButton(canvasMagneticStopDetail::disc, 34, 120, switcher)
    , m_symbol(symbol)
    , m_title(title)
    , m_selection(new TovanSpringAnimation(0, this))
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(canvasMagneticStopDetail::stopAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setProperty(KeyboardFocusRing::ownFocusProperty, true);
    setAccessibleName(title);
    setHoverLabel(title, switcher);
    connect(m_selection, &TovanSpringAnimation::valueChanged, this, [this] { refreshLook(); });
}

void CanvasMagneticStopTarget::markAsMode()
{
    m_isMode = true;
    canvasMagneticStopDetail::tellChecked(this);
}

void CanvasMagneticStopTarget::setSelected(bool selected, bool animated)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    if (m_isMode)
        canvasMagneticStopDetail::tellChecked(this);
    if (animated)
        m_selection->animateTo(selected ? 1 : 0, canvasMagneticStopDetail::selectionSpring);
    else
        m_selection->jumpTo(selected ? 1 : 0);
    // Called here as well, so the redraw does not depend on the spring sending a value.
    refreshLook();
}

// A spring may run past its target; clamping keeps an overshoot of 1.05 from pushing the shadow's
// alpha above 0.2.
double CanvasMagneticStopTarget::selection() const
{
    return std::clamp(m_selection->value(), 0.0, 1.0);
}

void CanvasMagneticStopTarget::setTooltipOffset(QSizeF offset)
{
    m_tooltipOffset = offset;
    refreshHoverLabel();
}

void CanvasMagneticStopTarget::placeHoverLabel(CanvasModeHoverLabel& label)
{
    // QRect::center() would round: a width of 34 from 0 gives 16, where QRectF gives 17.
    // geometry() is in the parent's coordinates, so the label has to share the stop's parent.
    const QPointF centre = QRectF(geometry()).center();
    label.placeCentredAt(centre + QPointF(m_tooltipOffset.width(), m_tooltipOffset.height()));
}

CanvasModeCircleButton::Shadow CanvasMagneticStopTarget::shadow() const
{
    const double s = selection();
    return {canvasMagneticStopDetail::disc, QColor::fromRgbF(0, 0, 0, float(0.11 + (0.2 - 0.11) * s)), 5 + 3 * s,
            QPointF(0, 3)};
}

QColor CanvasMagneticStopTarget::discFill() const
{
    const bool dark = scheme() == ColorScheme::dark;
    const QColor rest = TovanPalette::withAlpha(TovanPalette::color(SemanticColor::controlBackground, scheme()),
                                                dark ? 0.92 : 0.98);
    const QColor hovered = QColor::fromRgbF(0, 0, 0, dark ? 0.26f : 0.10f);
    // Selection is blended last and heads for black in both schemes, which is why paintControl
    // takes the glyph to white in both.
    return canvasModeBlend(canvasModeBlend(rest, hovered, hoverProgress()), Qt::black, selection());
}

QColor CanvasMagneticStopTarget::focusRingColor() const
{
    // The disc is all but opaque: read against it over either end of what may lie beneath.
    const QColor fill = discFill();
    // Worked out on each call, because the fill shifts with hover and selection.
    return TovanPalette::liftedForContrast(TovanPalette::color(SemanticColor::accent, scheme()),
                                           QList<QColor>{TovanPalette::composited(fill, Qt::black),
                                                         TovanPalette::composited(fill, Qt::white)},
                                           3.1);
}

void CanvasMagneticStopTarget::paintControl(QPainter& painter)
{
    // Everything is drawn around (0, 0), so the painter has to arrive with its origin at the
    // disc's centre.
    const bool dark = scheme() == ColorScheme::dark;
    const double s = selection();
    const QColor fill = discFill();
    const double r = canvasMagneticStopDetail::disc / 2;
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, dark ? 0.14f : 0.72f), 1));
    painter.setBrush(fill);
    // Half a point less, so the outer edge of the 1-point outline lands on radius 15.
    painter.drawEllipse(QPointF(0, 0), r - 0.5, r - 0.5);
    const QColor idle = dark ? QColor::fromRgbF(1, 1, 1, 0.76f) : QColor::fromRgbF(0, 0, 0, 0.62f);
    const QColor ink = canvasModeBlend(idle, Qt::white, s);
    const double glyph = 12;
    TovanSymbols::paint(&painter, QRectF(-glyph / 2, -glyph / 2, glyph, glyph), m_symbol, ink);
    // Only the keyboard brings focus here (a click leaves it in the notebook window).
    if (hasFocus()) {
        // The disc's brush is still set and would fill the ring over the glyph.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(focusRingColor(), focusRingWidth));
        painter.drawEllipse(QPointF(0, 0), focusRingRadius, focusRingRadius);
    }
}

} // namespace tovan
