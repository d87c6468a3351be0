/*
 * Maps accents to fixed colours and decides whether a new configuration invalidates an open menu.
 */
#include "ui-kit/TovanDropdownMenuOption.h"

namespace tovan {

QColor tovanDropdownAccentColor(TovanDropdownAccent accent)
{
    switch (accent) {
    case TovanDropdownAccent::green:
        return QColor::fromRgbF(0.07f, 0.48f, 0.23f);
    case TovanDropdownAccent::blue:
        return QColor::fromRgbF(0.12f, 0.46f, 0.92f);
    case TovanDropdownAccent::red:
        return QColor::fromRgbF(0.67f, 0.27f, 0.20f);
    }
    // Reached only for a value outside the enum; the result is an invalid QColor.
    return {};
}

bool TovanDropdownMenuConfiguration::layoutDiffers(const TovanDropdownMenuConfiguration& o) const
{
    // A new field that shapes the panel must be compared here, or an open menu would keep its old
    // layout.
    return options != o.options || clearOption != o.clearOption || maximumVisibleRows != o.maximumVisibleRows
        || allowsMultipleSelection != o.allowsMultipleSelection || closesOnSelection != o.closesOnSelection
        || preferredMenuWidth != o.preferredMenuWidth || preferredRowHeight != o.preferredRowHeight
        || menuOuterPadding != o.menuOuterPadding || menuAlignment != o.menuAlignment
        || menuPlacement != o.menuPlacement;
}

} // namespace tovan
