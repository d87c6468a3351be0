#pragma once

#include "contracts/canvas/CanvasNoteBlock.h"

#include <QList>

namespace tovan {

// One block of the note outline with the indices (into CanvasNoteTree::nodes) of its children, in
// display order.
struct CanvasNoteNode {
    CanvasNoteBlock block;
    QList<qsizetype> children;

    bool operator==(const CanvasNoteNode&) const = default;
};

// The outline of a notebook's note blocks: every block placed exactly once. Kept flat so that
// neither building, copying nor destroying it recurses, however deep the chain.
struct CanvasNoteTree {
    QList<CanvasNoteNode> nodes; // in placement order (depth first)
    QList<qsizetype> roots;      // top-level nodes in display order

    const CanvasNoteNode& node(qsizetype index) const { return nodes.at(index); }
};

// Every block placed once (ids), in the outline order of canvasOutlineOrder: roots are the blocks
// without a parent or whose parent is not in the list, by position; children
// by position under their parent; equal positions keep the list's order. Blocks whose parent chain
// never reaches a root (cycles, self-parents) follow the rooted trees in list order, each heading
// whatever of its chain is not placed yet.
CanvasNoteTree noteTree(const QList<CanvasNoteBlock>& blocks);

} // namespace tovan
