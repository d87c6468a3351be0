/*
 * Turns the flat block list of a record into a forest held in one node array, walks that forest,
 * and picks the questions that back a block. tree sorts and groups the blocks, then places them
 * depth first; flatten replays the result as node and depth pairs, from which defaultExpandedIDs
 * chooses the blocks to open. Nodes refer to each other by index, and both walks keep their own
 * stack instead of recursing.
 */
#include "notes/model/NoteDocumentNode.h"

#include "foundation/UuidText.h"

#include <QHash>

#include <algorithm>
#include <utility>

namespace tovan {

namespace notesOrder {
QString idKey(const QUuid& id) { return uuid::upper(id); }
} // namespace notesOrder

namespace {
namespace notedocument_detail {

struct Kept {
    qsizetype block; // index into the input
    QString key;
};

} // namespace notedocument_detail
} // namespace

NoteDocumentForest NoteDocumentNode::tree(const QList<NoteBlock>& blocks)
{
    using notedocument_detail::Kept;
    QList<Kept> kept;
    kept.reserve(blocks.size());
    for (qsizetype i = 0; i < blocks.size(); ++i)
        if (blocks[i].kind == NoteBlockKind::section || blocks[i].kind == NoteBlockKind::question)
            kept.append({i, notesOrder::idKey(blocks[i].id)});
    // Blocks equal in both position and id keep their input order, because the sort is stable.
    std::stable_sort(kept.begin(), kept.end(), [&](const Kept& a, const Kept& b) {
        const qint64 pa = blocks[a.block].position, pb = blocks[b.block].position;
        if (pa != pb)
            return pa < pb;
        return a.key < b.key;
    });

    // Both kinds of group are filled in sorted order, so siblings need no sort of their own.
    QList<qsizetype> rootGroup;
    QHash<QUuid, QList<qsizetype>> childGroups; // parent id → kept blocks, sorted order
    for (const Kept& k : kept) {
        const NoteBlock& b = blocks[k.block];
        if (b.parentID)
            childGroups[*b.parentID].append(k.block);
        else
            rootGroup.append(k.block);
    }

    NoteDocumentForest forest;
    forest.nodes.reserve(kept.size());
    QSet<QUuid> placed;
    placed.reserve(kept.size());
    // Depth first with a stack of (block, parent node); a block met a second time yields nothing.
    QList<std::pair<qsizetype, qsizetype>> stack;
    const auto build = [&](qsizetype start) {
        stack.append({start, -1});
        while (!stack.isEmpty()) {
            const auto [block, parent] = stack.takeLast();
            const NoteBlock& b = blocks[block];
            // Tested when a block is taken off the stack, which also ends parent cycles. With A
            // and B as each other's parent, build(A) places A at the top and B below it, then
            // meets A again and skips it.
            if (placed.contains(b.id))
                continue;
            placed.insert(b.id);
            forest.nodes.append(NoteDocumentNode{b, {}});
            // An index stays valid when a later append moves the array; a reference to the node
            // would not.
            const qsizetype index = forest.nodes.size() - 1;
            if (parent < 0)
                forest.roots.append(index);
            else
                forest.nodes[parent].children.append(index);
            const auto group = childGroups.constFind(b.id);
            if (group == childGroups.cend())
                continue;
            // Pushed last to first, so that the first sibling is taken off the stack first.
            for (auto it = group->crbegin(); it != group->crend(); ++it)
                stack.append({*it, index});
        }
    };
    for (qsizetype root : rootGroup)
        build(root);
    // Listed before any of them is built, so an entry may be placed by an earlier one's build; its
    // own build then adds nothing.
    QList<qsizetype> unreached;
    for (const Kept& k : kept)
        if (!placed.contains(blocks[k.block].id))
            unreached.append(k.block);
    for (qsizetype block : unreached)
        build(block);
    return forest;
}

QList<NoteDocumentNode::Entry> NoteDocumentNode::flatten(const NoteDocumentForest& forest)
{
    QList<Entry> entries;
    entries.reserve(forest.nodes.size());
    QList<Entry> stack;
    for (auto it = forest.roots.crbegin(); it != forest.roots.crend(); ++it)
        stack.append({*it, 0});
    // Needs no check for repeats, since tree gives a node at most one parent and no cycles.
    while (!stack.isEmpty()) {
        const Entry entry = stack.takeLast();
        entries.append(entry);
        const QList<qsizetype>& children = forest.node(entry.node).children;
        for (auto it = children.crbegin(); it != children.crend(); ++it)
            stack.append({*it, entry.depth + 1});
    }
    return entries;
}

QSet<QUuid> NoteDocumentNode::defaultExpandedIDs(const NoteDocumentForest& forest)
{
    QSet<QUuid> ids;
    for (const Entry& entry : flatten(forest)) {
        const NoteBlock& b = forest.node(entry.node).block;
        // With section S at the top holding question Q and section T, S (depth 0) and Q (depth 1)
        // open, while T (depth 1) stays closed.
        const bool open = b.kind == NoteBlockKind::section ? entry.depth == 0 : entry.depth <= 1;
        if (open)
            ids.insert(b.id);
    }
    return ids;
}

QList<NoteEvidenceQuestion> evidenceQuestions(const QUuid& blockID, const WorkspaceLearningRecord& record)
{
    QList<NoteEvidenceQuestion> result;
    QSet<QUuid> seen;
    for (const NoteEvidenceLink& link : record.evidenceLinks) {
        if (link.noteBlockID != blockID || seen.contains(link.questionID))
            continue;
        // The first link to a question decides, even when it fails the checks below.
        seen.insert(link.questionID);
        const auto question = record.evidenceQuestions.constFind(link.questionID);
        if (question == record.evidenceQuestions.cend())
            continue;
        // If the first link to a question names another canvas, a later link with the right one
        // does not bring the question back.
        if (question->canvasID == record.canvasID && link.canvasID == record.canvasID)
            result.append(*question);
    }
    return result;
}

} // namespace tovan
