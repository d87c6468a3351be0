/*
 * Converts the two deck views to and from their text names and builds the two arrow paths from a
 * rectangle's edges.
 */
#include "sources/model/PowerPointView.h"

namespace tovan {

QString powerPointView::rawValue(PowerPointView view)
{
    switch (view) {
    case PowerPointView::slides: return QStringLiteral("slides");
    case PowerPointView::outline: return QStringLiteral("outline");
    }
    return {};
}

// Compares with rawValue for each entry of allCases, case-sensitively, so a view left out of
// allCases is never recognised and text such as "Slides" gives nullopt.
std::optional<PowerPointView> powerPointView::fromRaw(const QString& raw)
{
    for (const PowerPointView view : allCases) {
        if (rawValue(view) == raw)
            return view;
    }
    return std::nullopt;
}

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
