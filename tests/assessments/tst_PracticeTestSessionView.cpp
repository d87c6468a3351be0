/*
 * Checks the screen on which a practice test is taken, over a model whose repository gives
 * scripted answers. SessionRig applies a session from testOf(), shows the view and offers two
 * times that move apart: tick() advances the manual clock that drives the screen, while runOut()
 * moves the wall time that the countdown is measured against. A test therefore moves the wall time
 * first and ticks afterwards. Saves and finishes are queued before the action that uses them, and
 * one queued as held stays open until release(). Animation is off by default, and the slot that
 * checks the fade turns it on.
 */
#include "AnnouncementLog.h"
#include "AssessmentMetaTypes.h"
#include "ChoiceRowsByKeyboard.h"
#include "LongTextLayout.h"
#include "LongTextNoticeChecks.h"
#include "QuizModelRig.h"
#include "TestRegistry.h"

#include "assessments/model/QuizChoiceLetter.h"
#include "assessments/model/QuizSessionPresentation.h"
#include "assessments/view/PracticeTestFinishConfirmation.h"
#include "assessments/view/PracticeTestSessionView.h"
#include "assessments/view/QuizButton.h"
#include "assessments/view/QuizLabel.h"
#include "assessments/view/QuizScreenParts.h"
#include "foundation/ShownText.h"
#include "backend/RailwayClientError.h"
#include "foundation/TovanError.h"
#include "ui-kit/ContentUnavailableView.h"
#include "ui-kit/KeyboardFocusRing.h"
#include "ui-kit/LongTextNotice.h"
#include "ui-kit/TovanActivitySpinner.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanPalette.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QAccessible>
#include <QTest>

using namespace std::chrono_literals;
using namespace tovan;
using namespace tovan::test;
using namespace tovan::test::quizmodel;

namespace practicetestsessionview_tests {

// The fake repository files its calls under these kinds; the same word queues an answer, releases
// a held one and counts the calls, so a test must use one spelling for all three.
const QString kFinish = QStringLiteral("finish");
const QString kFetch = QStringLiteral("fetch");
const QString kSave = QStringLiteral("save");

// A practice test of `items` items of `type`, each with three choices, `secondsLeft` on its clock
// (untimed when negative).
QuizAttemptSessionResponse testOf(int items = 3, qint64 secondsLeft = 1800, QuizItemType type = QuizItemType::multipleChoice)
{
    QuizAttemptSessionResponse s = practiceSessionOf(kAttempt, items, secondsLeft);
    // Only multiple choice gets the three choices; items of the written types keep what
    // practiceSessionOf() gave them. The items share the same choice texts, so a selection carried
    // over from one item to the next would show.
    for (QuizSessionItem& item : s.items) {
        item.type = type;
        if (type == QuizItemType::multipleChoice)
            item.choices = {QStringLiteral("Osmosis"), QStringLiteral("Diffusion"), QStringLiteral("Active transport")};
    }
    return s;
}

// A finish the server has taken but not yet graded. On it the screen goes into grading and the
// model fetches the session again to learn the outcome, so a test that follows the grading to its
// end queues fetch answers too.
QuizFinishResponse pending() { return QuizFinishPendingResponse{1, QuizAttemptStatus::grading, kAttempt, false}; }

// The screen over a model holding `session`, shown, its tick on the rig's manual clock.
struct SessionRig : Rig {
    std::unique_ptr<PracticeTestSessionView> view;
    explicit SessionRig(std::optional<QuizAttemptSessionResponse> session = testOf())
    {
        loadWith(snapshotOf());
        if (session)
            model->applySession(*session);
        view = std::make_unique<PracticeTestSessionView>(model.get(), &clock);
        view->resize(1000, 760);
        view->show();
        FakeQuizRepository::settle();
    }
    ~SessionRig()
    {
        view.reset();
        repository.cancelWaiting();
    }
    // One second of the screen's tick.
    void tick()
    {
        // Only the manual clock moves here, not wallNow, so ticking alone wakes the screen without
        // using up the learner's time. settle() then lets what the tick started, such as a finish,
        // run.
        clock.advance(1s);
        FakeQuizRepository::settle();
    }
    // The default matches the 1800 seconds testOf() gives; a test with a shorter clock passes its
    // own number. The tests follow it with tick(), at which the screen takes in the new time.
    void runOut(qint64 seconds = 1800) { wallNow = wallNow.addSecs(seconds); }
    // The saves a finish makes first go through.
    void acceptSaves(int n = 4)
    {
        // Queues the same saved draft n times, for a finish that sends drafts before it; the test
        // that finishes twice asks for 8.
        for (int i = 0; i < n; ++i)
            repository.answer(kSave, savedDraftOf(itemID(2), QStringLiteral("Osmosis"), 2));
    }
    int count(const QString& kind) const { return int(repository.callsOf(kind).size()); }
};

QuizAttemptSessionResponse withDrafts(QuizAttemptSessionResponse s, int answered, const QString& text = QStringLiteral("Osmosis"))
{
    // The second condition stops at the last item, so a larger count fills just the items there
    // are. The drafts go to the leading items: 2 of 3 leaves the item at position 2 open, and 0
    // changes nothing.
    for (int i = 0; i < answered && i < s.items.size(); ++i) {
        QuizAttemptDraft d;
        d.itemId = s.items.at(i).id;
        d.selectedChoice = text;
        d.savedAt = s.serverNow;
        s.attempt.drafts.append(d);
    }
    return s;
}


// The practice-test screen: header, badge and countdown, the question page, moving between items,
// finishing with its confirmation, and the tick that finishes a test whose time is up.
class PracticeTestSessionViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs init() and cleanup() around each slot and each data row, also after a failure.
    // The preference is shared by the whole process, so the override has to be taken back or it
    // would reach later tests. With it set to true the confirmation opens and closes with no fade,
    // and its visibility can be read right after a click.
    void init() { TovanMotionPreference::shared().setOverride(true); }
    void cleanup() { TovanMotionPreference::shared().setOverride(std::nullopt); }

    // Minutes are not padded and do not turn into hours, while seconds have two digits: 725 is 12
    // * 60 + 5 and reads 12:05, 5400 reads 90:00. No value at all is not the same as zero, which
    // reads 0:00.
    void timerTexts_data()
    {
        QTest::addColumn<std::optional<qint64>>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("untimed") << std::optional<qint64>() << QStringLiteral("Untimed");
        QTest::newRow("zero") << std::optional<qint64>(0) << QStringLiteral("0:00");
        QTest::newRow("under a minute") << std::optional<qint64>(59) << QStringLiteral("0:59");
        QTest::newRow("61 seconds") << std::optional<qint64>(61) << QStringLiteral("1:01");
        QTest::newRow("12:05") << std::optional<qint64>(725) << QStringLiteral("12:05");
        QTest::newRow("minutes past 59") << std::optional<qint64>(5400) << QStringLiteral("90:00");
    }
    void timerTexts()
    {
        QFETCH(std::optional<qint64>, seconds);
        QFETCH(QString, text);
        QCOMPARE(PracticeTestSessionView::timerText(seconds), text);
    }

    // The letter is the Unicode scalar at 65 plus the position, with a question mark where that
    // sum is no scalar: 26 gives 91, the bracket after Z; -1 gives 64, the at sign; -66 gives -1
    // and so a question mark. The surrogates from 0xD800 and sums past 0x10FFFF end the same way.
    void choiceLetters_data()
    {
        QTest::addColumn<qint64>("position");
        QTest::addColumn<QString>("letter");
        QTest::newRow("first") << qint64(0) << QStringLiteral("A");
        QTest::newRow("second") << qint64(1) << QStringLiteral("B");
        QTest::newRow("Z") << qint64(25) << QStringLiteral("Z");
        QTest::newRow("after Z") << qint64(26) << QStringLiteral("[");
        QTest::newRow("a surrogate position") << qint64(0xD800 - 65) << QStringLiteral("?");
        QTest::newRow("the last scalar") << qint64(0x10FFFF - 65) << QString::fromUcs4(U"\U0010FFFF", 1);
        QTest::newRow("past U+10FFFF") << qint64(0x10FFFF - 64) << QStringLiteral("?");
        QTest::newRow("negative, still a scalar") << qint64(-1) << QStringLiteral("@");
        QTest::newRow("negative, below zero") << qint64(-66) << QStringLiteral("?");
    }
    void choiceLetters()
    {
        QFETCH(qint64, position);
        QFETCH(QString, letter);
        QCOMPARE(quizChoiceLetter(position), letter);
    }

    void unansweredMessages_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("message");
        QTest::newRow("one") << qint64(1)
                             << QStringLiteral("You still have 1 unanswered question. Unanswered items will be marked as skipped when Tovan grades the test.");
        QTest::newRow("three") << qint64(3)
                               << QStringLiteral("You still have 3 unanswered questions. Unanswered items will be marked as skipped when Tovan grades the test.");
    }
    void unansweredMessages()
    {
        QFETCH(qint64, count);
        QFETCH(QString, message);
        QCOMPARE(PracticeTestSessionView::unansweredMessage(count), message);
    }

    void withoutSession()
    {
        // The log has to be there before the rig, since the rig's constructor already shows the
        // screen and the failure is told as it appears.
        test::AnnouncementLog said;
        SessionRig rig(std::nullopt);
        // The failure shows where focus is not: it is told as it appears, once.
        QTRY_COMPARE(said.texts().count(rig.view->emptyState()->toldText()), 1);
        QCOMPARE(rig.view->header()->title(), QStringLiteral("Practice test"));
        // The caption is the current index plus one, so with no items it reads 1 of 0, while the
        // progress counts answers and reads 0 of 0.
        QCOMPARE(rig.view->header()->captionLabel()->text(), QStringLiteral("Practice test · 1 of 0"));
        QCOMPARE(rig.view->progressBar()->accessibleName(), QStringLiteral("0 of 0 answered"));
        QVERIFY(rig.view->emptyState()->isVisible());
        QCOMPARE(rig.view->emptyState()->title(), QStringLiteral("Couldn’t open this practice test"));
        QCOMPARE(rig.view->emptyState()->description(), QStringLiteral("The saved test is unavailable."));
        QVERIFY(!rig.view->questionPage()->isVisible());
        QCOMPARE(rig.view->countdownLabel()->text(), QStringLiteral("Untimed"));
    }

    void headerAndQuestion()
    {
        QuizAttemptSessionResponse s = testOf();
        s.quiz.title = QStringLiteral("Cells <b>test</b>");
        s.items[0].question = QStringLiteral("Which <i>process</i> moves water?");
        SessionRig rig(s);
        QCOMPARE(rig.view->header()->title(), QStringLiteral("Cells <b>test</b>"));
        QCOMPARE(rig.view->header()->captionLabel()->text(), QStringLiteral("Practice test · 1 of 3"));
        QCOMPARE(rig.view->questionLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(rig.view->questionLabel()->text(), QStringLiteral("Which <i>process</i> moves water?"));
        QVERIFY(rig.view->questionLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);
        QCOMPARE(rig.view->typeLabel()->text(), QStringLiteral("MULTIPLE CHOICE"));
        QCOMPARE(rig.view->countdownLabel()->text(), QStringLiteral("30:00"));
        QCOMPARE(rig.view->countdownLabel()->ink(), SemanticColor::label);
        QCOMPARE(rig.view->choiceRows().size(), 3);
        QCOMPARE(rig.view->choiceRows().at(2)->letter(), QStringLiteral("C"));
    }

    // Content too long for the screen shows its first part and says what was cut; the item stays
    // whole and a cut choice is answered whole.
    void tooLongForTheScreen_data()
    {
        // The question is 20 characters 50,000 times, a million in all; the long choice is 11
        // characters 200 times, 2,200. Each row after the ordinary one goes past a single limit,
        // so its notice names just that cut. The question notice is built from the full length and
        // the choices notice from the full count, not from what is shown.
        QTest::addColumn<QString>("question");
        QTest::addColumn<QStringList>("choices");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QStringList>("notices");
        QStringList many;
        for (int i = 0; i < 10000; ++i)
            many.append(QStringLiteral("Choice number %1").arg(i));
        const QString longQuestion = QStringLiteral("Why does light bend ").repeated(50000);
        const QString longChoice = QStringLiteral("refraction ").repeated(200);
        QTest::newRow("ordinary") << QStringLiteral("Which process moves water?")
                                  << QStringList{QStringLiteral("Osmosis"), QStringLiteral("Diffusion")} << 2
                                  << QStringList{};
        QTest::newRow("a 1 MB question") << longQuestion << QStringList{QStringLiteral("Osmosis")} << 1
                                         << QStringList{quizSession::questionCutNotice(longQuestion.size())};
        QTest::newRow("10,000 choices") << QStringLiteral("Which?") << many << int(quizSession::shownChoiceCount)
                                        << QStringList{quizSession::choicesCutNotice(10000)};
        QTest::newRow("a long choice") << QStringLiteral("Which?") << QStringList{QStringLiteral("Osmosis"), longChoice} << 2
                                       << QStringList{quizSession::choiceTextCutNotice()};
    }

    void tooLongForTheScreen()
    {
        QFETCH(QString, question);
        QFETCH(QStringList, choices);
        QFETCH(int, rows);
        QFETCH(QStringList, notices);
        QuizAttemptSessionResponse s = testOf(1);
        s.items[0].question = question;
        s.items[0].choices = choices;
        SessionRig rig(s);
        QCOMPARE(rig.view->questionLabel()->text(), shownText(question, quizSession::shownQuestionLength).text);
        // Rows past the first batch come in over later turns of the event loop, so they are
        // counted after isMakingChoices() turns false.
        QTRY_VERIFY(!rig.view->isMakingChoices());
        QCOMPARE(rig.view->choiceRows().size(), rows);
        QCOMPARE(rig.view->cutNoticeLabel()->isVisible(), !notices.isEmpty());
        if (!notices.isEmpty())
            QCOMPARE(rig.view->cutNoticeLabel()->text(), notices.join(u'\n'));
        // The last row shown is the telling one: with 10,000 choices it sits at the limit, with
        // the long choice it is the cut one. Its text() is shortened but its choice() is whole,
        // and a click must store the whole string, since the draft is matched to the rows by text.
        PracticeTestChoiceRow* last = rig.view->choiceRows().constLast();
        QCOMPARE(last->choice(), choices.at(rows - 1));
        QCOMPARE(last->text(), shownText(choices.at(rows - 1), quizSession::shownChoiceLength).text);
        last->click();
        QCOMPARE(rig.model->currentDraft().selectedChoice, choices.at(rows - 1));
    }

    // Follows one long list through its whole life: filled in batches, walked by Tab, answered,
    // left half made for another item and built again. The model records the choice by its text,
    // so the row that shows it may be made before or after it is picked.
    void aLongListOfChoicesFillsInAndAnswersLikeAShortOne()
    {
        // Past the first screen the rows are made a batch a turn of the loop; once all are in they
        // answer as a short list does.
        QuizAttemptSessionResponse s = testOf(2);
        QStringList choices;
        for (int i = 0; i < 10000; ++i)
            choices.append(QStringLiteral("Choice %1").arg(i));
        s.items[0].choices = choices;
        SessionRig rig;
        // A part the window made before, which Tab must not reach amid the rows.
        auto* later = new QPushButton(QStringLiteral("Later"), rig.view.get());
        // Qt leaves a child added to a shown parent hidden until it is shown itself, and Tab skips
        // hidden widgets, so the button has to be shown to stand in the way.
        later->show();
        // On the screen already shown, without a turn of the loop.
        rig.model->applySession(s);
        // With fewer than 151 rows, row 150 doesn't exist yet, which is what makes the early pick
        // below a real case. Its letter is the scalar 65 + 150 = 215, well past Z.
        QVERIFY(rig.view->choiceRows().size() < 151);
        QVERIFY(rig.view->isMakingChoices());
        // A choice taken before its row is made shows on the row when it comes.
        rig.model->updateDraftChoice(choices.at(150));
        QTRY_VERIFY(!rig.view->isMakingChoices());
        const QList<PracticeTestChoiceRow*> rows = rig.view->choiceRows();
        QCOMPARE(rows.size(), quizSession::shownChoiceCount);
        QCOMPARE(rows.at(150)->letter(), quizChoiceLetter(150));
        QVERIFY(rows.at(150)->isSelected());
        QVERIFY(rows.at(150)->checkmark()->isVisible());
        QVERIFY(rows.constLast()->isVisible());

        // Tab walks the rows in order across the batches, and back; Space answers the focused one.
        tabWalksTheRows(rig.view->window(), rows);
        // A failed check inside the helper returns from the helper alone; without this line the
        // slot would go on with rows whose order is already known to be wrong.
        if (QTest::currentTestFailed())
            return;
        QTest::keyClick(rows.at(198), Qt::Key_Space);
        QCOMPARE(rig.model->currentDraft().selectedChoice, choices.at(198));
        QVERIFY(rows.at(198)->isSelected());
        QVERIFY(!rows.at(150)->isSelected());

        // Moved on while the rows come in, the next item shows only its own; back, the answer shows.
        rig.model->applySession(withDrafts(s, 1, choices.at(198)));
        QVERIFY(rig.view->isMakingChoices());
        // Moving to another item saves the draft first, so the answer to that save is queued
        // before the click.
        rig.repository.answer(kSave, savedDraftOf(itemID(0), choices.at(198), 1));
        rig.view->nextButton()->click();
        FakeQuizRepository::settle();
        QCOMPARE(rig.model->currentIndex(), 1);
        QTRY_VERIFY(!rig.view->isMakingChoices());
        // Three rows and not more: the batches still due for the long list must be dropped when
        // the item changes, or they would add their rows to this one.
        QCOMPARE(rig.view->choiceRows().size(), 3);
        QCOMPARE(rig.view->choiceRows().at(2)->choice(), QStringLiteral("Active transport"));
        rig.repository.answer(kSave, savedDraftOf(itemID(1), QString(), 1));
        rig.view->previousButton()->click();
        FakeQuizRepository::settle();
        QCOMPARE(rig.model->currentIndex(), 0);
        QTRY_VERIFY(!rig.view->isMakingChoices());
        QCOMPARE(rig.view->choiceRows().size(), quizSession::shownChoiceCount);
        for (PracticeTestChoiceRow* row : rig.view->choiceRows())
            QCOMPARE(row->isSelected(), row->choice() == choices.at(198));
    }

    // Walks the badge through its four states in one save: Saved, Unsaved on the click, Saving…
    // once draftSaveDelay has passed on the manual clock, Not saved when the failure comes. The
    // failure is queued as held, as otherwise Saving… would be over before it could be read.
    void badgeFollowsTheSave()
    {
        SessionRig rig;
        QCOMPARE(rig.view->badgeLabel()->text(), QStringLiteral("Saved"));
        QCOMPARE(rig.view->badgeLabel()->ink(), SemanticColor::secondaryLabel);
        QCOMPARE(rig.view->badgeSymbol()->symbolName(), QStringLiteral("checkmark"));

        rig.repository.fail(kSave, TransportError(TransportError::Kind::notConnectedToInternet), true);
        // No settle() follows the click: the badge has to turn to Unsaved at once, before a save
        // is even sent.
        QTest::mouseClick(rig.view->choiceRows().at(1), Qt::LeftButton);
        QCOMPARE(rig.view->badgeLabel()->text(), QStringLiteral("Unsaved"));
        QCOMPARE(rig.view->badgeLabel()->ink(), SemanticColor::orange);
        QCOMPARE(rig.view->badgeSymbol()->symbolName(), QStringLiteral("square.and.arrow.down"));

        rig.clock.advance(WorkspaceQuizzesModel::draftSaveDelay);
        FakeQuizRepository::settle();
        QCOMPARE(rig.view->badgeLabel()->text(), QStringLiteral("Saving…"));
        QVERIFY(rig.view->badgeSpinner()->isVisible());
        QVERIFY(!rig.view->badgeSymbol()->isVisible());

        rig.repository.release(kSave);
        QCOMPARE(rig.view->badgeLabel()->text(), QStringLiteral("Not saved"));
        QCOMPARE(rig.view->badgeLabel()->ink(), SemanticColor::red);
        QVERIFY(!rig.view->badgeSpinner()->isVisible());
        // The card tells why, under the answers.
        QVERIFY(rig.view->errorLabel()->isVisible());
    }

    // The server's stale_draft refusal gets a state of its own in the model, outOfDate, but the
    // learner sees the same red Not saved as after a lost connection.
    void staleDraftReadsNotSaved()
    {
        SessionRig rig;
        rig.repository.fail(kSave, RailwayClientError::server(QStringLiteral("stale_draft"), {}, false));
        QTest::mouseClick(rig.view->choiceRows().at(0), Qt::LeftButton);
        rig.clock.advance(WorkspaceQuizzesModel::draftSaveDelay);
        FakeQuizRepository::settle();
        QCOMPARE(rig.model->draftSaveState(), PracticeDraftSaveState::outOfDate);
        QCOMPARE(rig.view->badgeLabel()->text(), QStringLiteral("Not saved"));
        QCOMPARE(rig.view->badgeLabel()->ink(), SemanticColor::red);
    }

    // The countdown is what is left of the wall time: 61 - 2 = 59 seconds reads 0:59 although only
    // one tick has passed, and 59 more bring it to 0:00. The tick that finds nothing left starts
    // the finish, which is held here so that the following ticks meet one still running.
    void countdownRunsOut()
    {
        SessionRig rig(testOf(3, 61));
        QCOMPARE(rig.view->countdownLabel()->text(), QStringLiteral("1:01"));
        rig.wallNow = rig.wallNow.addSecs(2);
        rig.tick();
        QCOMPARE(rig.view->countdownLabel()->text(), QStringLiteral("0:59"));
        QVERIFY(!rig.view->timeUpPanel()->isVisible());

        rig.repository.answer(kFinish, pending(), true);
        rig.runOut(59);
        rig.tick();
        QCOMPARE(rig.view->countdownLabel()->text(), QStringLiteral("0:00"));
        QCOMPARE(rig.view->countdownLabel()->ink(), SemanticColor::red);
        QCOMPARE(rig.count(kFinish), 1);
        QVERIFY(rig.model->autoFinishStarted());
        // While that finish runs no second one starts.
        for (int i = 0; i < 3; ++i)
            rig.tick();
        QCOMPARE(rig.count(kFinish), 1);
    }

    // Being out of time and being graded are two states. The finish fails, so there is no grading,
    // but the panel still replaces the choices, since the deadline has passed whether or not the
    // server could be reached.
    void timeUpPanelWithoutGrading()
    {
        SessionRig rig(testOf(3, 30));
        rig.repository.fail(kFinish, TransportError(TransportError::Kind::notConnectedToInternet));
        rig.runOut(30);
        rig.tick();
        QCOMPARE(rig.count(kFinish), 1);
        QVERIFY(!rig.view->isGrading());
        QVERIFY(rig.view->timeUpPanel()->isVisible());
        QVERIFY(!rig.view->choiceRows().first()->isVisible());
        QVERIFY(rig.view->isTimeUp());
    }

    // The expired status alone brings up the time-up panel, while the countdown and the automatic
    // finish go by the deadline. With none, the clock reads Untimed in its usual colour and
    // ticking sends nothing.
    void expiredWithoutDeadlineDoesNotFinishByItself()
    {
        QuizAttemptSessionResponse s = testOf(1, -1);
        s.attempt.status = QuizAttemptStatus::expired;
        SessionRig rig(s);
        QCOMPARE(rig.view->countdownLabel()->text(), QStringLiteral("Untimed"));
        QCOMPARE(rig.view->countdownLabel()->ink(), SemanticColor::label);
        QVERIFY(rig.view->timeUpPanel()->isVisible());
        for (int i = 0; i < 3; ++i)
            rig.tick();
        QCOMPARE(rig.count(kFinish), 0);
        // "Finish test" still works.
        QVERIFY(rig.view->finishButton()->isVisible());
        QVERIFY(rig.view->finishButton()->isEnabled());
        rig.repository.answer(kFinish, pending(), true);
        rig.view->requestFinish();
        FakeQuizRepository::settle();
        // The one item has no answer, so the confirmation asks first.
        QCOMPARE(rig.model->finishConfirmationUnansweredCount(), std::optional<qint64>(1));
    }

    void untimedTestNeverFinishesByItself()
    {
        SessionRig rig(testOf(2, -1));
        // Nearly 28 hours pass on the wall clock; with no deadline to measure against, ticking
        // must not take that for time up.
        rig.runOut(100000);
        for (int i = 0; i < 3; ++i)
            rig.tick();
        QCOMPARE(rig.count(kFinish), 0);
        QVERIFY(!rig.view->timeUpPanel()->isVisible());
    }

    // Positions count from zero, so 2 is the last of three. Next and Finish test take turns: the
    // finish shows on the last item alone, and in a one-item test the first item is also the last,
    // with nothing before it or after it.
    void navigationStates_data()
    {
        QTest::addColumn<int>("items");
        QTest::addColumn<qint64>("position");
        QTest::addColumn<bool>("previousEnabled");
        QTest::addColumn<bool>("nextShown");
        QTest::addColumn<bool>("finishShown");
        QTest::newRow("first of three") << 3 << qint64(0) << false << true << false;
        QTest::newRow("middle") << 3 << qint64(1) << true << true << false;
        QTest::newRow("last") << 3 << qint64(2) << true << false << true;
        QTest::newRow("a one-item test") << 1 << qint64(0) << false << false << true;
    }
    void navigationStates()
    {
        QFETCH(int, items);
        QFETCH(qint64, position);
        QFETCH(bool, previousEnabled);
        QFETCH(bool, nextShown);
        QFETCH(bool, finishShown);
        QuizAttemptSessionResponse s = testOf(items);
        s.attempt.currentPosition = position;
        SessionRig rig(s);
        QCOMPARE(rig.view->previousButton()->isEnabled(), previousEnabled);
        QCOMPARE(rig.view->nextButton()->isVisible(), nextShown);
        QCOMPARE(rig.view->finishButton()->isVisible(), finishShown);
        QCOMPARE(rig.view->finishButton()->text(), QStringLiteral("Finish test"));
        QCOMPARE(rig.view->answeredLabel()->text(), QStringLiteral("0 of %1 answered").arg(items));
    }

    // The manual clock is not advanced, so the save comes from the button and not from the delayed
    // one. The caption then reads 2 of 3 from index 1, and the question text is the fixture's own,
    // numbered from zero.
    void nextSavesThenMoves()
    {
        SessionRig rig;
        QTest::mouseClick(rig.view->choiceRows().at(0), Qt::LeftButton);
        rig.repository.answer(kSave, savedDraftOf(itemID(0), QString(), 1));
        QTest::mouseClick(rig.view->nextButton(), Qt::LeftButton);
        FakeQuizRepository::settle();
        QCOMPARE(rig.model->currentIndex(), 1);
        QCOMPARE(rig.view->header()->captionLabel()->text(), QStringLiteral("Practice test · 2 of 3"));
        QCOMPARE(rig.view->questionLabel()->text(), QStringLiteral("Question 1"));
        QVERIFY(rig.view->previousButton()->isEnabled());
        QCOMPARE(rig.view->answeredLabel()->text(), QStringLiteral("1 of 3 answered"));
        // Both items offer the same texts, so a row still selected here would be item 0's answer
        // shown on item 1.
        for (PracticeTestChoiceRow* row : rig.view->choiceRows())
            QVERIFY(!row->isSelected());
    }

    void gradingDisablesNavigation()
    {
        // Three drafts for three items keep the confirmation away, and position 2 is where the
        // finish button shows.
        QuizAttemptSessionResponse s = withDrafts(testOf(3), 3);
        s.attempt.currentPosition = 2;
        SessionRig rig(s);
        rig.acceptSaves();
        rig.repository.answer(kFinish, pending());
        QTest::mouseClick(rig.view->finishButton(), Qt::LeftButton);
        FakeQuizRepository::settle();
        QVERIFY(rig.view->isGrading());
        QVERIFY(rig.view->gradingPanel()->isVisible());
        QVERIFY(!rig.view->previousButton()->isEnabled());
        QVERIFY(!rig.view->finishButton()->isEnabled());
        QVERIFY(rig.view->finishButton()->isBusy());
        QCOMPARE(rig.view->finishButton()->text(), QStringLiteral("Grading…"));
        QVERIFY(!rig.view->choiceRows().first()->isVisible());
        // The header, badge, countdown and progress stay.
        QVERIFY(rig.view->countdownLabel()->isVisible());
        QVERIFY(rig.view->progressBar()->isVisible());
    }

    // An empty optional in the last column means that no confirmation is asked and the finish goes
    // out at once. The last row has three drafts, yet its third holds only white space, so it
    // counts as unanswered just like an absent one.
    void finishRequest_data()
    {
        QTest::addColumn<int>("answered");
        QTest::addColumn<QString>("blankText");
        QTest::addColumn<std::optional<qint64>>("asked");
        QTest::newRow("all answered: finishes at once") << 3 << QString() << std::optional<qint64>();
        QTest::newRow("one unanswered: singular") << 2 << QString() << std::optional<qint64>(1);
        QTest::newRow("three unanswered: plural") << 0 << QString() << std::optional<qint64>(3);
        QTest::newRow("a blank answer is unanswered") << 2 << QStringLiteral(" \n\t ") << std::optional<qint64>(1);
    }
    void finishRequest()
    {
        QFETCH(int, answered);
        QFETCH(QString, blankText);
        QFETCH(std::optional<qint64>, asked);
        // Called with 0, withDrafts() adds nothing; it would fill in selectedChoice, while these
        // written items are answered through responseText, so the drafts are made by hand below.
        QuizAttemptSessionResponse s = withDrafts(testOf(3, 1800, QuizItemType::shortAnswer), 0);
        for (int i = 0; i < answered; ++i) {
            QuizAttemptDraft d;
            d.itemId = s.items.at(i).id;
            d.responseText = QStringLiteral("An answer");
            d.savedAt = s.serverNow;
            s.attempt.drafts.append(d);
        }
        if (!blankText.isEmpty()) {
            QuizAttemptDraft d;
            d.itemId = s.items.at(2).id;
            d.responseText = blankText;
            d.savedAt = s.serverNow;
            s.attempt.drafts.append(d);
        }
        s.attempt.currentPosition = 2;
        SessionRig rig(s);
        rig.acceptSaves();
        rig.repository.answer(kFinish, pending(), true);
        QTest::mouseClick(rig.view->finishButton(), Qt::LeftButton);
        FakeQuizRepository::settle();
        QCOMPARE(rig.model->finishConfirmationUnansweredCount(), asked);
        QCOMPARE(rig.view->confirmation()->isVisible(), asked.has_value());
        QCOMPARE(rig.count(kFinish), asked ? 0 : 1);
        if (asked)
            QCOMPARE(rig.view->confirmation()->message(), PracticeTestSessionView::unansweredMessage(*asked));
    }

    // "Finish test" pressed by the pointer (at once, or through "Finish and grade") and refused:
    // the keyboard is on "Finish test" through the wait and after, and the same key finishes again.
    void aFailedFinishKeepsTheKeyboardOnFinishTest_data()
    {
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<int>("retryKey");
        QTest::newRow("all answered, Return") << false << int(Qt::Key_Return);
        QTest::newRow("all answered, Space") << false << int(Qt::Key_Space);
        QTest::newRow("through Finish and grade, Return") << true << int(Qt::Key_Return);
    }
    void aFailedFinishKeepsTheKeyboardOnFinishTest()
    {
        QFETCH(bool, confirmed);
        QFETCH(int, retryKey);
        KeyboardFocusRing::install();
        // Two drafts leave one item open, which brings up the confirmation; three go straight to
        // the finish. Both ways must end with the focus on the same button.
        QuizAttemptSessionResponse s = withDrafts(testOf(3), confirmed ? 2 : 3);
        s.attempt.currentPosition = 2;
        SessionRig rig(s);
        QApplication::setActiveWindow(rig.view.get());
        QVERIFY(QTest::qWaitForWindowActive(rig.view.get()));
        rig.acceptSaves(8);
        QAbstractButton* finish = rig.view->finishButton();
        rig.repository.fail(kFinish, TransportError(TransportError::Kind::networkConnectionLost), true);
        QTest::mouseClick(finish, Qt::LeftButton);
        if (confirmed) {
            QVERIFY(rig.view->confirmation()->isVisible());
            QTest::mouseClick(rig.view->confirmation()->finishButton(), Qt::LeftButton);
        }
        FakeQuizRepository::settle();
        QCOMPARE(rig.count(kFinish), 1);
        // Disabled and still the focus widget: Qt by itself hands the focus on when the widget
        // that has it is disabled, so its staying here during the wait is something the screen has
        // to see to.
        QVERIFY(!finish->isEnabled());
        QTRY_VERIFY(!rig.view->confirmation()->isVisible());
        QCOMPARE(QApplication::focusWidget(), finish);
        rig.repository.release(kFinish);
        FakeQuizRepository::settle();
        QVERIFY(rig.model->lastFinishFailure());
        QVERIFY(finish->isEnabled());
        QCOMPARE(QApplication::focusWidget(), finish);

        rig.repository.answer(kFinish, pending(), true);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(retryKey));
        FakeQuizRepository::settle();
        if (confirmed) {
            // Still one unanswered: the same question first.
            QCOMPARE(rig.model->finishConfirmationUnansweredCount(), std::optional<qint64>(1));
            QTest::keyClick(rig.view->confirmation(), Qt::Key_Return);
            FakeQuizRepository::settle();
        }
        QCOMPARE(rig.count(kFinish), 2);
    }

    // "Save & exit" pressed by the pointer from the answer just typed, its save refused: the keyboard
    // is on "Save & exit", and Return or Space saves and leaves again.
    void aFailedSaveAndExitKeepsTheKeyboardOnItsButton_data()
    {
        QTest::addColumn<int>("retryKey");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }
    void aFailedSaveAndExitKeepsTheKeyboardOnItsButton()
    {
        QFETCH(int, retryKey);
        KeyboardFocusRing::install();
        SessionRig rig(testOf(3, 1800, QuizItemType::shortAnswer));
        QApplication::setActiveWindow(rig.view.get());
        QVERIFY(QTest::qWaitForWindowActive(rig.view.get()));
        QPlainTextEdit* editor = rig.view->answerEditor();
        // The keyboard starts in the editor, so the click has to take it away from there; a button
        // that left the focus where it was would fail the check after the refusal.
        editor->setFocus(Qt::MouseFocusReason);
        QTest::keyClicks(editor, QStringLiteral("Osmosis"));
        QAbstractButton* saveAndExit = rig.view->saveAndExitButton();
        rig.repository.fail(kSave, TransportError(TransportError::Kind::networkConnectionLost));
        QTest::mouseClick(saveAndExit, Qt::LeftButton);
        FakeQuizRepository::settle();
        QCOMPARE(rig.count(kSave), 1);
        QCOMPARE(rig.model->route(), WorkspaceQuizRoute::practiceTest);
        QCOMPARE(QApplication::focusWidget(), saveAndExit);

        // Leaving needs two answers this time: the save, and then the snapshot for the return to
        // the list.
        rig.repository.answer(kSave, savedDraftOf(itemID(0), QStringLiteral("Osmosis"), 1));
        rig.repository.answer(QStringLiteral("snapshot"), snapshotOf());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(retryKey));
        FakeQuizRepository::settle();
        QCOMPARE(rig.count(kSave), 2);
        // A Space or Return that went to the editor would have added to its text.
        QCOMPARE(editor->toPlainText(), QStringLiteral("Osmosis"));
        QCOMPARE(rig.model->route(), WorkspaceQuizRoute::list);
    }

    // A refused "Save & exit" shows its line under the card while the keyboard stays on the button:
    // the line is told, once per refusal, also when a second refusal gives the same reason.
    void aFailedSaveAndExitIsToldEachTime()
    {
        SessionRig rig(testOf(3, 1800, QuizItemType::shortAnswer));
        QTest::keyClicks(rig.view->answerEditor(), QStringLiteral("Osmosis"));
        // The log starts after the typing and before the first press, so it holds what the
        // refusals bring. In the loop press serves as the expected count: one save and one telling
        // more each round, although the error text is the same both times.
        test::AnnouncementLog said;
        for (int press = 1; press <= 2; ++press) {
            rig.repository.fail(kSave, TransportError(TransportError::Kind::networkConnectionLost));
            rig.view->saveAndExitButton()->click();
            FakeQuizRepository::settle();
            QCOMPARE(rig.count(kSave), press);
            QCOMPARE(rig.model->route(), WorkspaceQuizRoute::practiceTest);
            QVERIFY(rig.model->sessionError());
            QVERIFY(rig.view->errorLabel()->isVisible());
            QCOMPARE(said.texts().count(*rig.model->sessionError()), press);
        }
        FakeQuizRepository::settle();
        QCOMPARE(said.texts().count(*rig.model->sessionError()), 2);
    }

    // Three ways keep working, two finish, and a click on the panel itself leaves the question
    // open. Nothing is answered in this session, so pressing Finish test asks first in all six
    // rows.
    void confirmationAnswers_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("finishes");
        QTest::newRow("Escape keeps working") << QStringLiteral("escape") << false;
        QTest::newRow("Return finishes and grades") << QStringLiteral("return") << true;
        QTest::newRow("a click on the backdrop keeps working") << QStringLiteral("backdrop") << false;
        QTest::newRow("Keep working") << QStringLiteral("keep") << false;
        QTest::newRow("Finish and grade") << QStringLiteral("finish") << true;
        QTest::newRow("a click on the panel does nothing") << QStringLiteral("panel") << false;
    }
    void confirmationAnswers()
    {
        QFETCH(QString, how);
        QFETCH(bool, finishes);
        QuizAttemptSessionResponse s = testOf(3);
        s.attempt.currentPosition = 2;
        SessionRig rig(s);
        rig.repository.answer(kFinish, pending(), true);
        QTest::mouseClick(rig.view->finishButton(), Qt::LeftButton);
        PracticeTestFinishConfirmation* confirmation = rig.view->confirmation();
        QVERIFY(confirmation->isVisible());
        // The confirmation covers the whole view, so clicks can't reach the controls under it.
        // That also makes the point (5, 5) backdrop, while (30, 30) is measured within the panel.
        QCOMPARE(confirmation->geometry(), rig.view->rect());
        if (how == QLatin1String("escape"))
            QTest::keyClick(confirmation, Qt::Key_Escape);
        else if (how == QLatin1String("return"))
            QTest::keyClick(confirmation, Qt::Key_Return);
        else if (how == QLatin1String("backdrop"))
            QTest::mouseClick(confirmation, Qt::LeftButton, {}, QPoint(5, 5));
        else if (how == QLatin1String("keep"))
            QTest::mouseClick(confirmation->keepWorkingButton(), Qt::LeftButton);
        else if (how == QLatin1String("finish"))
            QTest::mouseClick(confirmation->finishButton(), Qt::LeftButton);
        else
            QTest::mouseClick(confirmation->panel(), Qt::LeftButton, {}, QPoint(30, 30));
        FakeQuizRepository::settle();
        const bool stillOpen = how == QLatin1String("panel");
        QCOMPARE(rig.model->finishConfirmationUnansweredCount().has_value(), stillOpen);
        QCOMPARE(confirmation->isVisible(), stillOpen);
        QCOMPARE(rig.count(kFinish), finishes ? 1 : 0);
    }

    // The count is taken when the question is asked and stays while it is open: the typed text
    // leaves one item unanswered, yet the message goes on saying 2, so it doesn't change under the
    // learner's eyes.
    void confirmationCountStaysWhileOpen()
    {
        QuizAttemptSessionResponse s = testOf(2, 1800, QuizItemType::shortAnswer);
        s.attempt.currentPosition = 1;
        SessionRig rig(s);
        rig.view->requestFinish();
        QCOMPARE(rig.view->confirmation()->message(), PracticeTestSessionView::unansweredMessage(2));
        rig.model->updateDraftResponse(QStringLiteral("typed behind the panel"));
        QCOMPARE(rig.model->finishConfirmationUnansweredCount(), std::optional<qint64>(2));
        QCOMPARE(rig.view->confirmation()->message(), PracticeTestSessionView::unansweredMessage(2));
    }

    // Turns back on the motion that init() switched off; cleanup() takes this override away too.
    // On closing, the confirmation stays visible until the fade is over, so isVisible() right
    // after dismissFinishConfirmation() is still true and code that needs it gone has to wait.
    void confirmationFadesWithMotion()
    {
        TovanMotionPreference::shared().setOverride(false);
        QuizAttemptSessionResponse s = testOf(1);
        SessionRig rig(s);
        rig.view->requestFinish();
        QVERIFY(rig.view->confirmation()->isVisible());
        QVERIFY(rig.view->confirmation()->isAnimating());
        QTRY_VERIFY(!rig.view->confirmation()->isAnimating());
        rig.view->dismissFinishConfirmation();
        QVERIFY(rig.view->confirmation()->isAnimating());
        QVERIFY(rig.view->confirmation()->isVisible());
        QTRY_VERIFY(!rig.view->confirmation()->isVisible());
    }

    // The draft holds the text of the choice, not its place, so two choices with the same text
    // can't be told apart: picking the second selects both, and the item still counts as answered
    // once.
    void equalChoiceTextsSelectTogether()
    {
        QuizAttemptSessionResponse s = testOf(1);
        s.items[0].choices = {QStringLiteral("Same"), QStringLiteral("Same"), QStringLiteral("Other")};
        SessionRig rig(s);
        QTest::mouseClick(rig.view->choiceRows().at(1), Qt::LeftButton);
        QCOMPARE(rig.model->currentDraft().selectedChoice, QStringLiteral("Same"));
        QVERIFY(rig.view->choiceRows().at(0)->isSelected());
        QVERIFY(rig.view->choiceRows().at(1)->isSelected());
        QVERIFY(!rig.view->choiceRows().at(2)->isSelected());
        QVERIFY(rig.view->choiceRows().at(1)->checkmark()->isVisible());
        QCOMPARE(rig.view->answeredLabel()->text(), QStringLiteral("1 of 1 answered"));
    }

    void editorHeights_data()
    {
        QTest::addColumn<QuizItemType>("type");
        QTest::addColumn<int>("height");
        QTest::newRow("explain") << QuizItemType::explain << PracticeTestSessionView::kExplainEditorHeight;
        QTest::newRow("short answer") << QuizItemType::shortAnswer << PracticeTestSessionView::kShortAnswerEditorHeight;
    }
    void editorHeights()
    {
        QFETCH(QuizItemType, type);
        QFETCH(int, height);
        SessionRig rig(testOf(2, 1800, type));
        QVERIFY(rig.view->answerEditorFrame()->isVisible());
        QCOMPARE(rig.view->answerEditorFrame()->height(), height);
        QVERIFY(rig.view->choiceRows().isEmpty());
        // A screen reader names the field.
        QCOMPARE(QAccessible::queryAccessibleInterface(rig.view->answerEditor())->text(QAccessible::Name),
                 QStringLiteral("Your answer"));
    }

    // A practice answer too long to lay out at once (one kept from an earlier start) goes into the
    // editor without all of it laid out: its beginning, read-only, and the notice; the answer stays
    // whole, and a short one after it is edited as before.
    void aLongAnswerGoesInWithoutLayingItAllOut()
    {
        const QString kept = test::repeatedText(QStringLiteral("Zm9vYmFyYmF6cXV4"), 600'000);
        SessionRig rig(testOf(2, 1800, QuizItemType::explain));
        QPlainTextEdit* editor = rig.view->answerEditor();
        rig.model->updateDraftResponse(kept);
        QCoreApplication::processEvents();
        // The bound is on characters laid out, not on time, so the check doesn't depend on the
        // machine's speed. The model must still hold the answer whole, as the editor shows just
        // its beginning.
        QVERIFY2(test::laidOutCharacters(editor->document()) <= LongTextNotice::longestParagraphShown,
                 qPrintable(QStringLiteral("%1 characters laid out").arg(test::laidOutCharacters(editor->document()))));
        QVERIFY(rig.model->currentDraft().responseText == kept);
        // Read-only because the field holds just the beginning: an edit written back from here
        // would replace the whole answer with a part.
        QVERIFY(editor->isReadOnly());
        QVERIFY(rig.view->answerLongTextNotice()->isVisible());
        // The held-back state must not stick: a short text makes the field writable, hides the
        // notice and lets edits reach the draft again.
        rig.model->updateDraftResponse(QStringLiteral("Water"));
        QCoreApplication::processEvents();
        QCOMPARE(editor->toPlainText(), QStringLiteral("Water"));
        QVERIFY(!editor->isReadOnly());
        QVERIFY(!rig.view->answerLongTextNotice()->isVisible());
        editor->moveCursor(QTextCursor::End);
        editor->insertPlainText(QStringLiteral(" moves"));
        QCOMPARE(rig.model->currentDraft().responseText, QStringLiteral("Water moves"));
    }

    // A paste or a drop that makes the answer too long to lay out at once goes to the model whole
    // and comes back as a kept one does, beside the notice, which then describes the field.
    void aLongPasteIsHeldBackAsAKeptAnswerIs_data() { addLongInsertionRows(); }
    void aLongPasteIsHeldBackAsAKeptAnswerIs()
    {
        QFETCH(QString, inserted);
        QFETCH(Insertion, how);
        SessionRig rig(testOf(2, 1800, QuizItemType::explain));
        QPlainTextEdit* editor = rig.view->answerEditor();
        insertAsALearnerDoes(editor, inserted, how);
        QCoreApplication::processEvents();
        // The model gets the whole insertion even though the editor then shows only its beginning.
        // heldBackFault() gives back a description of what differs, empty when nothing does, and
        // QVERIFY2 prints it.
        QVERIFY(rig.model->currentDraft().responseText == inserted);
        const QString fault = heldBackFault(editor, rig.view->answerLongTextNotice());
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QCOMPARE(editor->accessibleDescription(), rig.view->answerLongTextNotice()->message());
    }

    // The notice reads at 4.5:1 in the editor's frame as drawn, light and dark.
    void theLongTextNoticeReadsInTheEditor_data() { addSchemeRows(); }
    void theLongTextNoticeReadsInTheEditor()
    {
        QFETCH(ColorScheme, scheme);
        // Made before the rig, so the view is created and drawn in the scheme under test, and
        // destroyed after it, since C++ destroys locals in reverse order.
        const DrawnIn drawn(scheme);
        SessionRig rig(testOf(2, 1800, QuizItemType::explain));
        rig.model->updateDraftResponse(QString(20'000, u'x'));
        QCoreApplication::processEvents();
        QVERIFY(rig.view->answerLongTextNotice()->isVisible());
        const QString unreadable = noticeInkFault(rig.view->answerLongTextNotice());
        QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable));
    }

    // The text goes both ways. Typing must reach the draft as plain characters and mark it
    // unsaved; a change made in the model must come back to the editor. Qt's setPlainText() would
    // put the cursor at the start, so staying at 5, just after Water, shows that the update keeps
    // the learner's place.
    void editorWritesTheDraft()
    {
        SessionRig rig(testOf(2, 1800, QuizItemType::explain));
        QPlainTextEdit* editor = rig.view->answerEditor();
        editor->setFocus();
        QTest::keyClicks(editor, QStringLiteral("Water <moves>"));
        QCOMPARE(rig.model->currentDraft().responseText, QStringLiteral("Water <moves>"));
        QCOMPARE(rig.model->draftSaveState(), PracticeDraftSaveState::unsaved);
        // The model's own text comes back only where it differs, the cursor kept.
        QTextCursor cursor = editor->textCursor();
        cursor.setPosition(5);
        editor->setTextCursor(cursor);
        rig.model->updateDraftResponse(QStringLiteral("Water <moves> in"));
        QCOMPARE(editor->toPlainText(), QStringLiteral("Water <moves> in"));
        QCOMPARE(editor->textCursor().position(), 5);
    }

    // While the attempt is being graded the model takes no edits, so the typed letters must vanish
    // from the editor again; otherwise the learner would see an answer that is not in the draft.
    void editsRefusedShowTheDraft()
    {
        QuizAttemptSessionResponse s = testOf(1, 1800, QuizItemType::shortAnswer);
        s.attempt.status = QuizAttemptStatus::grading;
        SessionRig rig(s);
        QTest::keyClicks(rig.view->answerEditor(), QStringLiteral("late"));
        QCOMPARE(rig.model->currentDraft().responseText, QString());
        QCOMPARE(rig.view->answerEditor()->toPlainText(), QString());
    }

    // The wait doubles after each failure: 5, 10, 20 seconds. retryDelay() tells the wait after
    // the one now running, so it reads 10 s while the first 5 s pass. After the fourth failure
    // doubling would give 80 s, and it is held at kLongestRetryDelay.
    void automaticFinishBacksOff()
    {
        SessionRig rig(testOf(3, 10));
        for (int i = 0; i < 4; ++i)
            rig.repository.fail(kFinish, TransportError(TransportError::Kind::notConnectedToInternet));
        rig.runOut(10);
        rig.tick();
        QCOMPARE(rig.count(kFinish), 1);
        QVERIFY(!rig.model->autoFinishStarted());
        QCOMPARE(rig.view->retryDelay(), std::chrono::nanoseconds(10s));
        // Then 5 s, then 10 s, then 20 s apart.
        const int pauses[3] = {5, 10, 20};
        // For the first pause, four ticks leave the count at 1 and the fifth makes it 2: no retry
        // a second early, none a second late.
        for (int p = 0; p < 3; ++p) {
            for (int s = 1; s < pauses[p]; ++s) {
                rig.tick();
                QCOMPARE(rig.count(kFinish), p + 1);
            }
            rig.tick();
            QCOMPARE(rig.count(kFinish), p + 2);
        }
        QCOMPARE(rig.view->retryDelay(), std::chrono::nanoseconds(PracticeTestSessionView::kLongestRetryDelay));
        // The failure text stays on the card.
        QVERIFY(rig.view->errorLabel()->isVisible());
    }

    // Goes two failures beyond automaticFinishBacksOff(), where the limit was already reached
    // after the fourth, and finds the delay unchanged. A failure is queued for each round, and the
    // inner loop ticks until that round's finish has been sent.
    void pauseStopsGrowingAtAMinute()
    {
        SessionRig rig(testOf(3, 10));
        rig.runOut(10);
        int expected = 0;
        for (int attempt = 0; attempt < 6; ++attempt) {
            rig.repository.fail(kFinish, TransportError(TransportError::Kind::notConnectedToInternet));
            while (rig.count(kFinish) == expected)
                rig.tick();
            ++expected;
        }
        QCOMPARE(rig.view->retryDelay(), std::chrono::nanoseconds(PracticeTestSessionView::kLongestRetryDelay));
    }

    // A finish by the learner starts the pauses afresh. Without that, its failure would be the
    // second in a row and retryDelay() would read 20 s; it reads 10 s, and the next automatic
    // finish comes on the fifth tick, not the tenth.
    void manualFinishResetsThePause()
    {
        QuizAttemptSessionResponse s = withDrafts(testOf(3, 10), 3);
        s.attempt.currentPosition = 2;
        SessionRig rig(s);
        rig.acceptSaves();
        rig.repository.fail(kFinish, TransportError(TransportError::Kind::notConnectedToInternet));
        rig.repository.fail(kFinish, TransportError(TransportError::Kind::notConnectedToInternet));
        rig.runOut(10);
        rig.tick();
        QCOMPARE(rig.view->retryDelay(), std::chrono::nanoseconds(10s));
        QTest::mouseClick(rig.view->finishButton(), Qt::LeftButton);
        FakeQuizRepository::settle();
        QCOMPARE(rig.count(kFinish), 2);
        // The learner's finish failed too: the next automatic one waits the first pause again.
        QCOMPARE(rig.view->retryDelay(), std::chrono::nanoseconds(10s));
        // Every answer is kept, with the failure on the card.
        QCOMPARE(rig.view->answeredLabel()->text(), QStringLiteral("3 of 3 answered"));
        QVERIFY(rig.view->errorLabel()->isVisible());
        rig.repository.answer(kFinish, pending(), true);
        for (int i = 1; i < 5; ++i)
            rig.tick();
        QCOMPARE(rig.count(kFinish), 2);
        rig.tick();
        QCOMPARE(rig.count(kFinish), 3);
    }

    // A finish request that fails is tried again, but here the server has taken the finish and the
    // grading came to nothing. Asking again by itself is then halted, while the learner may still
    // do so.
    void noRetryAfterGradingFailed_data()
    {
        QTest::addColumn<bool>("timesOut");
        QTest::newRow("grading failed") << false;
        QTest::newRow("grading took too long") << true;
    }
    void noRetryAfterGradingFailed()
    {
        QFETCH(bool, timesOut);
        QuizAttemptSessionResponse s = withDrafts(testOf(3, 10), 3);
        s.attempt.currentPosition = 2;
        SessionRig rig(s);
        rig.acceptSaves();
        rig.repository.answer(kFinish, pending());
        // Left as testOf() makes it, this session says that the grading isn't done; fetched
        // gradingPollLimit times, it uses up the tries. The other row ends on the first fetch with
        // gradingFailed.
        QuizAttemptSessionResponse still = testOf(3, 10);
        if (timesOut) {
            for (int i = 0; i < WorkspaceQuizzesModel::gradingPollLimit; ++i)
                rig.repository.answer(kFetch, still);
        } else {
            still.attempt.status = QuizAttemptStatus::gradingFailed;
            rig.repository.answer(kFetch, still);
        }
        rig.runOut(10);
        rig.tick();
        QCOMPARE(rig.count(kFinish), 1);
        while (rig.model->isFinishing())
            rig.tick();
        QVERIFY(rig.view->automaticFinishHalted());
        QVERIFY(rig.view->errorLabel()->isVisible());
        // Ninety seconds is far beyond the 5 s after which a failed request would be sent again,
        // so an unchanged count shows that no retry is waiting.
        for (int i = 0; i < 90; ++i)
            rig.tick();
        QCOMPARE(rig.count(kFinish), 1);
        // "Finish test" still works.
        QVERIFY(rig.view->finishButton()->isEnabled());
        rig.repository.answer(kFinish, pending(), true);
        QTest::mouseClick(rig.view->finishButton(), Qt::LeftButton);
        FakeQuizRepository::settle();
        QCOMPARE(rig.count(kFinish), 2);
    }

    // Between the press and the grading lies the save of the last answer, and in that time the
    // finish must already count as taken. requestFinish() is called directly as well, since a
    // disabled button stops clicks but not other callers. After the release there is one save and
    // one finish.
    void finishStaysDisabledWhileItsSaveRuns()
    {
        QuizAttemptSessionResponse s = testOf(1, 1800, QuizItemType::shortAnswer);
        SessionRig rig(s);
        rig.model->updateDraftResponse(QStringLiteral("my answer"));
        rig.repository.answer(kSave, savedDraftOf(itemID(0), QStringLiteral("my answer"), 1), true);
        rig.repository.answer(kFinish, pending(), true);
        QTest::mouseClick(rig.view->finishButton(), Qt::LeftButton);
        FakeQuizRepository::settle();
        QVERIFY(!rig.view->isGrading());
        QVERIFY(!rig.view->finishButton()->isEnabled());
        QTest::mouseClick(rig.view->finishButton(), Qt::LeftButton);
        rig.view->requestFinish();
        FakeQuizRepository::settle();
        rig.repository.release(kSave);
        QCOMPARE(rig.count(kFinish), 1);
        QCOMPARE(rig.count(kSave), 1);
    }

    // The tick runs just while the screen is shown: hiding it stops the tick and showing it again
    // starts it anew, so a hidden screen does not finish a test by its tick.
    void tickStopsWhenHidden()
    {
        SessionRig rig;
        QVERIFY(rig.view->isTicking());
        rig.view->hide();
        QVERIFY(!rig.view->isTicking());
        rig.view->show();
        QVERIFY(rig.view->isTicking());
    }
};

TOVAN_TEST(PracticeTestSessionViewTest)

} // namespace practicetestsessionview_tests

#include "tst_PracticeTestSessionView.moc"
