/*
 * Converts switcher corners to and from their stored text, and works out which corner a fling
 * reaches. Saving and loading both go through rawValue and one storage key, so a changed text
 * would make corners saved under the old one read as topLeft.
 */
#include "canvas/model/CanvasModeRailPlacement.h"

#include "foundation/UserDefaults.h"

namespace tovan::canvasModeRailPlacement {

QString rawValue(CanvasModeRailPlacement placement)
{
    switch (placement) {
    case CanvasModeRailPlacement::topLeft: return QStringLiteral("topLeft");
    case CanvasModeRailPlacement::topRight: return QStringLiteral("topRight");
    case CanvasModeRailPlacement::bottomLeft: return QStringLiteral("bottomLeft");
    case CanvasModeRailPlacement::bottomRight: return QStringLiteral("bottomRight");
    }
    return {};
}

std::optional<CanvasModeRailPlacement> fromRaw(const QString& raw)
{
    // Searching with rawValue itself keeps the two directions in step without a second table.
    for (CanvasModeRailPlacement placement : allCases)
        if (rawValue(placement) == raw)
            return placement;
    return std::nullopt;
}

CanvasModeRailPlacement fromStoredText(const QString& text)
{
    return fromRaw(text).value_or(CanvasModeRailPlacement::topLeft);
}

CanvasModeRailPlacement snappedPlacement(CanvasModeRailPlacement from, QPointF translation, double threshold)
{
    // Each axis starts from the present side and is settled alone. From topLeft with threshold 84,
    // (100, -90) gives topRight, while (84, 0) stays at topLeft.
    bool left = isLeft(from);
    bool top = isTop(from);
    if (translation.x() > threshold)
        left = false;
    else if (translation.x() < -threshold)
        left = true;
    if (translation.y() > threshold)
        top = false;
    else if (translation.y() < -threshold)
        top = true;
    return corner(left, top);
}

CanvasModeRailPlacement stored(const UserDefaults& defaults)
{
    return fromStoredText(defaults.string(QString::fromLatin1(storageKey)));
}

bool store(UserDefaults& defaults, CanvasModeRailPlacement placement)
{
    return defaults.setValue(QString::fromLatin1(storageKey), rawValue(placement));
}

} // namespace tovan::canvasModeRailPlacement
