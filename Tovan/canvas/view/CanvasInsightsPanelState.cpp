/*
 * Keeps two id sets and one optional id, and emits after the write, so a slot that reads the state
 * back sees the new value.
 */
#include "canvas/view/CanvasInsightsPanelState.h"

namespace tovan {

void CanvasInsightsPanelState::toggleNote(const QUuid& id)
{
    // QSet::remove returns whether the id was present, so a failed removal means it has to be
    // inserted.
    if (!m_expandedNoteIDs.remove(id))
        m_expandedNoteIDs.insert(id);
    emit noteExpansionChanged(id);
}

void CanvasInsightsPanelState::expandNotes(const QList<QUuid>& ids)
{
    for (const QUuid& id : ids) {
        if (m_expandedNoteIDs.contains(id))
            continue;
        m_expandedNoteIDs.insert(id);
        emit noteExpansionChanged(id);
    }
}

void CanvasInsightsPanelState::togglePrinciple(const QUuid& id)
{
    if (!m_expandedPrincipleIDs.remove(id))
        m_expandedPrincipleIDs.insert(id);
    emit principleExpansionChanged(id);
}

void CanvasInsightsPanelState::setHoveredPrincipleID(std::optional<QUuid> id)
{
    // Equal ids, or none twice, emit nothing.
    if (id == m_hoveredPrincipleID)
        return;
    const auto previous = m_hoveredPrincipleID;
    m_hoveredPrincipleID = id;
    emit hoveredPrincipleChanged(previous, id);
}

} // namespace tovan
