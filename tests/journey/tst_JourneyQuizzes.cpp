#include "JourneyRig.h"
#include "JourneyQuizSteps.h"

#include "assessments/model/WorkspaceQuizzesModel.h"
#include "assessments/view/QuizBuilderView.h"
#include "assessments/view/QuizButton.h"
#include "assessments/view/QuizFeedbackPanel.h"
#include "assessments/view/QuizGapComposerView.h"
#include "assessments/view/QuizItemCard.h"
#include "assessments/view/QuizLabel.h"
#include "assessments/view/QuizSessionView.h"
#include "assessments/view/PracticeTestFinishConfirmation.h"
#include "assessments/view/PracticeTestResultsView.h"
#include "assessments/view/PracticeTestSessionView.h"
#include "assessments/view/SavedAssessmentRow.h"
#include "assessments/view/SavedAssessmentsPanel.h"
#include "assessments/view/WorkspaceQuizzesView.h"
#include "assessments/model/QuizGapComposerModel.h"
#include "assessments/model/SavedAssessmentPresentation.h"
#include "foundation/UnsentTextStore.h"
#include "workspaces/model/WorkspaceExperienceModel.h"
#include "home/view/HomeDashboardView.h"
#include "ui-kit/KeyboardFocusRing.h"
#include "workspaces/view/WorkspaceContextBar.h"
#include "workspaces/view/WorkspaceExperienceView.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

using namespace tovan;
using namespace tovan::journey;

namespace journeyquizzes {

const QString kArea = QStringLiteral("quizzes");
// The seeded immediate-feedback quiz (tools/standin/seed/README.md).
const QUuid kSeededQuiz = QUuid(QStringLiteral("5eed0006-0000-4000-8000-000000000001"));
// The seeded practice test: five questions, the second answered by "diffusion".
const QUuid kSeededPracticeTest = QUuid(QStringLiteral("5eed0006-0000-4000-8000-000000000002"));

QString quizzesLink() { return QStringLiteral("tovan://quizzes/%1").arg(uuid::lower(seeded(kJourneyWorkspace))); }

WorkspaceQuizzesView* tabOf(WorkspaceExperienceView* screen)
{
    return screen ? qobject_cast<WorkspaceQuizzesView*>(screen->content()) : nullptr;
}
QuizSessionView* quizOf(WorkspaceExperienceView* screen)
{
    return screen ? qobject_cast<QuizSessionView*>(screen->content()) : nullptr;
}

PracticeTestSessionView* testOf(WorkspaceExperienceView* screen)
{
    return screen ? qobject_cast<PracticeTestSessionView*>(screen->content()) : nullptr;
}
PracticeTestResultsView* resultsOf(WorkspaceExperienceView* screen)
{
    return screen ? qobject_cast<PracticeTestResultsView*>(screen->content()) : nullptr;
}

bool listShown(WorkspaceExperienceView* screen)
{
    WorkspaceQuizzesView* tab = tabOf(screen);
    return tab && tab->screen() == quizzesTab::Screen::list && tab->panel() && !tab->panel()->rows().isEmpty()
        && !tab->isBusyIndicatorShown();
}

// Checks the shown item and waits for its grade.
void check(QuizSessionView* quiz, bool skip = false)
{
    QAbstractButton* button = skip ? static_cast<QAbstractButton*>(quiz->skipButton()) : quiz->checkButton();
    QVERIFY(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(quiz->itemCard()->feedbackPanel() != nullptr, journeyPatience);
}

// The gap composer opened from a result: its proposed question asked, the answer streamed to its
// end; a picture of each (`<name>-composer`, `<name>-answer`). Null when a step does not come.
QuizGapComposerView* askTheGap(Journey& j, const QString& name)
{
    QuizGapComposerView* composer =
        j.waitForScreen<QuizGapComposerView>([](QuizGapComposerView* c) { return !c->model()->draft().isEmpty(); });
    if (!composer)
        return nullptr;
    j.shot(name + QStringLiteral("-composer"));
    QTest::mouseClick(composer->submitButton(), Qt::LeftButton);
    const bool answered = QTest::qWaitFor(
        [composer] {
            return composer->model()->createdQuestionID() && !composer->model()->isSubmitting()
                && !composer->model()->answer().isEmpty();
        },
        journeyPatience);
    if (!answered || !j.routeSettled())
        return nullptr;
    j.shot(name + QStringLiteral("-answer"));
    return composer;
}

} // namespace journeyquizzes

class JourneyQuizzesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { TovanMotionPreference::shared().setOverride(true); }
    void cleanup() { TovanMotionPreference::shared().setOverride(std::nullopt); }

    // A quizzes route link → the tab → the seeded quiz answered item by item → Finish → back on the
    // list, the quiz counted as completed → its results, answers and grades as left → "Explore this
    // gap" → the composer streams its answer → back to the Quizzes section, where the quiz is
    // restored on the item left → End session → the list.
    void quizToTheGapComposer()
    {
        using namespace journeyquizzes;
        Journey j{kArea};
        QVERIFY(journeySignedIn(j, QStringLiteral("quiz")));
        j.app->window()->resize(1600, 1000);

        j.openLink(quizzesLink());
        WorkspaceExperienceView* screen = j.waitForScreen<WorkspaceExperienceView>(listShown);
        QVERIFY(screen);
        WorkspaceQuizzesView* tab = tabOf(screen);
        QVERIFY(!tab->isCompactLayout());
        QCOMPARE(tab->heading()->counts(), QStringLiteral("2 saved · 0 completions"));
        SavedAssessmentRow* row = tab->panel()->row(kSeededQuiz);
        QVERIFY(row);
        QCOMPARE(row->accessibleName(), QStringLiteral("Open %1").arg(row->assessment().title));
        QVERIFY(j.routeSettled());
        j.shot(QStringLiteral("assessments-wide"));
        j.app->window()->resize(800, 600);
        QTRY_VERIFY(tab->isCompactLayout());
        j.shot(QStringLiteral("assessments-compact"));
        j.app->window()->resize(1600, 1000);

        // The row opens the quiz.
        QTest::mouseClick(tab->panel()->list(), Qt::LeftButton, {},
                          tab->panel()->rowGeometry(kSeededQuiz).topLeft() + QPoint(60, row->height() / 2));
        QTRY_VERIFY_WITH_TIMEOUT(quizOf(screen) && quizOf(screen)->itemCard()->choiceRows().size() == 4
                                     && quizOf(screen)->itemCard()->choiceRows().at(0)->isVisible()
                                     && !quizOf(screen)->itemCard()->choiceRows().at(0)->size().isEmpty(),
                                 journeyPatience);
        QuizSessionView* quiz = quizOf(screen);
        QCOMPARE(quiz->titleText(), row ? screen->model()->quizzes()->session()->quiz.title : QString());
        QCOMPARE(quiz->positionText(), QStringLiteral("1 of 3"));
        QVERIFY(!quiz->checkButton()->isEnabled());
        QTest::mouseClick(quiz->itemCard()->choiceRows().at(0), Qt::LeftButton);
        QCOMPARE(quiz->itemCard()->choiceRows().at(0)->choice(), QStringLiteral("ATP"));
        QVERIFY(quiz->checkButton()->isEnabled());
        j.shot(QStringLiteral("quiz-answering"));
        check(quiz);
        QCOMPARE(quiz->itemCard()->feedbackPanel()->verdictTitle(), QStringLiteral("Supported"));
        j.shot(QStringLiteral("quiz-graded"));

        // A short answer, then a partial explanation.
        QTest::mouseClick(quiz->nextButton(), Qt::LeftButton);
        QCOMPARE(quiz->positionText(), QStringLiteral("2 of 3"));
        QTest::keyClicks(quiz->itemCard()->editor(), QStringLiteral("oxygen"));
        check(quiz);
        QTest::mouseClick(quiz->nextButton(), Qt::LeftButton);
        QTest::keyClicks(quiz->itemCard()->editor(), QStringLiteral("Yeast turns to fermentation."));
        j.shot(QStringLiteral("quiz-explain"));
        check(quiz);
        QuizFeedbackPanel* panel = quiz->itemCard()->feedbackPanel();
        QCOMPARE(panel->verdictTitle(), QStringLiteral("Partly there"));
        QVERIFY(!panel->missingConcepts().isEmpty());
        QTest::mouseClick(panel->disclosureButton(), Qt::LeftButton);
        QVERIFY(panel->isTrailOpen());
        QVERIFY(panel->exploreButton());
        j.shot(QStringLiteral("quiz-partly-there"));
        QCOMPARE(quiz->finishButton()->text(), QStringLiteral("Finish \u00B7 2/3 supported"));

        // Finish: back on the list, where the quiz counts as taken once.
        QTest::mouseClick(quiz->finishButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(listShown(screen) && tabOf(screen)->panel()->row(kSeededQuiz)
                                     && tabOf(screen)->panel()->row(kSeededQuiz)->assessment().completedAttemptCount == 1,
                                 journeyPatience);
        tab = tabOf(screen);
        row = tab->panel()->row(kSeededQuiz);
        QCOMPARE(savedAssessments::statusText(row->assessment()), QStringLiteral("Completed"));
        QCOMPARE(savedAssessments::completionsLine(row->assessment()), std::optional(QStringLiteral("1 completion")));
        QCOMPARE(tab->heading()->counts(), QStringLiteral("2 saved · 1 completion"));
        QVERIFY(row->resultsRect());
        QVERIFY(j.routeSettled());
        j.shot(QStringLiteral("back-on-the-list"));

        // Its results open the finished quiz with every answer and grade as they were left.
        QTest::mouseClick(tab->panel()->list(), Qt::LeftButton, {},
                          tab->panel()->rowGeometry(kSeededQuiz).topLeft() + row->resultsRect()->center().toPoint());
        QTRY_VERIFY_WITH_TIMEOUT(quizOf(screen) && quizOf(screen)->itemCard()->feedbackPanel()
                                     && !quizOf(screen)->itemCard()->choiceRows().isEmpty(),
                                 journeyPatience);
        quiz = quizOf(screen);
        QCOMPARE(quiz->positionText(), QStringLiteral("1 of 3"));
        QTRY_VERIFY(quiz->itemCard()->choiceRows().at(0)->isSelected());
        QCOMPARE(quiz->itemCard()->feedbackPanel()->verdictTitle(), QStringLiteral("Supported"));
        QVERIFY(j.routeSettled());
        j.shot(QStringLiteral("quiz-results"));
        QTest::mouseClick(quiz->nextButton(), Qt::LeftButton);
        QTRY_VERIFY(quiz->nextButton()->isVisible());
        QCOMPARE(quiz->itemCard()->editor()->toPlainText(), QStringLiteral("oxygen"));
        QTest::mouseClick(quiz->nextButton(), Qt::LeftButton);
        QTRY_VERIFY(quiz->itemCard()->feedbackPanel() && quiz->itemCard()->feedbackPanel()->exploreButton());
        QCOMPARE(quiz->positionText(), QStringLiteral("3 of 3"));
        QTest::mouseClick(quiz->itemCard()->feedbackPanel()->exploreButton(), Qt::LeftButton);

        QuizGapComposerView* composer = askTheGap(j, QStringLiteral("gap"));
        QVERIFY(composer);

        // Back in the Quizzes section: the quiz left for the gap is put back where it was, and "End
        // session" leads on to the list.
        QTest::mouseClick(composer->backButton(), Qt::LeftButton);
        screen = j.waitForScreen<WorkspaceExperienceView>([](WorkspaceExperienceView* s) {
            return quizOf(s) && quizOf(s)->itemCard()->feedbackPanel() && quizOf(s)->itemCard()->feedbackPanel()->exploreButton();
        });
        QVERIFY(screen);
        // On the item the gap came from, not back at the first.
        QCOMPARE(quizOf(screen)->positionText(), QStringLiteral("3 of 3"));
        QCOMPARE(quizOf(screen)->itemCard()->feedbackPanel()->verdictTitle(), QStringLiteral("Partly there"));
        QVERIFY(j.routeSettled());
        j.shot(QStringLiteral("quiz-restored"));
        QTest::mouseClick(quizOf(screen)->endSessionButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(listShown(screen), journeyPatience);
        j.shot(QStringLiteral("assessments-again"));
    }

    // The seeded quiz by keyboard while the grader fails: the short answer's check meets a 500, the
    // answer stays and the keyboard stays on "Check answer" (its Return is the retry, not "End
    // session"); "End session" then, and the quiz opened again has the answer back in its field;
    // Return on "Check answer" grades it.
    void aFailedCheckKeepsTheAnswerAndTheKeyboard()
    {
        using namespace journeyquizzes;
        Journey j{kArea};
        QVERIFY(journeySignedIn(j, QStringLiteral("failed-check")));
        j.app->window()->resize(1600, 1000);
        QApplication::setActiveWindow(j.app->window());
        QVERIFY(QTest::qWaitForWindowActive(j.app->window()));
        const auto openQuiz = [&j](WorkspaceExperienceView* screen) {
            WorkspaceQuizzesView* tab = tabOf(screen);
            QTest::mouseClick(tab->panel()->list(), Qt::LeftButton, {},
                              tab->panel()->rowGeometry(kSeededQuiz).topLeft()
                                  + QPoint(60, tab->panel()->row(kSeededQuiz)->height() / 2));
            // Laid out too: a click on a row not yet given its size lands outside it.
            QTRY_VERIFY_WITH_TIMEOUT(quizOf(screen) && !quizOf(screen)->itemCard()->choiceRows().isEmpty()
                                         && quizOf(screen)->itemCard()->choiceRows().at(0)->isVisible()
                                         && !quizOf(screen)->itemCard()->choiceRows().at(0)->size().isEmpty(),
                                     journeyPatience);
        };
        j.openLink(quizzesLink());
        WorkspaceExperienceView* screen = j.waitForScreen<WorkspaceExperienceView>(listShown);
        QVERIFY(screen);
        openQuiz(screen);
        QuizSessionView* quiz = quizOf(screen);
        QTest::mouseClick(quiz->itemCard()->choiceRows().at(0), Qt::LeftButton);
        check(quiz);
        QTest::mouseClick(quiz->nextButton(), Qt::LeftButton);
        QCOMPARE(quiz->positionText(), QStringLiteral("2 of 3"));
        QTest::keyClicks(quiz->itemCard()->editor(), QStringLiteral("oxygen"));

        QVERIFY(j.server.failNext(QStringLiteral("POST /v1/quizzes/{id}/responses"), {.status = 500}));
        KeyboardFocusRing::giveKeyboardFocus(quiz->checkButton());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(quiz->itemCard()->errorLabel() && quiz->checkButton()->isEnabled(), journeyPatience);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(quiz->checkButton()));
        QCOMPARE(quiz->itemCard()->editor()->toPlainText(), QStringLiteral("oxygen"));
        QVERIFY(j.routeSettled());
        j.shotsInEveryWindow(QStringLiteral("check-failed"), [quiz] {
            QVERIFY(!quiz->itemCard()->errorLabel()->visibleRegion().isEmpty());
            QVERIFY(!quiz->checkButton()->visibleRegion().isEmpty());
        });
        j.app->window()->resize(1600, 1000);

        // Ended with the answer unsent; opened again, it is back in its field.
        QTest::mouseClick(quiz->endSessionButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(listShown(screen), journeyPatience);
        openQuiz(screen);
        quiz = quizOf(screen);
        QTRY_VERIFY(quiz->nextButton()->isVisible() && !quiz->nextButton()->size().isEmpty());
        QTest::mouseClick(quiz->nextButton(), Qt::LeftButton);
        QCOMPARE(quiz->positionText(), QStringLiteral("2 of 3"));
        QCOMPARE(quiz->itemCard()->editor()->toPlainText(), QStringLiteral("oxygen"));
        KeyboardFocusRing::giveKeyboardFocus(quiz->checkButton());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(quiz->itemCard()->feedbackPanel() != nullptr, journeyPatience);
        QCOMPARE(quiz->itemCard()->feedbackPanel()->verdictTitle(), QStringLiteral("Supported"));
        j.shot(QStringLiteral("checked-again"));
    }

    // The seeded quiz's short answer typed, its check failed with a 500 (or never sent), and the
    // quiz left another way than "End session": Home by a route link, or the window closed and
    // opened again. When its section opens again the quiz comes back as it was left, the answer in
    // its field. The account's own sign-out drops it: signed out with the answer on screen and in
    // again, or after leaving it again with another account signed in between, the field is empty.
    void leavingTheQuizAnyWayKeepsTheTypedAnswer_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("signedOutOnTheQuiz");
        QTest::newRow("Home by a link, the check failed") << QStringLiteral("home") << true << false;
        QTest::newRow("the window closed, never checked") << QStringLiteral("window") << false << true;
    }
    void leavingTheQuizAnyWayKeepsTheTypedAnswer()
    {
        using namespace journeyquizzes;
        QFETCH(QString, way);
        QFETCH(bool, checked);
        QFETCH(bool, signedOutOnTheQuiz);
        Journey j{kArea};
        QVERIFY(journeySignedIn(j, QStringLiteral("left-by-") + way));
        j.app->window()->resize(1600, 1000);
        const QUuid account = *j.account();
        const auto homeShown = [&j] {
            return j.waitForScreen<HomeDashboardView>([](HomeDashboardView* v) { return v->shownState() == QLatin1String("loaded"); });
        };
        // The quiz's section opened by its link: the quiz as the learner left it, on its second item.
        const auto quizBack = [&j]() -> QuizSessionView* {
            j.openLink(quizzesLink());
            WorkspaceExperienceView* screen = j.waitForScreen<WorkspaceExperienceView>([](WorkspaceExperienceView* s) {
                QuizSessionView* q = quizOf(s);
                return q && q->itemCard()->isVisible()
                       && (q->positionText() == QLatin1String("2 of 3")
                           || (q->nextButton()->isVisible() && !q->nextButton()->size().isEmpty()));
            });
            if (!screen)
                return nullptr;
            if (quizOf(screen)->positionText() != QLatin1String("2 of 3"))
                QTest::mouseClick(quizOf(screen)->nextButton(), Qt::LeftButton);
            return quizOf(screen);
        };

        QuizSessionView* quiz = openSeededQuizAtItem2(j);
        QVERIFY(quiz);
        QTest::keyClicks(quiz->itemCard()->editor(), QStringLiteral("oxygen"));
        if (checked) {
            QVERIFY(j.server.failNext(QStringLiteral("POST /v1/quizzes/{id}/responses"), {.status = 500}));
            QTest::mouseClick(quiz->checkButton(), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(quiz->itemCard()->errorLabel() && quiz->checkButton()->isEnabled(), journeyPatience);
        }
        QCOMPARE(quiz->itemCard()->editor()->toPlainText(), QStringLiteral("oxygen"));
        UnsentTextStore* unsent = j.environment->unsentText();
        QVERIFY(unsent && !unsent->holds(account));

        // Left; the screen it was on is gone with its model, and kept the answer for the account.
        if (way == QLatin1String("home")) {
            j.openLink(QStringLiteral("tovan://home"));
            QVERIFY(homeShown());
            QTRY_VERIFY(unsent->holds(account));
        } else {
            QPointer<QMainWindow> window = j.app->window();
            window->close();
            QTRY_VERIFY(window.isNull());
            QVERIFY(unsent->holds(account));
            // Opened again (the desktop starting Tovan once more): the window comes back on the quiz.
            j.app->showWindow();
            QVERIFY(QTest::qWaitForWindowExposed(j.app->window()));
            j.app->window()->resize(1600, 1000);
            QTRY_VERIFY_WITH_TIMEOUT(j.workspaces() && j.workspaces()->content() == WorkspaceListView::Content::loaded, journeyPatience);
        }

        quiz = quizBack();
        QVERIFY(quiz);
        QCOMPARE(quiz->positionText(), QStringLiteral("2 of 3"));
        QCOMPARE(quiz->itemCard()->editor()->toPlainText(), QStringLiteral("oxygen"));
        QVERIFY(quiz->checkButton()->isEnabled());
        QVERIFY(j.routeSettled());
        j.shot(QStringLiteral("answer-back"));

        if (signedOutOnTheQuiz) {
            signOutInSettings(j);
        } else {
            j.openLink(QStringLiteral("tovan://home"));
            QVERIFY(homeShown());
            QTRY_VERIFY(unsent->holds(account));
            signOutInSettings(j);
            j.server.setNextAccount(QStringLiteral("second@tovan.test"), QStringLiteral("Grace Second"));
            signIn(j, false);
            QVERIFY(j.account() && *j.account() != account);
            QVERIFY(homeShown());
            QVERIFY(!unsent->holds(account));
            signOutInSettings(j);
            j.server.setNextAccount(QStringLiteral("learner@tovan.test"), QStringLiteral("Ada Learner"));
        }
        // The screens of the account signed out are gone before it signs in again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!unsent->holds(account));
        signIn(j, false);
        QCOMPARE(j.account(), std::optional(account));
        QVERIFY(!unsent->holds(account));
        quiz = openSeededQuizAtItem2(j);
        QVERIFY(quiz);
        QCOMPARE(quiz->itemCard()->editor()->toPlainText(), QString());
        QVERIFY(j.routeSettled());
        j.shot(QStringLiteral("signed-in-again"));
    }

    // The seeded practice test's second question answered while the service refuses its save (a 500:
    // "Not saved"), then the test left by a route link to Home. Opened again, it comes back as left
    // and the answer is in its field, sent again and saved.
    void aPracticeAnswerNotSavedOutlivesLeaving()
    {
        using namespace journeyquizzes;
        Journey j{kArea};
        QVERIFY(journeySignedIn(j, QStringLiteral("practice-left")));
        j.app->window()->resize(1600, 1000);
        const QUuid account = *j.account();
        // The test on screen, on its second question once it is there.
        const auto secondQuestion = [&j](WorkspaceExperienceView* screen) -> PracticeTestSessionView* {
            PracticeTestSessionView* test = nullptr;
            if (!QTest::qWaitFor([&] {
                    return (test = testOf(screen)) && !test->questionLabel()->text().isEmpty() && test->nextButton()->isVisible()
                           && !test->nextButton()->size().isEmpty();
                }, journeyPatience))
                return nullptr;
            QTest::mouseClick(test->nextButton(), Qt::LeftButton);
            if (!QTest::qWaitFor([&] { return test->answerEditor() && test->answerEditor()->isVisible(); }, journeyPatience))
                return nullptr;
            return test;
        };

        j.openLink(quizzesLink());
        WorkspaceExperienceView* screen = j.waitForScreen<WorkspaceExperienceView>(listShown);
        QVERIFY(screen);
        WorkspaceQuizzesView* tab = tabOf(screen);
        SavedAssessmentRow* row = tab->panel()->row(kSeededPracticeTest);
        QVERIFY(row);
        QTest::mouseClick(tab->panel()->list(), Qt::LeftButton, {},
                          tab->panel()->rowGeometry(kSeededPracticeTest).topLeft() + row->actionRect().center().toPoint());
        PracticeTestSessionView* test = secondQuestion(screen);
        QVERIFY(test);
        QVERIFY(j.server.failNext(QStringLiteral("PATCH /v1/quizzes/{id}/attempts/{attempt}"), {.status = 500}));
        QTest::keyClicks(test->answerEditor(), QStringLiteral("diffusion"));
        QTRY_COMPARE_WITH_TIMEOUT(test->badgeLabel()->text(), QStringLiteral("Not saved"), journeyPatience);

        j.openLink(QStringLiteral("tovan://home"));
        QVERIFY(j.waitForScreen<HomeDashboardView>([](HomeDashboardView* v) { return v->shownState() == QLatin1String("loaded"); }));
        QTRY_VERIFY(j.environment->unsentText()->holds(account));

        j.openLink(quizzesLink());
        screen = j.waitForScreen<WorkspaceExperienceView>([](WorkspaceExperienceView* s) { return testOf(s) != nullptr; });
        QVERIFY(screen);
        test = secondQuestion(screen);
        QVERIFY(test);
        QCOMPARE(test->answerEditor()->toPlainText(), QStringLiteral("diffusion"));
        QTRY_COMPARE_WITH_TIMEOUT(test->badgeLabel()->text(), QStringLiteral("Saved"), journeyPatience);
        QVERIFY(!j.environment->unsentText()->holds(account));
        QVERIFY(j.routeSettled());
        j.shot(QStringLiteral("practice-answer-back"));
    }

    // The tab → the seeded practice test → the second question answered → Next to the last
    // question → Finish test → the confirmation names the unanswered questions → Finish → grading →
    // the results → "Explore this gap" → the composer streams its answer → back on the results → the
    // list.
    void practiceTestToItsResults()
    {
        using namespace journeyquizzes;
        Journey j{kArea};
        QVERIFY(journeySignedIn(j, QStringLiteral("practice")));
        j.app->window()->resize(1600, 1000);

        j.openLink(quizzesLink());
        WorkspaceExperienceView* screen = j.waitForScreen<WorkspaceExperienceView>(listShown);
        QVERIFY(screen);
        WorkspaceQuizzesView* tab = tabOf(screen);
        SavedAssessmentRow* row = tab->panel()->row(kSeededPracticeTest);
        QVERIFY(row);
        QTest::mouseClick(tab->panel()->list(), Qt::LeftButton, {},
                          tab->panel()->rowGeometry(kSeededPracticeTest).topLeft()
                              + row->actionRect().center().toPoint());
        QTRY_VERIFY_WITH_TIMEOUT(testOf(screen) && !testOf(screen)->questionLabel()->text().isEmpty(), journeyPatience);
        PracticeTestSessionView* test = testOf(screen);
        QTRY_VERIFY(!j.environment->routeLoading()->isVisible());
        j.shot(QStringLiteral("practice-first-question"));

        QTest::mouseClick(test->nextButton(), Qt::LeftButton);
        QTRY_VERIFY(test->answerEditor() && test->answerEditor()->isVisible());
        QTest::keyClicks(test->answerEditor(), QStringLiteral("diffusion"));
        j.shot(QStringLiteral("practice-answered"));
        // Questions three, four and five: Next moves on once the question before is saved.
        for (const QString& position : {QStringLiteral("third"), QStringLiteral("fourth"), QStringLiteral("fifth")}) {
            const QString before = test->questionLabel()->text();
            QTRY_VERIFY2(test->nextButton()->isVisible() && test->nextButton()->isEnabled(), qPrintable(position));
            QTest::mouseClick(test->nextButton(), Qt::LeftButton);
            QTRY_VERIFY2(test->questionLabel()->text() != before, qPrintable(position));
        }
        QTRY_VERIFY(test->finishButton()->isVisible());
        QTRY_VERIFY(test->finishButton()->isEnabled());
        QTest::mouseClick(test->finishButton(), Qt::LeftButton);
        QTRY_VERIFY(test->confirmation()->isPresented() && !test->confirmation()->isAnimating());
        j.shot(QStringLiteral("practice-confirm-finish"));
        QTest::mouseClick(test->confirmation()->finishButton(), Qt::LeftButton);

        QTRY_VERIFY_WITH_TIMEOUT(resultsOf(screen) && resultsOf(screen)->scoreLabel()
                                     && !resultsOf(screen)->scoreLabel()->text().isEmpty()
                                     && resultsOf(screen)->isVisible(),
                                 journeyPatience);
        PracticeTestResultsView* results = resultsOf(screen);
        QVERIFY(!results->questionCards().isEmpty());
        j.shot(QStringLiteral("practice-results"));

        // A question that is not supported yet offers its gap: the composer asks it, the answer streams.
        QAbstractButton* explore = nullptr;
        for (PracticeTestResultCard* card : results->questionCards())
            if (!explore && card->exploreButton())
                explore = card->exploreButton();
        QVERIFY(explore);
        QTest::mouseClick(explore, Qt::LeftButton);
        QuizGapComposerView* composer = askTheGap(j, QStringLiteral("practice-gap"));
        QVERIFY(composer);

        // Back in the Quizzes section, on the results left for the gap, and from there to the list.
        QTest::mouseClick(composer->backButton(), Qt::LeftButton);
        screen = j.waitForScreen<WorkspaceExperienceView>([](WorkspaceExperienceView* s) {
            return resultsOf(s) && resultsOf(s)->isVisible() && !resultsOf(s)->questionCards().isEmpty();
        });
        QVERIFY(screen);
        results = resultsOf(screen);
        QVERIFY(j.routeSettled());
        j.shot(QStringLiteral("practice-results-restored"));
        QTest::mouseClick(results->backButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(listShown(screen), journeyPatience);
        j.shot(QStringLiteral("assessments-after-the-test"));
    }

    // The tab → the builder's "Generate quiz" with its offered settings → the new quiz opens at its
    // first question → each item answered and checked → Finish → the list holds it beside the seeded
    // two.
    void aQuizGeneratedFromTheBuilder()
    {
        using namespace journeyquizzes;
        Journey j{kArea};
        QVERIFY(journeySignedIn(j, QStringLiteral("generate")));
        j.app->window()->resize(1600, 1000);

        j.openLink(quizzesLink());
        WorkspaceExperienceView* screen = j.waitForScreen<WorkspaceExperienceView>(listShown);
        QVERIFY(screen);
        auto* builder = qobject_cast<QuizBuilderView*>(tabOf(screen)->builder());
        QVERIFY(builder);
        QTRY_VERIFY(builder->generateButton()->isEnabled());
        QTest::mouseClick(builder->generateButton(), Qt::LeftButton);

        QTRY_VERIFY_WITH_TIMEOUT(quizOf(screen) && !quizOf(screen)->itemCard()->question()->text().isEmpty(), journeyPatience);
        QuizSessionView* quiz = quizOf(screen);
        QCOMPARE(screen->model()->quizzes()->snapshot()->savedAssessments.size(), 3);
        QVERIFY(quiz->titleText() != QStringLiteral("Energy in the Cell: quick check"));
        QCOMPARE(quiz->positionText().section(QLatin1Char(' '), 0, 0), QStringLiteral("1"));
        QVERIFY(j.routeSettled());
        j.shot(QStringLiteral("generated-quiz"));

        // Every item answered and checked: a choice takes its first option, a written answer a word.
        const qsizetype items = screen->model()->quizzes()->session()->items.size();
        QVERIFY(items > 0);
        for (qsizetype n = 0; n < items; ++n) {
            QuizItemCard* card = quiz->itemCard();
            if (!card->choiceRows().isEmpty()) {
                QTRY_VERIFY(card->choiceRows().at(0)->isVisible() && !card->choiceRows().at(0)->size().isEmpty());
                QTest::mouseClick(card->choiceRows().at(0), Qt::LeftButton);
            } else {
                QTest::keyClicks(card->editor(), QStringLiteral("membrane"));
            }
            check(quiz);
            if (n == 0)
                j.shot(QStringLiteral("generated-quiz-graded"));
            if (n + 1 < items) {
                const QString before = quiz->positionText();
                QTest::mouseClick(quiz->nextButton(), Qt::LeftButton);
                QTRY_VERIFY(quiz->positionText() != before);
            }
        }
        QTRY_VERIFY(quiz->finishButton()->isVisible());
        j.shot(QStringLiteral("generated-quiz-checked"));

        // Finish: the list holds it beside the seeded two.
        QTest::mouseClick(quiz->finishButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(listShown(screen), journeyPatience);
        WorkspaceQuizzesView* tab = tabOf(screen);
        QTRY_COMPARE(tab->panel()->rows().size(), 3);
        // Finished, the new quiz counts once.
        QTRY_COMPARE(tab->heading()->counts(), QStringLiteral("3 saved · 1 completion"));
        j.shot(QStringLiteral("assessments-with-the-new-quiz"));
    }

    // The seeded quiz pressed while its attempt cannot start: why is said on its row, in view where
    // it was pressed, in every window size, light and dark.
    void aSavedQuizThatCannotStartSaysSoOnItsRow()
    {
        using namespace journeyquizzes;
        Journey j{kArea};
        QVERIFY(journeySignedIn(j, QStringLiteral("row-failure")));
        j.app->window()->resize(980, 680);
        j.openLink(quizzesLink());
        WorkspaceExperienceView* screen = j.waitForScreen<WorkspaceExperienceView>(listShown);
        QVERIFY(screen);
        QVERIFY(j.routeSettled());
        WorkspaceQuizzesView* tab = tabOf(screen);
        QVERIFY(tab);
        SavedAssessmentRow* row = tab->panel()->row(kSeededQuiz);
        QVERIFY(row);
        QVERIFY(j.server.failNext(QStringLiteral("POST /v1/quizzes/{id}/attempts"), {.status = 503}));
        row->openAssessment();
        QTRY_VERIFY_WITH_TIMEOUT(row->failure().has_value(), journeyPatience);
        QVERIFY(j.routeSettled());
        j.shotsInEveryWindow(QStringLiteral("saved-quiz-failure"), [tab, row] {
            SavedAssessmentList* list = tab->panel()->list();
            const QRect place = tab->panel()->rowGeometry(row->assessment().id);
            const QPoint centre = list->mapTo(tab->scrollArea()->widget(), place.center());
            tab->scrollArea()->ensureVisible(centre.x(), centre.y(), 0, place.height());
            QVERIFY(list->visibleRegion().contains(place));
            QVERIFY(row->failure().has_value());
        });
    }

    // The list seen, Home, then the Quizzes section again while the overview's answer fails:
    // whichever of the section's requests meets the fault (the first, or both), the list the
    // learner saw stays with the failure as a notice over it, and the tab keeps its count.
    void aFaultedAnswerOnAReturnVisitKeepsTheList_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("faults");
        QTest::newRow("refused, the first request") << "refused" << 1;
        QTest::newRow("refused, both requests") << "refused" << 2;
        QTest::newRow("cut short, both requests") << "cut" << 2;
    }
    void aFaultedAnswerOnAReturnVisitKeepsTheList()
    {
        using namespace journeyquizzes;
        QFETCH(QString, fault);
        QFETCH(int, faults);
        Journey j{kArea};
        QVERIFY(journeySignedIn(j, QStringLiteral("return-visit-%1-%2").arg(fault).arg(faults)));
        j.app->window()->resize(1600, 1000);
        j.openLink(quizzesLink());
        WorkspaceExperienceView* screen = j.waitForScreen<WorkspaceExperienceView>(listShown);
        QVERIFY(screen);
        QCOMPARE(tabOf(screen)->heading()->counts(), QStringLiteral("2 saved · 0 completions"));
        QVERIFY(j.routeSettled());

        j.openLink(QStringLiteral("tovan://home"));
        QVERIFY(j.waitForScreen<HomeDashboardView>([](HomeDashboardView* v) { return v->shownState() == QLatin1String("loaded"); }));
        QVERIFY(j.routeSettled());
        for (int n = 0; n < faults; ++n)
            QVERIFY(j.server.failNext(QStringLiteral("GET /v1/workspaces/{id}/quizzes"),
                                      fault == QLatin1String("cut") ? standin::RouteFault{.cutAfterBytes = 40}
                                                                    : standin::RouteFault{.status = 400}));
        j.openLink(quizzesLink());
        screen = j.waitForScreen<WorkspaceExperienceView>([](WorkspaceExperienceView* v) {
            WorkspaceQuizzesModel* quizzes = v->model() ? v->model()->quizzes() : nullptr;
            return listShown(v) && quizzes && !quizzes->phase().is(WorkspaceQuizzesPhase::Case::loading)
                   && !quizzes->phase().is(WorkspaceQuizzesPhase::Case::refreshing);
        });
        QVERIFY(screen);
        QVERIFY(j.routeSettled());
        // Both requests have had their answer (or were superseded) before the screen is judged.
        QTest::qWait(300);
        WorkspaceQuizzesView* tab = tabOf(screen);
        QVERIFY(tab);
        QCOMPARE(tab->screen(), quizzesTab::Screen::list);
        QVERIFY(!tab->failureView());
        QCOMPARE(tab->panel()->rows().size(), 2);
        QCOMPARE(tab->heading()->counts(), QStringLiteral("2 saved · 0 completions"));
        QCOMPARE(screen->contextBar()->count(WorkspaceSection::quizzes), std::optional<qint64>(2));
        WorkspaceQuizzesModel* quizzes = screen->model()->quizzes();
        if (quizzes->phase().is(WorkspaceQuizzesPhase::Case::stale)) {
            QVERIFY(!tab->staleNotice()->isHidden());
            QCOMPARE(tab->staleNotice()->message(), quizzes->phase().text);
        } else {
            // The cut met a request the other one superseded: nothing to tell.
            QCOMPARE(quizzes->phase(), WorkspaceQuizzesPhase::loaded());
        }
        if (faults == 2)
            QVERIFY(quizzes->phase().is(WorkspaceQuizzesPhase::Case::stale));
        if (faults == 2 && fault == QLatin1String("refused")) {
            j.shotsInEveryWindow(QStringLiteral("list-under-notice"),
                                 [tab] { QVERIFY(!tab->staleNotice()->visibleRegion().isEmpty()); });
        }
    }
};

TOVAN_TEST(JourneyQuizzesTest)

#include "tst_JourneyQuizzes.moc"
