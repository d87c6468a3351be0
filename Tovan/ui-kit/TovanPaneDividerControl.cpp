/*
 * Paints a capsule with a shadow and two grip lines in the centre of the widget, blending between
 * its resting looks. The setters store a flag and hand it to a HoverProgress each; painting reads
 * the two progress values and not the flags, so the picture may trail behind isActive() and
 * isHovered().
 */
#include "ui-kit/TovanPaneDividerControl.h"

#include "ui-kit/HoverProgress.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanShadow.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace tovan {

namespace paneDividerControlDetail {

QColor mix(const QColor& from, const QColor& to, double t)
{
    const auto lerp = [t](float a, float b) { return float(a + (b - a) * t); };
    return QColor::fromRgbF(lerp(from.redF(), to.redF()), lerp(from.greenF(), to.greenF()),
                            lerp(from.blueF(), to.blueF()), lerp(from.alphaF(), to.alphaF()));
}

QPainterPath capsule(const QRectF& rect)
{
    QPainterPath path;
    // Half the shorter side rounds the ends fully: 7 for the 14 by 52 pill, 0.75 for a grip line.
    const double radius = std::min(rect.width(), rect.height()) / 2;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

} // namespace paneDividerControlDetail

TovanPaneDividerControl::TovanPaneDividerControl(QWidget* parent)
    : QWidget(parent), m_activeProgress(new HoverProgress(this)), m_hoverProgress(new HoverProgress(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Qt then fills no background, so what lies beneath shows around the pill.
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

void TovanPaneDividerControl::setActive(bool active)
{
    m_active = active;
    m_activeProgress->setHovered(active);
}

void TovanPaneDividerControl::setHovered(bool hovered)
{
    m_hovered = hovered;
    m_hoverProgress->setHovered(hovered);
}

QColor TovanPaneDividerControl::capsuleColor(bool active, bool hovered)
{
    // A drag outranks hovering, so `hovered` has no effect on the green.
    if (active)
        return TovanPalette::color(SemanticColor::green);
    return TovanPalette::withAlphaScaled(TovanPalette::secondaryLabel(), hovered ? 0.48 : 0.34);
}

double TovanPaneDividerControl::shadowOpacity(bool active, bool hovered)
{
    return active || hovered ? 0.14 : 0.08;
}

QColor TovanPaneDividerControl::drawnCapsuleColor() const
{
    using paneDividerControlDetail::mix;
    // Hover is blended first and green on top, so at full activity the hover state no longer
    // shows.
    const QColor grey = mix(capsuleColor(false, false), capsuleColor(false, true), m_hoverProgress->progress());
    return mix(grey, capsuleColor(true, false), m_activeProgress->progress());
}

double TovanPaneDividerControl::drawnShadowOpacity() const
{
    // The larger progress is taken, not the sum, so both together cannot pass the 0.14 of the
    // resting look; 0.5 and 0.2 give 0.11.
    const double emphasis = std::max(m_activeProgress->progress(), m_hoverProgress->progress());
    return shadowOpacity(false, false) + (shadowOpacity(true, true) - shadowOpacity(false, false)) * emphasis;
}

void TovanPaneDividerControl::paintEvent(QPaintEvent*)
{
    using paneDividerControlDetail::capsule;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    const QRectF pill(centre.x() - capsuleWidth / 2, centre.y() - capsuleHeight / 2, capsuleWidth, capsuleHeight);
    // Drawn first so the pill lies over it. It reaches 11 past the pill, 13 below with the offset,
    // which fits the size hint: 26 + 13 = 39 of the 46 below the centre.
    TovanShadow::paintRoundedRect(painter, pill, capsuleWidth / 2, QColor::fromRgbF(0, 0, 0, drawnShadowOpacity()), 4,
                                  QPointF(0, 2));
    painter.fillPath(capsule(pill), drawnCapsuleColor());
    // Two grip lines, 1.5 by 22, two points apart.
    constexpr double lineWidth = 1.5;
    constexpr double lineHeight = 22;
    constexpr double spacing = 2;
    const double left = centre.x() - (2 * lineWidth + spacing) / 2;
    const QColor grip = QColor::fromRgbF(1, 1, 1, 0.86f);
    for (int i = 0; i < 2; ++i)
        painter.fillPath(capsule(QRectF(left + i * (lineWidth + spacing), centre.y() - lineHeight / 2, lineWidth, lineHeight)),
                         grip);
}

} // namespace tovan
