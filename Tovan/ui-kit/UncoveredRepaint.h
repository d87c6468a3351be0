#pragma once

#include <QRegion>

class QWidget;

namespace tovan {

// A child widget whose mask shrinks uncovers what lies under it, and Qt repaints that only on the
// parent, less the parent's opaque children: a canvas drawn opaque under a masked control (the mode
// fan over the notebook canvas) would keep the control's last picture there (its shadows) until
// something repaints the whole window. This asks every widget of the window that lies under
// `uncovered` (in `widget`'s coordinates) to repaint that part, the opaque ones included.
void repaintUncovered(QWidget* widget, const QRegion& uncovered);

} // namespace tovan
