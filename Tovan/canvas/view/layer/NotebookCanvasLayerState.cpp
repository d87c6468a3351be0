/*
 * Stores the view values that several parts of the canvas share and tells listeners when one
 * changes. Setters hand the new value to storeLayerState, which compares, stores and then emits,
 * so a slot that reads the getter already sees the new value. Reduced motion has a second source,
 * the desktop preference, which counts only until setReduceMotion is called.
 */
#include "canvas/view/layer/NotebookCanvasLayerState.h"

#include "ui-kit/TovanMotionPreference.h"

namespace tovan {

namespace {
namespace notebookCanvasLayerStateDetail {
// T is deduced from both field and value, so the two must have the same type. A slot that writes
// the same value back stops at the comparison, which keeps two-way bindings from looping.
template <typename T, typename Signal>
void storeLayerState(NotebookCanvasLayerState* state, T& field, T value, Signal signal)
{
    if (field == value)
        return;
    field = std::move(value);
    Q_EMIT(state->*signal)();
}
} // namespace notebookCanvasLayerStateDetail
} // namespace

using notebookCanvasLayerStateDetail::storeLayerState;

NotebookCanvasLayerState::NotebookCanvasLayerState(QObject* parent)
    : QObject(parent), m_reduceMotion(TovanMotionPreference::shared().reduceMotion())
{
    connect(&TovanMotionPreference::shared(), &TovanMotionPreference::reduceMotionChanged, this, [this](bool reduce) {
        if (!m_reduceMotionSet)
            storeLayerState(this, m_reduceMotion, reduce, &NotebookCanvasLayerState::reduceMotionChanged);
    });
}

void NotebookCanvasLayerState::setViewport(const CanvasViewport& value)
{
    storeLayerState(this, m_viewport, value, &NotebookCanvasLayerState::viewportChanged);
}
void NotebookCanvasLayerState::setViewportInitialized(bool value)
{
    storeLayerState(this, m_viewportInitialized, value, &NotebookCanvasLayerState::viewportInitializedChanged);
}
void NotebookCanvasLayerState::setBrowsedRootID(std::optional<QUuid> value)
{
    storeLayerState(this, m_browsedRootID, std::move(value), &NotebookCanvasLayerState::browsedRootIDChanged);
}
void NotebookCanvasLayerState::setCollapsedBranchIDs(QSet<QUuid> value)
{
    storeLayerState(this, m_collapsedBranchIDs, std::move(value), &NotebookCanvasLayerState::collapsedBranchIDsChanged);
}
void NotebookCanvasLayerState::toggleBranchCollapse(const QUuid& id, bool isCollapsed)
{
    // Work on a copy: editing the member in place would leave nothing for the comparison to
    // notice, and no signal would go out.
    QSet<QUuid> next = m_collapsedBranchIDs;
    if (isCollapsed)
        next.remove(id);
    else
        next.insert(id);
    setCollapsedBranchIDs(std::move(next));
}
void NotebookCanvasLayerState::setCanvasSearchVisible(bool value)
{
    storeLayerState(this, m_canvasSearchVisible, value, &NotebookCanvasLayerState::canvasSearchVisibleChanged);
}
void NotebookCanvasLayerState::setSearchFocused(bool value)
{
    storeLayerState(this, m_searchFocused, value, &NotebookCanvasLayerState::searchFocusedChanged);
}
void NotebookCanvasLayerState::setReduceMotion(bool value)
{
    // Set before the comparison, so even a value equal to the current one ends the following of
    // the desktop.
    m_reduceMotionSet = true;
    storeLayerState(this, m_reduceMotion, value, &NotebookCanvasLayerState::reduceMotionChanged);
}
void NotebookCanvasLayerState::setViewportSize(QSizeF value)
{
    // QSizeF compares with a small tolerance, so mere rounding noise is not announced.
    storeLayerState(this, m_viewportSize, value, &NotebookCanvasLayerState::viewportSizeChanged);
}

} // namespace tovan
