#pragma once

#include "contracts/canvas/CanvasCitation.h"
#include "contracts/canvas/CanvasQuestion.h"

#include <QList>
#include <QString>

#include <optional>

namespace tovan {

// Where a question came from in its source: page, section and quote, each optional. Every view that
// names the place (card, thread panel, source companion) formats its own text from it.
struct QuestionSourceContext {
    std::optional<qint64> pageNumber;
    std::optional<QString> sectionLabel;
    std::optional<QString> quote;

    bool operator==(const QuestionSourceContext&) const = default;
};

// The anchor's trimmed quote wins; else the first citation of the question's own source that is
// still available and quotes something (its quote as saved); else the anchor's page and section.
QuestionSourceContext resolveQuestionSourceContext(const CanvasQuestion& question, const QList<CanvasCitation>& citations);

} // namespace tovan
