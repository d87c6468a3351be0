/*
 * Turns a flat list of concepts into lookups by id, so that walks down to descendants and up to
 * ancestors go through hashes and not through the list. The constructor fills the tables;
 * afterwards only the cache behind descendantCount changes, and that from a const method. List
 * positions are what ties the tables together.
 */
#include "mindmap/model/MindMapTree.h"

namespace tovan {

MindMapTree::MindMapTree(const QList<CanvasPrinciple>& principles)
{
    const qsizetype n = principles.size();
    m_parentOf.resize(n);
    m_idOf.resize(n);
    m_indexByID.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const CanvasPrinciple& p = principles[i];
        m_idOf[i] = p.id;
        m_parentOf[i] = p.parentId;
        // The two arrays above are filled even for a repeated id, so their positions stay those of
        // the list; only the lookups skip it.
        if (m_indexByID.contains(p.id))
            continue;
        m_indexByID.insert(p.id, int(i));
        if (p.parentId)
            m_children[*p.parentId].append(int(i));
    }
    // A second pass, since a child may stand before its parent in the list.
    for (qsizetype i = 0; i < n; ++i)
        if (m_indexByID.value(m_idOf[i]) == i && m_children.contains(m_idOf[i]))
            m_parentIDs.append(m_idOf[i]);
}

const QList<int>& MindMapTree::childIndices(const QUuid& id) const
{
    static const QList<int> none;
    const auto it = m_children.constFind(id);
    return it == m_children.cend() ? none : *it;
}

QSet<QUuid> MindMapTree::descendantIDs(const QUuid& id) const
{
    QSet<QUuid> result;
    QList<int> stack = childIndices(id);
    while (!stack.isEmpty()) {
        const QUuid next = m_idOf[stack.takeLast()];
        if (result.contains(next))
            break;
        result.insert(next);
        stack.append(childIndices(next));
    }
    return result;
}

qsizetype MindMapTree::descendantCount(const QUuid& id) const
{
    // Leaves answer 0 without taking a place in the cache.
    if (!hasChildren(id))
        return 0;
    const auto it = m_descendantCounts.constFind(id);
    if (it != m_descendantCounts.cend())
        return *it;
    const qsizetype count = descendantIDs(id).size();
    m_descendantCounts.insert(id, count);
    return count;
}

QSet<QUuid> MindMapTree::ancestorIDs(const QUuid& id) const
{
    QSet<QUuid> result;
    const int start = indexOf(id);
    if (start < 0)
        return result;
    std::optional<QUuid> current = m_parentOf[start];
    while (current && !result.contains(*current)) {
        result.insert(*current);
        const int index = indexOf(*current);
        current = index < 0 ? std::nullopt : m_parentOf[index];
    }
    return result;
}

} // namespace tovan
