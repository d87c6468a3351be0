#include "ui-kit/HorizontalResizeCursor.h"

#include <QWidget>

namespace tovan {

void applyHorizontalResizeCursor(QWidget* widget)
{
    // A widget's cursor covers exactly its own rectangle, wherever it moves or however it is sized.
    if (widget)
        widget->setCursor(Qt::SizeHorCursor);
}

} // namespace tovan
