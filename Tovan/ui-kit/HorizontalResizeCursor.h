#pragma once

class QWidget;

namespace tovan {

// Shows the left-right resize cursor while the pointer is over `widget`. The cursor area follows the
// widget through resizes and moves to other windows; it takes no events of its own, so clicks and
// drags on the widget reach the widget's own handlers.
void applyHorizontalResizeCursor(QWidget* widget);

} // namespace tovan
