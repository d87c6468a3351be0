#pragma once

#include "contracts/canvas/CanvasPrinciple.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QUuid>

#include <optional>

namespace tovan {

// The parent links of one principle list, indexed once so that tree questions asked per card or per
// redraw do not scan the whole list. Where the list repeats an id, its first entry stands and the
// later ones are left out.
class MindMapTree {
public:
    MindMapTree() = default;
    explicit MindMapTree(const QList<CanvasPrinciple>& principles);

    // The principles whose parentId is `id`, as positions in the list, in list order. `id` need not
    // name a principle of the list.
    const QList<int>& childIndices(const QUuid& id) const;
    bool hasChildren(const QUuid& id) const { return m_children.contains(id); }
    // Index in the list of the principle with this id (its first entry), or -1.
    int indexOf(const QUuid& id) const { return m_indexByID.value(id, -1); }
    bool contains(const QUuid& id) const { return m_indexByID.contains(id); }

    // Everything reached below `id` through parent links, `id` itself only through a cycle. The walk
    // is depth first and ends where it meets an id it already holds.
    QSet<QUuid> descendantIDs(const QUuid& id) const;
    // The number of descendantIDs, remembered per id.
    qsizetype descendantCount(const QUuid& id) const;
    // Up the parent links from `id`'s parent, ending at a missing parent, an id that names no
    // principle (kept) or the first repeat. Empty for an id the list does not hold.
    QSet<QUuid> ancestorIDs(const QUuid& id) const;
    // The ids of the principles that have at least one child, in list order.
    const QList<QUuid>& parentIDs() const { return m_parentIDs; }

private:
    QList<std::optional<QUuid>> m_parentOf; // per list index of a kept entry
    QList<QUuid> m_idOf;
    QHash<QUuid, int> m_indexByID;
    QHash<QUuid, QList<int>> m_children;
    QList<QUuid> m_parentIDs;
    mutable QHash<QUuid, qsizetype> m_descendantCounts;
};

} // namespace tovan
