/*
 * Turns canvas questions into the anchors that the source reader works with. supplementalQuestions
 * walks a list and supplementalAnchor handles one question: it rejects a question from another
 * source, narrows the citations to that question, lets resolveQuestionSourceContext choose quote,
 * page and section, and takes the finer position from the question's stored anchor. Nothing is
 * kept between calls, so a changed question or citation needs a fresh call.
 */
#include "canvas/view/panels/CanvasSourceCompanionAnchors.h"

namespace tovan::canvassourcecompanion {

namespace canvasSourceCompanionAnchorsDetail {
QString trimmedQuote(const std::optional<QString>& text)
{
    // Missing text and text of blanks both come out empty, so one isEmpty test covers both.
    return text ? text->trimmed() : QString();
}
} // namespace canvasSourceCompanionAnchorsDetail

std::optional<SourceQuestionAnchor> supplementalAnchor(const CanvasQuestion& question, const QUuid& sourceID,
                                                       const QList<CanvasCitation>& questionCitations)
{
    using canvasSourceCompanionAnchorsDetail::trimmedQuote;
    if (!question.sourceId || *question.sourceId != sourceID)
        return std::nullopt;
    const QString anchorQuote = question.sourceAnchor ? trimmedQuote(question.sourceAnchor->quoteText) : QString();
    // The list passed in may mix citations of several questions; another question's passage must
    // not supply this one's quote or page.
    QList<CanvasCitation> own;
    for (const CanvasCitation& c : questionCitations)
        if (c.questionId == question.id)
            own.append(c);
    const QuestionSourceContext context = resolveQuestionSourceContext(question, own);

    SourceQuestionAnchor result;
    result.questionID = question.id;
    result.notebookID = question.canvasId;
    result.sourceID = sourceID;
    result.questionText = question.questionText;
    result.quoteText = context.quote.value_or(QString());
    result.locator.pageNumber = context.pageNumber;
    result.locator.sectionLabel = context.sectionLabel;
    // Times and offsets belong to the anchor's own passage, so only with its quote.
    if (!anchorQuote.isEmpty()) {
        // A non-empty anchorQuote implies that sourceAnchor is set, so these reads need no check
        // of their own.
        result.locator.timestamp = question.sourceAnchor->timestamp;
        result.locator.startOffset = question.sourceAnchor->startOffset;
        result.locator.endOffset = question.sourceAnchor->endOffset;
    }
    // Unlike the times and offsets, the annotation link is kept even when the anchor's quote is
    // blank.
    if (question.sourceAnchor)
        result.annotationID = question.sourceAnchor->annotationId;
    result.answerStatus = question.answerStatus;
    return result;
}

QList<SourceQuestionAnchor> supplementalQuestions(const QList<CanvasQuestion>& questions, const QUuid& sourceID,
                                                  const QList<CanvasCitation>& questionCitations)
{
    QList<SourceQuestionAnchor> result;
    for (const CanvasQuestion& q : questions)
        if (auto anchor = supplementalAnchor(q, sourceID, questionCitations))
            result.append(*anchor);
    return result;
}

} // namespace tovan::canvassourcecompanion
