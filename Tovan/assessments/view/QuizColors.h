#pragma once

#include "ui-kit/TovanPalette.h"

#include <QColor>

class QWidget;

namespace tovan {

// The colours every quiz screen shares.
// The window's background: the label colour of the primary quiz buttons.
QColor quizWindowBackground(ColorScheme scheme);
// A deep red (the fill of a saved assessment's "Retake" button).
QColor quizAccentRed();

namespace quizLook {
// A semantic colour in the scheme `widget` is drawn in.
QColor role(SemanticColor color, const QWidget* widget);
QColor role(SemanticColor color, const QWidget* widget, double alpha);
} // namespace quizLook

} // namespace tovan
