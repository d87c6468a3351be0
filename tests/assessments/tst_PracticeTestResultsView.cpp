/*
 * Checks the results page of a graded practice test, with the view running over a model whose
 * repository gives scripted answers. A session from gradedOf() goes into the model, ResultsRig
 * shows the view over it, and the slots read its labels or click its buttons and look at the
 * repository calls that follow. Answers and failures are queued before the click that uses them,
 * and settle() runs before the outcome is read. The server's counts and the entries per item are
 * set independently, so a test can tell which of the two a label goes by.
 */
#include "AssessmentMetaTypes.h"
#include "QuizModelRig.h"
#include "TestRegistry.h"

#include "assessments/view/PracticeTestResultsView.h"
#include "assessments/view/QuizButton.h"
#include "assessments/view/QuizLabel.h"
#include "assessments/view/QuizScoreHistoryView.h"
#include "assessments/view/QuizScreenParts.h"
#include "assessments/view/QuizSourceTrailView.h"
#include "foundation/TovanError.h"
#include "ui-kit/ContentUnavailableView.h"
#include "ui-kit/KeyboardFocusRing.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QTest>

using namespace tovan;
using namespace tovan::test;
using namespace tovan::test::quizmodel;

namespace practicetestresultsview_tests {

const QUuid kTarget = uuidOf("f5f5f5f5-0000-4000-8000-0000000000a1");
const QUuid kSupporting = uuidOf("f5f5f5f5-0000-4000-8000-0000000000a2");
const QUuid kRootQuestion = uuidOf("f6f6f6f6-0000-4000-8000-0000000000a1");
const QUuid kGapID = uuidOf("f7f7f7f7-0000-4000-8000-0000000000a1");

// The canvas and root question are the same for both principles, so exploringAGap() can compare
// the action with constants, and the id alone tells which principle was used.
QuizPrincipleProvenance principleOf(QUuid id, const QString& title, QuizPrincipleRole role)
{
    QuizPrincipleProvenance p;
    p.id = id;
    p.title = title;
    p.canvasId = kCanvas;
    p.rootQuestionId = kRootQuestion;
    p.role = role;
    return p;
}

// Choice and correct answer differ whatever the result, so an entry marked correct still shows
// Osmosis beside Diffusion; the cards have to go by the result, not by comparing the two texts.
PracticeTestResultItem entryOf(int item, QuizResult result, QStringList missing = {})
{
    PracticeTestResultItem e;
    e.itemId = itemID(item);
    e.result = result;
    e.selectedChoice = QStringLiteral("Osmosis");
    e.correctAnswer = QStringLiteral("Diffusion");
    e.feedback = QStringLiteral("Close, but <b>not</b> quite.");
    e.missingConcepts = std::move(missing);
    e.targetPrincipleId = kTarget;
    return e;
}

// A graded practice test of three items: correct, incorrect, skipped; the server says 2 supported.
QuizAttemptSessionResponse gradedOf(QList<PracticeTestResultItem> entries = {}, qint64 supported = 2, qint64 items = 3)
{
    // The result is dereferenced further down with no check, so sessionOf() has to hand back a
    // session that already holds one; a test that wants none resets it afterwards.
    QuizAttemptSessionResponse s = sessionOf(kPractice, kAttempt, QuizDeliveryMode::practiceTest, 3, 0, 0, true);
    s.quiz.title = QStringLiteral("Cell transport");
    s.attempt.status = QuizAttemptStatus::completed;
    // The supporting principle stands first, so code that took the first principle as the target
    // would pick Gradients where Energy conservation is expected.
    for (QuizSessionItem& item : s.items)
        item.principles = {principleOf(kSupporting, QStringLiteral("Gradients"), QuizPrincipleRole::supporting),
                           principleOf(kTarget, QStringLiteral("Energy conservation"), QuizPrincipleRole::target)};
    if (entries.isEmpty())
        entries = {entryOf(0, QuizResult::correct), entryOf(1, QuizResult::incorrect), entryOf(2, QuizResult::skipped)};
    s.result->items = entries;
    // Neither count is derived from the entries: gradedOf({}, 3, 3) claims 3 of 3 supported while
    // its entries still hold one incorrect and one skipped.
    s.result->supportedCount = supported;
    s.result->itemCount = items;
    // The history runs oldest first, and the second entry starts as a copy, so both keep an
    // itemCount of 3. The scores are 1 of 3 and 2 of 3 rounded to 33 and 67; they stay fixed when
    // a caller passes another supported count.
    QuizAttemptHistoryEntry first;
    first.attemptId = kOtherAttempt;
    first.completedAt = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
    first.itemCount = 3;
    first.scorePercent = 33;
    QuizAttemptHistoryEntry now = first;
    now.attemptId = kAttempt;
    now.completedAt = QDateTime(QDate(2026, 3, 3), QTime(9, 0), Qt::UTC);
    now.scorePercent = 67;
    s.history = {first, now};
    return s;
}

// Owns the view and lends it the model by plain pointer. The session is applied before the view is
// made, so the view has to read the state it finds at construction, not wait for a change;
// std::nullopt leaves the model with its snapshot and no session.
struct ResultsRig : Rig {
    std::unique_ptr<PracticeTestResultsView> view;
    explicit ResultsRig(std::optional<QuizAttemptSessionResponse> session = gradedOf())
    {
        loadWith(snapshotOf());
        if (session)
            model->applySession(*session);
        view = std::make_unique<PracticeTestResultsView>(model.get());
        view->resize(1100, 900);
        view->show();
        FakeQuizRepository::settle();
    }
    ~ResultsRig()
    {
        // The view goes first, while the model it points to still exists, and before held calls
        // are cancelled, so whatever a cancelled call sets off in the model no longer reaches a
        // screen.
        view.reset();
        repository.cancelWaiting();
    }
};

// The graded practice test: header, placeholder, summary, retakes, past scores and the breakdown
// with its "Explore this gap".
class PracticeTestResultsViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt's isVisible() needs the parents shown too; the rig has shown the window, so a false here
    // means that the view itself hid the part. With no quiz to name, the header falls back to its
    // fixed title.
    void withoutSession()
    {
        ResultsRig rig(std::nullopt);
        QCOMPARE(rig.view->header()->title(), QStringLiteral("Practice test"));
        QCOMPARE(rig.view->header()->captionLabel()->text(), QStringLiteral("Practice-test results"));
        QVERIFY(!rig.view->supportedCountLabel()->isVisible());
        QVERIFY(rig.view->placeholder()->isVisible());
        QCOMPARE(rig.view->placeholder()->title(), QStringLiteral("Results are still being prepared"));
        QCOMPARE(rig.view->placeholder()->description(), QStringLiteral("Reopen this practice test in a moment."));
        QVERIFY(!rig.view->resultsPage()->isVisible());
    }

    // A session without a result is its own case: the placeholder stays, but the header already
    // has the quiz's title. Opening another result goes through a fetch, and the failure text
    // becomes the description.
    void resultStillMissingShowsTheError()
    {
        QuizAttemptSessionResponse s = gradedOf();
        s.result.reset();
        ResultsRig rig(s);
        QVERIFY(rig.view->placeholder()->isVisible());
        rig.repository.fail(QStringLiteral("retake"), TransportError(TransportError::Kind::notConnectedToInternet));
        // Without a result a retake does nothing; an opened result that fails sets the text.
        rig.repository.fail(QStringLiteral("fetch"), TransportError(TransportError::Kind::notConnectedToInternet));
        rig.run(rig.model->openResult(kOtherAttempt));
        QVERIFY(rig.model->sessionError());
        QCOMPARE(rig.view->placeholder()->description(), *rig.model->sessionError());
        QCOMPARE(rig.view->header()->title(), QStringLiteral("Cell transport"));
    }

    // Two sources are kept apart: header and score read supportedCount and itemCount, giving 2 of
    // 3, while the columns count entries by result, giving 1 + 0 + 1 + 1 = 3. An outcome with no
    // entries still has its column, reading 0.
    void headerAndColumnsCountApart()
    {
        ResultsRig rig;
        QCOMPARE(rig.view->header()->title(), QStringLiteral("Cell transport"));
        QCOMPARE(rig.view->supportedCountLabel()->text(), QStringLiteral("2 of 3 supported"));
        QCOMPARE(rig.view->scoreLabel()->text(), QStringLiteral("2/3"));
        // The column counts the entries that read correct: one, whatever the server's count.
        QCOMPARE(rig.view->outcomeCountLabel(QuizResult::correct)->text(), QStringLiteral("1"));
        QCOMPARE(rig.view->outcomeCountLabel(QuizResult::correct)->ink(), SemanticColor::green);
        QCOMPARE(rig.view->outcomeCountLabel(QuizResult::incomplete)->text(), QStringLiteral("0"));
        QCOMPARE(rig.view->outcomeCountLabel(QuizResult::incorrect)->text(), QStringLiteral("1"));
        QCOMPARE(rig.view->outcomeCountLabel(QuizResult::incorrect)->ink(), SemanticColor::red);
        QCOMPARE(rig.view->outcomeCountLabel(QuizResult::skipped)->text(), QStringLiteral("1"));
        QVERIFY(!rig.view->placeholder()->isVisible());
    }

    void outcomeVocabulary_data()
    {
        QTest::addColumn<QuizResult>("result");
        QTest::addColumn<QString>("label");
        QTest::addColumn<SemanticColor>("color");
        QTest::newRow("correct") << QuizResult::correct << QStringLiteral("Supported") << SemanticColor::green;
        QTest::newRow("incomplete") << QuizResult::incomplete << QStringLiteral("Partly there") << SemanticColor::orange;
        QTest::newRow("incorrect") << QuizResult::incorrect << QStringLiteral("Needs another pass") << SemanticColor::red;
        QTest::newRow("skipped") << QuizResult::skipped << QStringLiteral("Skipped") << SemanticColor::secondaryLabel;
    }
    void outcomeVocabulary()
    {
        QFETCH(QuizResult, result);
        QFETCH(QString, label);
        QFETCH(SemanticColor, color);
        QCOMPARE(PracticeTestResultsView::outcomeLabel(result), label);
        QCOMPARE(PracticeTestResultsView::outcomeColor(result), color);
    }

    // The missed button depends on the counts, not on the entries: the second row has 3 of 3
    // supported, and although its default entries include an incorrect and a skipped one, the
    // accessor must return null.
    void retakeButtons_data()
    {
        QTest::addColumn<qint64>("supported");
        QTest::addColumn<bool>("missedShown");
        QTest::newRow("some missed") << qint64(2) << true;
        QTest::newRow("all supported: full only") << qint64(3) << false;
    }
    void retakeButtons()
    {
        QFETCH(qint64, supported);
        QFETCH(bool, missedShown);
        ResultsRig rig(gradedOf({}, supported, 3));
        QCOMPARE(rig.view->retakeMissedButton() != nullptr, missedShown);
        QVERIFY(rig.view->retakeFullButton());
        // The last argument holds the answer back, and it is not released here, so the test looks
        // at the request alone; the rig's destructor cancels the waiting call.
        rig.repository.answer(QStringLiteral("retake"), testSessionAfterRetake(), true);
        QAbstractButton* button = missedShown ? static_cast<QAbstractButton*>(rig.view->retakeMissedButton())
                                              : static_cast<QAbstractButton*>(rig.view->retakeFullButton());
        QTest::mouseClick(button, Qt::LeftButton);
        FakeQuizRepository::settle();
        const auto calls = rig.repository.callsOf(QStringLiteral("retake"));
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.first().retake->mode, missedShown ? QuizRetakeMode::missed : QuizRetakeMode::full);
    }

    // Pressed by the pointer, a retake that fails leaves the keyboard on its button: Return or Space
    // asks for the same retake again.
    void aFailedRetakeKeepsTheKeyboardOnItsButton_data()
    {
        QTest::addColumn<bool>("missed");
        QTest::addColumn<int>("retryKey");
        QTest::newRow("Retake full test, Return") << false << int(Qt::Key_Return);
        QTest::newRow("Retake full test, Space") << false << int(Qt::Key_Space);
        QTest::newRow("Retake missed, Return") << true << int(Qt::Key_Return);
    }
    // Runs two retakes in a row: the first fails after a wait, the second is sent by a key to
    // whichever widget has the focus. Sending the key there, not to the button by name, ties the
    // repeated request to the keyboard's place.
    void aFailedRetakeKeepsTheKeyboardOnItsButton()
    {
        QFETCH(bool, missed);
        QFETCH(int, retryKey);
        KeyboardFocusRing::install();
        ResultsRig rig(gradedOf({}, 2, 3));
        // Qt reports a focus widget only while a window of the application is active, so without
        // the activation and the wait focusWidget() could be null however the view behaves.
        QApplication::setActiveWindow(rig.view.get());
        QVERIFY(QTest::qWaitForWindowActive(rig.view.get()));
        QAbstractButton* button = missed ? static_cast<QAbstractButton*>(rig.view->retakeMissedButton())
                                         : static_cast<QAbstractButton*>(rig.view->retakeFullButton());
        // The failure is held, so settle() leaves the retake still running and release() then ends
        // it; the focus is checked after the whole wait, not after a failure that came at once.
        rig.repository.fail(QStringLiteral("retake"), TransportError(TransportError::Kind::notConnectedToInternet), true);
        QTest::mouseClick(button, Qt::LeftButton);
        FakeQuizRepository::settle();
        rig.repository.release(QStringLiteral("retake"));
        FakeQuizRepository::settle();
        QVERIFY(rig.view->retakeErrorLabel()->isVisible());
        QCOMPARE(QApplication::focusWidget(), button);

        rig.repository.answer(QStringLiteral("retake"), testSessionAfterRetake(), true);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(retryKey));
        FakeQuizRepository::settle();
        const auto calls = rig.repository.callsOf(QStringLiteral("retake"));
        QCOMPARE(calls.size(), 2);
        QCOMPARE(calls.at(1).retake->mode, calls.at(0).retake->mode);
    }

    void failedRetakeShowsAtTheCorner()
    {
        ResultsRig rig;
        QVERIFY(!rig.view->retakeErrorLabel()->isVisible());
        rig.repository.fail(QStringLiteral("retake"), TransportError(TransportError::Kind::notConnectedToInternet));
        QTest::mouseClick(rig.view->retakeFullButton(), Qt::LeftButton);
        FakeQuizRepository::settle();
        QVERIFY(rig.model->sessionError());
        QVERIFY(rig.view->retakeErrorLabel()->isVisible());
        QCOMPARE(rig.view->retakeErrorLabel()->text(), *rig.model->sessionError());
        QCOMPARE(rig.view->retakeErrorLabel()->ink(), SemanticColor::red);
        // The results stay.
        QVERIFY(rig.view->resultsPage()->isVisible());
    }

    // No item of the session answers to itemID(9), so the first entry gets no card; its place in
    // the list is kept as null, and the next entry still counts as the second. Question 2 is that
    // entry's place counted from one, while Question 1 is the item's own text, which the fixture
    // numbers from zero.
    void numberingPastAMissingItem()
    {
        PracticeTestResultItem stray = entryOf(9, QuizResult::incorrect);
        ResultsRig rig(gradedOf({stray, entryOf(1, QuizResult::incorrect)}));
        const QList<PracticeTestResultCard*> cards = rig.view->questionCards();
        QCOMPARE(cards.size(), 2);
        QCOMPARE(cards.at(0), nullptr);
        QVERIFY(cards.at(1));
        QCOMPARE(cards.at(1)->numberLabel()->text(), QStringLiteral("Question 2"));
        QCOMPARE(cards.at(1)->questionLabel()->text(), QStringLiteral("Question 1"));
    }

    void cardShowsTheAnswers()
    {
        PracticeTestResultItem blank = entryOf(1, QuizResult::incomplete,
                                               {QStringLiteral("kinetic energy"), QStringLiteral("potential energy"),
                                                QStringLiteral("friction"), QStringLiteral("work")});
        blank.selectedChoice.clear();
        blank.responseText.clear();
        ResultsRig rig(gradedOf({entryOf(0, QuizResult::correct), blank}));
        PracticeTestResultCard* first = rig.view->questionCards().at(0);
        QCOMPARE(first->submittedAnswer()->text(), QStringLiteral("Osmosis"));
        QCOMPARE(first->submittedAnswer()->textFormat(), Qt::PlainText);
        QCOMPARE(first->correctAnswer()->text(), QStringLiteral("Diffusion"));
        QCOMPARE(first->feedbackLabel()->text(), QStringLiteral("Close, but <b>not</b> quite."));
        // Left to Qt's automatic format, the label would take the markup in this feedback as bold
        // type; plain text shows it as written.
        QCOMPARE(first->feedbackLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(first->outcomeLabel()->text(), QStringLiteral("Supported"));
        QCOMPARE(first->missingLabel(), nullptr);
        PracticeTestResultCard* second = rig.view->questionCards().at(1);
        QCOMPARE(second->submittedAnswer()->text(), QStringLiteral("No answer submitted"));
        QCOMPARE(second->outcomeLabel()->text(), QStringLiteral("Partly there"));
        // The card lists all four missing concepts, while the proposed question names just the
        // first three.
        QCOMPARE(second->missingLabel()->text(), QStringLiteral("kinetic energy · potential energy · friction · work"));
        QVERIFY(second->sourceTrail());
        QVERIFY(!second->sourceTrail()->isExpanded());
    }

    // The rows pin the order of the choice: a correct result gives none; otherwise the principle
    // the entry names wins, also a supporting one; an id the item doesn't know falls back to the
    // item's target principle; and with no target either there is none, although the item still
    // has a supporting principle.
    void gapButtonRules_data()
    {
        QTest::addColumn<QuizResult>("result");
        QTest::addColumn<QString>("targetPrinciple");
        QTest::addColumn<bool>("itemHasTarget");
        QTest::addColumn<QString>("chosen"); // title of the principle behind the button; empty: none
        QTest::newRow("correct, even with missing concepts") << QuizResult::correct << QStringLiteral("target") << true << QString();
        QTest::newRow("skipped with a target principle") << QuizResult::skipped << QStringLiteral("target") << true
                                                         << QStringLiteral("Energy conservation");
        QTest::newRow("the entry names a supporting principle") << QuizResult::incorrect << QStringLiteral("supporting") << true
                                                                << QStringLiteral("Gradients");
        QTest::newRow("named none: the item's target") << QuizResult::incomplete << QStringLiteral("unknown") << true
                                                       << QStringLiteral("Energy conservation");
        QTest::newRow("no principle at all") << QuizResult::incorrect << QStringLiteral("unknown") << false << QString();
    }
    void gapButtonRules()
    {
        QFETCH(QuizResult, result);
        QFETCH(QString, targetPrinciple);
        QFETCH(bool, itemHasTarget);
        QFETCH(QString, chosen);
        PracticeTestResultItem entry = entryOf(0, result, {QStringLiteral("osmotic pressure")});
        entry.targetPrincipleId = targetPrinciple == QLatin1String("target")       ? kTarget
                                  : targetPrinciple == QLatin1String("supporting") ? kSupporting
                                                                                   : QUuid::createUuid();
        QuizAttemptSessionResponse s = gradedOf({entry});
        if (!itemHasTarget)
            s.items[0].principles = {principleOf(kSupporting, QStringLiteral("Gradients"), QuizPrincipleRole::supporting)};
        // The rule is checked by itself and then through the card, whose button must exist exactly
        // when the rule finds a principle.
        const auto principle = PracticeTestResultsView::gapPrinciple(entry, s.items[0]);
        QCOMPARE(principle ? principle->title : QString(), chosen);
        ResultsRig rig(s);
        QCOMPARE(rig.view->questionCards().at(0)->exploreButton() != nullptr, !chosen.isEmpty());
    }

    // Missing concepts beyond the third are dropped and the others joined with "and". With none,
    // the item's question text, here Question 0, ends the sentence unchanged.
    void proposedQuestions_data()
    {
        QTest::addColumn<QStringList>("missing");
        QTest::addColumn<QString>("question");
        QTest::newRow("four missing: the first three")
            << QStringList{QStringLiteral("kinetic energy"), QStringLiteral("potential energy"), QStringLiteral("friction"),
                           QStringLiteral("work")}
            << QStringLiteral("How does Energy conservation explain kinetic energy and potential energy and friction?");
        QTest::newRow("one missing") << QStringList{QStringLiteral("work")}
                                     << QStringLiteral("How does Energy conservation explain work?");
        QTest::newRow("none: the prerequisite form, no question mark added")
            << QStringList{} << QStringLiteral("What prerequisite idea am I missing in order to answer: Question 0");
    }
    void proposedQuestions()
    {
        QFETCH(QStringList, missing);
        QFETCH(QString, question);
        const QuizAttemptSessionResponse s = gradedOf();
        const PracticeTestResultItem entry = entryOf(0, QuizResult::incorrect, missing);
        const QuizPrincipleProvenance principle = *PracticeTestResultsView::gapPrinciple(entry, s.items[0]);
        QCOMPARE(PracticeTestResultsView::proposedGapQuestion(principle, entry, s.items[0]), question);
    }

    void exploringAGap_data()
    {
        QTest::addColumn<bool>("matchingGap");
        QTest::addColumn<std::optional<QUuid>>("gapID");
        QTest::newRow("a recorded gap") << true << std::optional<QUuid>(kGapID);
        QTest::newRow("no matching gap: no id") << false << std::optional<QUuid>();
    }
    void exploringAGap()
    {
        QFETCH(bool, matchingGap);
        QFETCH(std::optional<QUuid>, gapID);
        QuizAttemptSessionResponse s = gradedOf({entryOf(0, QuizResult::incorrect, {QStringLiteral("work")})});
        // A gap for the supporting principle is recorded first, so taking the first gap, or the
        // only one, would give a wrong id; the match has to go by principleTopicIdSnapshot.
        QuizAttemptGap other;
        other.principleTopicIdSnapshot = kSupporting;
        other.principleGapId = QUuid::createUuid();
        s.result->gaps.append(other);
        if (matchingGap) {
            QuizAttemptGap gap;
            gap.principleTopicIdSnapshot = kTarget;
            gap.principleGapId = kGapID;
            s.result->gaps.append(gap);
        }
        ResultsRig rig(s);
        // The action is sent in both rows; with no recorded gap it just carries no id, while
        // principle, canvas, root question and proposed question are filled in the same way.
        QTest::mouseClick(rig.view->questionCards().at(0)->exploreButton(), Qt::LeftButton);
        QCOMPARE(rig.explored.size(), 1);
        const QuizGapAction& action = rig.explored.first();
        QCOMPARE(action.id, gapID);
        QCOMPARE(action.principleId, kTarget);
        QCOMPARE(action.canvasId, kCanvas);
        QCOMPARE(action.rootQuestionId, std::optional<QUuid>(kRootQuestion));
        QCOMPARE(action.proposedQuestion, QStringLiteral("How does Energy conservation explain work?"));
    }

    void historyPickOpensThatResult_data()
    {
        QTest::addColumn<int>("chip");
        QTest::addColumn<QUuid>("attempt");
        QTest::newRow("an earlier attempt") << 0 << kOtherAttempt;
        QTest::newRow("the attempt on screen") << 1 << kAttempt;
    }
    // The chips follow the order of the history, so chip 0 is kOtherAttempt and chip 1 the attempt
    // on screen. Picking that one fetches again as well, with no shortcut for a result already
    // shown.
    void historyPickOpensThatResult()
    {
        QFETCH(int, chip);
        QFETCH(QUuid, attempt);
        ResultsRig rig;
        QCOMPARE(rig.view->historyView()->currentAttemptID(), kAttempt);
        rig.repository.answer(QStringLiteral("fetch"), gradedOf(), true);
        QTest::mouseClick(rig.view->historyView()->chips().at(chip), Qt::LeftButton);
        FakeQuizRepository::settle();
        const auto calls = rig.repository.callsOf(QStringLiteral("fetch"));
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.first().attemptID, std::optional<QUuid>(attempt));
    }

    // The rig keeps the view alive after the route has gone back to the list, so the view has to
    // cope with a model that has left the results, and shows its placeholder.
    void backReturnsToTheList()
    {
        ResultsRig rig;
        QTest::mouseClick(rig.view->backButton(), Qt::LeftButton);
        QCOMPARE(rig.model->route(), WorkspaceQuizRoute::list);
        QVERIFY(rig.view->placeholder()->isVisible());
    }

private:
    // Not a slot, so Qt Test doesn't run it as a test. The new attempt gets kOtherAttempt, an id
    // other than the one on screen.
    static QuizAttemptSessionResponse testSessionAfterRetake()
    {
        QuizAttemptSessionResponse s = practiceSessionOf(kOtherAttempt);
        return s;
    }
};

TOVAN_TEST(PracticeTestResultsViewTest)

} // namespace practicetestresultsview_tests

#include "tst_PracticeTestResultsView.moc"
