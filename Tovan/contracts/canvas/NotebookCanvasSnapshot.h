/*
 * Declares the value types that make up one loaded notebook canvas. Each struct pairs a static
 * decode, which builds it from a JSON reference, with an encode that gives an ordered object back,
 * and compares member by member. The snapshot owns its parts by value in flat lists that sit side
 * by side, so questions, notes and citations are siblings here rather than children of one
 * another.
 */
#pragma once

#include "contracts/canvas/CanvasCitation.h"
#include "contracts/canvas/CanvasFollowupRecord.h"
#include "contracts/canvas/CanvasLearningGap.h"
#include "contracts/canvas/CanvasNoteBlock.h"
#include "contracts/canvas/CanvasPrinciple.h"
#include "contracts/canvas/CanvasPrincipleEvent.h"
#include "contracts/canvas/CanvasPrincipleEvidenceProjectionRecord.h"
#include "contracts/canvas/CanvasQuestion.h"
#include "foundation/Json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

namespace tovan {

struct CanvasWorkspaceSummary {
    QUuid id;
    QString name;

    static CanvasWorkspaceSummary decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    bool operator==(const CanvasWorkspaceSummary&) const = default;
};

struct CanvasNotebookSummary {
    QUuid id;
    QUuid workspaceId;
    QString title;
    QDateTime createdAt;
    QDateTime updatedAt;

    static CanvasNotebookSummary decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    bool operator==(const CanvasNotebookSummary&) const = default;
};

// A workspace source as the canvas sees it; the status words are the backend's, carried as text.
struct CanvasSourceSummary {
    QUuid id;
    QUuid workspaceId;
    QString title;
    QString mimeType;
    // Both flags start false, so a default-built summary reads as neither available nor ready to
    // cite.
    bool available = false;
    bool citationReady = false;
    QString chunkStatus;
    QString embeddingStatus;
    qint64 chunkCount = 0;
    qint64 embeddedChunkCount = 0;

    static CanvasSourceSummary decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    bool operator==(const CanvasSourceSummary&) const = default;
};

// Everything one notebook canvas loads, in one document, read whole or not at all. The contract
// fields are checked by the client that fetches it (acceptCanvasSnapshot).
struct NotebookCanvasSnapshot {
    // A default-built snapshot already holds 1 here, while the two version texts below start
    // unset.
    qint64 schemaVersion = 1;
    std::optional<QString> contractVersion;
    std::optional<QString> learningRecordContractVersion;
    CanvasWorkspaceSummary workspace;
    CanvasNotebookSummary notebook;
    QList<CanvasQuestion> questions;
    QList<CanvasSourceSummary> workspaceSources;
    QList<QUuid> linkedSourceIds;
    QList<CanvasFollowupRecord> followups;
    QList<CanvasCitation> citations;
    QList<CanvasNoteBlock> notes;
    QList<CanvasNoteEvidence> noteEvidence;
    QList<CanvasPrinciple> principles;
    QList<CanvasPrincipleEvidence> principleEvidence;
    QList<CanvasPrincipleEvent> principleEvents;
    // Unset and an empty list are different values: equality tells them apart, and has_value()
    // must be tested before the list is read. The same holds for questionGapContexts.
    std::optional<QList<CanvasPrincipleEvidenceProjectionRecord>> evidenceProjections;
    std::optional<CanvasPrincipleEvidencePolicy> evidencePolicy;
    std::optional<QDateTime> evidenceProjectedAt;
    QList<CanvasLearningGap> gaps;
    std::optional<QList<CanvasQuestionGapContext>> questionGapContexts;

    static NotebookCanvasSnapshot decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    // List members compare in order, so the same questions in another sequence make two snapshots
    // unequal.
    bool operator==(const NotebookCanvasSnapshot&) const = default;
};

} // namespace tovan
