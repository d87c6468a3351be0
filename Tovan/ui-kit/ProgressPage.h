#pragma once

#include <QString>

class QWidget;

namespace tovan {

// An indeterminate progress indicator with its label, centred in the page.
QWidget* makeProgressPage(const QString& label, QWidget* parent);

// The spoke (0 to 11) the indicator draws brightest at `seconds` of the animation clock; the
// brightest spoke goes round once a second.
int progressIndicatorLeadSpoke(double seconds);

} // namespace tovan
