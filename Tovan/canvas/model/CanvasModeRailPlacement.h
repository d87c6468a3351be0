#pragma once

#include <QHashFunctions>
#include <QPointF>
#include <QString>

#include <array>
#include <optional>

namespace tovan {

class UserDefaults;

// The corner of the notebook window at which the floating mode switcher sits.
enum class CanvasModeRailPlacement { topLeft, topRight, bottomLeft, bottomRight };

namespace canvasModeRailPlacement {
inline constexpr std::array<CanvasModeRailPlacement, 4> allCases{
    CanvasModeRailPlacement::topLeft, CanvasModeRailPlacement::topRight, CanvasModeRailPlacement::bottomLeft,
    CanvasModeRailPlacement::bottomRight};

// Where the chosen corner is kept between launches.
inline constexpr const char* storageKey = "tovan.canvas.modeRail.placement";
// How far (points) a fling must carry on an axis before the corner changes side on it.
inline constexpr double flingSnapThreshold = 84;

QString rawValue(CanvasModeRailPlacement placement);
std::optional<CanvasModeRailPlacement> fromRaw(const QString& raw); // exact, case-sensitive
// The stored text as a corner: anything that names none reads as topLeft.
CanvasModeRailPlacement fromStoredText(const QString& text);

constexpr int index(CanvasModeRailPlacement placement) { return int(placement); }
constexpr bool isLeft(CanvasModeRailPlacement placement)
{
    return placement == CanvasModeRailPlacement::topLeft || placement == CanvasModeRailPlacement::bottomLeft;
}
constexpr bool isTop(CanvasModeRailPlacement placement)
{
    return placement == CanvasModeRailPlacement::topLeft || placement == CanvasModeRailPlacement::topRight;
}
constexpr CanvasModeRailPlacement corner(bool left, bool top)
{
    if (top)
        return left ? CanvasModeRailPlacement::topLeft : CanvasModeRailPlacement::topRight;
    return left ? CanvasModeRailPlacement::bottomLeft : CanvasModeRailPlacement::bottomRight;
}

// Clockwise: topLeft → topRight → bottomRight → bottomLeft → topLeft.
constexpr CanvasModeRailPlacement next(CanvasModeRailPlacement placement)
{
    switch (placement) {
    case CanvasModeRailPlacement::topLeft: return CanvasModeRailPlacement::topRight;
    case CanvasModeRailPlacement::topRight: return CanvasModeRailPlacement::bottomRight;
    case CanvasModeRailPlacement::bottomRight: return CanvasModeRailPlacement::bottomLeft;
    case CanvasModeRailPlacement::bottomLeft: return CanvasModeRailPlacement::topLeft;
    }
    return placement;
}
constexpr CanvasModeRailPlacement opposite(CanvasModeRailPlacement placement)
{
    return CanvasModeRailPlacement(3 - index(placement));
}
constexpr CanvasModeRailPlacement mirroredHorizontally(CanvasModeRailPlacement placement)
{
    return corner(!isLeft(placement), isTop(placement));
}
constexpr CanvasModeRailPlacement mirroredVertically(CanvasModeRailPlacement placement)
{
    return corner(isLeft(placement), !isTop(placement));
}

// The corner a drag by `translation` (points, y down) reaches from `from`: each axis changes side
// only when it carried strictly beyond `threshold`.
CanvasModeRailPlacement snappedPlacement(CanvasModeRailPlacement from, QPointF translation, double threshold);

// The corner kept in `defaults`; an absent or unknown text reads as topLeft and stays as it is.
CanvasModeRailPlacement stored(const UserDefaults& defaults);
// Keeps the corner's raw value in `defaults`.
bool store(UserDefaults& defaults, CanvasModeRailPlacement placement);
} // namespace canvasModeRailPlacement

inline size_t qHash(CanvasModeRailPlacement placement, size_t seed = 0) { return ::qHash(int(placement), seed); }

} // namespace tovan
