/*
 * Computes the menu's sizes and position as plain arithmetic. measure turns a configuration and
 * the trigger's width into row heights and a card size, and panelOrigin then uses that result to
 * place the panel, shadow margin included, next to the trigger.
 */
#include "ui-kit/TovanDropdownMenuGeometry.h"

#include <algorithm>

namespace tovan {

namespace {
// A preferred height can only raise the minimum: 40 gives 40 without detail but 48 with it.
double heightFor(bool hasDetail, const std::optional<double>& preferred)
{
    return std::max(preferred.value_or(0.0), hasDetail ? 48.0 : 30.0);
}
} // namespace

TovanDropdownMenuGeometry TovanDropdownMenuGeometry::measure(const TovanDropdownMenuConfiguration& c, double triggerWidth)
{
    TovanDropdownMenuGeometry g;
    g.padding = c.menuOuterPadding;
    g.width = std::max(c.preferredMenuWidth.value_or(std::max(triggerWidth, 240.0)), 160.0);
    // Option rows share one height, so a single detail enlarges them all.
    const bool anyDetail = std::any_of(c.options.cbegin(), c.options.cend(), [](const auto& o) { return o.hasDetail(); });
    g.rowHeight = heightFor(anyDetail, c.preferredRowHeight);
    g.clearRowHeight = c.clearOption ? heightFor(c.clearOption->hasDetail(), c.preferredRowHeight) : 0.0;
    g.optionCount = int(c.options.size());
    g.separatorHeight = (c.clearOption && g.optionCount > 0) ? 9.0 : 0.0;
    // A limit of 0 still shows one row; 12 options with a limit of 8 show 8.
    g.visibleRows = g.optionCount == 0 ? 0 : std::min(std::max(c.maximumVisibleRows, 1), g.optionCount);
    g.contentHeight = 2 * g.padding + g.clearRowHeight + g.separatorHeight + g.rowHeight * g.visibleRows;
    return g;
}

QPointF TovanDropdownMenuGeometry::panelOrigin(const QRectF& t, TovanDropdownMenuAlignment alignment,
                                              TovanDropdownMenuPlacement placement,
                                              const std::optional<QRectF>& frame) const
{
    const QSizeF panel = panelSize();
    const double cardX = alignment == TovanDropdownMenuAlignment::trailing ? t.right() - width : t.left();
    double x = cardX - kShadowMargin;
    // The margin is subtracted so the visible card, not the panel, ends up 4 px below the trigger.
    const double belowY = t.bottom() + kTriggerGap - kShadowMargin;
    const double aboveY = t.top() - kTriggerGap - contentHeight - kShadowMargin;
    double y = placement == TovanDropdownMenuPlacement::above ? aboveY : belowY;
    if (frame) {
        // One check only: the other side is not checked again after a flip.
        if (placement == TovanDropdownMenuPlacement::above) {
            if (aboveY < frame->top())
                y = belowY;
        } else if (belowY + panel.height() > frame->bottom()) {
            y = aboveY;
        }
        x = std::max(x, frame->left());
        // Applied last, so the right edge wins if the panel is wider than the frame.
        x = std::min(x, frame->right() - panel.width());
    }
    return {x, y};
}

} // namespace tovan
