/*
 * Places the panel beside its trigger: the sums work on the visible card's edges and subtract the
 * margin.
 */
#include "ui-kit/DestructiveActionMenuGeometry.h"

#include <algorithm>

namespace tovan {

QPointF DestructiveActionMenuGeometry::panelOrigin(const QRectF& trigger, const std::optional<QRectF>& frame) const
{
    const QSizeF panel = panelSize();
    // A trigger ending at 300 gives x 60, so the card spans 80 to 300.
    double x = trigger.right() - kCardWidth - kMargin;
    double y = trigger.bottom() + kTriggerGap - kMargin;
    if (frame) {
        // Judged on the card, not its transparent margin.
        if (y + kMargin + contentHeight() > frame->bottom())
            y = trigger.top() - kTriggerGap - contentHeight() - kMargin;
        y = std::max(y, frame->top() - kMargin);
        x = std::min(x, frame->right() - panel.width() + kMargin);
        // Applied last, so in a narrow frame the left edge wins.
        x = std::max(x, frame->left() - kMargin);
    }
    return {x, y};
}

} // namespace tovan
