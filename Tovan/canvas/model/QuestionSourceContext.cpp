/*
 * Finds the place a question came from by trying its anchor and the citations in turn. Page,
 * section and quote in one result come from the same anchor or citation and are not mixed.
 */
#include "canvas/model/QuestionSourceContext.h"

#include "foundation/TextFolding.h"

namespace tovan {

QuestionSourceContext resolveQuestionSourceContext(const CanvasQuestion& question, const QList<CanvasCitation>& citations)
{
    const std::optional<CanvasSourceAnchor>& anchor = question.sourceAnchor;
    // A missing anchor, a missing quote and a blank quote all become an empty string, so the test
    // below also proves that the anchor exists before it is read.
    const QString anchorQuote = anchor && anchor->quoteText ? text::trimmed(*anchor->quoteText) : QString();
    if (!anchorQuote.isEmpty())
        return {anchor->pageNumber, anchor->sectionLabel, anchorQuote};
    if (question.sourceId) {
        for (const CanvasCitation& citation : citations) {
            if (citation.sourceId == *question.sourceId && citation.sourceAvailable &&
                !text::trimmed(citation.quoteText).isEmpty())
                return {citation.pageNumber, citation.sectionLabel, citation.quoteText};
        }
    }
    if (!anchor)
        return {};
    return {anchor->pageNumber, anchor->sectionLabel, std::nullopt};
}

} // namespace tovan
