#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace tovan {

// The actions panel's measures, without any window; y grows downwards. The card sits 20 px inside
// the panel on every side, room for its shadow.
struct DestructiveActionMenuGeometry {
    static constexpr double kMargin = 20;
    static constexpr double kCardWidth = 220;
    static constexpr double kRowHeight = 36;
    static constexpr double kTriggerGap = 4;

    bool showsSecondary = false;
    bool showsDetail = false;

    // H: 84 with the secondary row, else 48; 40 more with a detail text.
    double contentHeight() const { return (showsSecondary ? 84 : 48) + (showsDetail ? 40 : 0); }
    QSizeF panelSize() const { return {kCardWidth + 2 * kMargin, contentHeight() + 2 * kMargin}; }
    QRectF cardRect() const { return {kMargin, kMargin, kCardWidth, contentHeight()}; }
    // In card coordinates: the destructive row 6 px above the card's bottom, the secondary above it,
    // the detail text on top.
    QRectF destructiveRowRect() const { return {0, contentHeight() - 6 - kRowHeight, kCardWidth, kRowHeight}; }
    QRectF secondaryRowRect() const { return {0, contentHeight() - 42 - kRowHeight, kCardWidth, kRowHeight}; }
    QRectF detailRect() const { return {10, contentHeight() - (showsSecondary ? 81 : 45) - 34, 200, 34}; }

    // The hover fill and the parts of a row of `size`.
    static QRectF rowHoverRect(const QSizeF& size) { return QRectF(QPointF(0, 0), size).adjusted(5, 2, -5, -2); }
    static QRectF rowIconRect(const QSizeF& size) { return {14, (size.height() - 18) / 2, 18, 18}; }
    static QRectF rowTitleRect(const QSizeF& size) { return {40, (size.height() - 20) / 2, size.width() - 52, 20}; }

    // Top-left of the panel for a trigger at `trigger`: the card's right edge on the trigger's and
    // its top 4 px below it. Where the card would leave `visibleFrame` below, it opens above the
    // trigger instead; it is then kept inside the frame.
    QPointF panelOrigin(const QRectF& trigger, const std::optional<QRectF>& visibleFrame) const;
};

} // namespace tovan
