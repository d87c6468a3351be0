/*
 * Builds notes test data in layers: id turns a small number and a kind letter into a UUID, block
 * and its shorthands section and question fill in a NoteBlock around such ids, and record gathers
 * blocks, links and questions into one WorkspaceLearningRecord. The kind letter keeps number
 * spaces apart, so block 1, question 1 and link 1 have different ids. A link therefore finds its
 * ends by number alone.
 */
#pragma once

// Small learning records for the notes tests: blocks named by a short number, so a case reads as
// its tree.

#include "backend/repositories/WorkspaceLearningRecord.h"
#include "foundation/UuidText.h"

#include <QMetaType>
#include <QString>

namespace tovan::test::notes {

// The letter fills the first group and n is zero-padded in decimal: id(12, 'd') is
// dddddddd-0000-4000-8000-000000000012. The parse result is dereferenced unchecked, so kind must
// be a hex digit and n non-negative.
inline QUuid id(int n, char kind = 'b')
{
    return *uuid::parse(QStringLiteral("%1%1%1%1%1%1%1%1-0000-4000-8000-%2")
                            .arg(QLatin1Char(kind))
                            .arg(n, 12, 10, QLatin1Char('0')));
}
inline const QUuid kCanvasA = id(1, 'c');
inline const QUuid kCanvasB = id(2, 'c');
inline const QUuid kWorkspace = id(1, 'a');

inline NoteBlock block(int n, NoteBlockKind kind, std::optional<int> parent = std::nullopt, qint64 position = 0,
                       const QUuid& canvas = kCanvasA, const QString& body = {})
{
    NoteBlock b;
    b.id = id(n);
    b.canvasID = canvas;
    if (parent)
        b.parentID = id(*parent);
    b.blockKey = QStringLiteral("k%1").arg(n);
    b.kind = kind;
    b.title = QStringLiteral("Block %1").arg(n);
    // Only a null body gets the default text; an empty but non-null string stays empty.
    b.bodyMarkdown = body.isNull() ? QStringLiteral("Body of %1.").arg(n) : body;
    b.position = position;
    return b;
}
inline NoteBlock section(int n, std::optional<int> parent = std::nullopt, qint64 position = 0)
{
    return block(n, NoteBlockKind::section, parent, position);
}
inline NoteBlock question(int n, std::optional<int> parent = std::nullopt, qint64 position = 0)
{
    return block(n, NoteBlockKind::question, parent, position);
}

inline NoteEvidenceQuestion evidenceQuestion(int n, const QUuid& canvas = kCanvasA)
{
    return {id(n, 'd'), canvas, QStringLiteral("Question %1?").arg(n), std::nullopt};
}
inline NoteEvidenceLink link(int n, int blockNumber, int questionNumber, const QUuid& canvas = kCanvasA)
{
    return {id(n, 'e'), canvas, id(questionNumber, 'd'), id(blockNumber)};
}

inline WorkspaceLearningRecord record(QList<NoteBlock> blocks, const QUuid& canvas = kCanvasA,
                                      QList<NoteEvidenceLink> links = {}, QList<NoteEvidenceQuestion> questions = {})
{
    WorkspaceLearningRecord r;
    r.canvasID = canvas;
    r.canvasTitle = canvas == kCanvasA ? QStringLiteral("Cells") : QStringLiteral("Membranes");
    // Overwrites whatever canvas a block was built with, while links and questions keep theirs, so
    // pass those the same canvas.
    for (NoteBlock& b : blocks)
        b.canvasID = canvas;
    r.blocks = std::move(blocks);
    r.evidenceLinks = std::move(links);
    // Keyed by id: of two questions with one number, the later wins.
    for (const NoteEvidenceQuestion& q : questions)
        r.evidenceQuestions.insert(q.id, q);
    return r;
}

} // namespace tovan::test::notes

Q_DECLARE_METATYPE(QList<tovan::NoteBlock>)
Q_DECLARE_METATYPE(QList<tovan::WorkspaceLearningRecord>)
Q_DECLARE_METATYPE(std::optional<QUuid>)
Q_DECLARE_METATYPE(QList<tovan::NoteEvidenceLink>)
Q_DECLARE_METATYPE(QList<tovan::NoteEvidenceQuestion>)
