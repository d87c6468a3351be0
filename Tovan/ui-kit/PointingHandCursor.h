#pragma once

class QWidget;

namespace tovan {

// Shows the pointing hand while the pointer is over `widget` (and its children that set no cursor of
// their own). The cursor area follows the widget through resizes and moves to other windows, and
// leaving it brings back whatever the view below shows, the arrow by default.
void applyPointingHandCursor(QWidget* widget);

} // namespace tovan
