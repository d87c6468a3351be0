#pragma once

#include "contracts/canvas/CanvasQuestion.h"
#include "contracts/canvas/CanvasSourceAnchor.h"
#include "foundation/Json.h"

#include <QString>
#include <QUuid>
#include <optional>

namespace tovan {

// Asks the backend to create a question on a canvas and answer it (answered as a stream).
struct CanvasQuestionCreateRequest {
    qint64 schemaVersion = 1;
    QString contractVersion = QStringLiteral("claim-citations-v1");
    QUuid canvasId;
    QString questionText;
    QUuid idempotencyKey;
    std::optional<QUuid> parentId;
    std::optional<CanvasEdgeType> edgeType;
    std::optional<QUuid> sourceId;
    std::optional<CanvasSourceAnchor> sourceAnchor;
    std::optional<double> layoutX;
    std::optional<double> layoutY;
    std::optional<QUuid> principleId;
    std::optional<QUuid> gapId;

    static CanvasQuestionCreateRequest decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    bool operator==(const CanvasQuestionCreateRequest&) const = default;
};

// The bare contract body of the calls that need nothing else (simpler answer, follow-up backfill).
struct QuestionAnswerContractRequest {
    qint64 schemaVersion = 1;
    QString contractVersion = QStringLiteral("claim-citations-v1");

    OrderedJsonObject encode() const;
    bool operator==(const QuestionAnswerContractRequest&) const = default;
};

} // namespace tovan
