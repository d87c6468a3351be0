#pragma once

#include "foundation/Json.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace tovan {

// A missed concept that a quiz offers to explore as a new question on a notebook's canvas.
struct QuizGapAction {
    std::optional<QUuid> id;
    QUuid principleId;
    QUuid canvasId;
    std::optional<QUuid> rootQuestionId;
    QString proposedQuestion;

    static QuizGapAction decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    friend bool operator==(const QuizGapAction&, const QuizGapAction&) = default;
};

} // namespace tovan
