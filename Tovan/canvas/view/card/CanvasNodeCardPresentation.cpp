/*
 * Derives the values a question card draws, such as its pills, status badge, borders and shadows,
 * from the question's data. Nothing here keeps state or paints; each result is built from the
 * arguments and returned by value. pills() does the most, taking its labels from
 * sourcePillLabel(), imageAttachmentCount() and countLabel(). Pills and badges are built without a
 * colour scheme: they carry an optional colour or role, which colorIn() resolves once the scheme
 * is known. Borders take the scheme at once and return a finished colour.
 */
#include "canvas/view/card/CanvasNodeCardPresentation.h"

#include "canvas/model/QuestionSourceContext.h"
#include "canvas/view/card/QuestionRelationshipBadge.h"
#include "canvas/view/question/QuestionAnswerRules.h"
#include "foundation/CountedNoun.h"
#include "foundation/TextFolding.h"

#include <algorithm>

namespace tovan {

QColor CanvasCardPill::colorIn(ColorScheme scheme) const
{
    // The fixed relationship and citation colours were picked for the light card.
    return fixedColor ? TovanPalette::readableAccent(*fixedColor, scheme)
                      : TovanPalette::color(SemanticColor::secondaryLabel, scheme);
}

QColor CanvasCardStatusBadge::colorIn(ColorScheme scheme) const
{
    // Of the badges statusBadge() builds, ready and streaming set no role, so the ready checkmark
    // gets its ink from the fallback below.
    if (role)
        return TovanPalette::color(*role, scheme);
    // Black ink on the light card; on the dark card black would vanish, so the primary label.
    return scheme == ColorScheme::light ? QColor(Qt::black) : TovanPalette::color(SemanticColor::label, scheme);
}

double CanvasNodeCardPresentation::interfaceScale(bool expanded, double displayScale)
{
    if (!expanded)
        return 1.0;
    // Written as a negated comparison because every comparison with NaN is false. It also keeps
    // zero out of the division, and a negative zoom from being clamped to 1.0 instead of 1.4.
    if (!(displayScale > 0.01)) // also a NaN zoom
        return 1.4;
    // A zoom of 1 gives 0.8, raised to 1.0; 0.64 gives 1.25; 0.5 gives 1.6, cut to 1.4. The scale
    // therefore only varies between zooms of about 0.57 and 0.8.
    return std::clamp(0.8 / displayScale, 1.0, 1.4);
}

CanvasNodeCardPresentation::SourceInfo CanvasNodeCardPresentation::source(const CanvasQuestion& question,
                                                                        const QList<CanvasSourceSummary>& sources)
{
    if (!question.sourceId)
        return {};
    for (const CanvasSourceSummary& s : sources)
        if (s.id == *question.sourceId)
            return {s.title, s.available};
    // An id with no match gives the same empty result as no id at all. That differs from a source
    // that is found but unavailable, which keeps its title and can still be shown struck through.
    return {};
}

std::optional<QString> CanvasNodeCardPresentation::displayedAnswerText(const CanvasQuestion& question,
                                                                       const std::optional<QString>& streamedAnswer,
                                                                       QuestionAnswerLens lens)
{
    std::optional<QString> text;
    // The simpler lens has no fallback: without a simpler text the result is none, even when a
    // regular answer exists. Under any other lens, an empty streamed text gives way to the stored
    // answer.
    if (lens == QuestionAnswerLens::simpler)
        text = question.simplerAnswerText;
    else if (questionAnswer::showsStreamedAnswer(question, streamedAnswer) && !streamedAnswer->isEmpty())
        text = streamedAnswer;
    else
        text = question.answerText;
    // The blank test runs after the choice, so a streamed text of only spaces yields none rather
    // than the stored answer. Trimming serves the test alone; the text is returned with its
    // whitespace.
    if (!text || text::trimmed(*text).isEmpty())
        return std::nullopt;
    return text;
}

QString CanvasNodeCardPresentation::sourcePillLabel(const QString& sourceTitle, const CanvasQuestion& question,
                                                    const QList<CanvasCitation>& citations)
{
    const QuestionSourceContext context = resolveQuestionSourceContext(question, citations);
    if (!context.pageNumber)
        return sourceTitle;
    // The title "Atlas" with page 12 becomes "Atlas  ·  p. 12".
    return sourceTitle + QStringLiteral("  ·  p. ") + QString::number(*context.pageNumber);
}

int CanvasNodeCardPresentation::imageAttachmentCount(const CanvasQuestion& question)
{
    // The anchor has to be tested first, since the second test reads through it.
    if (!question.sourceAnchor || !question.sourceAnchor->attachments)
        return 0;
    const QList<CanvasQuestionAttachment>& attachments = *question.sourceAnchor->attachments;
    return int(std::count_if(attachments.cbegin(), attachments.cend(), [](const CanvasQuestionAttachment& a) {
        // The match is case-sensitive and needs the slash: "image/png" counts, "application/pdf"
        // does not.
        return a.mimeType.startsWith(QLatin1String("image/"));
    }));
}

QString CanvasNodeCardPresentation::countLabel(qsizetype count, const QString& singular, const QString& plural)
{
    return countedNoun(count, singular, plural);
}

QList<CanvasCardPill> CanvasNodeCardPresentation::pills(const CanvasNodeCardContent& content)
{
    const CanvasQuestion& question = content.question;
    // The order of the blocks below is the row order. Layout priority is set separately, falling
    // from 3 for the gap pill to the default 0 for images, so a reordered block keeps its claim to
    // room.
    QList<CanvasCardPill> result;
    if (content.gapContext) {
        CanvasCardPill pill;
        pill.kind = CanvasCardPillKind::gap;
        pill.label = QStringLiteral("gap · ") + content.gapContext->principleTitle;
        pill.fixedColor = QColor::fromRgbF(0.1f, 0.39f, 0.24f);
        pill.maximumLabelWidth = 150;
        pill.layoutPriority = 3;
        pill.spokenLabel = QStringLiteral("Exploring learning gap: ") + content.gapContext->principleTitle;
        result.append(pill);
    }
    if (content.sourceTitle && question.sourceId) {
        CanvasCardPill pill;
        pill.kind = CanvasCardPillKind::source;
        pill.label = sourcePillLabel(*content.sourceTitle, question, content.citations);
        pill.maximumLabelWidth = 160;
        pill.layoutPriority = 2;
        // The spoken label uses the bare title, so the page number appears only in the visible
        // label.
        pill.spokenLabel = QStringLiteral("Question source: ") + *content.sourceTitle;
        if (content.sourceAvailable) {
            pill.fixedColor = QColor::fromRgbF(0.07f, 0.48f, 0.23f);
            pill.dotOpacity = 1.0;
        } else {
            // No fixed colour is set here, so colorIn() falls back to the secondary label colour.
            pill.dotOpacity = 0.55;
            pill.textOpacity = 0.62;
            pill.struckThrough = true;
        }
        result.append(pill);
    }
    if (!content.citations.isEmpty()) {
        const qsizetype count = content.citations.size();
        CanvasCardPill pill;
        pill.kind = CanvasCardPillKind::citation;
        pill.label = countLabel(count, QStringLiteral("citation"), QStringLiteral("citations"));
        pill.fixedColor = QColor::fromRgbF(0.7f, 0.34f, 0.08f);
        pill.dotOpacity = 1.0;
        pill.layoutPriority = 1;
        pill.spokenLabel =
            countedNoun(count, QStringLiteral("saved answer citation"), QStringLiteral("saved answer citations"));
        result.append(pill);
    }
    // One image is enough for a pill. It sets neither dot, fixed colour nor spoken label, so the
    // defaults apply and "2 images" is also what is read out.
    if (const int images = imageAttachmentCount(question); images >= 1) {
        CanvasCardPill pill;
        pill.kind = CanvasCardPillKind::image;
        pill.label = countLabel(images, QStringLiteral("image"), QStringLiteral("images"));
        pill.fillOpacity = 0.055;
        pill.strokeOpacity = 0.16;
        result.append(pill);
    }
    return result;
}

CanvasCardStatusBadge CanvasNodeCardPresentation::statusBadge(CanvasAnswerStatus status)
{
    // A status matching no case would return this default: a text badge with empty text and font
    // size 0.
    CanvasCardStatusBadge badge;
    switch (status) {
    case CanvasAnswerStatus::pending:
        badge.text = QStringLiteral("pending");
        badge.fontSize = 9.5;
        badge.weight = FontWeight::medium;
        badge.design = FontDesign::monospaced;
        badge.role = SemanticColor::tertiaryLabel;
        break;
    case CanvasAnswerStatus::streaming:
        // The orb is described by diameter and speed alone; text and font size stay at their
        // defaults, so font() has no useful size for this badge.
        badge.kind = CanvasCardStatusKind::orb;
        badge.orbDiameter = 18;
        badge.orbSpeed = 1.5;
        badge.spokenLabel = QStringLiteral("Answering");
        break;
    case CanvasAnswerStatus::ready:
        badge.kind = CanvasCardStatusKind::symbol;
        badge.text = QStringLiteral("checkmark");
        badge.fontSize = 10.5;
        badge.weight = FontWeight::semibold;
        badge.toolTip = QStringLiteral("Answered");
        break;
    case CanvasAnswerStatus::stale:
        badge.text = QStringLiteral("stale");
        badge.fontSize = 10.5;
        badge.weight = FontWeight::semibold;
        badge.design = FontDesign::serif;
        badge.role = SemanticColor::secondaryLabel;
        badge.toolTip = QStringLiteral("Answer is stale");
        break;
    case CanvasAnswerStatus::error:
        badge.kind = CanvasCardStatusKind::symbol;
        badge.text = QStringLiteral("exclamationmark.triangle");
        badge.fontSize = 10;
        badge.weight = FontWeight::semibold;
        badge.role = SemanticColor::red;
        badge.toolTip = QStringLiteral("Answer failed");
        break;
    }
    return badge;
}

CanvasCardStroke CanvasNodeCardPresentation::collapsedBorder(std::optional<CanvasEdgeType> edgeType, bool selected,
                                                            ColorScheme scheme)
{
    QColor color;
    double opacity = 0;
    // Without an edge type there is no relationship colour to show, so a neutral one is used at
    // lower opacity. Selection raises the opacity in both cases, while the width depends on
    // selection only.
    if (!edgeType) {
        color = TovanPalette::color(SemanticColor::secondaryLabel, scheme);
        opacity = selected ? 0.28 : 0.14;
    } else {
        color = QuestionRelationshipBadge::color(edgeType);
        opacity = selected ? 0.72 : 0.42;
    }
    return {TovanPalette::withAlphaScaled(color, opacity), selected ? 1.8 : 1.2};
}

CanvasCardStroke CanvasNodeCardPresentation::expandedBorder(ColorScheme scheme)
{
    return {TovanPalette::withAlphaScaled(TovanPalette::color(SemanticColor::label, scheme), 0.12), 1.0};
}

CanvasCardShadow CanvasNodeCardPresentation::collapsedShadow(bool selected)
{
    // Values are in member order: opacity, radius, offset. The offset is the same in both states,
    // so selecting a card deepens and widens its shadow without shifting it.
    return selected ? CanvasCardShadow{0.09, 10, {0, 2}} : CanvasCardShadow{0.035, 4, {0, 2}};
}

CanvasCardShadow CanvasNodeCardPresentation::expandedShadow()
{
    return {0.12, 22, {0, 8}};
}

QString CanvasNodeCardPresentation::accessibleLabel(const CanvasQuestion& question)
{
    return QStringLiteral("Question: ") + question.questionText;
}

} // namespace tovan
