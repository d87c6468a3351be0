/*
 * Flattens the principles into rows that keep each outline entry's depth, which is enough for
 * indenting, and drop its parent link.
 */
#include "canvas/model/CanvasPrincipleOutline.h"

#include "canvas/model/CanvasOutlineOrder.h"

namespace tovan {

QList<CanvasPrincipleRow> principleRows(const QList<CanvasPrinciple>& principles)
{
    QList<CanvasPrincipleRow> rows;
    for (const CanvasOutlineEntry& entry : canvasOutlineOrder(principles))
        rows.append(CanvasPrincipleRow{principles.at(entry.item), entry.depth});
    return rows;
}

} // namespace tovan
