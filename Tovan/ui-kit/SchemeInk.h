#pragma once

#include "ui-kit/TovanPalette.h"

#include <QPalette>
#include <QString>

class QAbstractButton;
class QLabel;
class QWidget;

namespace tovan::schemeInk {

// Gives a palette role of `widget` a semantic colour (its alpha scaled by `alphaFactor`) of the
// scheme the widget is drawn in, and keeps it so through every later change of scheme. A role set
// by hand no longer follows the application's palette: without this it keeps the old scheme's
// colour. Calling it again for the same role replaces the colour.
void follow(QWidget* widget, QPalette::ColorRole role, SemanticColor color, double alphaFactor = 1);

// Shows the symbol `name`, `pixelSize` across, in `label`, drawn in a semantic colour of the scheme
// the label is drawn in, and draws it anew through every later change of scheme: a symbol drawn once
// into a pixmap keeps the colour it was drawn in. Calling it again replaces the symbol.
void followSymbol(QLabel* label, const QString& name, SemanticColor color, int pixelSize, double alphaFactor = 1);
// The same for the icon of `button`.
void followSymbol(QAbstractButton* button, const QString& name, SemanticColor color, double alphaFactor = 1);

} // namespace tovan::schemeInk
