#include "canvas/model/CanvasNoteTree.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace tovan {

namespace {
namespace canvasnotetree_detail {

struct Frame {
    qsizetype block;     // index into the input
    qsizetype node;      // index into the tree's nodes
    qsizetype nextChild; // position in the block's sorted child group
};

} // namespace canvasnotetree_detail
} // namespace

CanvasNoteTree noteTree(const QList<CanvasNoteBlock>& blocks)
{
    using canvasnotetree_detail::Frame;
    QSet<QUuid> ids;
    for (const CanvasNoteBlock& block : blocks)
        ids.insert(block.id);

    auto byPosition = [&blocks](qsizetype a, qsizetype b) { return blocks.at(a).position < blocks.at(b).position; };

    QHash<QUuid, QList<qsizetype>> childrenByParent;
    QList<qsizetype> roots;
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        const auto& parent = blocks.at(i).parentId;
        if (!parent || !ids.contains(*parent))
            roots.append(i);
        else
            childrenByParent[*parent].append(i);
    }
    std::stable_sort(roots.begin(), roots.end(), byPosition);
    for (auto& group : childrenByParent)
        std::stable_sort(group.begin(), group.end(), byPosition);

    CanvasNoteTree tree;
    QList<bool> placed(blocks.size(), false);
    static const QList<qsizetype> noChildren;

    // Depth first from `start`, each block placed once; an explicit stack instead of recursion.
    auto place = [&](qsizetype start) {
        if (placed.at(start))
            return;
        placed[start] = true;
        tree.nodes.append(CanvasNoteNode{blocks.at(start), {}});
        tree.roots.append(tree.nodes.size() - 1);
        QList<Frame> stack{Frame{start, tree.nodes.size() - 1, 0}};
        while (!stack.isEmpty()) {
            Frame& top = stack.last();
            const auto found = childrenByParent.constFind(blocks.at(top.block).id);
            const QList<qsizetype>& group = found == childrenByParent.cend() ? noChildren : *found;
            if (top.nextChild >= group.size()) {
                stack.removeLast();
                continue;
            }
            const qsizetype child = group.at(top.nextChild++);
            if (placed.at(child))
                continue;
            placed[child] = true;
            tree.nodes.append(CanvasNoteNode{blocks.at(child), {}});
            const qsizetype childNode = tree.nodes.size() - 1;
            tree.nodes[top.node].children.append(childNode);
            stack.append(Frame{child, childNode, 0});
        }
    };

    for (qsizetype root : roots)
        place(root);
    for (qsizetype i = 0; i < blocks.size(); ++i)
        place(i);
    return tree;
}

} // namespace tovan
