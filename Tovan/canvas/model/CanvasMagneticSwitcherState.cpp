/*
 * Tracks which mode the switcher shows while a pointer drags along its track, and turns the
 * release into either a delayed mode choice or a move to another corner. The drag candidate
 * overrides the mode given by the inputs from the first drag step until the choice is applied or
 * the switcher is flung. Results leave through the callbacks in the inputs, and
 * displayedModeChanged follows only a real change of the shown mode.
 */
#include "canvas/model/CanvasMagneticSwitcherState.h"

#include "canvas/model/CanvasMagneticSwitcherGeometry.h"

#include <QPointer>

#include <chrono>
#include <cmath>

namespace tovan {

CanvasMagneticSwitcherState::CanvasMagneticSwitcherState(ContinuousClock& clock, std::function<bool()> reduceMotion,
                                                         QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_reduceMotion(std::move(reduceMotion))
{
}

void CanvasMagneticSwitcherState::setInputs(CanvasMagneticSwitcherInputs inputs)
{
    const CanvasWorkspaceMode before = displayedMode();
    m_inputs = std::move(inputs);
    // While a drag candidate is set it hides the inputs, so new inputs then cause no signal.
    if (displayedMode() != before)
        Q_EMIT displayedModeChanged();
}

CanvasWorkspaceMode CanvasMagneticSwitcherState::displayedMode() const
{
    if (m_dragCandidate)
        return *m_dragCandidate;
    return m_inputs.activeMode.value_or(m_inputs.selectedMode);
}

CanvasModeRailPlacement CanvasMagneticSwitcherState::trackCorner() const
{
    return m_inputs.trackPlacement.value_or(m_inputs.placement);
}

void CanvasMagneticSwitcherState::setDragCandidate(std::optional<CanvasWorkspaceMode> mode)
{
    if (m_dragCandidate == mode)
        return;
    const CanvasWorkspaceMode before = displayedMode();
    m_dragCandidate = mode;
    if (displayedMode() != before)
        Q_EMIT displayedModeChanged();
}

// The desktop has no haptic feedback to play where the stop changes or a choice is made.

void CanvasMagneticSwitcherState::dragChanged(QPointF location, QSizeF size)
{
    setDragCandidate(canvasMagneticSwitcher::nearestMode(location, trackCorner(), size));
}

void CanvasMagneticSwitcherState::dragEnded(QPointF location, QPointF translation, QSizeF size)
{
    const double distance = std::hypot(translation.x(), translation.y());
    // Exactly 90 still counts as a choice; a translation of (60, 80) has length 100 and flings.
    if (distance <= canvasMagneticSwitcher::flingDistance) {
        commitSelection(m_dragCandidate.value_or(canvasMagneticSwitcher::nearestMode(location, trackCorner(), size)));
        return;
    }
    // Drops a choice still waiting for its delay, so that it cannot be applied after the fling.
    m_pendingSelectionID.reset();
    m_pendingTimer.cancel();
    if (m_inputs.move)
        m_inputs.move(canvasModeRailPlacement::snappedPlacement(m_inputs.placement, translation,
                                                                canvasModeRailPlacement::flingSnapThreshold));
    setDragCandidate(std::nullopt);
}

void CanvasMagneticSwitcherState::commitSelection(CanvasWorkspaceMode mode)
{
    const QUuid token = QUuid::createUuid();
    m_pendingSelectionID = token;
    // Keeps the chosen stop shown during the delay, even if no drag step came before.
    setDragCandidate(mode);
    // Asked anew for each choice; without a callback the full delay applies. A zero delay still
    // goes through the clock.
    const bool reduced = m_reduceMotion && m_reduceMotion();
    const auto delay = reduced ? ContinuousClock::Duration::zero()
                               : std::chrono::duration_cast<ContinuousClock::Duration>(
                                   std::chrono::duration<double>(canvasMagneticSwitcher::selectionDelaySeconds));
    // A newer choice replaces the timer; the token check still guards a late run.
    m_pendingTimer = m_clock.schedule(delay, [this, mode, token] { finishPendingSelection(mode, token); });
}

void CanvasMagneticSwitcherState::finishPendingSelection(CanvasWorkspaceMode mode, QUuid token)
{
    if (m_pendingSelectionID != token)
        return;
    // The owner may replace the inputs, or drop the switcher, from inside selectMode.
    const QPointer<CanvasMagneticSwitcherState> alive(this);
    // Called through a copy, because replacing m_inputs during the call would destroy the function
    // that is running.
    const auto selectMode = m_inputs.selectMode;
    if (selectMode)
        selectMode(mode);
    // If the call destroyed this object, no member may be touched any more.
    if (!alive)
        return;
    // Cleared only after selectMode, so that an owner who updates the inputs inside the call sees
    // no flicker back to the old mode. If the inputs stay unchanged, the display falls back to
    // their mode here.
    m_pendingSelectionID.reset();
    setDragCandidate(std::nullopt);
}

void CanvasMagneticSwitcherState::moveToNextCorner()
{
    if (m_inputs.move)
        m_inputs.move(canvasModeRailPlacement::next(m_inputs.placement));
}

} // namespace tovan
