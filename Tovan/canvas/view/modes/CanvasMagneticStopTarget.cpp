#include "canvas/view/modes/CanvasMagneticStopTarget.h"

#include "canvas/view/modes/CanvasModeHoverLabel.h"
#include "ui-kit/AccessibleSelection.h"
#include "ui-kit/TovanSpring.h"
#include "ui-kit/TovanSymbols.h"

#include <QPainter>

namespace tovan {

namespace canvasMagneticStopDetail {
constexpr TovanSpring selectionSpring{0.38, 0.72};
constexpr double disc = 30;
} // namespace canvasMagneticStopDetail

CanvasMagneticStopTarget::CanvasMagneticStopTarget(const QString& symbol, const QString& title, QWidget* switcher)
    : CanvasModeCircleButton(canvasMagneticStopDetail::disc, 34, 120, switcher)
    , m_symbol(symbol)
    , m_title(title)
    , m_selection(new TovanSpringAnimation(0, this))
{
    setAccessibleName(title);
    setHoverLabel(title, switcher);
    connect(m_selection, &TovanSpringAnimation::valueChanged, this, [this] { refreshLook(); });
}

void CanvasMagneticStopTarget::markAsMode()
{
    m_isMode = true;
    accessibleSelection::mark(this, QAccessible::RadioButton);
    accessibleSelection::setChosen(this, m_selected);
}

void CanvasMagneticStopTarget::setSelected(bool selected, bool animated)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    if (m_isMode)
        accessibleSelection::setChosen(this, selected);
    if (animated)
        m_selection->animateTo(selected ? 1 : 0, canvasMagneticStopDetail::selectionSpring);
    else
        m_selection->jumpTo(selected ? 1 : 0);
    refreshLook();
}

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
    const QPointF centre = QRectF(geometry()).center();
    label.placeCentredAt(centre + QPointF(m_tooltipOffset.width(), m_tooltipOffset.height()));
}

CanvasModeCircleButton::Shadow CanvasMagneticStopTarget::shadow() const
{
    const double s = selection();
    return {canvasMagneticStopDetail::disc, QColor::fromRgbF(0, 0, 0, float(0.11 + (0.2 - 0.11) * s)), 5 + 3 * s,
            QPointF(0, 3)};
}

void CanvasMagneticStopTarget::paintControl(QPainter& painter)
{
    const bool dark = scheme() == ColorScheme::dark;
    const double s = selection();
    const double h = hoverProgress();
    const QColor rest = TovanPalette::withAlpha(TovanPalette::color(SemanticColor::controlBackground, scheme()),
                                                dark ? 0.92 : 0.98);
    const QColor hovered = QColor::fromRgbF(0, 0, 0, dark ? 0.26f : 0.10f);
    const QColor fill = canvasModeBlend(canvasModeBlend(rest, hovered, h), Qt::black, s);
    const double r = canvasMagneticStopDetail::disc / 2;
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, dark ? 0.14f : 0.72f), 1));
    painter.setBrush(fill);
    painter.drawEllipse(QPointF(0, 0), r - 0.5, r - 0.5);
    const QColor idle = dark ? QColor::fromRgbF(1, 1, 1, 0.76f) : QColor::fromRgbF(0, 0, 0, 0.62f);
    const QColor ink = canvasModeBlend(idle, Qt::white, s);
    const double glyph = 12;
    TovanSymbols::paint(&painter, QRectF(-glyph / 2, -glyph / 2, glyph, glyph), m_symbol, ink);
}

} // namespace tovan
