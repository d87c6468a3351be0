#pragma once

#include "ui-kit/TovanPalette.h"

#include <QPalette>

class QWidget;

namespace tovan::schemeInk {

// Gives a palette role of `widget` a semantic colour (its alpha scaled by `alphaFactor`) of the
// scheme the widget is drawn in, and keeps it so through every later change of scheme. A role set
// by hand no longer follows the application's palette: without this it keeps the old scheme's
// colour. Calling it again for the same role replaces the colour.
void follow(QWidget* widget, QPalette::ColorRole role, SemanticColor color, double alphaFactor = 1);

} // namespace tovan::schemeInk
