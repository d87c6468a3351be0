/*
 * Drives WorkspaceQuizzesModel through finishing an attempt, against a scripted repository and a
 * clock moved by hand, so no test waits for real time or a real backend. A test usually queues the
 * replies first, starts the finish, moves the clock to let the grading poll read, and then checks
 * call counts, route, phase and error text. Replies of one kind are used up in the order they were
 * queued, so a script has to be in place before the call that takes from it. FinishRig supplies
 * the common start, and the small session builders supply the replies.
 */
#include "QuizModelRig.h"
#include "TestRegistry.h"

#include "assessments/model/AssessmentFailureMessage.h"
#include "backend/RailwayClientError.h"
#include "foundation/TovanError.h"

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;
using namespace tovan;
using namespace tovan::test;
using namespace tovan::test::quizmodel;

namespace quizzesfinishing_test {

// Keys under which the fake repository queues replies and records calls. The data tables below
// reuse them to name the call that is in progress.
const QString kSave = QStringLiteral("save");
const QString kFinish = QStringLiteral("finish");
const QString kFetch = QStringLiteral("fetch");
// This and the next text are compared word for word with sessionError(), so new wording in the
// model has to be repeated here.
const QString kTimeoutText =
    QStringLiteral("Grading is taking longer than expected. Your answers are saved; reopen this test in a moment.");
const QString kGradingFailedText =
    QStringLiteral("Tovan couldn’t grade this test. Your answers are saved; try finishing again.");

// The status is set after sessionOf has built the session. Once the model takes this reply, the
// route becomes results and polling ends.
QuizAttemptSessionResponse gradedSession(QUuid attempt = kAttempt)
{
    QuizAttemptSessionResponse s = sessionOf(kPractice, attempt, QuizDeliveryMode::practiceTest, 3, 0, 0, true);
    s.attempt.status = QuizAttemptStatus::completed;
    return s;
}

// The usual practice session with only its status changed. The default keeps the poll going, while
// gradingFailed makes it stop with an error.
QuizAttemptSessionResponse stillGrading(QuizAttemptStatus status = QuizAttemptStatus::grading)
{
    QuizAttemptSessionResponse s = practiceSessionOf();
    s.attempt.status = status;
    return s;
}

// Accepts the finish without carrying a session, so the model has to fetch the attempt until it is
// graded.
QuizFinishResponse pending() { return QuizFinishPendingResponse{1, QuizAttemptStatus::grading, kAttempt, false}; }

// A practice test on screen whose current item (0) holds a typed answer not yet saved.
struct FinishRig : Rig {
    // The order matters: the snapshot is loaded, the session is put on screen, and only then is
    // there a current item to type into. The edit leaves unsaved text, which is why the tests
    // script a save reply ahead of the finish reply.
    FinishRig()
    {
        loadWith(snapshotOf());
        model->applySession(practiceSessionOf());
        model->updateDraftResponse(QStringLiteral("my answer"));
    }
    // Settling after the advance lets the work woken by the clock run before the test looks at it.
    // The default step equals one poll interval, so tests expecting several reads tick once for
    // each.
    void tick(std::chrono::milliseconds by = 1s)
    {
        clock.advance(by);
        FakeQuizRepository::settle();
    }
    // Counts calls made, not calls answered: one that failed or whose reply is still held is
    // included.
    int count(const QString& kind) const { return int(repository.callsOf(kind).size()); }
};

// Finishing a practice test: the last save first, the finish reply, the grading poll with its limit,
// automatic finishing, and leaving while any of it runs.
class WorkspaceQuizzesFinishingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void finishDoesNothing_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::newRow("no session") << QStringLiteral("none");
        QTest::newRow("on the results") << QStringLiteral("results");
        QTest::newRow("a quiz, not a practice test") << QStringLiteral("quiz");
    }
    void finishDoesNothing()
    {
        QFETCH(QString, situation);
        // A plain Rig, because FinishRig would already have a practice test open. The "none" row
        // matches neither condition and so keeps the model without a session.
        Rig rig;
        if (situation == QLatin1String("results"))
            rig.model->applySession(gradedSession());
        if (situation == QLatin1String("quiz"))
            rig.model->applySession(sessionOf(kQuiz, kAttempt, QuizDeliveryMode::quiz));
        rig.run(rig.model->finish(false));
        // Tried as an automatic finish too, since that one could leave autoFinishStarted set even
        // though nothing was sent.
        rig.run(rig.model->finish(true));
        QVERIFY(rig.repository.callsOf(kFinish).isEmpty());
        QVERIFY(!rig.model->autoFinishStarted());
    }

    // "Finish" on an immediate-feedback quiz tells the backend, so the attempt counts as completed;
    // then the list shows. A failed finish stays on the quiz and says why.
    void aFinishedQuizIsToldToTheBackend_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("finished") << false;
        QTest::newRow("refused") << true;
    }
    void aFinishedQuizIsToldToTheBackend()
    {
        QFETCH(bool, fails);
        Rig rig;
        rig.loadWith(snapshotOf());
        QuizAttemptSessionResponse quiz = sessionOf(kQuiz, kAttempt, QuizDeliveryMode::quiz);
        rig.model->applySession(quiz);
        QCOMPARE(int(rig.model->route()), int(WorkspaceQuizRoute::immediateQuiz));
        if (fails) {
            rig.repository.fail(kFinish, TransportError(TransportError::Kind::networkConnectionLost));
        } else {
            // The success reply is the same quiz with its status completed. The snapshot is queued
            // for the list that shows afterwards.
            quiz.attempt.status = QuizAttemptStatus::completed;
            rig.repository.answer(kFinish, QuizFinishResponse(quiz));
            rig.repository.answer(QStringLiteral("snapshot"), snapshotOf());
        }
        rig.run(rig.model->finishQuiz());
        // One call in both rows, so a refused finish is not retried by itself.
        QCOMPARE(rig.repository.callsOf(kFinish).size(), 1);
        QCOMPARE(rig.repository.callsOf(kFinish).at(0).quizSetID, kQuiz);
        QCOMPARE(rig.repository.callsOf(kFinish).at(0).attemptID, std::optional(kAttempt));
        QVERIFY(!rig.model->isFinishing());
        if (fails) {
            QCOMPARE(int(rig.model->route()), int(WorkspaceQuizRoute::immediateQuiz));
            QVERIFY(rig.model->session());
            QVERIFY(rig.model->sessionError());
            QVERIFY(rig.model->lastFinishFailure() == std::optional(WorkspaceQuizzesModel::FinishFailure::request));
        } else {
            QCOMPARE(int(rig.model->route()), int(WorkspaceQuizRoute::list));
            QVERIFY(!rig.model->session());
            QVERIFY(!rig.model->sessionError());
        }
    }

    // The finish reply already holds the graded session, so the results show without any fetch.
    void finishedAtOnce()
    {
        FinishRig rig;
        QSignalSpy phases(rig.model.get(), &WorkspaceQuizzesModel::phaseChanged);
        // The phase is read inside each emission, because the saving and grading phases have
        // already passed when run returns.
        QList<WorkspaceQuizzesPhase> seen;
        QObject::connect(rig.model.get(), &WorkspaceQuizzesModel::phaseChanged, rig.model.get(),
                         [&] { seen.append(rig.model->phase()); });
        rig.repository.answer(kSave, savedDraftOf(itemID(0), QStringLiteral("my answer"), 1));
        rig.repository.answer(kFinish, QuizFinishResponse(gradedSession()));
        rig.run(rig.model->finish(false));
        QCOMPARE(rig.count(kSave), 1);
        QCOMPARE(rig.repository.callsOf(kSave).at(0).draft->currentPosition, qint64(0));
        QCOMPARE(rig.count(kFinish), 1);
        QCOMPARE(rig.repository.callsOf(kFinish).at(0).quizSetID, kPractice);
        QCOMPARE(rig.repository.callsOf(kFinish).at(0).attemptID, std::optional(kAttempt));
        QCOMPARE(int(rig.model->route()), int(WorkspaceQuizRoute::results));
        // The phase goes back to loaded between the save and the grading, so the full sequence has
        // four entries, not three.
        QCOMPARE(seen, (QList<WorkspaceQuizzesPhase>{WorkspaceQuizzesPhase::savingDraft(), WorkspaceQuizzesPhase::loaded(),
                                                     WorkspaceQuizzesPhase::gradingPracticeTest(),
                                                     WorkspaceQuizzesPhase::loaded()}));
        // The pause of the edit was stopped: no second save later.
        rig.tick(2s);
        QCOMPARE(rig.count(kSave), 1);
    }

    // Three reads are scripted: still grading, a time-out, then the graded session. Only the last
    // may change the route.
    void resultOnALaterRead()
    {
        FinishRig rig;
        rig.repository.answer(kSave, savedDraftOf(itemID(0), QStringLiteral("my answer"), 1));
        rig.repository.answer(kFinish, pending());
        rig.repository.answer(kFetch, stillGrading());
        rig.repository.fail(kFetch, TransportError(TransportError::Kind::timedOut));
        rig.repository.answer(kFetch, gradedSession());
        rig.run(rig.model->finish(false));
        QCOMPARE(rig.model->phase(), WorkspaceQuizzesPhase::gradingPracticeTest());
        // The first read is due a full second after the pending reply: at 999 ms there is none,
        // and one more millisecond brings it.
        rig.tick(999ms);
        QCOMPARE(rig.count(kFetch), 0);
        rig.tick(1ms);
        QCOMPARE(rig.count(kFetch), 1);
        QCOMPARE(int(rig.model->route()), int(WorkspaceQuizRoute::practiceTest));
        rig.tick();
        QCOMPARE(rig.count(kFetch), 2);
        // A failed read shows its text and polling goes on.
        QCOMPARE(rig.model->sessionError(),
                 std::optional(assessmentFailureMessage(std::make_exception_ptr(TransportError(TransportError::Kind::timedOut)),
                                                        QStringLiteral("Couldn’t check the grading status."))));
        rig.tick();
        QCOMPARE(rig.count(kFetch), 3);
        QCOMPARE(rig.repository.callsOf(kFetch).at(2).attemptID, std::optional(kAttempt));
        QCOMPARE(int(rig.model->route()), int(WorkspaceQuizRoute::results));
        QVERIFY(rig.model->session()->result);
        QCOMPARE(rig.model->phase(), WorkspaceQuizzesPhase::loaded());
        // Five more seconds without a fourth read show that the poll ended with the result.
        rig.tick(5s);
        QCOMPARE(rig.count(kFetch), 3);
    }

    void pollGivesUpAfterItsLimit()
    {
        FinishRig rig;
        rig.repository.answer(kSave, savedDraftOf(itemID(0), QStringLiteral("my answer"), 1));
        rig.repository.answer(kFinish, pending());
        // Reads 0, 3, 6 and so on fail and the others say still grading. Both kinds use up the
        // limit, so a failed read neither ends the poll early nor extends it.
        for (int i = 0; i < WorkspaceQuizzesModel::gradingPollLimit; ++i) {
            if (i % 3 == 0)
                rig.repository.fail(kFetch, TransportError(TransportError::Kind::networkConnectionLost));
            else
                rig.repository.answer(kFetch, stillGrading());
        }
        rig.run(rig.model->finish(true));
        QVERIFY(rig.model->autoFinishStarted());
        // Stops one read short of the limit, where the model must still be grading; the next tick
        // makes the last allowed read and gives up.
        for (int i = 0; i < WorkspaceQuizzesModel::gradingPollLimit - 1; ++i)
            rig.tick();
        QCOMPARE(rig.count(kFetch), WorkspaceQuizzesModel::gradingPollLimit - 1);
        QCOMPARE(rig.model->phase(), WorkspaceQuizzesPhase::gradingPracticeTest());
        rig.tick();
        QCOMPARE(rig.count(kFetch), WorkspaceQuizzesModel::gradingPollLimit);
        QCOMPARE(rig.model->sessionError(), std::optional(kTimeoutText));
        QCOMPARE(rig.model->phase(), WorkspaceQuizzesPhase::loaded());
        QVERIFY(!rig.model->autoFinishStarted());
        QCOMPARE(int(rig.model->route()), int(WorkspaceQuizRoute::practiceTest));
        rig.tick(10s);
        QCOMPARE(rig.count(kFetch), WorkspaceQuizzesModel::gradingPollLimit);
    }

    void gradingFailedIsNotApplied()
    {
        FinishRig rig;
        rig.repository.answer(kSave, savedDraftOf(itemID(0), QStringLiteral("my answer"), 1));
        rig.repository.answer(kFinish, pending());
        QuizAttemptSessionResponse failed = stillGrading(QuizAttemptStatus::gradingFailed);
        // Makes the failed reply recognisable: had the model applied it, the session would show 2
        // items instead of 3.
        failed.items.removeLast();
        rig.repository.answer(kFetch, failed);
        rig.run(rig.model->finish(true));
        rig.tick();
        QCOMPARE(rig.model->sessionError(), std::optional(kGradingFailedText));
        QCOMPARE(rig.model->phase(), WorkspaceQuizzesPhase::loaded());
        QVERIFY(!rig.model->autoFinishStarted());
        QCOMPARE(rig.model->session()->items.size(), 3);
        // The status from before the finish, not the gradingFailed that was read.
        QCOMPARE(rig.model->session()->attempt.status, QuizAttemptStatus::active);
        QCOMPARE(rig.model->currentDraft().responseText, QStringLiteral("my answer"));
        rig.tick(3s);
        QCOMPARE(rig.count(kFetch), 1);

        // And it may be finished again.
        rig.repository.answer(kSave, savedDraftOf(itemID(0), QStringLiteral("my answer"), 2));
        rig.repository.answer(kFinish, QuizFinishResponse(gradedSession()));
        rig.run(rig.model->finish(false));
        QCOMPARE(rig.count(kFinish), 2);
        QCOMPARE(int(rig.model->route()), int(WorkspaceQuizRoute::results));
    }

    void failedSaveBeforeFinishing_data()
    {
        QTest::addColumn<bool>("automatic");
        QTest::newRow("manual: stops, the save's text shown") << false;
        QTest::newRow("automatic: finishes anyway") << true;
    }
    void failedSaveBeforeFinishing()
    {
        QFETCH(bool, automatic);
        FinishRig rig;
        rig.repository.fail(kSave, TransportError(TransportError::Kind::notConnectedToInternet));
        // Queued in both rows, so in the manual row a finish sent by mistake would succeed and
        // show up in the count and the route.
        rig.repository.answer(kFinish, QuizFinishResponse(gradedSession()));
        rig.run(rig.model->finish(automatic));
        QCOMPARE(rig.count(kSave), 1);
        QCOMPARE(rig.count(kFinish), automatic ? 1 : 0);
        QCOMPARE(int(rig.model->route()), int(automatic ? WorkspaceQuizRoute::results : WorkspaceQuizRoute::practiceTest));
        // After a manual stop the typed answer must still be on screen, with the save marked as
        // failed and the phase no longer busy.
        if (!automatic) {
            QCOMPARE(rig.model->draftSaveState(), PracticeDraftSaveState::failed);
            QVERIFY(rig.model->sessionError());
            QVERIFY(!rig.model->autoFinishStarted());
            QCOMPARE(rig.model->phase(), WorkspaceQuizzesPhase::loaded());
            QCOMPARE(rig.model->currentDraft().responseText, QStringLiteral("my answer"));
        }
    }

    void failedFinishKeepsEveryDraft()
    {
        FinishRig rig;
        rig.repository.answer(kSave, savedDraftOf(itemID(0), QStringLiteral("my answer"), 1));
        // Kept in a variable because the same error is both the scripted failure and the source of
        // the expected text.
        const auto error = std::make_exception_ptr(RailwayClientError::server(QStringLiteral("busy"), {}, true));
        rig.repository.scripts[kFinish].append({nullptr, error, false});
        rig.run(rig.model->finish(true));
        QCOMPARE(rig.model->sessionError(),
                 std::optional(assessmentFailureMessage(error, QStringLiteral("Couldn’t finish this practice test."))));
        QCOMPARE(rig.model->phase(), WorkspaceQuizzesPhase::loaded());
        QVERIFY(!rig.model->autoFinishStarted());
        QCOMPARE(int(rig.model->route()), int(WorkspaceQuizRoute::practiceTest));
        QCOMPARE(rig.model->currentDraft().responseText, QStringLiteral("my answer"));
        // The revision comes from the save reply, so what the save achieved is kept although the
        // finish after it failed.
        QCOMPARE(rig.model->currentDraft().revision, qint64(1));
    }

    void anAutomaticFinishRunsOnce()
    {
        FinishRig rig;
        rig.repository.answer(kSave, savedDraftOf(itemID(0), QStringLiteral("my answer"), 1));
        // The last argument holds the reply back. It is not released here, so the second and third
        // finish both meet a request still in flight.
        rig.repository.answer(kFinish, pending(), true);
        rig.run(rig.model->finish(true));
        rig.run(rig.model->finish(true));
        rig.run(rig.model->finish(false));
        QCOMPARE(rig.count(kFinish), 1);
        QCOMPARE(rig.count(kSave), 1);
    }

    // A second finish while the first is still saving, finishing or polling sends nothing and starts
    // no second poll.
    void oneFinishAtATime_data()
    {
        QTest::addColumn<QString>("during");
        QTest::newRow("its save") << kSave;
        QTest::newRow("its request") << kFinish;
        QTest::newRow("its poll") << kFetch;
    }
    void oneFinishAtATime()
    {
        QFETCH(QString, during);
        FinishRig rig;
        // The save and request rows each hold back their own reply. The poll row holds nothing and
        // instead lands between two reads.
        rig.repository.answer(kSave, savedDraftOf(itemID(0), QStringLiteral("my answer"), 1), during == kSave);
        rig.repository.answer(kFinish, pending(), during == kFinish);
        rig.repository.answer(kFetch, stillGrading());
        rig.repository.answer(kFetch, gradedSession());
        rig.run(rig.model->finish(false));
        if (during == kFetch)
            rig.tick(); // first read answered: still grading
        rig.run(rig.model->finish(false));
        rig.run(rig.model->finish(false));
        QCOMPARE(rig.count(kSave), 1);
        // While the save is held the finish request has not gone out yet, hence 0 for that row.
        QCOMPARE(rig.count(kFinish), during == kSave ? 0 : 1);

        rig.repository.release(during);
        // In the save and request rows these ticks make reads one and two. In the poll row read
        // one came earlier, so the first tick brings the graded session and the second must read
        // nothing. A second poll running alongside would push the count past 2.
        rig.tick();
        rig.tick();
        QCOMPARE(rig.count(kFinish), 1);
        QCOMPARE(rig.count(kFetch), 2);
        QCOMPARE(int(rig.model->route()), int(WorkspaceQuizRoute::results));
        rig.tick(5s);
        QCOMPARE(rig.count(kFetch), 2);
    }

    void leavingStopsTheFinish_data()
    {
        QTest::addColumn<QString>("during");
        QTest::newRow("while grading is polled") << kFetch;
        QTest::newRow("while the finish request is out") << kFinish;
        // A separate name, because the kFetch row means waiting between reads, with no read sent.
        QTest::newRow("while a read is out") << QStringLiteral("read");
    }
    void leavingStopsTheFinish()
    {
        QFETCH(QString, during);
        FinishRig rig;
        rig.repository.answer(kSave, savedDraftOf(itemID(0), QStringLiteral("my answer"), 1));
        rig.repository.answer(kFinish, pending(), during == kFinish);
        rig.repository.answer(kFetch, gradedSession(), during == QLatin1String("read"));
        rig.run(rig.model->finish(true));
        if (during == QLatin1String("read"))
            rig.tick();
        // Queued before leaving, as the list is shown again by returnToList.
        rig.repository.answer(QStringLiteral("snapshot"), snapshotOf());
        rig.model->returnToList();
        FakeQuizRepository::settle();
        // The pending reply arrives after the user has left. It must neither start a poll nor
        // bring the session back.
        if (during == kFinish)
            rig.repository.release(kFinish);
        // Leaving has to request a stop on the read in flight, not just ignore its answer.
        if (during == QLatin1String("read"))
            QVERIFY(rig.repository.callsOf(kFetch).at(0).stop.stop_requested());
        rig.tick(5s);
        QCOMPARE(rig.count(kFetch), during == QLatin1String("read") ? 1 : 0);
        QCOMPARE(int(rig.model->route()), int(WorkspaceQuizRoute::list));
        QVERIFY(!rig.model->session());
        QCOMPARE(rig.model->sessionError(), std::nullopt);
        // Nothing may stay behind in the store for this account and workspace.
        QVERIFY(!rig.store.load(kAccount, kWorkspace));

        // Opened again, the same attempt can be finished at once.
        rig.model->applySession(practiceSessionOf());
        rig.repository.answer(kFinish, QuizFinishResponse(gradedSession()));
        rig.run(rig.model->finish(false));
        // One finish from before leaving and one now. The count would stay at 1 if the abandoned
        // finish still blocked new ones.
        QCOMPARE(rig.count(kFinish), 2);
        QCOMPARE(int(rig.model->route()), int(WorkspaceQuizRoute::results));
    }

    void confirmFinishFinishes()
    {
        FinishRig rig;
        // Puts the model in the state of an open confirmation with 2 unanswered items.
        rig.model->setFinishConfirmationUnansweredCount(2);
        rig.repository.answer(kSave, savedDraftOf(itemID(0), QStringLiteral("my answer"), 1));
        rig.repository.answer(kFinish, QuizFinishResponse(gradedSession()));
        rig.model->confirmFinish();
        // Checked before settling: the confirmation closes at once, without waiting for the save
        // or the finish.
        QCOMPARE(rig.model->finishConfirmationUnansweredCount(), std::nullopt);
        FakeQuizRepository::settle();
        QCOMPARE(rig.count(kFinish), 1);
        QCOMPARE(int(rig.model->route()), int(WorkspaceQuizRoute::results));
        QVERIFY(!rig.model->autoFinishStarted());
    }

    void modelGoneWhileGrading()
    {
        auto rig = std::make_unique<FinishRig>();
        rig->repository.answer(kSave, savedDraftOf(itemID(0), QStringLiteral("my answer"), 1));
        rig->repository.answer(kFinish, pending());
        rig->run(rig->model->finish(true));
        // Destroys the model while its poll waits for the clock; the clock and the repository live
        // on in the rig. The ticks that follow pass three poll intervals, and no read may come
        // from the destroyed model.
        rig->model.reset();
        rig->tick(3s);
        QCOMPARE(rig->count(kFetch), 0);
    }
};

// The test class has Q_OBJECT and is defined in a .cpp, so the generated .moc must be included
// after it, as done below.
TOVAN_TEST(WorkspaceQuizzesFinishingTest)

} // namespace quizzesfinishing_test

#include "tst_WorkspaceQuizzesFinishing.moc"
