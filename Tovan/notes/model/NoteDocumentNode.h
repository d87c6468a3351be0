#pragma once

#include "backend/repositories/WorkspaceLearningRecord.h"

#include <QList>
#include <QSet>
#include <QUuid>

namespace tovan {

struct NoteDocumentForest;

// One section or question block of a notes document with the indices (into
// NoteDocumentForest::nodes) of its children, in display order. Kept flat, so that neither building,
// walking, copying nor destroying a forest recurses, however deep a parent chain from the backend.
struct NoteDocumentNode {
    NoteBlock block;
    QList<qsizetype> children;

    QUuid id() const { return block.id; }

    // The forest of one record's blocks: sections and questions only, siblings by position and then
    // by upper-case id text; the true roots first, then each block not reached from them (missing,
    // overview or terms parent; a parent cycle) with what it reaches. Every block once.
    static NoteDocumentForest tree(const QList<NoteBlock>& blocks);
    // Pre-order: each node before its children, depth 0 at the top.
    struct Entry {
        qsizetype node;
        int depth;
        friend bool operator==(const Entry&, const Entry&) = default;
    };
    static QList<Entry> flatten(const NoteDocumentForest& forest);
    // Top-level sections, and other blocks on the first two levels.
    static QSet<QUuid> defaultExpandedIDs(const NoteDocumentForest& forest);

    friend bool operator==(const NoteDocumentNode&, const NoteDocumentNode&) = default;
};

struct NoteDocumentForest {
    QList<NoteDocumentNode> nodes; // in placement order (pre-order)
    QList<qsizetype> roots;        // top-level nodes in display order

    const NoteDocumentNode& node(qsizetype index) const { return nodes.at(index); }
    bool isEmpty() const { return roots.isEmpty(); }
};

// The canvas questions that support one block: first link per question decides, link order kept;
// the question and the link must both be the record's canvas.
QList<NoteEvidenceQuestion> evidenceQuestions(const QUuid& blockID, const WorkspaceLearningRecord& record);

namespace notesOrder {
// The ordering key every tie falls back on: the id's upper-case text.
QString idKey(const QUuid& id);
} // namespace notesOrder

} // namespace tovan
