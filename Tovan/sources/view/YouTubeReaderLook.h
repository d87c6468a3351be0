#pragma once

#include "ui-kit/TovanPalette.h"

#include <QColor>

// The video reader's one green, and the same green lifted where it is ink on the dark scheme.
namespace tovan::youTubeReaderLook {

inline QColor accent() { return QColor::fromRgbF(0.2f, 0.44f, 0.31f); }
inline QColor accentInk()
{
    return TovanPalette::isDark() ? TovanPalette::liftedForContrast(accent(), TovanPalette::textBackground()) : accent();
}

} // namespace tovan::youTubeReaderLook
