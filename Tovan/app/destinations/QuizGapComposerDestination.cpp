/*
 * Turns a quiz-gap route into the composer widget: it copies the route's arguments into the view's
 * inputs, joins them with the navigator's actions, and gives each screen a repository of its own.
 */
#include "app/destinations/QuizGapComposerDestination.h"

#include "app/WorkspaceListNavigator.h"
#include "app/destinations/DestinationScreens.h"
#include "assessments/view/QuizGapComposerView.h"
#include "backend/repositories/NotebookCanvasRepository.h"

namespace tovan {

QWidget* quizGapComposerScreen(const DestinationScreenRequest& request)
{
    // The request must carry QuizGapComposerArguments, since std::get throws
    // std::bad_variant_access for another alternative.
    const auto& gap = std::get<QuizGapComposerArguments>(request.arguments);
    const WorkspaceListNavigator::QuizGapComposerActions actions =
        request.navigator.quizGapComposerActions(gap.workspaceID, gap.workspaceName, request.destination());
    QuizGapComposerView::Inputs inputs;
    inputs.repository = request.services.canvas.makeCanvasRepository();
    inputs.workspaceID = gap.workspaceID;
    inputs.workspaceName = gap.workspaceName;
    inputs.canvasID = gap.canvasID;
    inputs.parentQuestionID = gap.parentQuestionID;
    inputs.principleID = gap.principleID;
    inputs.gapID = gap.gapID;
    inputs.initialDraft = gap.initialDraft;
    inputs.backToAssessments = actions.backToAssessments;
    inputs.onAppear = actions.onAppear;
    // The view takes the clock by reference, so a null service pointer has to be replaced by the
    // system clock here.
    ContinuousClock& clock = request.services.canvas.clock ? *request.services.canvas.clock : ContinuousClock::system();
    return new QuizGapComposerView(std::move(inputs), request.parent, clock);
}

} // namespace tovan
