#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QUuid>

#include <algorithm>

namespace tovan {

// One place in an outline of items that name their parent: the item (index into the input), the
// entry of its parent (-1 at the top) and its depth.
struct CanvasOutlineEntry {
    qsizetype item = 0;
    qsizetype parentEntry = -1;
    int depth = 0;
};

// The outline order shared by the note tree and the principle rows, depth first, every id once:
// roots (no parent, or a parent not in the list) by position, children by position, equal positions
// in stored order; then, in stored order, each item not yet placed (cycle members, self-parents)
// heads whatever of its chain is still unplaced. Walks with its own stack, so deep chains end.
// T has `id` (QUuid), `parentId` (optional QUuid) and `position`.
template <typename T> QList<CanvasOutlineEntry> canvasOutlineOrder(const QList<T>& items)
{
    QSet<QUuid> ids;
    for (const T& item : items)
        ids.insert(item.id);
    auto byPosition = [&items](qsizetype a, qsizetype b) { return items.at(a).position < items.at(b).position; };

    QHash<QUuid, QList<qsizetype>> childrenByParent;
    QList<qsizetype> roots;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const auto& parent = items.at(i).parentId;
        if (parent)
            childrenByParent[*parent].append(i);
        if (!parent || !ids.contains(*parent))
            roots.append(i);
    }
    std::stable_sort(roots.begin(), roots.end(), byPosition);
    for (auto& group : childrenByParent)
        std::stable_sort(group.begin(), group.end(), byPosition);

    struct Frame {
        qsizetype entry;
        qsizetype nextChild;
    };
    QList<CanvasOutlineEntry> entries;
    QSet<QUuid> placed;
    const QList<qsizetype> noChildren;
    auto place = [&](qsizetype start) {
        if (placed.contains(items.at(start).id))
            return;
        placed.insert(items.at(start).id);
        entries.append(CanvasOutlineEntry{start, -1, 0});
        QList<Frame> stack{Frame{entries.size() - 1, 0}};
        while (!stack.isEmpty()) {
            Frame& top = stack.last();
            const CanvasOutlineEntry parent = entries.at(top.entry);
            const auto found = childrenByParent.constFind(items.at(parent.item).id);
            const QList<qsizetype>& group = found == childrenByParent.cend() ? noChildren : *found;
            if (top.nextChild >= group.size()) {
                stack.removeLast();
                continue;
            }
            const qsizetype child = group.at(top.nextChild++);
            if (placed.contains(items.at(child).id))
                continue;
            placed.insert(items.at(child).id);
            const qsizetype parentEntry = top.entry;
            entries.append(CanvasOutlineEntry{child, parentEntry, parent.depth + 1});
            stack.append(Frame{entries.size() - 1, 0});
        }
    };
    for (qsizetype root : roots)
        place(root);
    for (qsizetype i = 0; i < items.size(); ++i)
        place(i);
    return entries;
}

} // namespace tovan
