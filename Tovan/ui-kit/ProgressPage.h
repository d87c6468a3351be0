#pragma once

#include <QString>

class QWidget;

namespace tovan {

// An indeterminate progress indicator with its label, centred in the page.
QWidget* makeProgressPage(const QString& label, QWidget* parent);

} // namespace tovan
