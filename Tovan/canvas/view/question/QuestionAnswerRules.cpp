/*
 * Decides what an answer view shows for a question: chooseContent picks one kind of body, and
 * statusLine picks the line beneath it. Both rest on showsStreamedAnswer, so body and status line
 * agree on whether streamed or saved text is on display. The functions keep nothing between calls,
 * so a caller has to ask again whenever the question, citations, streamed text, error or lens
 * changes.
 */
#include "canvas/view/question/QuestionAnswerRules.h"

#include "canvas/view/card/CanvasNodeCardPresentation.h"
#include "foundation/TextFolding.h"

#include <QHash>

#include <algorithm>

namespace tovan {

namespace questionAnswer {

// Groups in one pass, with a hash from claim id to the segment's index. Citations of claims A, B,
// A give two segments, the first holding two citations. An index stays valid when the list
// reallocates on append; a pointer into it would not.
QList<QuestionClaimSegment> claimSegments(const QList<CanvasCitation>& citations)
{
    QList<QuestionClaimSegment> segments;
    QHash<QUuid, qsizetype> positionOfClaim;
    for (const CanvasCitation& citation : citations) {
        const auto found = positionOfClaim.constFind(citation.claimId);
        if (found != positionOfClaim.constEnd()) {
            segments[*found].citations.append(citation);
            continue;
        }
        // The size before the append is the index the new segment is about to get, so these two
        // lines must keep their order.
        positionOfClaim.insert(citation.claimId, segments.size());
        segments.append({citation.claimMarkdown, {citation}});
    }
    return segments;
}

std::optional<QString> savedAnswer(const CanvasQuestion& question)
{
    if (!question.answerText)
        return std::nullopt;
    const QString trimmed = text::trimmed(*question.answerText);
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

bool showsStreamedAnswer(const CanvasQuestion& question, const std::optional<QString>& streamedAnswer)
{
    if (!streamedAnswer)
        return false;
    switch (question.answerStatus) {
    // True even for blank text; displayedAnswer then falls back to the saved answer.
    case CanvasAnswerStatus::streaming: return true;
    // A failed answer still holds streamed text only when its stream was cut.
    case CanvasAnswerStatus::error:
    // Blank leftovers do not count as a cut answer, so statusLine can go on to report the error
    // instead.
    case CanvasAnswerStatus::stale: return !text::trimmed(*streamedAnswer).isEmpty();
    case CanvasAnswerStatus::pending:
    case CanvasAnswerStatus::ready: return false;
    }
    return false;
}

bool showsCutAnswer(const CanvasQuestion& question, const std::optional<QString>& streamedAnswer)
{
    return question.answerStatus != CanvasAnswerStatus::streaming && showsStreamedAnswer(question, streamedAnswer);
}

std::optional<QString> displayedAnswer(const CanvasQuestion& question, const std::optional<QString>& streamedAnswer)
{
    if (showsStreamedAnswer(question, streamedAnswer)) {
        const QString trimmed = text::trimmed(*streamedAnswer);
        // While only whitespace has streamed in, the saved answer stays on screen.
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return savedAnswer(question);
}

ContentChoice chooseContent(const CanvasQuestion& question, const QList<CanvasCitation>& citations,
                            const std::optional<QString>& streamedAnswer, QuestionAnswerLens lens)
{
    bool skipToWaiting = false;
    if (lens == QuestionAnswerLens::simpler) {
        // A missing simpler text means it is still being made. One that is present but blank skips
        // claims and answer and ends as thinking or failure, depending on the status.
        if (!question.simplerAnswerText)
            return {ContentKind::simplifying, {}, {}};
        const QString simpler = text::trimmed(*question.simplerAnswerText);
        if (!simpler.isEmpty())
            return {ContentKind::simplerText, simpler, {}};
        skipToWaiting = true;
    }
    if (!skipToWaiting && lens == QuestionAnswerLens::answer) {
        // Claims win over plain text, even while a new answer streams.
        QList<QuestionClaimSegment> segments = claimSegments(citations);
        if (!segments.isEmpty())
            return {ContentKind::claims, {}, std::move(segments)};
        if (const std::optional<QString> shown = displayedAnswer(question, streamedAnswer))
            return {ContentKind::answerText, *shown, {}};
    }
    // Nothing is left to show here, so any status that is not waiting counts as failure, including
    // ready with a blank answer.
    if (question.answerStatus == CanvasAnswerStatus::pending || question.answerStatus == CanvasAnswerStatus::streaming)
        return {ContentKind::thinking, {}, {}};
    return {ContentKind::failure, {}, {}};
}

StatusLine statusLine(const CanvasQuestion& question, const std::optional<QString>& streamedAnswer,
                      const std::optional<QString>& error)
{
    // Streaming is tested first, so an error still held from an earlier attempt does not show
    // during a new one.
    if (question.answerStatus == CanvasAnswerStatus::streaming)
        return question.answerText && !question.answerText->trimmed().isEmpty() ? StatusLine::updating : StatusLine::answering;
    // Tested before the error, so a cut stream that also carries an error reads as cut, not
    // failed.
    if (showsCutAnswer(question, streamedAnswer))
        return StatusLine::cut;
    if (error)
        return StatusLine::failed;
    return StatusLine::none;
}

bool contentHasStatusLine(ContentKind kind)
{
    // The other three kinds already tell the reader that the view is waiting or has failed.
    return kind == ContentKind::simplerText || kind == ContentKind::claims || kind == ContentKind::answerText;
}

bool showsOlderContextNotice(const CanvasQuestion& question) { return question.answerStatus == CanvasAnswerStatus::stale; }

QString citationCountText(qsizetype count)
{
    if (count < 1)
        return {};
    return CanvasNodeCardPresentation::countLabel(count, QStringLiteral("citation"), QStringLiteral("citations"));
}

// A scale of 1.0 becomes 1.2, while 1.5 stays 1.5.
double continuationScale(double interfaceScale) { return std::max(interfaceScale, 1.2); }

QString sourceLocationLabel(const QString& title, const QuestionSourceContext& context)
{
    if (!context.pageNumber)
        return title;
    // The page number is printed as it is, with no offset added, so it must already count the way
    // the reader does.
    return title + QStringLiteral("  \u00B7  p. ") + QString::number(*context.pageNumber);
}

QString contentKindName(ContentKind kind)
{
    using K = ContentKind;
    // There is no default case, so the compiler can warn when a new kind has no name here.
    switch (kind) {
    case K::simplerText: return QStringLiteral("simplerText");
    case K::simplifying: return QStringLiteral("simplifying");
    case K::claims: return QStringLiteral("claims");
    case K::answerText: return QStringLiteral("answerText");
    case K::thinking: return QStringLiteral("thinking");
    case K::failure: return QStringLiteral("failure");
    }
    return {};
}

} // namespace questionAnswer

} // namespace tovan
