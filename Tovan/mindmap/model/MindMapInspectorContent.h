#pragma once

#include "contracts/canvas/CanvasLearningGap.h"
#include "contracts/canvas/CanvasPrinciple.h"
#include "contracts/canvas/CanvasPrincipleEvent.h"
#include "contracts/canvas/CanvasQuestion.h"
#include "contracts/canvas/PrincipleEvidenceProjection.h"
#include "mindmap/model/MindMapNodeMark.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>

namespace tovan::mindMapInspector {

inline constexpr int maximumListedEvents = 5;

// How the inspector shows a learning state: the glyph, its colour, the label and why.
struct StatePresentation {
    MindMapNodeMark::Kind markKind = MindMapNodeMark::Kind::notEncountered;
    QColor color;
    QString label;
    QString reason;
};
StatePresentation statePresentation(PrincipleEvidenceState state);
// "Not encountered" … "Practiced earlier" (for fading).
QString stateLabel(PrincipleEvidenceState state);

// The row label of an event type, compared exactly; "Learning evidence" for any other type.
QString evidenceLabel(const QString& eventType);
// "message" with a question, "rectangle.stack" for a review artifact, else "checklist".
QString evidenceSymbol(const CanvasPrincipleEvent& event);
// The gap's draft trimmed when anything is left, else its reason as it stands.
QString suggestedNextStep(const CanvasLearningGap& gap);
// The newest five active events, newest first.
QList<CanvasPrincipleEvent> listedEvents(const PrincipleEvidenceProjection& projection);

// "TARGET CONCEPT" for a principle without a parent, else "PRINCIPLE".
QString headerCaption(const CanvasPrinciple& principle);
// The principle's reason, or the fixed text when it has none.
QString description(const CanvasPrinciple& principle);
// The notebook's questions by id (the first of a repeated id).
QHash<QUuid, CanvasQuestion> questionsByID(const QList<CanvasQuestion>& questions);
// The question an event came from, when the notebook still has it.
std::optional<CanvasQuestion> evidenceQuestion(const CanvasPrincipleEvent& event,
                                               const QHash<QUuid, CanvasQuestion>& questions);
// An evidence row opens something when the event has its question or an artifact.
bool canOpenEvidence(const CanvasPrincipleEvent& event, const std::optional<CanvasQuestion>& question);
// The row's title: the question's text, else the artifact's label, else the event's label.
QString evidenceTitle(const CanvasPrincipleEvent& event, const std::optional<CanvasQuestion>& question);

// The action bar: the gap button (only with a gap) and the ask button; the gap one is prominent
// when there is a gap, else the ask one.
QString gapButtonText(bool exploreAsFollowup);
QString askButtonText(bool askAsFollowup);
inline bool askButtonIsProminent(bool hasGap) { return !hasGap; }
// "EVIDENCE FROM YOUR WORK (n)" for the listed count.
QString evidenceCaption(qsizetype listedCount);

} // namespace tovan::mindMapInspector
