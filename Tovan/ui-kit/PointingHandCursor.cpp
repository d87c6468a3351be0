#include "ui-kit/PointingHandCursor.h"

#include <QWidget>

namespace tovan {

void applyPointingHandCursor(QWidget* widget)
{
    // Qt keeps a widget's cursor area in step with its geometry and window, which is all the
    // continuous-hover plus cursor-rectangle pairing is there to guarantee.
    if (widget)
        widget->setCursor(Qt::PointingHandCursor);
}

} // namespace tovan
