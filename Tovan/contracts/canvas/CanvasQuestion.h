#pragma once

#include "contracts/canvas/CanvasSourceAnchor.h"
#include "foundation/Json.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QUuid>

#include <array>
#include <optional>

namespace tovan {

// How a question hangs from its parent.
enum class CanvasEdgeType { followup, tangent };

namespace canvasEdgeType {
inline constexpr std::array<CanvasEdgeType, 2> allCases{CanvasEdgeType::followup, CanvasEdgeType::tangent};
QString rawValue(CanvasEdgeType type);
std::optional<CanvasEdgeType> fromRaw(const QString& raw); // exact, case-sensitive
} // namespace canvasEdgeType
inline size_t qHash(CanvasEdgeType type, size_t seed = 0) { return qHash(canvasEdgeType::rawValue(type), seed); }

// State of a question's answer; only `ready` is a finished answer.
enum class CanvasAnswerStatus { pending, streaming, ready, stale, error };

namespace canvasAnswerStatus {
QString rawValue(CanvasAnswerStatus status);
std::optional<CanvasAnswerStatus> fromRaw(const QString& raw); // exact, case-sensitive
} // namespace canvasAnswerStatus
inline size_t qHash(CanvasAnswerStatus status, size_t seed = 0)
{
    return qHash(canvasAnswerStatus::rawValue(status), seed);
}

// One node of a notebook canvas: the question, its answer and its place in the question tree.
struct CanvasQuestion {
    QUuid id;
    QUuid canvasId;
    std::optional<QUuid> parentId;
    std::optional<CanvasEdgeType> edgeType;
    QString questionText;
    std::optional<QString> answerText;
    CanvasAnswerStatus answerStatus = CanvasAnswerStatus::pending;
    std::optional<QUuid> sourceId;
    std::optional<CanvasSourceAnchor> sourceAnchor;
    bool savedAsFlashcard = false;
    bool savedAsNote = false;
    qint64 questionRevision = 0;
    std::optional<qint64> answerRevision;
    std::optional<QString> simplerAnswerText;
    std::optional<double> layoutX; // saved top-left corner of the card, world coordinates
    std::optional<double> layoutY;
    QDateTime createdAt;
    QDateTime updatedAt;

    static CanvasQuestion decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    bool operator==(const CanvasQuestion&) const = default;

    // Creation order: ascending createdAt, equal times by the id's canonical upper-case text.
    static bool createdBefore(const CanvasQuestion& a, const CanvasQuestion& b);
    static void sortByCreation(QList<CanvasQuestion>& questions);
};

// Orders UUIDs as their canonical upper-case texts compare (QUuid's own operator< puts the variant
// first, which is a different order).
int compareUuidText(const QUuid& a, const QUuid& b);

namespace wire {
CanvasEdgeType decodeEdgeType(const JsonValueRef& ref);
CanvasAnswerStatus decodeAnswerStatus(const JsonValueRef& ref);
} // namespace wire

} // namespace tovan
