#pragma once

#include "canvas/model/CanvasWorkspaceMode.h"

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <optional>

namespace tovan {

// One entry of the docked mode menu's fan: a mode to switch to, or the target that puts the switcher
// back into its floating panel.
struct CanvasComposerModeMenuItem {
    enum class Kind { mode, restoreExternal };
    Kind kind = Kind::mode;
    CanvasWorkspaceMode mode = CanvasWorkspaceMode::canvas; // read only for a mode entry

    static CanvasComposerModeMenuItem forMode(CanvasWorkspaceMode mode) { return {Kind::mode, mode}; }
    static CanvasComposerModeMenuItem restore() { return {Kind::restoreExternal, CanvasWorkspaceMode::canvas}; }

    // "mode-<raw value>" or "restore-external".
    QString id() const;
    bool operator==(const CanvasComposerModeMenuItem& other) const
    {
        return kind == other.kind && (kind == Kind::restoreExternal || mode == other.mode);
    }
};

namespace canvasComposerModeMenu {

// The menu draws in this frame (y down); the fan opens upward around the pivot, where the collapsed
// ball and the close button sit.
inline constexpr QSizeF frameSize{224, 146};
inline constexpr QPointF pivot{112, 112};

// The restore entry first when it is offered, then mind map, notes, sources and canvas.
QList<CanvasComposerModeMenuItem> items(bool restoreOffered);
// Centres of the first min(n, 6) fan places (at least one), item 0 at the right end.
QList<QPointF> fanPositions(int count);

} // namespace canvasComposerModeMenu

} // namespace tovan
