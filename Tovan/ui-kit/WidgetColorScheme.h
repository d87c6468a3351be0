#pragma once

#include "ui-kit/TovanPalette.h"

#include <QWidget>

namespace tovan {

// The scheme a widget is drawn in: the one of the palette it inherits, so a subtree given a dark
// palette draws dark even while the rest of the application is light.
inline ColorScheme colorSchemeOf(const QWidget* widget)
{
    const QColor window = widget ? widget->palette().color(QPalette::Window) : TovanPalette::windowBackground();
    return window.lightnessF() < 0.5 ? ColorScheme::dark : ColorScheme::light;
}

} // namespace tovan
