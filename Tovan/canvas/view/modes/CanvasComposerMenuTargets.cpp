/*
 * Paints the round controls of the mode menu and the ball it collapses to. Painting works around
 * an origin at the control's centre, so offsets run both ways from there and a negative y lies
 * above it. The shared target paints disc and symbol and asks the virtual isChosen how to colour
 * them; the mode target paints its badge on top of that. Setters compare first, then store the
 * value and call refreshLook.
 */
#include "canvas/view/modes/CanvasComposerMenuTargets.h"

#include "canvas/view/modes/CanvasModeHoverLabel.h"
#include "canvas/view/modes/MagneticBadge.h"
#include "ui-kit/AccessibleSelection.h"
#include "ui-kit/TovanSymbols.h"

#include <QPainter>

namespace tovan {

namespace canvasComposerMenuTargetsDetail {
constexpr double circle = 44;
constexpr double frame = 48;
constexpr double widgetSide = 50; // the frame and the badge that reaches past it
constexpr double ball = 38;
constexpr double ballWidgetSide = 44;
} // namespace canvasComposerMenuTargetsDetail

CanvasComposerMenuTarget::CanvasComposerMenuTarget(const QString& symbol, double symbolSize, const QString& labelTitle,
                                                   QWidget* menu)
    : CanvasModeCircleButton(canvasComposerMenuTargetsDetail::circle, canvasComposerMenuTargetsDetail::widgetSide, 120, menu)
    , m_symbol(symbol)
    , m_symbolSize(symbolSize)
{
    setHoverLabel(labelTitle, menu);
}

// Works from geometry(), so the point is in the parent's coordinates. With the centre at y 100,
// the frame's top is at 100 - 24 = 76 and the label's top at 76 - 30 = 46.
void CanvasComposerMenuTarget::placeHoverLabel(CanvasModeHoverLabel& label)
{
    const QPointF centre = QRectF(geometry()).center();
    label.placeTopCentredAt(QPointF(centre.x(), centre.y() - canvasComposerMenuTargetsDetail::frame / 2 - 30));
}

void CanvasComposerMenuTarget::paintControl(QPainter& painter)
{
    const bool dark = scheme() == ColorScheme::dark;
    // A chosen target stays fully lit whatever the hover progress; otherwise disc and symbol fade
    // together with the hover, which keeps the symbol readable on the darkening disc.
    const double lit = isChosen() ? 1.0 : hoverProgress();
    const QColor rest = TovanPalette::withAlpha(TovanPalette::color(SemanticColor::controlBackground, scheme()), 0.98);
    const double r = canvasComposerMenuTargetsDetail::circle / 2;
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, dark ? 0.14f : 0.78f), 1));
    painter.setBrush(canvasModeBlend(rest, Qt::black, lit));
    // The 1-wide outline is centred on its path, so half of it falls outside: radius 21.5 puts the
    // outer edge at exactly 22, half of the 44 circle.
    painter.drawEllipse(QPointF(0, 0), r - 0.5, r - 0.5);
    const QColor ink = canvasModeBlend(TovanPalette::color(SemanticColor::secondaryLabel, scheme()), Qt::white, lit);
    // The symbol's box is 2 larger than its nominal size: 14 gives a 16 square from -8 to 8.
    const double glyph = m_symbolSize + 2;
    TovanSymbols::paint(&painter, QRectF(-glyph / 2, -glyph / 2, glyph, glyph), m_symbol, ink);
}

CanvasComposerModeTarget::CanvasComposerModeTarget(CanvasWorkspaceMode mode, QWidget* menu)
    : CanvasComposerMenuTarget(canvasWorkspaceMode::symbol(mode), 14, canvasWorkspaceMode::title(mode), menu)
    , m_mode(mode)
{
    setAccessibleName(canvasWorkspaceMode::title(mode));
    // One of the modes, the shown one checked: a screen reader hears which, as the disc shows it.
    accessibleSelection::mark(this, QAccessible::RadioButton);
    // Stated here because setSelected(false) on a new target returns early, m_selected being false
    // already, and would not pass the state on.
    accessibleSelection::setChosen(this, false);
}

void CanvasComposerModeTarget::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    accessibleSelection::setChosen(this, selected);
    refreshLook();
}

void CanvasComposerModeTarget::setBadge(std::optional<int> badge)
{
    // No badge and a badge of 0 are different values here, so going from one to the other
    // refreshes the look.
    if (m_badge == badge)
        return;
    m_badge = badge;
    refreshLook();
}

void CanvasComposerModeTarget::paintControl(QPainter& painter)
{
    CanvasComposerMenuTarget::paintControl(painter);
    // Only the presence of a value is tested, so a count of 0 would be painted too; a caller that
    // wants no badge passes an empty optional. The badge sits at (25, -25), up and to the right of
    // the disc.
    if (m_badge)
        MagneticBadge::paint(painter, QPointF(canvasComposerMenuTargetsDetail::circle / 2 + 3, -canvasComposerMenuTargetsDetail::circle / 2 - 3), *m_badge,
                             m_selected || isHovered());
}

CanvasModeCircleButton::Shadow CanvasComposerModeTarget::shadow() const
{
    // The selected target gets a darker and wider shadow, which lifts it above its neighbours.
    if (m_selected)
        return {canvasComposerMenuTargetsDetail::circle, QColor::fromRgbF(0, 0, 0, 0.2f), 9, QPointF(0, 4)};
    return {canvasComposerMenuTargetsDetail::circle, QColor::fromRgbF(0, 0, 0, 0.12f), 7, QPointF(0, 4)};
}

CanvasComposerMenuActionTarget::CanvasComposerMenuActionTarget(const QString& symbol, const QString& title, QWidget* menu)
    : CanvasComposerMenuTarget(symbol, 13, title, menu)
{
    setAccessibleName(title);
}

CanvasModeCircleButton::Shadow CanvasComposerMenuActionTarget::shadow() const
{
    return {canvasComposerMenuTargetsDetail::circle, QColor::fromRgbF(0, 0, 0, 0.12f), 7, QPointF(0, 4)};
}

CanvasComposerMenuCloseButton::CanvasComposerMenuCloseButton(QWidget* menu)
    : CanvasComposerMenuTarget(QStringLiteral("xmark"), 13, QStringLiteral("Close"), menu)
{
    // The spoken name says what gets closed, as the short hover label does not.
    setAccessibleName(QStringLiteral("Close notebook modes"));
}

CanvasModeCircleButton::Shadow CanvasComposerMenuCloseButton::shadow() const
{
    return {canvasComposerMenuTargetsDetail::circle, QColor::fromRgbF(0, 0, 0, 0.14f), 8, QPointF(0, 4)};
}

CanvasModeBall::CanvasModeBall(const QString& symbol, QWidget* parent, int ownShadowMargin)
    : CanvasModeCircleButton(canvasComposerMenuTargetsDetail::ball, canvasComposerMenuTargetsDetail::ballWidgetSide, 140, parent, ownShadowMargin)
    , m_symbol(symbol)
{
}

void CanvasModeBall::setSymbol(const QString& symbol)
{
    if (m_symbol == symbol)
        return;
    m_symbol = symbol;
    refreshLook();
}

CanvasModeCircleButton::Shadow CanvasModeBall::shadow() const
{
    // The shadow grows with the hover: opacity 0.16 and blur 6 at rest, 0.20 and 7.5 halfway, 0.24
    // and 9 when fully hovered.
    const double h = hoverProgress();
    return {canvasComposerMenuTargetsDetail::ball, QColor::fromRgbF(0, 0, 0, float(0.16 + 0.08 * h)), 6 + 3 * h, QPointF(0, 3)};
}

void CanvasModeBall::paintControl(QPainter& painter)
{
    const bool dark = scheme() == ColorScheme::dark;
    const double r = canvasComposerMenuTargetsDetail::ball / 2;
    // The most translucent material: the window colour thinned well down.
    const QColor material = TovanPalette::withAlpha(TovanPalette::color(SemanticColor::windowBackground, scheme()),
                                                    dark ? 0.55 : 0.62);
    painter.setPen(Qt::NoPen);
    painter.setBrush(material);
    // Painted from the back forwards: material out to radius 19, then a black disc of radius 14,
    // which leaves a translucent rim 5 wide.
    painter.drawEllipse(QPointF(0, 0), r, r);
    painter.setBrush(Qt::black);
    painter.drawEllipse(QPointF(0, 0), r - 5, r - 5);
    // Without this the outline's ellipse would be filled with the black brush still set and cover
    // the rim.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, dark ? 0.16f : 0.82f), 1));
    painter.drawEllipse(QPointF(0, 0), r - 0.5, r - 0.5);
    const double glyph = 12;
    TovanSymbols::paint(&painter, QRectF(-glyph / 2, -glyph / 2, glyph, glyph), m_symbol, Qt::white);
}

} // namespace tovan
