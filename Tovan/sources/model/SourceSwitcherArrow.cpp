/*
 * Builds the two arrow shapes as paths that fill the given rectangle, both meeting at its top
 * middle; the closed one has a base edge, the other has none.
 */
#include "sources/model/SourceSwitcherArrow.h"

namespace tovan {

QPainterPath sourceSwitcherArrow::filled(const QRectF& rect)
{
    QPainterPath path;
    path.moveTo(rect.center().x(), rect.top());
    path.lineTo(rect.right(), rect.bottom());
    path.lineTo(rect.left(), rect.bottom());
    path.closeSubpath();
    return path;
}

QPainterPath sourceSwitcherArrow::outline(const QRectF& rect)
{
    QPainterPath path;
    path.moveTo(rect.left(), rect.bottom());
    path.lineTo(rect.center().x(), rect.top());
    path.lineTo(rect.right(), rect.bottom());
    return path;
}

} // namespace tovan
