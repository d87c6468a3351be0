#pragma once

#include "contracts/canvas/CanvasCitation.h"
#include "contracts/canvas/CanvasQuestion.h"
#include "contracts/sources/SourceReaderContent.h"

#include <QList>
#include <QUuid>

#include <optional>

namespace tovan::canvassourcecompanion {

// Where a question came from: page, section and quote, each optional. The anchor's own non-blank
// quote wins; else the first available citation of the question's source with a quote; else the
// anchor's page and section without a quote.
struct QuestionSourceContext {
    std::optional<qint64> pageNumber;
    std::optional<QString> sectionLabel;
    std::optional<QString> quote;
    bool operator==(const QuestionSourceContext&) const = default;
};
QuestionSourceContext questionSourceContext(const CanvasQuestion& question, const QList<CanvasCitation>& citations);

// The reader's anchor for a canvas question asked from `sourceID`; none for a question of another
// source or of none.
std::optional<SourceQuestionAnchor> supplementalAnchor(const CanvasQuestion& question, const QUuid& sourceID,
                                                       const QList<CanvasCitation>& questionCitations);
// Every such anchor of `questions`, in their order.
QList<SourceQuestionAnchor> supplementalQuestions(const QList<CanvasQuestion>& questions, const QUuid& sourceID,
                                                  const QList<CanvasCitation>& questionCitations);

} // namespace tovan::canvassourcecompanion
