#pragma once

#include "canvas/model/CanvasModeRailPlacement.h"
#include "canvas/model/CanvasWorkspaceMode.h"
#include "foundation/ContinuousClock.h"

#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QUuid>

#include <functional>
#include <optional>

namespace tovan {

// What the floating switcher is given by its owner: the modes to show, its corner, and the two
// requests it can make. The switcher only asks; the owner applies and passes the new values back.
struct CanvasMagneticSwitcherInputs {
    CanvasWorkspaceMode selectedMode = CanvasWorkspaceMode::canvas;
    std::optional<CanvasWorkspaceMode> activeMode;
    CanvasModeRailPlacement placement = CanvasModeRailPlacement::topLeft;
    // The corner whose geometry the track uses; none: `placement`.
    std::optional<CanvasModeRailPlacement> trackPlacement;
    std::function<void(CanvasWorkspaceMode)> selectMode;
    std::function<void(CanvasModeRailPlacement)> move;
};

// The switcher's own state: the stop under a drag (or just chosen and not yet applied) and the token
// of the one choice that may still be applied. A chosen stop shows at once and is handed to
// `selectMode` a moment later, so the ring visibly lands first; a newer choice or a fling drops it.
class CanvasMagneticSwitcherState : public QObject {
    Q_OBJECT
public:
    // `reduceMotion` is read at each choice: under it the choice is applied on the next turn.
    CanvasMagneticSwitcherState(ContinuousClock& clock, std::function<bool()> reduceMotion, QObject* parent = nullptr);

    void setInputs(CanvasMagneticSwitcherInputs inputs);
    const CanvasMagneticSwitcherInputs& inputs() const { return m_inputs; }

    std::optional<CanvasWorkspaceMode> dragCandidate() const { return m_dragCandidate; }
    std::optional<QUuid> pendingSelectionID() const { return m_pendingSelectionID; }
    // The drag candidate, else the active mode, else the selected one: the stop drawn as chosen.
    CanvasWorkspaceMode displayedMode() const;
    CanvasModeRailPlacement trackCorner() const;

    // A drag moved to `location` (view coordinates of a view of `size`).
    void dragChanged(QPointF location, QSizeF size);
    // A drag ended at `location` after moving by `translation`.
    void dragEnded(QPointF location, QPointF translation, QSizeF size);
    // A stop was clicked, or a short drag ended on it.
    void commitSelection(CanvasWorkspaceMode mode);
    void moveToNextCorner();

Q_SIGNALS:
    // The displayed mode changed; views animate the stops with the switcher's spring.
    void displayedModeChanged();

private:
    void setDragCandidate(std::optional<CanvasWorkspaceMode> mode);
    void finishPendingSelection(CanvasWorkspaceMode mode, QUuid token);

    ContinuousClock& m_clock;
    std::function<bool()> m_reduceMotion;
    CanvasMagneticSwitcherInputs m_inputs;
    std::optional<CanvasWorkspaceMode> m_dragCandidate;
    std::optional<QUuid> m_pendingSelectionID;
    ClockTimer m_pendingTimer;
};

} // namespace tovan
