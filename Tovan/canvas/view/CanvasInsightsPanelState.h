#pragma once

#include <QObject>
#include <QSet>
#include <QUuid>

#include <optional>

namespace tovan {

// What the learning record panel remembers while it is shown, shared with its rows: open notes,
// pinned principles and the one previewed principle. Each write that changes something says which id.
class CanvasInsightsPanelState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const QSet<QUuid>& expandedNoteIDs() const { return m_expandedNoteIDs; }
    bool isNoteExpanded(const QUuid& id) const { return m_expandedNoteIDs.contains(id); }
    void toggleNote(const QUuid& id);
    void expandNotes(const QList<QUuid>& ids);

    const QSet<QUuid>& expandedPrincipleIDs() const { return m_expandedPrincipleIDs; }
    bool isPrincipleExpanded(const QUuid& id) const { return m_expandedPrincipleIDs.contains(id); }
    void togglePrinciple(const QUuid& id);

    std::optional<QUuid> hoveredPrincipleID() const { return m_hoveredPrincipleID; }
    void setHoveredPrincipleID(std::optional<QUuid> id);

Q_SIGNALS:
    void noteExpansionChanged(const QUuid& id);
    void principleExpansionChanged(const QUuid& id);
    // Both the id that lost the preview and the one that took it are announced.
    void hoveredPrincipleChanged(std::optional<QUuid> previous, std::optional<QUuid> current);

private:
    QSet<QUuid> m_expandedNoteIDs;
    QSet<QUuid> m_expandedPrincipleIDs;
    std::optional<QUuid> m_hoveredPrincipleID;
};

} // namespace tovan
