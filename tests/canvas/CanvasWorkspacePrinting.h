/*
 * Gives two enums a heap-allocated text form and a metatype, the latter so that they can be held
 * in a QVariant, for example as a test data column.
 */
#pragma once

// Failing comparisons print the canvas area's layouts by name.

#include "canvas/model/CanvasWorkspaceLayout.h"

#include <QByteArray>
#include <QMetaType>

namespace tovan {

// QTest finds this by argument-dependent lookup, as it shares the enum's namespace; the string is
// freed with delete[].
inline char* toString(CanvasWorkspaceLayout layout)
{
    switch (layout) {
    case CanvasWorkspaceLayout::sourceSplit:
        return qstrdup("sourceSplit");
    case CanvasWorkspaceLayout::learningRecordSplit:
        return qstrdup("learningRecordSplit");
    case CanvasWorkspaceLayout::canvas:
        return qstrdup("canvas");
    }
    return qstrdup("?");
}

inline char* toString(canvasPaneSplit::Adjustment adjustment)
{
    return qstrdup(adjustment == canvasPaneSplit::Adjustment::increment ? "increment" : "decrement");
}

} // namespace tovan

Q_DECLARE_METATYPE(tovan::CanvasWorkspaceLayout)
Q_DECLARE_METATYPE(tovan::canvasPaneSplit::Adjustment)
