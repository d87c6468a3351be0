#pragma once

#include "ui-kit/TovanDropdownMenuOption.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <optional>

namespace tovan {

// The panel's measures, computed without any window. Lengths in device-independent pixels; the card
// sits 12 px inside the panel on every side (room for its shadow).
struct TovanDropdownMenuGeometry {
    static constexpr double kShadowMargin = 12;
    static constexpr double kTriggerGap = 4;

    double width = 0;         // W, the card's width
    double rowHeight = 0;     // R
    double clearRowHeight = 0; // C
    double separatorHeight = 0; // S
    int visibleRows = 0;      // V
    int optionCount = 0;
    double padding = 0;       // P
    double contentHeight = 0; // H = 2P + C + S + R × V

    bool showsScroller() const { return visibleRows < optionCount; }
    QSizeF panelSize() const { return {width + 2 * kShadowMargin, contentHeight + 2 * kShadowMargin}; }
    // In card coordinates (y down, origin top-left of the card).
    QRectF clearRowRect() const { return {0, padding, width, clearRowHeight}; }
    QRectF separatorRect() const { return {10, padding + clearRowHeight + 4, width - 20, 1}; }
    QRectF optionsRect() const { return {0, padding + clearRowHeight + separatorHeight, width, rowHeight * visibleRows}; }

    static TovanDropdownMenuGeometry measure(const TovanDropdownMenuConfiguration& configuration, double triggerWidth);

    // Top-left of the panel (not the card) for a trigger at `trigger`, both in the same y-down
    // coordinates; `visibleFrame` is the screen's usable area (or the window, for the in-window overlay).
    QPointF panelOrigin(const QRectF& trigger, TovanDropdownMenuAlignment alignment, TovanDropdownMenuPlacement placement,
                        const std::optional<QRectF>& visibleFrame) const;
};

} // namespace tovan
