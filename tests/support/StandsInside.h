#pragma once

#include <QRect>
#include <QString>

namespace tovan::test {

// Empty when `shown` lies inside `window` (both on screen); otherwise says where `what` stands:
// "the <what> stands at (x,y wxh) in a window at (x,y wxh)".
inline QString standsOutside(const QString& what, const QRect& shown, const QRect& window)
{
    if (window.contains(shown))
        return {};
    const auto place = [](const QRect& r) {
        return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    return QStringLiteral("the %1 stands at %2 in a window at %3").arg(what, place(shown), place(window));
}

} // namespace tovan::test
