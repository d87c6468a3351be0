#pragma once

#include <QColor>

namespace tovan::composerColors {

// The composer's green: its drop highlight, the passage chip, the new-root relationship.
inline QColor composerGreen() { return QColor::fromRgbF(0.07f, 0.48f, 0.23f); }

} // namespace tovan::composerColors
