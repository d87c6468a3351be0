/*
 * Checks what the model does from the results screen when the learner retakes a test or opens an
 * earlier result. A rig puts a graded session straight into the model; the tests then queue
 * replies in a fake repository, make a model call, and compare the route, phase, session, stored
 * record and recorded calls. Some replies are held back and released later, which makes the phase
 * in between visible and lets a test change the screen before an old reply lands.
 */
#include "QuizModelRig.h"
#include "TestRegistry.h"

#include "assessments/model/AssessmentFailureMessage.h"
#include "backend/RailwayClientError.h"
#include "foundation/TovanError.h"

#include <QTest>

using namespace tovan;
using namespace tovan::test;
using namespace tovan::test::quizmodel;

namespace quizzesresults_test {

// These names key the fake repository's queued replies as well as its recorded calls, so a reply
// queued under one of them answers calls of that kind only.
const QString kRetake = QStringLiteral("retake");
const QString kFetch = QStringLiteral("fetch");
const QUuid kEarlierAttempt = uuidOf("c2c2c2c2-0000-4000-8000-00000000000e");

// The graded session on the results screen; its result names `resultAttempt`.
QuizAttemptSessionResponse resultsSession(QUuid resultAttempt = kAttempt)
{
    // The last argument asks for a session with a result. The lines below rely on it, since they
    // write through s.result.
    QuizAttemptSessionResponse s = sessionOf(kPractice, kAttempt, QuizDeliveryMode::practiceTest, 3, 0, 0, true);
    s.attempt.status = QuizAttemptStatus::completed;
    // Only the result's attempt id changes; the session's own attempt stays kAttempt. With the two
    // apart, a test can tell which of them a call sends.
    s.result->attemptId = resultAttempt;
    return s;
}

// Starts on the results screen with the overview already loaded. The session is applied directly,
// so no retake or fetch call is recorded before the test makes its own.
struct ResultsRig : Rig {
    explicit ResultsRig(QUuid resultAttempt = kAttempt)
    {
        loadWith(snapshotOf());
        model->applySession(resultsSession(resultAttempt));
    }
};

// The results screen: opening an earlier result from the history and starting a retake, with the
// replies that come back after the learner moved on.
class WorkspaceQuizzesResultsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void retakeNeedsAResult_data()
    {
        QTest::addColumn<bool>("withSession");
        QTest::newRow("no session") << false;
        QTest::newRow("a session without a result") << true;
    }
    void retakeNeedsAResult()
    {
        QFETCH(bool, withSession);
        Rig rig;
        if (withSession)
            rig.model->applySession(practiceSessionOf());
        // The two rows need not start in the same phase, so the check is that the phase did not
        // change instead of naming one.
        const WorkspaceQuizzesPhase before = rig.model->phase();
        rig.run(rig.model->retake(QuizRetakeMode::full));
        // Without a session there is no assessment to open a result of either.
        if (!withSession)
            rig.run(rig.model->openResult(kEarlierAttempt));
        QCOMPARE(rig.model->phase(), before);
        QVERIFY(rig.repository.calls.isEmpty());
    }

    void retakeModes_data()
    {
        // The enum travels through the data table as an int and is cast back where retake is
        // called.
        QTest::addColumn<int>("mode"); // QuizRetakeMode
        QTest::newRow("missed") << int(QuizRetakeMode::missed);
        QTest::newRow("full") << int(QuizRetakeMode::full);
    }
    void retakeModes()
    {
        QFETCH(int, mode);
        // The result shown belongs to an earlier attempt than the session's own.
        ResultsRig rig{kEarlierAttempt};
        // The reply is a new attempt, with an id that is neither the session's nor the result's,
        // so the check on the session below shows that it was taken over.
        QuizAttemptSessionResponse retaken = practiceSessionOf(kOtherAttempt);
        retaken.attempt.parentAttemptId = kEarlierAttempt;
        // A draft that arrives with the new attempt must end up in the model's drafts, revision
        // included, or the next save would name the wrong one.
        retaken.attempt.drafts.append({itemID(2), QStringLiteral("kept"), QString(), {}, retaken.serverNow, 3});
        // Moves the server's time one minute past the fixture's, so the remaining time below comes
        // out shorter than the full limit.
        retaken.serverNow = retaken.serverNow.addSecs(60);
        rig.repository.answer(kRetake, retaken, true);
        rig.run(rig.model->retake(QuizRetakeMode(mode)));
        // The reply is held, so the model can be seen between the request and its answer.
        QCOMPARE(rig.model->phase(), WorkspaceQuizzesPhase::startingAttempt());
        QVERIFY(rig.repository.release(kRetake));

        const FakeQuizRepository::Call call = rig.repository.callsOf(kRetake).at(0);
        QCOMPARE(call.quizSetID, kPractice);
        // The retake is based on the attempt that the shown result names, kEarlierAttempt, and not
        // on the session's kAttempt.
        QCOMPARE(call.attemptID, std::optional(kEarlierAttempt));
        QCOMPARE(int(call.retake->mode), mode);
        QVERIFY(!call.retake->idempotencyKey.isNull());
        QCOMPARE(int(rig.model->route()), int(WorkspaceQuizRoute::practiceTest));
        QCOMPARE(rig.model->session()->attempt.id, kOtherAttempt);
        QCOMPARE(rig.model->drafts().value(itemID(2)).revision, qint64(3));
        QCOMPARE(rig.model->timerServerNow(), std::optional(retaken.serverNow));
        // Of the limit of 1800 seconds, 60 have passed by the reply's server time, which leaves
        // 1740.
        QCOMPARE(rig.model->remainingSeconds(rig.wallNow), std::optional<qint64>(1800 - 60));
        QCOMPARE(rig.model->phase(), WorkspaceQuizzesPhase::loaded());
    }

    void eachRetakeHasItsOwnKey()
    {
        ResultsRig rig;
        const auto error = std::make_exception_ptr(TransportError(TransportError::Kind::timedOut));
        // The error is queued as an exception pointer so that the same object can be passed to
        // assessmentFailureMessage for the expected text.
        rig.repository.scripts[kRetake].append({nullptr, error, false});
        rig.repository.answer(kRetake, practiceSessionOf(kOtherAttempt));
        rig.run(rig.model->retake(QuizRetakeMode::missed));
        // A failed retake leaves the results with the text.
        QCOMPARE(rig.model->sessionError(),
                 std::optional(assessmentFailureMessage(error, QStringLiteral("Couldn’t start that retake."))));
        QCOMPARE(int(rig.model->route()), int(WorkspaceQuizRoute::results));
        QCOMPARE(rig.model->phase(), WorkspaceQuizzesPhase::loaded());
        rig.run(rig.model->retake(QuizRetakeMode::missed));
        // A retake that succeeds clears the text left by the failed one.
        QCOMPARE(rig.model->sessionError(), std::nullopt);
        const QList<FakeQuizRepository::Call> calls = rig.repository.callsOf(kRetake);
        QCOMPARE(calls.size(), 2);
        // Trying again in the same mode is a new request: reusing the key would mark it as a
        // repeat of the call that failed.
        QVERIFY(calls.at(0).retake->idempotencyKey != calls.at(1).retake->idempotencyKey);
    }

    void openResult_data()
    {
        QTest::addColumn<bool>("graded");
        QTest::addColumn<int>("route");
        QTest::newRow("a graded attempt shows its results") << true << int(WorkspaceQuizRoute::results);
        QTest::newRow("an ungraded attempt shows the test") << false << int(WorkspaceQuizRoute::practiceTest);
    }
    // The route follows from the session that comes back, not from the call: with a result it is
    // the results screen, without one it is the test.
    void openResult()
    {
        QFETCH(bool, graded);
        QFETCH(int, route);
        ResultsRig rig;
        QuizAttemptSessionResponse earlier = graded ? resultsSession(kEarlierAttempt) : practiceSessionOf(kEarlierAttempt);
        // resultsSession sets the earlier id on the result only, so the attempt needs it as well
        // for the reply to match what was asked for.
        earlier.attempt.id = kEarlierAttempt;
        rig.repository.answer(kFetch, earlier);
        rig.run(rig.model->openResult(kEarlierAttempt));
        const FakeQuizRepository::Call call = rig.repository.callsOf(kFetch).at(0);
        QCOMPARE(call.quizSetID, kPractice);
        QCOMPARE(call.attemptID, std::optional(kEarlierAttempt));
        QCOMPARE(int(rig.model->route()), route);
        QCOMPARE(rig.model->session()->attempt.id, kEarlierAttempt);
        QCOMPARE(rig.model->phase(), WorkspaceQuizzesPhase::loaded());
        // The earlier attempt replaces the current one in the restoration record too.
        QCOMPARE(rig.store.load(kAccount, kWorkspace)->attemptId, std::optional(kEarlierAttempt));
    }

    void failedOpenResultKeepsTheResults()
    {
        ResultsRig rig;
        const auto error = std::make_exception_ptr(RailwayClientError::server(QStringLiteral("gone"), {}, false));
        rig.repository.scripts[kFetch].append({nullptr, error, false});
        rig.run(rig.model->openResult(kEarlierAttempt));
        QCOMPARE(rig.model->sessionError(),
                 std::optional(assessmentFailureMessage(error, QStringLiteral("Couldn’t open that saved result."))));
        // The old session is kept until a reply succeeds, so a failure leaves the learner on the
        // result already shown.
        QCOMPARE(rig.model->session()->attempt.id, kAttempt);
        QCOMPARE(int(rig.model->route()), int(WorkspaceQuizRoute::results));
        QCOMPARE(rig.model->phase(), WorkspaceQuizzesPhase::loaded());
    }

    // A reply that arrives after the learner left, or opened something else, changes nothing.
    void lateRepliesAreDropped_data()
    {
        // The kind picks both the model call to make and the queue whose reply is held.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<bool>("leave"); // else: another result opened meanwhile
        QTest::newRow("retake after leaving") << kRetake << true << true;
        QTest::newRow("failed retake after leaving") << kRetake << false << true;
        QTest::newRow("result after leaving") << kFetch << true << true;
        QTest::newRow("failed result after leaving") << kFetch << false << true;
        QTest::newRow("result overtaken by a newer one") << kFetch << true << false;
    }
    void lateRepliesAreDropped()
    {
        QFETCH(QString, kind);
        QFETCH(bool, succeeds);
        QFETCH(bool, leave);
        ResultsRig rig;
        // This session names kOtherAttempt, which no other session here uses, so it would show at
        // once if it were applied late.
        QuizAttemptSessionResponse late = practiceSessionOf(kOtherAttempt);
        if (succeeds)
            rig.repository.answer(kind, late, true);
        else
            rig.repository.fail(kind, TransportError(TransportError::Kind::timedOut), true);
        if (kind == kRetake)
            rig.run(rig.model->retake(QuizRetakeMode::full));
        else
            rig.run(rig.model->openResult(kOtherAttempt));

        QuizAttemptSessionResponse newer = resultsSession(kEarlierAttempt);
        newer.attempt.id = kEarlierAttempt;
        if (leave) {
            // An overview reply is queued before going back, so that the list has one at hand.
            rig.repository.answer(QStringLiteral("snapshot"), snapshotOf());
            rig.model->returnToList();
        } else {
            rig.repository.answer(kFetch, newer);
            rig.run(rig.model->openResult(kEarlierAttempt));
        }
        // Leaving, or opening the newer result, has to be complete before the old reply is let go;
        // otherwise the test would not cover a late one.
        FakeQuizRepository::settle();
        // When one result overtakes another there are two fetches. Index 0 is the older, held one.
        QVERIFY(rig.repository.releaseAt(kind, 0));
        QCOMPARE(int(rig.model->route()), int(leave ? WorkspaceQuizRoute::list : WorkspaceQuizRoute::results));
        QCOMPARE(rig.model->session().has_value(), !leave);
        if (!leave)
            QCOMPARE(rig.model->session()->attempt.id, kEarlierAttempt);
        // A late failure must be as silent as a late success, with no error text on a screen that
        // did not ask for it.
        QCOMPARE(rig.model->sessionError(), std::nullopt);
        // Leaving clears the restoration record, and the late reply must not write it again. When
        // a newer result was opened, its record stays.
        QCOMPARE(rig.store.load(kAccount, kWorkspace).has_value(), !leave);
    }
};

TOVAN_TEST(WorkspaceQuizzesResultsTest)

} // namespace quizzesresults_test

#include "tst_WorkspaceQuizzesResults.moc"
