/*
 * Gives QTest a toString for each enum, in the enums' own namespace because it is found by
 * argument-dependent lookup; each returns a qstrdup copy, which QTest frees.
 */
#pragma once

// Failing comparisons print the notebook modes, corners and switcher presentations by name.

#include "canvas/model/CanvasModeRailPlacement.h"
#include "canvas/model/CanvasWorkspaceMode.h"

#include <QByteArray>
#include <QMetaType>

namespace tovan {

inline char* toString(CanvasModeRailPlacement placement)
{
    return qstrdup(qPrintable(canvasModeRailPlacement::rawValue(placement)));
}

inline char* toString(CanvasWorkspaceMode mode)
{
    return qstrdup(qPrintable(canvasWorkspaceMode::rawValue(mode)));
}

inline char* toString(CanvasModeSwitcherPresentation presentation)
{
    return qstrdup(presentation == CanvasModeSwitcherPresentation::compact ? "compact" : "external");
}

} // namespace tovan

// Lets these types be stored in a QVariant, as test table columns need; the macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(tovan::CanvasModeRailPlacement)
Q_DECLARE_METATYPE(tovan::CanvasWorkspaceMode)
Q_DECLARE_METATYPE(tovan::CanvasModeSwitcherPresentation)
Q_DECLARE_METATYPE(std::optional<tovan::CanvasModeRailPlacement>)
