// Renders the three quiz screens offscreen into PNGs, light and dark, at 1600 × 1000 and 800 × 600:
//   bench_render_quiz_screens <folder> [--scale N] [--only name]
// The builder (a quiz, a practice test, a validation line, no principles yet, generating), the practice-test session
// (a choice item, an explain item, time up, grading, the finish confirmation) and the results.

#include "PictureProgram.h"
#include "QuizScreenSamples.h"

#include "assessments/view/PracticeTestResultsView.h"
#include "assessments/view/PracticeTestSessionView.h"
#include "assessments/view/QuizBuilderView.h"
#include "foundation/TovanError.h"
#include "ui-kit/TovanDropdownMenuButton.h"
#include "ui-kit/TovanMotionPreference.h"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace tovan;
using namespace tovan::quizscreensamples;

namespace quizscreenpictures {

// The rig is a plain heap object and is not tied to the stage here. Each builder that calls this
// must end by passing it to a RigHolder, also on any new path that returns early.
Rig* rigOn(QWidget* stage)
{
    auto* rig = new Rig;
    (void)stage;
    return rig;
}

// Adding the screen to the layout also makes it a child of the stage, so callers may create it
// without a parent and need not delete it. A widget takes only one layout, so call this once for a
// stage.
void fill(QWidget* stage, QWidget* screen)
{
    auto* column = new QVBoxLayout(stage);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(screen);
}

// The builder as the assessments tab shows it: in a scrolling column at most 620 wide.
std::function<void(QWidget*, ColorScheme)> builder(std::function<void(Rig&)> arrange, bool withPrinciples = true)
{
    // Both arguments are captured by value, as the returned function runs after builder() has
    // returned and its parameters are gone.
    return [arrange, withPrinciples](QWidget* stage, ColorScheme) {
        Rig* rig = rigOn(stage);
        WorkspaceQuizSnapshot snapshot = snapshotOf();
        snapshot.canvases = {{kCanvas, QStringLiteral("Cell biology")}, {kOtherCanvas, QStringLiteral("Genetics")}};
        if (!withPrinciples)
            snapshot.principles.clear();
        // The snapshot is loaded before arrange runs, because the arranging functions read the
        // model's configuration and its principles. The view is built after both, so it starts
        // from the arranged state.
        rig->loadWith(snapshot);
        arrange(*rig);
        auto* scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        // Lets the content follow the width of the viewport; otherwise it would keep its own
        // preferred width whatever the size of the stage.
        scroll->setWidgetResizable(true);
        auto* content = new QWidget;
        auto* row = new QHBoxLayout(content);
        row->setContentsMargins(24, 24, 24, 24);
        auto* view = new QuizBuilderView(rig->model.get());
        view->setMaximumWidth(620);
        // The stretch of 1 gives the view the width first, up to its limit, and the trailing
        // stretch takes the rest. On the 1600 wide stage the margins leave 1552, of which the view
        // takes 620 and 932 stay empty, less a scroll bar if one shows.
        row->addWidget(view, 1, Qt::AlignTop);
        row->addStretch(0);
        scroll->setWidget(content);
        fill(stage, scroll);
        // The view was given a plain pointer to the rig's model, so the rig has to stay alive as
        // long as the view does.
        new RigHolder(stage, rig);
    };
}

// Two hooks at two moments: arrange runs on the loaded model before there is a view, after runs
// once the view is in the stage. What only the view can do, such as asking for confirmation or
// typing, belongs in the second, which may be left empty.
std::function<void(QWidget*, ColorScheme)> session(std::function<void(Rig&)> arrange, std::function<void(PracticeTestSessionView&, Rig&)> after = {})
{
    return [arrange, after](QWidget* stage, ColorScheme) {
        Rig* rig = rigOn(stage);
        rig->loadWith(snapshotOf());
        arrange(*rig);
        // The view gets the rig's clock, so it must not outlive the rig any more than the model
        // may.
        auto* view = new PracticeTestSessionView(rig->model.get(), &rig->clock);
        fill(stage, view);
        if (after)
            after(*view, *rig);
        new RigHolder(stage, rig);
    };
}

// Starts from an ordinary practice test and adds what a finished one has: the status, a result for
// each item, and the history. The results picture needs no grading run for this.
QuizAttemptSessionResponse graded()
{
    // The count must stay in step with the outcomes array and the loop over it below, which read
    // items 0 to 2 by index.
    QuizAttemptSessionResponse s = practiceTest(3);
    s.attempt.status = QuizAttemptStatus::completed;
    PracticeTestResult result;
    result.attemptId = kAttempt;
    // Matches the single correct outcome below; change the two together.
    result.supportedCount = 1;
    result.itemCount = 3;
    QuizPrincipleProvenance principle;
    // The id is made once and used twice, in the principles of each item and as the target of each
    // result, so that the two can be matched.
    principle.id = QUuid::createUuid();
    principle.title = QStringLiteral("Osmotic pressure");
    principle.canvasId = kCanvas;
    // Iterates by reference, so the items in the session itself are changed and not copies of
    // them.
    for (QuizSessionItem& item : s.items) {
        item.principles = {principle};
        QuizCitation c;
        c.chunkId = QUuid::createUuid();
        c.sourceId = QUuid::createUuid();
        c.title = QStringLiteral("Campbell Biology");
        c.pageNumber = 112;
        c.quote = QStringLiteral("Water moves toward the side with more solute.");
        item.citations = {c};
    }
    // In the order of the items: the first is a choice answered correctly, the second a written
    // answer that lacks something, the third was left out.
    const QuizResult outcomes[3] = {QuizResult::correct, QuizResult::incomplete, QuizResult::skipped};
    for (int i = 0; i < 3; ++i) {
        PracticeTestResultItem e;
        // The result points to its question through the session item's own id, which the sample
        // data chose.
        e.itemId = s.items.at(i).id;
        e.result = outcomes[i];
        // At most one of the two answer fields is filled: the choice for item 0, the text for item
        // 1. Item 2 was skipped and has neither.
        e.selectedChoice = i == 0 ? QStringLiteral("Osmosis") : QString();
        e.responseText = i == 1 ? QStringLiteral("Water rushes in because the cell is saltier.") : QString();
        e.correctAnswer = i == 0 ? QStringLiteral("Osmosis")
                                 : (i == 1 ? QStringLiteral("Water enters by osmosis toward the higher solute concentration until "
                                                            "the membrane cannot hold the pressure.")
                                           : QStringLiteral("Aquaporins"));
        e.feedback = i == 0 ? QStringLiteral("Right: water follows the solute.")
                            : QStringLiteral("The direction is right, but say why the pressure builds.");
        if (i == 1)
            e.missingConcepts = {QStringLiteral("osmotic pressure"), QStringLiteral("membrane tension")};
        e.targetPrincipleId = principle.id;
        result.items.append(e);
    }
    s.result = result;
    for (int i = 0; i < 4; ++i) {
        QuizAttemptHistoryEntry h;
        // The last of the four entries carries the id of the attempt being shown, so the history
        // includes the current one. The dates run 1, 4, 7 and 10 March, which makes it the newest
        // too.
        h.attemptId = i == 3 ? kAttempt : QUuid::createUuid();
        h.completedAt = QDateTime(QDate(2026, 3, 1 + i * 3), QTime(9, 0), Qt::UTC);
        h.itemCount = 3;
        h.supportedCount = i % 3;
        h.scorePercent = 33 * (i % 3);
        if (i == 2)
            h.retakeMode = QuizRetakeMode::missed;
        s.history.append(h);
    }
    return s;
}

QList<pictures::Picture> list()
{
    QList<pictures::Picture> out;
    const QSize sizes[2] = {{1600, 1000}, {800, 600}};
    for (const QSize& size : sizes) {
        // Puts the width in the name, so builder-quiz-1600 and builder-quiz-800 remain two
        // separate pictures.
        const QString suffix = QStringLiteral("-%1").arg(size.width());
        out.append({QStringLiteral("builder-quiz") + suffix, size, builder([](Rig&) {})});
        out.append({QStringLiteral("builder-practice-test") + suffix, size, builder([](Rig& rig) {
                        // This is a copy: the changes reach the model only when setConfiguration()
                        // is called at the end.
                        WorkspaceQuizBuilderConfiguration c = rig.model->configuration();
                        c.deliveryMode = QuizDeliveryMode::practiceTest;
                        // Taking the first principle needs a snapshot that has one, so this
                        // arrangement must not be combined with withPrinciples = false.
                        c.principleIds = {rig.model->availablePrinciples().first().id};
                        rig.model->setConfiguration(c);
                    })});
        out.append({QStringLiteral("builder-validation") + suffix, size, builder([](Rig& rig) {
                        WorkspaceQuizBuilderConfiguration c = rig.model->configuration();
                        // With no question type left the configuration cannot be used, which is
                        // what brings up the validation line.
                        c.types.clear();
                        rig.model->setConfiguration(c);
                    })});
        out.append({QStringLiteral("builder-no-principles") + suffix, size, builder([](Rig&) {}, false)});
        out.append({QStringLiteral("builder-generating") + suffix, size, builder([](Rig& rig) {
                        // The reply must be registered before generate() is run. The picture shows
                        // a request still under way, as session-grading does, and both pass true
                        // as the last argument.
                        rig.repository.answer(QStringLiteral("generate"), QuizGenerationResponse{}, true);
                        rig.run(rig.model->generate());
                    })});
        out.append({QStringLiteral("session-choice") + suffix, size, session([](Rig& rig) {
                        rig.model->applySession(practiceTest(8));
                        // The draft belongs to the current item, so the session has to be applied
                        // first.
                        rig.model->updateDraftChoice(QStringLiteral("Osmosis"));
                    })});
        out.append({QStringLiteral("session-explain") + suffix, size, session([](Rig& rig) {
                        QuizAttemptSessionResponse s = practiceTest(8, 61);
                        // Moves the session to the explain item. It is set on the local session
                        // before applySession(), which is the call that brings it to the model.
                        s.attempt.currentPosition = 1;
                        rig.model->applySession(s);
                        rig.model->updateDraftResponse(
                            QStringLiteral("Pure water has fewer solutes than the cell, so water moves in by osmosis"));
                    })});
        out.append({QStringLiteral("session-time-up") + suffix, size, session([](Rig& rig) {
                        rig.model->applySession(practiceTest(8, 30));
                        // The session is applied first and the wall clock then jumps 60 seconds,
                        // past the 30 it was made with. As this happens before the view is built,
                        // the view finds the time already up.
                        rig.wallNow = rig.wallNow.addSecs(60);
                        // A finish request made once the time is up gets a connection error, so no
                        // result arrives to take the screen out of this state.
                        rig.repository.fail(QStringLiteral("finish"), TransportError(TransportError::Kind::notConnectedToInternet));
                    })});
        out.append({QStringLiteral("session-grading") + suffix, size, session([](Rig& rig) {
                        QuizAttemptSessionResponse s = practiceTest(3);
                        s.attempt.currentPosition = 2;
                        rig.model->applySession(s);
                        rig.repository.answer(QStringLiteral("finish"), QuizFinishResponse{}, true);
                        // Calls the model directly and so bypasses the confirmation, which the
                        // next picture reaches through the view's requestFinish().
                        rig.run(rig.model->finish(false));
                    })});
        out.append({QStringLiteral("session-confirmation") + suffix, size,
                    session(
                        [](Rig& rig) {
                            QuizAttemptSessionResponse s = practiceTest(3);
                            s.attempt.currentPosition = 2;
                            rig.model->applySession(s);
                        },
                        [](PracticeTestSessionView& view, Rig&) { view.requestFinish(); })});
        // Written out and not made with session(), because it shows another view; the order is the
        // same: load, apply, build the view, hold the rig.
        out.append({QStringLiteral("results") + suffix, size, [](QWidget* stage, ColorScheme) {
                        Rig* rig = rigOn(stage);
                        rig->loadWith(snapshotOf());
                        rig->model->applySession(graded());
                        fill(stage, new PracticeTestResultsView(rig->model.get()));
                        new RigHolder(stage, rig);
                    }});
    }
    // 600,000 characters of words pasted into a written answer, in windows of the three sizes.
    for (const QSize& size : {QSize(980, 680), QSize(800, 600), QSize(1600, 1000)})
        out.append({QStringLiteral("session-long-paste-%1").arg(size.width()), size,
                    session(
                        [](Rig& rig) {
                            QuizAttemptSessionResponse s = practiceTest(8, 900);
                            // Has to be the item with a written answer, since the step below
                            // pastes into the answer editor.
                            s.attempt.currentPosition = 1;
                            rig.model->applySession(s);
                        },
                        [](PracticeTestSessionView& view, Rig&) {
                            // The phrase has 28 characters, so the loop ends after 21,429 rounds
                            // with 600,012, and truncate() cuts the last 12 to give the exact
                            // length.
                            QString words;
                            while (words.size() < 600000)
                                words += QStringLiteral("light bends around the lens ");
                            words.truncate(600000);
                            // Goes through the clipboard and a key press so that the editor's own
                            // paste handling runs, which setting the text directly would skip. Qt
                            // maps the control modifier to the Command key on macOS, so the
                            // shortcut is paste there too.
                            QApplication::clipboard()->setText(words);
                            view.answerEditor()->setFocus();
                            QTest::keyClick(view.answerEditor(), Qt::Key_V, Qt::ControlModifier);
                        })});
    return out;
}

} // namespace quizscreenpictures

int main(int argc, char** argv)
{
    pictures::PictureRun run;
    run.prepare = [] {
        TovanMotionPreference::shared().setOverride(true);
        // Popovers are drawn inside the window, so a picture of the stage can include them.
        TovanDropdownMenuButton::setPanelHostingOverride(TovanDropdownMenuButton::PanelHosting::windowOverlay);
    };
    // Nothing has to be clicked for these screens, so settling is only time for the event loop to
    // handle layout, pending calls and the paste.
    run.settle = [](QWidget*) { QTest::qWait(250); };
    return pictures::runPictureProgram(argc, argv, "bench_render_quiz_screens", quizscreenpictures::list, run);
}
