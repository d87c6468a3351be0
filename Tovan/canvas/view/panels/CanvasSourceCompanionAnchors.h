#pragma once

#include "canvas/model/QuestionSourceContext.h"
#include "contracts/canvas/CanvasCitation.h"
#include "contracts/canvas/CanvasQuestion.h"
#include "contracts/sources/SourceReaderContent.h"

#include <QList>
#include <QUuid>

#include <optional>

namespace tovan::canvassourcecompanion {

// The reader's anchor for a canvas question asked from `sourceID`; none for a question of another
// source or of none.
std::optional<SourceQuestionAnchor> supplementalAnchor(const CanvasQuestion& question, const QUuid& sourceID,
                                                       const QList<CanvasCitation>& questionCitations);
// Every such anchor of `questions`, in their order.
QList<SourceQuestionAnchor> supplementalQuestions(const QList<CanvasQuestion>& questions, const QUuid& sourceID,
                                                  const QList<CanvasCitation>& questionCitations);

} // namespace tovan::canvassourcecompanion
