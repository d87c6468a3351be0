/*
 * Exercises how a quiz model answers, checks and moves between items, using rigs that bundle a
 * scripted repository, a hand-driven clock and a store of the last place. A test queues the
 * repository's reply first, then calls the model, then compares the model's state with the calls
 * the repository recorded. A reply queued as held stays out until it is released, which lets a
 * test look at the model while a check is pending. Tests about kept answers share one
 * UnsentTextStore between successive sessions or rigs, so text left by the first can turn up in
 * the second.
 */
#include "KeptTextsOnDisk.h"
#include "QuizModelRig.h"
#include "TestRegistry.h"

#include "assessments/model/AssessmentFailureMessage.h"
#include "backend/RailwayClientError.h"
#include "foundation/TovanError.h"
#include "foundation/UnsentTextStore.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace tovan;
using namespace tovan::test;
using namespace tovan::test::quizmodel;

namespace quizzesanswering_test {

// The name under which check replies are queued, released and looked up in the fake repository;
// the same string has to be used for all three.
const QString kSubmit = QStringLiteral("submit");

// A model showing an immediate-feedback quiz of three items, the overview loaded.
struct QuizRig : Rig {
    // The session is handed to the model directly and not opened through the repository, so
    // loading the overview is the one call recorded before a test starts. Tests that count every
    // call rely on that.
    QuizRig()
    {
        loadWith(snapshotOf());
        model->applySession(sessionOf(kQuiz, kAttempt, QuizDeliveryMode::quiz));
    }
};

// Answering an immediate-feedback quiz: the answer kept per item, the check and its outcome, the
// lock on a graded answer, moving between items, and replies that come back for a quiz no longer
// open.
class WorkspaceQuizzesAnsweringTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A draft holds typed text or a picked choice, not both: each edit clears the other field.
    // Here "osmosis" followed by choice B leaves empty text and B, and typing "diffusion" then
    // leaves that text and an empty choice.
    void lastEditWins()
    {
        QuizRig rig;
        QSignalSpy drafts(rig.model.get(), &WorkspaceQuizzesModel::draftsChanged);
        rig.model->updateQuizResponse(QStringLiteral("osmosis"));
        rig.model->updateQuizChoice(QStringLiteral("B"));
        QCOMPARE(rig.model->currentDraft(), (LocalQuizDraft{QString(), QStringLiteral("B"), 0, std::nullopt}));
        rig.model->updateQuizResponse(QStringLiteral("diffusion"));
        QCOMPARE(rig.model->currentDraft(), (LocalQuizDraft{QStringLiteral("diffusion"), QString(), 0, std::nullopt}));
        // Three edits, one signal for each; switching between text and choice must not emit a
        // second time for the field it clears.
        QCOMPARE(drafts.count(), 3);
        // Nothing is saved for a quiz, however long one waits.
        rig.clock.advance(std::chrono::seconds(5));
        // Moving the clock and settling give a delayed save the chance to run. Without both steps
        // the call count below would pass even if a save had been scheduled.
        FakeQuizRepository::settle();
        QVERIFY(rig.repository.calls.size() == 1); // the overview only
        // The state reads as saved although nothing was sent, so a quiz with edits never looks as
        // if it had work outstanding.
        QCOMPARE(rig.model->draftSaveState(), PracticeDraftSaveState::saved);
    }

    // Qt Test runs checkSendsTheDraft once for each row, and QFETCH finds values by column name
    // and type, so a renamed or retyped column has to change in both functions. The result travels
    // as an int and is cast back to QuizResult there.
    void checkSendsTheDraft_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<bool>("skip");
        QTest::addColumn<int>("result"); // QuizResult
        QTest::addColumn<qint64>("supported");
        QTest::newRow("typed answer, correct") << QStringLiteral("  water moves  ") << QString() << false
                                               << int(QuizResult::correct) << qint64(1);
        QTest::newRow("picked choice, incorrect") << QString() << QStringLiteral("C") << false
                                                  << int(QuizResult::incorrect) << qint64(0);
        QTest::newRow("skip without a draft") << QString() << QString() << true << int(QuizResult::skipped) << qint64(0);
        QTest::newRow("skip keeps the typed text") << QStringLiteral("half") << QString() << true
                                                   << int(QuizResult::skipped) << qint64(0);
    }
    // Follows one check from draft to request to grade, then tries to change the graded item. The
    // same steps serve a typed answer, a choice and a skip, since all three go out in the same
    // request.
    void checkSendsTheDraft()
    {
        QFETCH(QString, text);
        QFETCH(QString, choice);
        QFETCH(bool, skip);
        QFETCH(int, result);
        QFETCH(qint64, supported);
        QuizRig rig;
        // An empty column means that no edit is made, so the row "skip without a draft" really
        // checks an item that has no draft.
        if (!text.isEmpty())
            rig.model->updateQuizResponse(text);
        if (!choice.isEmpty())
            rig.model->updateQuizChoice(choice);
        const QuizResponseResult grade = gradeOf(QuizResult(result), QStringLiteral("Because."));
        // The last argument holds the reply back. Otherwise the grade could arrive during the
        // check and the submitting states below could not be observed.
        rig.repository.answer(kSubmit, grade, true);
        rig.run(rig.model->checkAnswer(skip));
        QCOMPARE(rig.model->feedbackPhase().kind, QuizFeedbackPhase::Case::submitting);
        QCOMPARE(rig.model->phase(), WorkspaceQuizzesPhase::submittingAnswer());

        QVERIFY(rig.repository.release(kSubmit));
        const QList<FakeQuizRepository::Call> sent = rig.repository.callsOf(kSubmit);
        // A failed QCOMPARE returns from the test, so the size check also guards the at(0) that
        // follows.
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.at(0).quizSetID, kQuiz);
        const QuizResponseRequest& body = *sent.at(0).response;
        QCOMPARE(body.attemptId, kAttempt);
        QCOMPARE(body.itemId, itemID(0));
        QCOMPARE(body.response, text); // untrimmed
        QCOMPARE(body.selectedChoice, choice);
        QCOMPARE(body.skip, skip);
        // The grade has to show up in two places, the phase of the item on screen and the feedback
        // stored for it, while the overall phase returns to loaded.
        QCOMPARE(rig.model->feedbackPhase(), QuizFeedbackPhase::graded(grade));
        QCOMPARE(rig.model->currentFeedback(), std::optional(grade));
        QCOMPARE(rig.model->phase(), WorkspaceQuizzesPhase::loaded());
        QCOMPARE(rig.model->supportedCount(), supported);

        // Locked: edits change nothing and a second check sends nothing.
        const LocalQuizDraft before = rig.model->currentDraft();
        rig.model->updateQuizResponse(QStringLiteral("changed my mind"));
        rig.model->updateQuizChoice(QStringLiteral("A"));
        QCOMPARE(rig.model->currentDraft(), before);
        // No reply is queued for these two checks. Both the plain check and the skip are refused
        // on a graded item, so the count stays at the one request sent earlier.
        rig.run(rig.model->checkAnswer(false));
        rig.run(rig.model->checkAnswer(true));
        QCOMPARE(rig.repository.callsOf(kSubmit).size(), 1);
    }

    // When the service ends the session, a quiz's written answers without a grade are kept for the
    // account; its next quiz session of the same items gets them back in the answer field, once.
    // A practice test gives an answer only while the server does not hold it.
    void ungradedAnswersOutliveTheSession()
    {
        // Declared ahead of the rigs because their models hold a pointer to it; locals are
        // destroyed in reverse order, so the store outlives them.
        UnsentTextStore unsent;
        // Replaces the rig's model with one built on the same fakes plus the shared store. The
        // wall-clock lambda captures the rig by reference, so the model must not outlive its rig.
        const auto modelOn = [&](Rig& rig) {
            rig.model = std::make_unique<WorkspaceQuizzesModel>(
                kAccount, kWorkspace,
                WorkspaceQuizzesModel::Dependencies{rig.repository, rig.cache, rig.store, rig.activities, rig.clock,
                                                    [&rig] { return rig.wallNow; }, &unsent},
                [](const QuizGapAction&) {});
        };
        {
            Rig rig;
            modelOn(rig);
            rig.loadWith(snapshotOf());
            rig.model->applySession(sessionOf(kQuiz, kAttempt, QuizDeliveryMode::quiz));
            rig.model->updateQuizResponse(QStringLiteral("graded soon"));
            rig.repository.answer(kSubmit, gradeOf(QuizResult::correct, QStringLiteral("Yes.")));
            rig.run(rig.model->checkAnswer(false));
            rig.model->goToQuizItem(1);
            rig.model->updateQuizChoice(QStringLiteral("B")); // a choice is no written answer
            rig.model->goToQuizItem(2);
            rig.model->updateQuizResponse(QStringLiteral("oxygen"));
            // Of the three items only item 2 qualifies: item 0 is graded, item 1 has just a
            // choice, and item 2 has text without a grade.
            const QList<UnsentTextStore::Entry> entries = rig.model->unsentAnswers();
            QCOMPARE(entries.size(), 1);
            QCOMPARE(entries.at(0).key, (UnsentTextStore::Key{UnsentTextStore::Place::quizAnswer, itemID(2)}));
            QCOMPARE(entries.at(0).text, QStringLiteral("oxygen"));
            // The texts are kept while the quiz is still open, and the model is destroyed later,
            // at the end of the block. The second step must not cause the answer to be handed out
            // twice.
            unsent.hold(kAccount);

            Rig practice;
            modelOn(practice);
            practice.loadWith(snapshotOf());
            practice.model->applySession(sessionOf(kPractice, kAttempt, QuizDeliveryMode::practiceTest));
            practice.model->updateDraftResponse(QStringLiteral("saved on the server"));
            // The save delay has not passed yet, so the typed answer still counts as unsent. Once
            // the save below has succeeded, the same query returns an empty list.
            const QList<UnsentTextStore::Entry> unsaved = practice.model->unsentAnswers();
            QCOMPARE(unsaved.size(), 1);
            QCOMPARE(unsaved.at(0).text, QStringLiteral("saved on the server"));
            practice.repository.answer(QStringLiteral("save"), savedDraftOf(itemID(0), QStringLiteral("saved on the server"), 1));
            // The save reply must already be queued here, because passing the delay is what sends
            // the draft.
            practice.clock.advance(WorkspaceQuizzesModel::draftSaveDelay);
            FakeQuizRepository::settle();
            QCOMPARE(practice.model->draftSaveState(), PracticeDraftSaveState::saved);
            QVERIFY(practice.model->unsentAnswers().isEmpty());
        }
        Rig again;
        modelOn(again);
        again.loadWith(snapshotOf());
        // A new attempt id shows that the kept text is matched by item and not by the attempt it
        // was typed in.
        again.model->applySession(sessionOf(kQuiz, QUuid::createUuid(), QuizDeliveryMode::quiz));
        QCOMPARE(again.model->drafts().value(itemID(2)).responseText, QStringLiteral("oxygen"));
        QVERIFY(!again.model->drafts().contains(itemID(0)));
        // Handing the text to the session takes it out of the store, which is why the further
        // session below starts without it.
        QVERIFY(!unsent.holds(kAccount));
        again.model->applySession(sessionOf(kQuiz, QUuid::createUuid(), QuizDeliveryMode::quiz));
        QVERIFY(!again.model->drafts().contains(itemID(2)));
    }

    // An answer kept for a quiz that the workspace's whole list no longer holds goes with the quiz;
    // a list cut short (fewer than its count), a failed load, or another workspace's list keep it.
    void answersOfAQuizNoLongerListedGo_data()
    {
        QTest::addColumn<QString>("overview");
        QTest::addColumn<bool>("kept");
        QTest::newRow("still listed") << QStringLiteral("listed") << true;
        QTest::newRow("left off the whole list") << QStringLiteral("unlisted") << false;
        QTest::newRow("left off a shortened list") << QStringLiteral("shortened") << true;
        QTest::newRow("offline") << QStringLiteral("offline") << true;
        QTest::newRow("another workspace's list") << QStringLiteral("elsewhere") << true;
    }
    // Leaves one ungraded answer in the store, loads a list in a second rig, and then looks in the
    // store itself. No session is opened in the second rig, so nothing but the load can have
    // removed the text.
    void answersOfAQuizNoLongerListedGo()
    {
        QFETCH(QString, overview);
        QFETCH(bool, kept);
        UnsentTextStore unsent;
        {
            // The inner block ends with the rig's destruction, and that is the step that puts the
            // typed text into the store.
            Rig rig;
            rig.keepUnsentIn(unsent);
            rig.loadWith(snapshotOf());
            rig.model->applySession(sessionOf(kQuiz, kAttempt, QuizDeliveryMode::quiz));
            rig.model->updateQuizResponse(QStringLiteral("oxygen"));
        }
        QVERIFY(unsent.holds(kAccount));
        Rig again;
        // The account stays the same and only the workspace differs, so the row checks that a list
        // is judged against answers of its own workspace.
        again.keepUnsentIn(unsent, overview == QLatin1String("elsewhere") ? uuidOf("a0a0a0a0-0000-4000-8000-00000000000b")
                                                                          : kWorkspace);
        // Every row but "listed" gets a list with the practice test alone. For "offline" it is
        // built but not used, since the load fails.
        WorkspaceQuizSnapshot list = snapshotOf(overview == QLatin1String("listed") ? QList{quizAssessment(), practiceAssessment()}
                                                                                  : QList{practiceAssessment()});
        // One assessment is listed against a total of 2, and 1 < 2 marks the list as cut short, so
        // the missing quiz may merely have been left out.
        if (overview == QLatin1String("shortened"))
            list.totalSavedAssessmentCount = 2;
        if (overview == QLatin1String("offline")) {
            again.repository.fail(QStringLiteral("snapshot"), TransportError(TransportError::Kind::notConnectedToInternet));
            again.run(again.model->load(false));
        } else {
            again.loadWith(list);
        }
        QCOMPARE(unsent.take(kAccount, {UnsentTextStore::Place::quizAnswer, itemID(0)}),
                 kept ? std::optional(QStringLiteral("oxygen")) : std::nullopt);
    }

    // A written answer reaches the disk moments after it is typed, the quiz still open, so a kill
    // then loses none of it; graded, it leaves the disk too.
    void aTypedAnswerOutlivesAKill()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("unsent"));
        UnsentTextStore unsent(folder);
        unsent.forgetAllBut(kAccount);
        Rig rig;
        // Puts the store on the rig's clock, so liveTextDelay can be passed by advancing that
        // clock instead of waiting.
        unsent.setClock(rig.clock);
        rig.keepUnsentIn(unsent);
        const auto afterAKill = [&] { return test::textsAfterAKill(unsent, kAccount); };
        rig.loadWith(snapshotOf());
        rig.model->applySession(sessionOf(kQuiz, kAttempt, QuizDeliveryMode::quiz));
        rig.model->updateQuizResponse(QStringLiteral("oxygen"));
        rig.clock.advance(UnsentTextStore::liveTextDelay);
        // The model is still alive here, so the text cannot have reached the disk through the
        // keeping that happens when a model is destroyed.
        QCOMPARE(afterAKill(), QStringList{QStringLiteral("oxygen")});

        rig.repository.answer(kSubmit, gradeOf(QuizResult::correct, QStringLiteral("Yes.")));
        rig.run(rig.model->checkAnswer(false));
        // The removal is looked for after the same delay as the write, so a grade need not clear
        // the disk at the very moment it arrives.
        rig.clock.advance(UnsentTextStore::liveTextDelay);
        QCOMPARE(afterAKill(), QStringList());
    }

    // "End session" with written answers not graded yet (a check that failed, an answer never sent)
    // keeps them for the account: the quiz opened again shows each in its item's answer field, once.
    // An item the reopened attempt holds graded keeps its own answer, and the text waits.
    void endingTheSessionKeepsTheUngradedAnswers()
    {
        UnsentTextStore unsent;
        Rig rig;
        rig.model = std::make_unique<WorkspaceQuizzesModel>(
            kAccount, kWorkspace,
            WorkspaceQuizzesModel::Dependencies{rig.repository, rig.cache, rig.store, rig.activities, rig.clock,
                                                [&rig] { return rig.wallNow; }, &unsent},
            [](const QuizGapAction&) {});
        rig.loadWith(snapshotOf());
        rig.model->applySession(sessionOf(kQuiz, kAttempt, QuizDeliveryMode::quiz));
        rig.model->goToQuizItem(1);
        rig.model->updateQuizResponse(QStringLiteral("oxygen"));
        // The failure leaves item 1 ungraded with its text in place, which is the first of the two
        // ways an answer can be left over.
        rig.repository.fail(kSubmit, RailwayClientError::server(QStringLiteral("internal"), QStringLiteral("Boom"), true));
        rig.run(rig.model->checkAnswer(false));
        QCOMPARE(rig.model->feedbackPhase().kind, QuizFeedbackPhase::Case::failed);
        rig.model->goToQuizItem(2);
        rig.model->updateQuizResponse(QStringLiteral("never sent"));
        rig.repository.answer(QStringLiteral("snapshot"), snapshotOf());
        rig.model->returnToList();
        // Ending the session empties the model's drafts, so from here on the store holds the only
        // copy.
        QVERIFY(rig.model->drafts().isEmpty());
        QVERIFY(unsent.holds(kAccount));

        // The same attempt comes back with item 2 already graded. Item 1 receives "oxygen", while
        // "never sent" must stay in the store and not be put over the graded answer.
        QuizAttemptSessionResponse reopened = sessionOf(kQuiz, kAttempt, QuizDeliveryMode::quiz);
        QuizGradedResponse graded;
        graded.itemId = itemID(2);
        graded.result = QuizResult::correct;
        reopened.gradedResponses.append(graded);
        rig.model->applySession(reopened);
        QCOMPARE(rig.model->drafts().value(itemID(1)).responseText, QStringLiteral("oxygen"));
        QVERIFY(!rig.model->drafts().contains(itemID(2)));
        // In another attempt item 2 has no grade, so its waiting text is now given out. Item 1
        // stays empty because its text was used up by the session before, and the store ends up
        // empty.
        rig.model->applySession(sessionOf(kQuiz, kOtherAttempt, QuizDeliveryMode::quiz));
        QCOMPARE(rig.model->drafts().value(itemID(2)).responseText, QStringLiteral("never sent"));
        QVERIFY(!rig.model->drafts().contains(itemID(1)));
        QVERIFY(!unsent.holds(kAccount));
    }

    // The quiz screen left another way than "End session" (Home, a link, another section, the window
    // closed) takes its model with it: the written answers without a grade (a check that failed, an
    // answer never sent) are kept as "End session" keeps them, and the quiz opened again shows each
    // in its field; the graded one comes back graded.
    void leavingTheScreenKeepsTheUngradedAnswers()
    {
        UnsentTextStore unsent;
        {
            Rig rig;
            rig.keepUnsentIn(unsent);
            rig.loadWith(snapshotOf());
            rig.model->applySession(sessionOf(kQuiz, kAttempt, QuizDeliveryMode::quiz));
            rig.model->updateQuizResponse(QStringLiteral("graded"));
            rig.repository.answer(kSubmit, gradeOf(QuizResult::correct, QStringLiteral("Yes.")));
            rig.run(rig.model->checkAnswer(false));
            rig.model->goToQuizItem(1);
            rig.model->updateQuizResponse(QStringLiteral("oxygen"));
            rig.repository.fail(kSubmit, RailwayClientError::server(QStringLiteral("internal"), QStringLiteral("Boom"), true));
            rig.run(rig.model->checkAnswer(false));
            QCOMPARE(rig.model->feedbackPhase().kind, QuizFeedbackPhase::Case::failed);
            rig.model->goToQuizItem(2);
            rig.model->updateQuizResponse(QStringLiteral("never sent"));
            // Nothing is kept while the model lives. Together with the opposite check after the
            // block, this pins the keeping to the model's destruction.
            QVERIFY(!unsent.holds(kAccount));
        }
        QVERIFY(unsent.holds(kAccount));

        Rig again;
        again.keepUnsentIn(unsent);
        again.loadWith(snapshotOf());
        again.model->applySession(sessionOf(kQuiz, kAttempt, QuizDeliveryMode::quiz, 3, 1, 1));
        // There is no move before this line, so the session itself resumes at item 1, and the kept
        // text is already in the field on screen.
        QCOMPARE(again.model->currentDraft().responseText, QStringLiteral("oxygen"));
        QCOMPARE(again.model->drafts().value(itemID(2)).responseText, QStringLiteral("never sent"));
        QVERIFY(!again.model->drafts().contains(itemID(0)));
        QVERIFY(!unsent.holds(kAccount));
    }

    // Covers a connection error, an exception of no known kind and an error reported by the
    // server, since each takes its own way to a message.
    void failedCheckKeepsTheAnswer_data()
    {
        QTest::addColumn<std::exception_ptr>("error");
        QTest::newRow("offline") << std::make_exception_ptr(TransportError(TransportError::Kind::notConnectedToInternet));
        QTest::newRow("unknown failure, the fallback") << std::make_exception_ptr(std::runtime_error("boom"));
        QTest::newRow("server error") << std::make_exception_ptr(
            RailwayClientError::server(QStringLiteral("grader_down"), QStringLiteral("Grader is down"), true));
    }
    // A failed check must leave no feedback and must not touch the draft, because the retry sends
    // that same draft again.
    void failedCheckKeepsTheAnswer()
    {
        QFETCH(std::exception_ptr, error);
        QuizRig rig;
        rig.model->updateQuizResponse(QStringLiteral("mitochondria"));
        // The row's error is already an exception_ptr, so it is appended to the script directly
        // instead of going through fail.
        rig.repository.scripts[kSubmit].append({nullptr, error, false});
        rig.run(rig.model->checkAnswer(false));
        // The expected text comes from the same function with the quiz's own fallback. The test
        // therefore fixes that fallback and how the text is shown, not the wording for each kind
        // of error.
        const QString text = assessmentFailureMessage(error, QStringLiteral("Couldn’t check that answer."));
        QCOMPARE(rig.model->feedbackPhase(), QuizFeedbackPhase::failed(text));
        QCOMPARE(rig.model->sessionError(), std::optional(text));
        QCOMPARE(rig.model->phase(), WorkspaceQuizzesPhase::loaded());
        QVERIFY(rig.model->feedbackByItem().isEmpty());
        QCOMPARE(rig.model->currentDraft().responseText, QStringLiteral("mitochondria"));

        // The same answer goes again, and a success clears the text.
        rig.repository.answer(kSubmit, gradeOf(QuizResult::correct, QStringLiteral("Yes.")));
        rig.run(rig.model->checkAnswer(false));
        const QList<FakeQuizRepository::Call> sent = rig.repository.callsOf(kSubmit);
        QCOMPARE(sent.size(), 2);
        // The whole request is compared, so the retry repeats the attempt, item, text, choice and
        // skip flag unchanged.
        QCOMPARE(*sent.at(1).response, *sent.at(0).response);
        QCOMPARE(rig.model->feedbackPhase().kind, QuizFeedbackPhase::Case::graded);
        QCOMPARE(rig.model->sessionError(), std::nullopt);
    }

    // With three items the valid indexes are 0 to 2, so -1 and 3 are refused and the failure stays
    // on screen. Moving to the index already shown counts as a move.
    void moving_data()
    {
        QTest::addColumn<qint64>("from");
        QTest::addColumn<qint64>("to");
        QTest::addColumn<bool>("moves");
        QTest::addColumn<int>("phase"); // QuizFeedbackPhase::Case after the move
        QTest::newRow("below the first item") << qint64(1) << qint64(-1) << false << int(QuizFeedbackPhase::Case::failed);
        QTest::newRow("past the last item") << qint64(1) << qint64(3) << false << int(QuizFeedbackPhase::Case::failed);
        QTest::newRow("the same item drops a failure") << qint64(1) << qint64(1) << true
                                                       << int(QuizFeedbackPhase::Case::answering);
        QTest::newRow("to a graded item") << qint64(1) << qint64(0) << true << int(QuizFeedbackPhase::Case::graded);
        QTest::newRow("to an ungraded item") << qint64(1) << qint64(2) << true << int(QuizFeedbackPhase::Case::answering);
    }
    void moving()
    {
        QFETCH(qint64, from);
        QFETCH(qint64, to);
        QFETCH(bool, moves);
        QFETCH(int, phase);
        QuizRig rig;
        // Item 0 graded, then item `from` shows a failed check.
        rig.repository.answer(kSubmit, gradeOf(QuizResult::correct, QStringLiteral("Yes.")));
        rig.run(rig.model->checkAnswer(false));
        rig.model->goToQuizItem(from);
        rig.repository.fail(kSubmit, TransportError(TransportError::Kind::timedOut));
        rig.run(rig.model->checkAnswer(false));
        QCOMPARE(rig.model->feedbackPhase().kind, QuizFeedbackPhase::Case::failed);
        // Clears the place saved by the earlier steps, so an entry found below can only come from
        // the move under test.
        rig.store.remove(kAccount, kWorkspace);

        rig.model->goToQuizItem(to);
        QCOMPARE(rig.model->currentIndex(), moves ? to : from);
        QCOMPARE(int(rig.model->feedbackPhase().kind), phase);
        // A refused move must not write the place, while an accepted one does, even when it stays
        // on the same item.
        QCOMPARE(rig.store.load(kAccount, kWorkspace).has_value(), moves);
        if (moves)
            QCOMPARE(rig.store.load(kAccount, kWorkspace)->attemptId, std::optional(kAttempt));
    }

    // Uses the plain Rig without loading the overview, so the repository must end with no calls at
    // all. Move, check and edit each have to do nothing when no session is open.
    void moveWithoutSessionChangesNothing()
    {
        Rig rig;
        rig.model->goToQuizItem(0);
        QCOMPARE(rig.model->currentIndex(), qint64(0));
        QVERIFY(!rig.store.load(kAccount, kWorkspace));
        rig.run(rig.model->checkAnswer(false));
        rig.model->updateQuizResponse(QStringLiteral("x"));
        QVERIFY(rig.model->drafts().isEmpty());
        QVERIFY(rig.repository.calls.isEmpty());
    }

    // Correct, incomplete, correct gives feedback for 3 items but a supported count of 2, so the
    // count cannot simply be the number of graded items.
    void supportedCountsOnlyCorrect()
    {
        QuizRig rig;
        const QList<QuizResult> results{QuizResult::correct, QuizResult::incomplete, QuizResult::correct};
        for (int i = 0; i < results.size(); ++i) {
            rig.model->goToQuizItem(i);
            rig.repository.answer(kSubmit, gradeOf(results.at(i), QString()));
            rig.run(rig.model->checkAnswer(false));
        }
        QCOMPARE(rig.model->feedbackByItem().size(), 3);
        QCOMPARE(rig.model->supportedCount(), qint64(2));
    }

    // The lock has to start when the request is sent and not when the grade arrives; otherwise a
    // second press would submit the same item again.
    void checkWhileItsCheckIsOutSendsNothing()
    {
        QuizRig rig;
        rig.model->updateQuizChoice(QStringLiteral("A"));
        rig.repository.answer(kSubmit, gradeOf(QuizResult::correct, QString()), true);
        rig.run(rig.model->checkAnswer(false));
        rig.run(rig.model->checkAnswer(false));
        // A skip is refused as well while the check is pending, so it cannot overtake the answer
        // already sent.
        rig.run(rig.model->checkAnswer(true));
        QCOMPARE(rig.repository.callsOf(kSubmit).size(), 1);
        QVERIFY(rig.repository.release(kSubmit));
        QCOMPARE(rig.model->supportedCount(), qint64(1));
        QCOMPARE(rig.model->phase(), WorkspaceQuizzesPhase::loaded());
    }

    // A pending check blocks its own item only. Two replies are held at once and the older one is
    // released while the other item is on screen.
    void otherItemsCanBeCheckedMeanwhile()
    {
        QuizRig rig;
        rig.repository.answer(kSubmit, gradeOf(QuizResult::correct, QStringLiteral("first")), true);
        rig.run(rig.model->checkAnswer(false));
        rig.model->goToQuizItem(1);
        QCOMPARE(rig.model->feedbackPhase().kind, QuizFeedbackPhase::Case::answering);
        rig.repository.answer(kSubmit, gradeOf(QuizResult::incorrect, QStringLiteral("second")), true);
        rig.run(rig.model->checkAnswer(false));
        QCOMPARE(rig.repository.callsOf(kSubmit).size(), 2);

        // The first grade lands under its own item and does not show over the item on screen.
        QVERIFY(rig.repository.releaseAt(kSubmit, 0));
        QCOMPARE(rig.model->feedbackByItem().value(itemID(0)).feedback, QStringLiteral("first"));
        // Item 1's own check is still out, so the grade for item 0 must not end the submitting
        // state.
        QCOMPARE(rig.model->feedbackPhase().kind, QuizFeedbackPhase::Case::submitting);
        QVERIFY(rig.repository.release(kSubmit));
        QCOMPARE(rig.model->currentFeedback()->feedback, QStringLiteral("second"));
        QCOMPARE(rig.model->feedbackPhase().result->feedback, QStringLiteral("second"));
    }

    void lateCheckOfAQuizNoLongerOpenIsDropped_data()
    {
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<bool>("reopen"); // the same quiz opened again, rather than left
        QTest::newRow("grade after leaving") << true << false;
        QTest::newRow("failure after leaving") << false << false;
        QTest::newRow("grade after the quiz was opened again") << true << true;
    }
    // The reply is released only after the quiz was left, and in one row after it was opened
    // again. Neither a grade nor an error may then reach the model's state.
    void lateCheckOfAQuizNoLongerOpenIsDropped()
    {
        QFETCH(bool, succeeds);
        QFETCH(bool, reopen);
        QuizRig rig;
        rig.model->updateQuizChoice(QStringLiteral("A"));
        // Both outcomes are held, so the reply cannot arrive before the quiz has been left.
        if (succeeds)
            rig.repository.answer(kSubmit, gradeOf(QuizResult::correct, QString()), true);
        else
            rig.repository.fail(kSubmit, TransportError(TransportError::Kind::timedOut), true);
        rig.run(rig.model->checkAnswer(false));

        rig.repository.answer(QStringLiteral("snapshot"), snapshotOf());
        rig.model->returnToList();
        FakeQuizRepository::settle();
        // The reopened session has the same quiz and item ids and only another attempt id.
        // Matching a late reply by quiz or item alone would put the old grade on the new attempt.
        if (reopen) {
            rig.repository.answer(QStringLiteral("start"), sessionOf(kQuiz, kOtherAttempt, QuizDeliveryMode::quiz));
            rig.run(rig.model->open(quizAssessment()));
            QCOMPARE(int(rig.model->route()), int(WorkspaceQuizRoute::immediateQuiz));
        }
        QVERIFY(rig.repository.release(kSubmit));
        QVERIFY(rig.model->feedbackByItem().isEmpty());
        QCOMPARE(rig.model->supportedCount(), qint64(0));
        QCOMPARE(rig.model->feedbackPhase(), QuizFeedbackPhase::answering());
        QCOMPARE(rig.model->sessionError(), std::nullopt);
        // The item of the newer quiz can be checked at once.
        if (reopen) {
            // The old check was for this same item, so a leftover pending mark would block the new
            // one. Two calls in total, one from each session, show that it does not.
            rig.repository.answer(kSubmit, gradeOf(QuizResult::incorrect, QString()));
            rig.run(rig.model->checkAnswer(false));
            QCOMPARE(rig.repository.callsOf(kSubmit).size(), 2);
        }
    }
};

TOVAN_TEST(WorkspaceQuizzesAnsweringTest)

} // namespace quizzesanswering_test

#include "tst_WorkspaceQuizzesAnswering.moc"
