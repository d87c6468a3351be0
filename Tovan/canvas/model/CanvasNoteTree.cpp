#include "canvas/model/CanvasNoteTree.h"

#include "canvas/model/CanvasOutlineOrder.h"

namespace tovan {

CanvasNoteTree noteTree(const QList<CanvasNoteBlock>& blocks)
{
    CanvasNoteTree tree;
    // Entries come parents first, so each node's index is its entry's.
    for (const CanvasOutlineEntry& entry : canvasOutlineOrder(blocks)) {
        tree.nodes.append(CanvasNoteNode{blocks.at(entry.item), {}});
        const qsizetype index = tree.nodes.size() - 1;
        if (entry.parentEntry < 0)
            tree.roots.append(index);
        else
            tree.nodes[entry.parentEntry].children.append(index);
    }
    return tree;
}

} // namespace tovan
