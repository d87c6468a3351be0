#pragma once

#include "foundation/Json.h"

#include <QDateTime>
#include <QString>
#include <QUuid>
#include <optional>

namespace tovan {

// One first principle of a notebook (a database row: snake_case keys).
struct CanvasPrinciple {
    QUuid id;
    QUuid canvasId;
    QUuid rootQuestionId;
    std::optional<QUuid> parentId;
    QString title;
    QString reason;
    QString status;
    qint64 position = 0;
    QDateTime updatedAt;

    static CanvasPrinciple decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    bool operator==(const CanvasPrinciple&) const = default;
};

// One link between a question and a principle (snake_case keys).
struct CanvasPrincipleEvidence {
    QUuid id;
    QUuid questionId;
    QUuid principleTopicId;
    QString relationship;
    double confidence = 0;

    static CanvasPrincipleEvidence decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    bool operator==(const CanvasPrincipleEvidence&) const = default;
};

} // namespace tovan
