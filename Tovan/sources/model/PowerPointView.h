#pragma once

#include <QPainterPath>
#include <QRectF>
#include <QString>

#include <array>
#include <optional>

namespace tovan {

// The two ways to show a deck: its slides, or the outline extracted from it.
enum class PowerPointView { slides, outline };

namespace powerPointView {
inline constexpr std::array<PowerPointView, 2> allCases{PowerPointView::slides, PowerPointView::outline};
QString rawValue(PowerPointView view); // "slides", "outline"
std::optional<PowerPointView> fromRaw(const QString& raw);
} // namespace powerPointView

// The source switcher's arrows, for the rectangle they are drawn in.
namespace sourceSwitcherArrow {
// A closed triangle: top middle, bottom right, bottom left.
QPainterPath filled(const QRectF& rect);
// An open chevron: bottom left, top middle, bottom right.
QPainterPath outline(const QRectF& rect);
} // namespace sourceSwitcherArrow

} // namespace tovan
