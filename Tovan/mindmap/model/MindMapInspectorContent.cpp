/*
 * Turns learning states, evidence events, gaps and principles into the fixed texts, symbols and
 * flags of the inspector. For an evidence row, listedEvents picks the events and evidenceQuestion
 * looks up the question in the hash from questionsByID; that optional question is then what
 * canOpenEvidence and evidenceTitle work from. Where data is absent the functions fall back to a
 * more general text instead of failing.
 */
#include "mindmap/model/MindMapInspectorContent.h"

#include "foundation/TextFolding.h"

#include <QHash>

namespace tovan::mindMapInspector {

QString stateLabel(PrincipleEvidenceState state)
{
    // Without a default case, a value outside the enumerators ends in the empty string below.
    switch (state) {
    case PrincipleEvidenceState::notEncountered: return QStringLiteral("Not encountered");
    case PrincipleEvidenceState::encountered: return QStringLiteral("Encountered");
    case PrincipleEvidenceState::practiced: return QStringLiteral("Practiced");
    case PrincipleEvidenceState::demonstrated: return QStringLiteral("Demonstrated");
    case PrincipleEvidenceState::fading: return QStringLiteral("Practiced earlier");
    }
    return {};
}

StatePresentation statePresentation(PrincipleEvidenceState state)
{
    StatePresentation p;
    // Mark, colour and label come from the functions that own them; only the reason is chosen
    // here. A new state needs a case in both switches, or its label and reason stay empty.
    p.markKind = MindMapNodeMark::kindFor(state);
    p.color = mindMapColours::state(state);
    p.label = stateLabel(state);
    switch (state) {
    case PrincipleEvidenceState::notEncountered:
        p.reason = QStringLiteral("No learner evidence has been recorded for this principle yet.");
        break;
    case PrincipleEvidenceState::encountered:
        p.reason = QStringLiteral(
            "A learner-authored question encountered this principle, but no practice evidence exists yet.");
        break;
    case PrincipleEvidenceState::practiced:
        p.reason = QStringLiteral("The learner attempted a review or assessment connected to this principle.");
        break;
    case PrincipleEvidenceState::demonstrated:
        p.reason = QStringLiteral("The learner supplied a supported open-ended response for this principle.");
        break;
    case PrincipleEvidenceState::fading:
        p.reason = QStringLiteral("The most recent retained practice evidence is more than 30 days old.");
        break;
    }
    return p;
}

QString evidenceLabel(const QString& eventType)
{
    // Built on the first call and reused by later ones, which only look up.
    static const QHash<QString, QString> labels{
        {QStringLiteral("question_authored"), QStringLiteral("Question authored")},
        {QStringLiteral("review_attempted"), QStringLiteral("Review attempted")},
        {QStringLiteral("review_recalled"), QStringLiteral("Review recalled")},
        {QStringLiteral("review_failed"), QStringLiteral("Review missed")},
        {QStringLiteral("quiz_attempted"), QStringLiteral("Quiz attempted")},
        {QStringLiteral("quiz_answer_correct"), QStringLiteral("Quiz answer correct")},
        {QStringLiteral("quiz_answer_incomplete"), QStringLiteral("Quiz answer incomplete")},
        {QStringLiteral("quiz_answer_incorrect"), QStringLiteral("Quiz answer incorrect")},
        {QStringLiteral("open_response_demonstrated"), QStringLiteral("Open response demonstrated")},
    };
    return labels.value(eventType, QStringLiteral("Learning evidence"));
}

QString evidenceSymbol(const CanvasPrincipleEvent& event)
{
    // The question is checked first, so an event with both a question and a review artifact gets
    // the message symbol.
    if (event.questionId)
        return QStringLiteral("message");
    if (event.artifact && event.artifact->kind == CanvasPrincipleEvidenceArtifact::Kind::review)
        return QStringLiteral("rectangle.stack");
    return QStringLiteral("checklist");
}

QString suggestedNextStep(const CanvasLearningGap& gap)
{
    if (gap.draft) {
        // A draft of nothing but spaces trims to empty and counts as no draft, so the reason is
        // shown.
        const QString draft = text::trimmed(*gap.draft);
        if (!draft.isEmpty())
            return draft;
    }
    return gap.reason;
}

QList<CanvasPrincipleEvent> listedEvents(const PrincipleEvidenceProjection& projection)
{
    QList<CanvasPrincipleEvent> out;
    // Walks from the back and does not sort, so the newest come first only if activeEvents runs
    // from oldest to newest. Of seven events it returns the 7th, 6th, 5th, 4th and 3rd.
    for (auto it = projection.activeEvents.crbegin();
         it != projection.activeEvents.crend() && out.size() < maximumListedEvents; ++it)
        out.append(*it);
    return out;
}

QString headerCaption(const CanvasPrinciple& principle)
{
    return principle.parentId ? QStringLiteral("PRINCIPLE") : QStringLiteral("TARGET CONCEPT");
}

QString description(const CanvasPrinciple& principle)
{
    // Only a truly empty reason is replaced; one made of spaces is returned as it stands.
    if (principle.reason.isEmpty())
        return QStringLiteral("This concept is part of the prerequisite foundation for the target.");
    return principle.reason;
}

QHash<QUuid, CanvasQuestion> questionsByID(const QList<CanvasQuestion>& questions)
{
    QHash<QUuid, CanvasQuestion> out;
    out.reserve(questions.size());
    // QHash::insert would replace the value of a repeated id, so the check is what keeps the first
    // question.
    for (const CanvasQuestion& q : questions)
        if (!out.contains(q.id))
            out.insert(q.id, q);
    return out;
}

std::optional<CanvasQuestion> evidenceQuestion(const CanvasPrincipleEvent& event,
                                               const QHash<QUuid, CanvasQuestion>& questions)
{
    if (!event.questionId)
        return std::nullopt;
    // Looking up by iterator tells a missing id apart from a stored question, where value() would
    // hand back a default-constructed one.
    const auto it = questions.constFind(*event.questionId);
    if (it == questions.cend())
        return std::nullopt;
    return *it;
}

bool canOpenEvidence(const CanvasPrincipleEvent& event, const std::optional<CanvasQuestion>& question)
{
    // The event's question id alone is not enough: if the question was not found, an artifact is
    // needed to have something to open.
    return question.has_value() || event.artifact.has_value();
}

QString evidenceTitle(const CanvasPrincipleEvent& event, const std::optional<CanvasQuestion>& question)
{
    // A question that was found wins even if its text is empty. An event whose question is gone
    // and that has no artifact falls to the label of its type.
    if (question)
        return question->questionText;
    if (event.artifact)
        return event.artifact->label;
    return evidenceLabel(event.eventType);
}

QString gapButtonText(bool exploreAsFollowup)
{
    return exploreAsFollowup ? QStringLiteral("Explore as follow-up") : QStringLiteral("Start gap question");
}

QString askButtonText(bool askAsFollowup)
{
    return askAsFollowup ? QStringLiteral("Ask as follow-up") : QStringLiteral("Ask as new question");
}

QString evidenceCaption(qsizetype listedCount)
{
    return QStringLiteral("EVIDENCE FROM YOUR WORK (") + QString::number(listedCount) + QLatin1Char(')');
}

} // namespace tovan::mindMapInspector
