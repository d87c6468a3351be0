#pragma once

#include "contracts/canvas/CanvasLearningGap.h"
#include "contracts/canvas/CanvasPrincipleEvent.h"
#include "contracts/canvas/PrincipleEvidenceProjection.h"
#include "mindmap/model/MindMapNodeMark.h"

#include <QColor>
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

} // namespace tovan::mindMapInspector
