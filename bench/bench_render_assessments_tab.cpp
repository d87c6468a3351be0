// Renders the assessments tab and the immediate-feedback quiz offscreen into PNGs, light and dark:
//   bench_render_assessments_tab <folder> [--scale N] [--only name]
// The tab wide (1600 × 1000) and compact (800 × 600) with the stale notice and a deep-linked row,
// the tab with nothing saved, and a quiz item answering, checking and graded at both sizes.

#include "PictureProgram.h"
#include "AssessmentsTabFixture.h"

#include "assessments/view/QuizFeedbackPanel.h"
#include "assessments/view/QuizItemCard.h"
#include "assessments/view/QuizSessionView.h"
#include "assessments/view/WorkspaceQuizzesView.h"
#include "foundation/TovanError.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanMotionPreference.h"

#include <QLabel>
#include <QVBoxLayout>

#include <deque>

using namespace tovan;

namespace quizscreenpictures {

// The rigs outlive the pictures that read them.
std::deque<quizscreens::ModelRig>& rigs()
{
    // Built on first use and kept until the program exits. A deque is needed because emplace_back
    // leaves references to its earlier elements valid, and each view built below keeps a raw
    // pointer to its rig's model.
    static std::deque<quizscreens::ModelRig> all;
    return all;
}

// Stands in the place of the workspace header above the tab. It is returned without a parent, so
// the caller has to pass it to a widget that takes it in.
QWidget* header()
{
    auto* header = new QWidget;
    auto* layout = new QVBoxLayout(header);
    layout->setContentsMargins(32, 20, 32, 0);
    auto* name = new QLabel(QStringLiteral("Cell Biology"), header);
    name->setFont(TovanFonts::font(TextStyle::subheadline, FontWeight::medium));
    layout->addWidget(name);
    return header;
}

// Makes content cover the whole stage. Adding it to the layout also makes it a child of the stage,
// so it is deleted with the stage. Call it once per stage, as a widget can hold only one layout.
void fill(QWidget* stage, QWidget* content)
{
    auto* layout = new QVBoxLayout(stage);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
}

// Gives the picture a rig of its own, so no state carries over between sizes or colour schemes,
// loads the model from the rig's repository and only then builds the view over it.
void buildTab(QWidget* stage, bool empty)
{
    quizscreens::ModelRig& rig = rigs().emplace_back();
    rig.repository.snapshot = quizscreens::snapshotOf(empty ? 0 : 7);
    // This load has to come before the failure is set below: the stale notice needs a list that
    // was loaded once and then could not be refreshed.
    rig.run(rig.model->load(false));
    if (!empty) {
        // Offline on the refresh: the list stays with its notice; the deep-linked row is marked.
        rig.repository.snapshotFailure = std::make_exception_ptr(TransportError(TransportError::Kind::notConnectedToInternet));
        rig.run(rig.model->load(false));
        // at(1) needs at least two saved assessments, so this must stay out of the empty case.
        rig.model->setDeepLinkedAssessmentID(rig.repository.snapshot.savedAssessments.at(1).id);
    }
    fill(stage, new WorkspaceQuizzesView(header(), rig.model.get()));
}

// The three states differ in how far buildQuiz goes: answering stops after the choice is made,
// checking starts the check with no grade put in the repository, and graded puts one there first.
enum class QuizState { answering, checking, graded };

// A session of four items that share one question, its choices, principles and citations, and
// differ only in their ids.
QuizAttemptSessionResponse quizSession()
{
    QuizAttemptSessionResponse s;
    s.quiz.id = quizscreens::numbered(0xa5a50000, 0);
    s.quiz.title = QStringLiteral("Membrane transport check");
    s.attempt.id = quizscreens::numbered(0xacac0000, 0);
    s.attempt.quizSetId = s.quiz.id;
    s.attemptId = s.attempt.id;
    QuizSessionItem item;
    item.id = quizscreens::numbered(0xd0d00000, 1);
    item.type = QuizItemType::multipleChoice;
    item.question = QStringLiteral("A red blood cell is placed in pure water. What happens first, and why?");
    item.choices = {QStringLiteral("Water moves in by osmosis and the cell swells"),
                    QStringLiteral("Salt moves out by diffusion and the cell shrinks"),
                    QStringLiteral("Nothing: the membrane blocks water"),
                    QStringLiteral("ATP pumps water out against its gradient")};
    item.principles = {{quizscreens::numbered(0xf0f00000, 1), QStringLiteral("Water follows solutes by osmosis"), {}, std::nullopt,
                        QuizPrincipleRole::target},
                       {quizscreens::numbered(0xf0f00000, 2), QStringLiteral("Membranes"), {}, std::nullopt,
                        QuizPrincipleRole::prerequisite}};
    // One citation has a page and the other has none, so the pictures can show both forms.
    item.citations = {{quizscreens::numbered(0xc1c10000, 1), quizscreens::numbered(0x5c5c0000, 1),
                       QStringLiteral("Campbell Biology"), 112, QStringLiteral("Water moves toward more solute.")},
                      {quizscreens::numbered(0xc1c10000, 2), quizscreens::numbered(0x5c5c0000, 2),
                       QStringLiteral("Osmosis lab notes"), std::nullopt, QStringLiteral("The egg swelled.")}};
    s.items = {item, item, item, item};
    // The copies all start with the id of the first item. Items 1 to 3 get numbers 2 to 4 here,
    // while item 0 keeps number 1, so no two items share an id.
    for (int i = 1; i < 4; ++i)
        s.items[i].id = quizscreens::numbered(0xd0d00000, i + 1);
    return s;
}

// Brings the model to the wanted state step by step, then builds the view. The order matters: the
// session must be applied before an item can be chosen, and the choice made before it can be
// checked.
void buildQuiz(QWidget* stage, QuizState state)
{
    quizscreens::ModelRig& rig = rigs().emplace_back();
    rig.model->applySession(quizSession());
    rig.model->goToQuizItem(1);
    // This text must match one of the choices in quizSession letter for letter. It is the second
    // choice, not the one given as the correct answer below, so the graded picture shows a wrong
    // pick.
    rig.model->updateQuizChoice(QStringLiteral("Salt moves out by diffusion and the cell shrinks"));
    if (state == QuizState::graded) {
        QuizResponseResult grade;
        grade.result = QuizResult::incomplete;
        grade.feedback = QStringLiteral("The direction is right to think about, but water moves, not salt: the cell gains water.");
        grade.missingConcepts = {QStringLiteral("water moves toward the higher solute concentration"),
                                 QStringLiteral("the membrane lets water through")};
        grade.correctAnswer = QStringLiteral("Water moves in by osmosis and the cell swells");
        // The principle number here is that of the session's target principle, "Water follows
        // solutes by osmosis", so the gap points at something the item really lists.
        grade.gap = QuizGapAction{std::nullopt, quizscreens::numbered(0xf0f00000, 1), quizscreens::numbered(0xcaca0000, 1),
                                  std::nullopt, QStringLiteral("What is osmosis?")};
        // The grade has to be in place before checkAnswer asks the repository for it.
        rig.repository.grade = grade;
    }
    if (state != QuizState::answering) {
        // Detached instead of run through rig.run, so the picture can be taken without waiting for
        // the check to end; processEvents gives queued work a turn before the view is built.
        async::detach(rig.model->checkAnswer(false));
        QCoreApplication::processEvents();
    }
    auto* view = new QuizSessionView(rig.model.get());
    fill(stage, view);
}

} // namespace quizscreenpictures

int main(int argc, char** argv)
{
    using namespace quizscreenpictures;
    using pictures::Picture;
    // Each helper fixes the case and returns a function with the arguments a Picture calls. The
    // inner lambda copies its value, because the helper's parameter is gone by the time the
    // picture is drawn.
    const auto tab = [](bool empty) { return [empty](QWidget* stage, ColorScheme) { buildTab(stage, empty); }; };
    const auto quiz = [](QuizState state) { return [state](QWidget* stage, ColorScheme) { buildQuiz(stage, state); }; };
    const auto list = [&] {
        return QList<Picture>{
            {QStringLiteral("tab-wide"), {1600, 1000}, tab(false)},
            {QStringLiteral("tab-compact"), {800, 600}, tab(false)},
            {QStringLiteral("tab-empty-wide"), {1600, 1000}, tab(true)},
            {QStringLiteral("tab-empty"), {800, 600}, tab(true)},
            {QStringLiteral("quiz-answering-wide"), {1600, 1000}, quiz(QuizState::answering)},
            {QStringLiteral("quiz-answering"), {800, 600}, quiz(QuizState::answering)},
            {QStringLiteral("quiz-checking-wide"), {1600, 1000}, quiz(QuizState::checking)},
            {QStringLiteral("quiz-checking"), {800, 600}, quiz(QuizState::checking)},
            {QStringLiteral("quiz-graded-wide"), {1600, 1000}, quiz(QuizState::graded)},
            {QStringLiteral("quiz-graded"), {800, 600}, quiz(QuizState::graded)},
        };
    };
    pictures::PictureRun run;
    run.prepare = [] { TovanMotionPreference::shared().setOverride(true); };
    run.settle = [](QWidget* stage) {
        QTest::qWait(250);
        // The tab pictures hold no QuizSessionView, so the loop does nothing for them. A card may
        // have no feedback panel, hence the null check.
        for (QuizSessionView* quiz : stage->findChildren<QuizSessionView*>())
            if (QuizFeedbackPanel* panel = quiz->itemCard()->feedbackPanel())
                panel->setTrailOpen(true);
        // Opening the trail changes the layout, so the event loop gets another turn before the
        // picture is taken.
        QTest::qWait(100);
    };
    return pictures::runPictureProgram(argc, argv, "bench_render_assessments_tab", list, run);
}
