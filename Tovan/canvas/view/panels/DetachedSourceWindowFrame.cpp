#include "canvas/view/panels/DetachedSourceWindowFrame.h"

#include <algorithm>

namespace tovan {

DetachedSourceWindowFrame DetachedSourceWindowFrame::forAvailableGeometry(std::optional<QRectF> availableGeometry)
{
    const QRectF base = availableGeometry.value_or(fallbackAvailableGeometry());
    const double width = std::min(std::clamp(base.width() * 0.51, 620.0, 880.0), base.width() - 32);
    const double height = std::min(std::max(base.height() * 0.86, 600.0), base.height() - 40);
    const double x = base.left() + 16;
    // Centred vertically, so the same in a y-down space as in a y-up one.
    const double y = base.center().y() - height / 2;
    DetachedSourceWindowFrame result;
    result.frame = QRectF(x, y, width, height);
    result.minimumSize = QSizeF(560, std::min(height, 600.0));
    return result;
}

} // namespace tovan
