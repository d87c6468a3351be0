#pragma once

#include <QColor>
#include <QList>

namespace tovan {

// The sixteen palettes of the workspace emblem: a pale tile, three ring colours of one hue at
// different depths, and a saturated core.
struct WorkspaceOrbitPalette {
    struct Value {
        QColor background;
        QList<QColor> ringColors;
        QColor core;
    };
    static const QList<Value>& palettes();
};

} // namespace tovan
