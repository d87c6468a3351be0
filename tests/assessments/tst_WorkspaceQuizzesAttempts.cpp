/*
 * Checks how a WorkspaceQuizzesModel starts, opens and restores quiz attempts, using a Rig that
 * joins the model to a scripted repository, a restoration store and a settable wall clock. A test
 * queues replies under a call name, runs a model operation, then reads back the recorded calls,
 * the session, the route, the phase and the stored record. Replies must be queued before the
 * operation that asks for them. A reply queued with a final true is held until release or
 * releaseAt, which lets a test open something else in between and see that the late reply changes
 * nothing.
 */
#include "AssessmentMetaTypes.h"
#include "QuizModelRig.h"
#include "TestRegistry.h"

#include "backend/RailwayClientError.h"
#include "foundation/TovanError.h"

#include <QSignalSpy>
#include <QTest>

// Both types are columns of data tables below, and QFETCH moves values by meta type. The macro
// specialises a global template, so it has to stay outside the namespaces.
Q_DECLARE_METATYPE(tovan::WorkspaceQuizRoute)
Q_DECLARE_METATYPE(tovan::QuizRestorationState)

using namespace tovan;
using namespace tovan::test;
using namespace tovan::test::quizmodel;

namespace quizzesattempts_test {

using Route = QuizRestorationState::Route;

// Wrapping each error as an exception_ptr lets unrelated error types share one table column. The
// wrapped type is the static type of the argument, so pass the concrete error and not a reference
// to a base.
template <typename E> std::exception_ptr errorOf(E e) { return std::make_exception_ptr(std::move(e)); }

// Compares a phase by its kind alone, ignoring whatever it carries, and gives a failed QCOMPARE a
// readable name to print.
QString phaseName(const WorkspaceQuizzesPhase& phase) { return WorkspaceQuizzesPhase::caseName(phase.kind); }

// The same strings queue a reply in the repository and look up the recorded calls afterwards, so a
// spelling that differs from the fake's own would leave a test reading an empty list.
const QString kStart = QStringLiteral("start");
const QString kFetch = QStringLiteral("fetch");
const QString kSubmit = QStringLiteral("submit");

} // namespace quizzesattempts_test

namespace tovan {
// QCOMPARE finds this by argument-dependent lookup, hence its place in the namespace of the enum.
// Qt Test frees the result with delete[], which is why it is a qstrdup copy.
inline char* toString(WorkspaceQuizRoute route) { return qstrdup(qPrintable(quizRoute::caseName(route))); }
} // namespace tovan

namespace quizzesattempts_test {

// Starting, opening and restoring attempts: which request each path makes, what a session reply
// sets, the remembered route, and replies that arrive for a session no longer open.
class WorkspaceQuizzesAttemptsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Three inputs decide the request. A named attempt is fetched whatever the mode, an active
    // attempt is resumed for a practice test but not for a quiz, and otherwise a new attempt is
    // started.
    void startBranches_data()
    {
        // Carried as a plain int and cast back in the test, so the enum itself needs no meta type
        // here.
        QTest::addColumn<int>("mode"); // QuizDeliveryMode
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("attemptGiven");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QUuid>("attemptAsked");
        QTest::addColumn<std::optional<qint64>>("timeLimit");
        const int quiz = int(QuizDeliveryMode::quiz);
        const int practice = int(QuizDeliveryMode::practiceTest);
        // The null attempt id in the start rows is a filler: the test compares attemptAsked in its
        // fetch branch alone.
        QTest::newRow("quiz: a start, no time limit") << quiz << false << false << kStart << QUuid() << std::optional<qint64>();
        QTest::newRow("quiz with an active attempt still starts") << quiz << true << false << kStart << QUuid()
                                                                  << std::optional<qint64>();
        // The expected limit is 1800 seconds and must travel in the start request, while the quiz
        // rows expect an empty optional rather than zero.
        QTest::newRow("practice test: a start with its limit")
            << practice << false << false << kStart << QUuid() << std::optional<qint64>(1800);
        // Here attemptAsked is the assessment's own active attempt, so the model has to take the
        // id from the assessment, as the caller names none.
        QTest::newRow("practice test with an active attempt resumes it")
            << practice << true << false << kFetch << kAttempt << std::optional<qint64>();
        QTest::newRow("an attempt named: that one is read")
            << quiz << false << true << kFetch << kOtherAttempt << std::optional<qint64>();
        QTest::newRow("an attempt named beats the active one")
            << practice << true << true << kFetch << kOtherAttempt << std::optional<qint64>();
    }
    // Runs startAttempt directly and checks that exactly one request of the expected kind went out
    // and none of the other kind, then that the reply became the open session.
    void startBranches()
    {
        QFETCH(int, mode);
        QFETCH(bool, active);
        QFETCH(bool, attemptGiven);
        QFETCH(QString, call);
        QFETCH(QUuid, attemptAsked);
        QFETCH(std::optional<qint64>, timeLimit);
        Rig rig;
        SavedAssessment assessment = QuizDeliveryMode(mode) == QuizDeliveryMode::quiz ? quizAssessment() : practiceAssessment();
        // Set before the snapshot is built, so the loaded overview and the assessment handed to
        // startAttempt agree about the active attempt.
        if (active)
            assessment.activeAttemptId = kAttempt;
        rig.loadWith(snapshotOf({assessment}));
        // The reply is queued under the expected call name alone. The scripted session names the
        // attempt the row is about, so a resumed attempt comes back under its own id.
        rig.repository.answer(call, sessionOf(assessment.id, attemptGiven ? kOtherAttempt : kAttempt, QuizDeliveryMode(mode)));
        rig.run(rig.model->startAttempt(assessment, attemptGiven ? std::optional(kOtherAttempt) : std::nullopt));

        QCOMPARE(rig.errors.size(), 0);
        const QList<FakeQuizRepository::Call> calls = rig.repository.callsOf(call);
        QCOMPARE(calls.size(), 1);
        // Looks up the opposite call: a start row must not fetch as well, and a fetch row must not
        // start a second attempt.
        QCOMPARE(rig.repository.callsOf(call == kStart ? kFetch : kStart).size(), 0);
        QCOMPARE(calls.at(0).quizSetID, assessment.id);
        if (call == kFetch) {
            QCOMPARE(calls.at(0).attemptID, std::optional(attemptAsked));
        } else {
            const QuizAttemptStartRequest& request = *calls.at(0).start;
            QCOMPARE(request.mode, QuizDeliveryMode(mode));
            QCOMPARE(request.timeLimitSeconds, timeLimit);
            // The key's value is not predictable, so the test asks just that one was made. That
            // two starts get different keys is checked in the next test.
            QVERIFY(!request.idempotencyKey.isNull());
        }
        QVERIFY(rig.model->session());
        QCOMPARE(phaseName(rig.model->phase()), QStringLiteral("loaded"));
    }

    // Opens the same quiz twice while both start replies are held, then lets them arrive in
    // reverse order. The later open wins, whatever order the replies come in.
    void twoOpensTwoKeysOnlyTheNewerApplies()
    {
        Rig rig;
        rig.loadWith(snapshotOf());
        // Held replies keep both starts in flight together. Without the hold the first open would
        // finish before the second began, and there would be no late reply to drop.
        rig.repository.answer(kStart, sessionOf(kQuiz, kAttempt, QuizDeliveryMode::quiz), true);
        rig.repository.answer(kStart, sessionOf(kQuiz, kOtherAttempt, QuizDeliveryMode::quiz), true);
        rig.run(rig.model->open(quizAssessment()));
        rig.run(rig.model->open(quizAssessment()));
        const auto starts = rig.repository.callsOf(kStart);
        QCOMPARE(starts.size(), 2);
        QVERIFY(starts.at(0).start->idempotencyKey != starts.at(1).start->idempotencyKey);

        // Index 1 counts from zero, so this answers the second, newer open while the first is
        // still waiting.
        QVERIFY(rig.repository.releaseAt(kStart, 1));
        QCOMPARE(rig.model->session()->attempt.id, kOtherAttempt);
        // Created after the newer session is in place, so the signals it counts can come from the
        // older reply alone. A count of 0 shows that reply is not even applied and then put back.
        QSignalSpy sessions(rig.model.get(), &WorkspaceQuizzesModel::sessionChanged);
        QVERIFY(rig.repository.release(kStart));
        QCOMPARE(sessions.count(), 0);
        QCOMPARE(rig.model->session()->attempt.id, kOtherAttempt);
        // The stored record must name the newer attempt too, or a later restoration would bring
        // back the one that was superseded.
        QCOMPARE(rig.store.load(kAccount, kWorkspace)->attemptId, std::optional(kOtherAttempt));
    }

    // Pairs the route shown with the route stored, since a record that disagreed with the screen
    // would restore the wrong view.
    void routeOfASession_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("withResult");
        QTest::addColumn<WorkspaceQuizRoute>("route");
        // Route is an enum nested in QuizRestorationState without a meta type of its own here, so
        // the column holds its int value.
        QTest::addColumn<int>("stored"); // QuizRestorationState::Route
        QTest::newRow("quiz") << int(QuizDeliveryMode::quiz) << false << WorkspaceQuizRoute::immediateQuiz
                              << int(Route::immediateQuiz);
        // A result changes the route for a practice test, not for a quiz: a quiz keeps its own
        // view after grading.
        QTest::newRow("quiz with a result is still the quiz")
            << int(QuizDeliveryMode::quiz) << true << WorkspaceQuizRoute::immediateQuiz << int(Route::immediateQuiz);
        QTest::newRow("practice test") << int(QuizDeliveryMode::practiceTest) << false << WorkspaceQuizRoute::practiceTest
                                       << int(Route::practiceTest);
        QTest::newRow("graded practice test") << int(QuizDeliveryMode::practiceTest) << true
                                              << WorkspaceQuizRoute::results << int(Route::results);
    }
    // Applies a session without loading an overview or sending a request, which shows that the
    // route is worked out from the reply alone.
    void routeOfASession()
    {
        QFETCH(int, mode);
        QFETCH(bool, withResult);
        QFETCH(WorkspaceQuizRoute, route);
        QFETCH(int, stored);
        Rig rig;
        // The quiz rows also use the practice assessment's id, so the route can only follow the
        // delivery mode in the reply. The numbers after the mode are the item count, the position
        // and the number of graded items.
        rig.model->applySession(sessionOf(kPractice, kAttempt, QuizDeliveryMode(mode), 2, 0, 0, withResult));
        QCOMPARE(rig.model->route(), route);
        const auto record = rig.store.load(kAccount, kWorkspace);
        QVERIFY(record);
        QCOMPARE(int(record->route), stored);
        QCOMPARE(record->quizSetId, std::optional(kPractice));
        QCOMPARE(record->attemptId, std::optional(kAttempt));
        // The record is stamped from the rig's wall clock, not the system's, so the comparison is
        // exact.
        QCOMPARE(record->savedAt, rig.wallNow);
    }

    // A session reply replaces the drafts, the timer pair, the position, the feedback phase and
    // the save state. Drafts that repeat an item are reduced to one.
    void applySessionResetsTheAttemptState()
    {
        Rig rig;
        QuizAttemptSessionResponse session = sessionOf(kPractice, kAttempt, QuizDeliveryMode::practiceTest, 3, 1);
        // Two drafts name item 0, at revisions 5 and 6 with the same saved time, so the time
        // cannot tell them apart.
        QuizAttemptDraft older;
        older.itemId = itemID(0);
        older.responseText = QStringLiteral("old");
        older.revision = 5;
        older.savedAt = QDateTime(QDate(2026, 3, 3), QTime(9, 0), Qt::UTC);
        QuizAttemptDraft newer = older;
        newer.responseText = QStringLiteral("new");
        newer.revision = 6;
        QuizAttemptDraft other;
        other.itemId = itemID(2);
        other.selectedChoice = QStringLiteral("B");
        other.revision = 1;
        other.savedAt = older.savedAt;
        // The older draft comes last on purpose of the check: a plain insert in list order would
        // overwrite revision 6 with revision 5 and show "old".
        session.attempt.drafts = {newer, other, older};
        QSignalSpy drafts(rig.model.get(), &WorkspaceQuizzesModel::draftsChanged);
        rig.model->applySession(session);

        // Three drafts for two items leave two entries, and item 1, which has no draft, gets no
        // empty one.
        QCOMPARE(rig.model->drafts().size(), 2);
        QCOMPARE(rig.model->drafts().value(itemID(0)), (LocalQuizDraft{QStringLiteral("new"), {}, 6, older.savedAt}));
        QCOMPARE(rig.model->drafts().value(itemID(2)), (LocalQuizDraft{{}, QStringLiteral("B"), 1, older.savedAt}));
        // The timer needs both values: the server's time in the reply and the local time at which
        // it was received. The countdown later adds the local time elapsed since then to the
        // server's time.
        QCOMPARE(rig.model->timerServerNow(), std::optional(session.serverNow));
        QCOMPARE(rig.model->timerReceivedAt(), std::optional(rig.wallNow));
        // The session was built standing on position 1 of three items, and the model takes that
        // position over.
        QCOMPARE(rig.model->currentIndex(), qint64(1));
        QCOMPARE(rig.model->feedbackPhase(), QuizFeedbackPhase::answering());
        // Drafts that came from the server are by definition stored there, so a fresh session
        // starts as saved.
        QCOMPARE(rig.model->draftSaveState(), PracticeDraftSaveState::saved);
        // The same drafts stored again still notify.
        rig.model->applySession(session);
        // One signal for each of the two applications. The notification does not depend on the
        // contents having changed.
        QCOMPARE(drafts.count(), 2);
    }

    // Grades are not part of the session reply, so after opening a quiz the model submits each
    // graded item again to get its feedback. It does this one request at a time, and a failure
    // skips that item without stopping the opening.
    void feedbackIsRestoredOneItemAtATime()
    {
        Rig rig;
        rig.loadWith(snapshotOf());
        // Items 0 to 2 graded of four; the learner stands on item 1.
        rig.repository.answer(kStart, sessionOf(kQuiz, kAttempt, QuizDeliveryMode::quiz, 4, 1, 3));
        // Replies are used in the order queued, so the first belongs to item 0, the second to item
        // 1 and the failure below to item 2.
        rig.repository.answer(kSubmit, gradeOf(QuizResult::correct, QStringLiteral("zero")), true);
        rig.repository.answer(kSubmit, gradeOf(QuizResult::incorrect, QStringLiteral("one")), true);
        rig.repository.fail(kSubmit, TransportError(TransportError::Kind::networkConnectionLost), true);
        rig.run(rig.model->open(quizAssessment()));

        // One waiting submit on each pass proves that the next goes out only after the previous
        // reply. The phase stays at startingAttempt throughout, so the quiz does not count as
        // loaded until the last item has been answered or has failed.
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(rig.repository.waiting(kSubmit), 1);
            QCOMPARE(phaseName(rig.model->phase()), QStringLiteral("startingAttempt"));
            QVERIFY(rig.repository.release(kSubmit));
        }
        // Four items but three submits: the ungraded fourth item has no feedback to fetch, and
        // asking for it would submit an answer the learner never gave.
        QCOMPARE(rig.repository.waiting(), 0);
        const auto submits = rig.repository.callsOf(kSubmit);
        QCOMPARE(submits.size(), 3);
        for (int i = 0; i < 3; ++i) {
            const QuizResponseRequest& r = *submits.at(i).response;
            QCOMPARE(submits.at(i).quizSetID, kQuiz);
            QCOMPARE(r.attemptId, kAttempt);
            QCOMPARE(r.itemId, itemID(i));
            // The request names the attempt and item but brings no text, choice or skip, so
            // restoring feedback does not send a new answer.
            QCOMPARE(r.response, QString());
            QCOMPARE(r.selectedChoice, QString());
            QCOMPARE(r.skip, false);
        }
        QCOMPARE(rig.model->feedbackByItem().size(), 2); // the failed one keeps none
        QVERIFY(!rig.model->feedbackByItem().contains(itemID(2)));
        QCOMPARE(rig.model->feedbackPhase().kind, QuizFeedbackPhase::Case::graded);
        // The learner stands on item 1, so its grade is the one shown, although item 0 was
        // answered first.
        QCOMPARE(rig.model->feedbackPhase().result->feedback, QStringLiteral("one"));
        QCOMPARE(phaseName(rig.model->phase()), QStringLiteral("loaded"));
        // A lost connection while fetching feedback is not reported, because the quiz itself
        // opened and can be used.
        QVERIFY(!rig.model->sessionError());
    }

    // The text depends on both the path and the error. An undecodable reply falls back to wording
    // for opening or for results, while being offline or refused has wording of its own.
    void openFailures_data()
    {
        QTest::addColumn<bool>("latest");
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<QString>("text");
        // Both rows that use this share one exception object, as copying an exception_ptr does not
        // copy the exception.
        const auto undecodable = errorOf(DecodingError(DecodingError::Kind::keyNotFound, QStringLiteral("items"), {}));
        QTest::newRow("open, undecodable reply") << false << undecodable << QStringLiteral("Couldn’t open that assessment.");
        QTest::newRow("open, offline") << false << errorOf(TransportError(TransportError::Kind::notConnectedToInternet))
                                       << QStringLiteral("You’re offline. Reconnect to load this assessment.");
        QTest::newRow("results, undecodable reply") << true << undecodable << QStringLiteral("Couldn’t open those results.");
        QTest::newRow("results, refused")
            << true << errorOf(RailwayClientError::server(QStringLiteral("quiz_attempt_not_found"), {}, false))
            << QStringLiteral("No longer available. This Assessment was deleted or is no longer available.");
    }
    // open and openLatestResult both catch the failure: nothing reaches the caller, the text goes
    // to sessionError, and the model returns to a loaded list.
    void openFailures()
    {
        QFETCH(bool, latest);
        QFETCH(std::exception_ptr, error);
        QFETCH(QString, text);
        Rig rig;
        SavedAssessment assessment = practiceAssessment();
        assessment.latestCompletedAttemptId = kOtherAttempt;
        rig.loadWith(snapshotOf({assessment}));
        // The error is already an exception_ptr, so it goes straight into the script queue beside
        // a null reply. It has to be queued under the call this path makes, a fetch for results
        // and a start for open.
        rig.repository.scripts[latest ? kFetch : kStart].append({nullptr, error, false});
        rig.run(latest ? rig.model->openLatestResult(assessment) : rig.model->open(assessment));
        QCOMPARE(rig.errors.size(), 0);
        QCOMPARE(rig.model->sessionError(), std::optional(text));
        QCOMPARE(phaseName(rig.model->phase()), QStringLiteral("loaded"));
        QCOMPARE(rig.model->route(), WorkspaceQuizRoute::list);
        // No record may be written for an attempt that never opened, or the next load would try to
        // restore it.
        QVERIFY(!rig.store.load(kAccount, kWorkspace));
    }

    // startAttempt leaves error handling to whoever awaits it. The error arrives in rig.errors,
    // the phase is still startingAttempt and no text is set, so a caller must end the phase
    // itself, as the results of open show it does.
    void startAttemptThrowsToItsCaller()
    {
        Rig rig;
        rig.loadWith(snapshotOf());
        rig.repository.fail(kStart, RailwayClientError::forbidden());
        rig.run(rig.model->startAttempt(quizAssessment(), std::nullopt));
        QCOMPARE(rig.errors.size(), 1);
        QCOMPARE(phaseName(rig.model->phase()), QStringLiteral("startingAttempt"));
        QVERIFY(!rig.model->sessionError());
    }

    // The results view is reached by fetching the latest completed attempt, and the graded reply
    // is what turns the route to results.
    void latestResultOpensResults()
    {
        Rig rig;
        SavedAssessment assessment = practiceAssessment();
        rig.loadWith(snapshotOf({assessment}));
        rig.run(rig.model->openLatestResult(assessment));
        // The one recorded call is the snapshot from the load above.
        QCOMPARE(rig.repository.calls.size(), 1); // no completed attempt: nothing asked

        // This changes the local copy after the load, while the loaded overview still has no
        // completed attempt. The id is therefore read from the assessment passed in.
        assessment.latestCompletedAttemptId = kOtherAttempt;
        rig.repository.answer(kFetch, sessionOf(kPractice, kOtherAttempt, QuizDeliveryMode::practiceTest, 2, 0, 0, true));
        rig.run(rig.model->openLatestResult(assessment));
        QCOMPARE(rig.repository.callsOf(kFetch).value(0).attemptID, std::optional(kOtherAttempt));
        QCOMPARE(rig.model->route(), WorkspaceQuizRoute::results);
    }

    // A record is restored if it names a view other than the list, a quiz, an attempt, and an
    // assessment the overview still has. Each false row breaks one of these conditions and leaves
    // the others in place.
    void restorationGuards_data()
    {
        QTest::addColumn<QuizRestorationState>("record");
        QTest::addColumn<bool>("fetches");
        QTest::newRow("a practice test") << recordOf(kPractice, kAttempt, Route::practiceTest) << true;
        QTest::newRow("the list") << recordOf(kPractice, kAttempt, Route::list) << false;
        QuizRestorationState noAttempt = recordOf(kPractice, kAttempt, Route::practiceTest);
        noAttempt.attemptId.reset();
        QTest::newRow("no attempt id") << noAttempt << false;
        QuizRestorationState noQuiz = recordOf(kPractice, kAttempt, Route::practiceTest);
        noQuiz.quizSetId.reset();
        QTest::newRow("no quiz id") << noQuiz << false;
        // The record itself is complete here, so it can be rejected only after the overview has
        // arrived and been searched.
        QTest::newRow("an assessment gone from the overview") << recordOf(kGone, kAttempt, Route::results) << false;
    }
    // The record is stored before the load that reads it. A fetch reply is queued in every row, so
    // a missing request is the model's decision and not a gap in the script.
    void restorationGuards()
    {
        QFETCH(QuizRestorationState, record);
        QFETCH(bool, fetches);
        Rig rig;
        QVERIFY(rig.store.save(record));
        rig.repository.answer(kFetch, sessionOf(kPractice, kAttempt, QuizDeliveryMode::practiceTest));
        // The tests that expect a remembered attempt to come back pass true as the second argument
        // of loadWith.
        rig.loadWith(snapshotOf(), true);
        QCOMPARE(rig.repository.callsOf(kFetch).size(), fetches ? 1 : 0);
        QCOMPARE(rig.model->route(), fetches ? WorkspaceQuizRoute::practiceTest : WorkspaceQuizRoute::list);
        if (!fetches) // left for a later load
            QCOMPARE(rig.store.load(kAccount, kWorkspace), std::optional(record));
        QCOMPARE(phaseName(rig.model->phase()), QStringLiteral("loaded"));
    }

    // The key alone does not make a record belong to an account: the account inside it has to
    // match as well.
    void anotherAccountsRecordUnderThisKeyIsLeftAlone()
    {
        Rig rig;
        const QuizRestorationState foreign = recordOf(kPractice, kAttempt, Route::practiceTest, kOtherAccount);
        const QString key = rig.store.key(kAccount, kWorkspace);
        // Written straight into the defaults, since the store's save takes just the record and
        // offers no way to put it under another account's key.
        QVERIFY(rig.defaults->setValue(key, foreign.encode().toJson()));
        rig.loadWith(snapshotOf(), true);
        QCOMPARE(rig.repository.callsOf(kFetch).size(), 0);
        // Ignoring the record must not delete it, so the key is still present after the load.
        QVERIFY(rig.defaults->contains(key));
    }

    // The fetched attempt, not the record, decides what is shown. If the fetch fails, the record
    // is removed.
    void restorationFollowsTheReplyOrForgets()
    {
        Rig rig;
        QVERIFY(rig.store.save(recordOf(kPractice, kAttempt, Route::practiceTest)));
        // The record said practice test, but the attempt has been graded since.
        rig.repository.answer(kFetch, sessionOf(kPractice, kAttempt, QuizDeliveryMode::practiceTest, 2, 0, 0, true));
        rig.loadWith(snapshotOf(), true);
        QCOMPARE(rig.model->route(), WorkspaceQuizRoute::results);
        // Applying the session rewrites the record, so practiceTest becomes results and the next
        // restoration starts from the newer state.
        QCOMPARE(rig.store.load(kAccount, kWorkspace)->route, Route::results);

        // A second rig with its own store, so the failing half does not depend on the session
        // opened above.
        Rig failing;
        QVERIFY(failing.store.save(recordOf(kPractice, kAttempt, Route::practiceTest)));
        failing.repository.fail(kFetch, RailwayClientError::server(QStringLiteral("quiz_attempt_not_found"), {}, false));
        failing.loadWith(snapshotOf(), true);
        QCOMPARE(failing.model->route(), WorkspaceQuizRoute::list);
        QVERIFY(!failing.store.load(kAccount, kWorkspace));
        // A failed restoration is silent because the learner asked for nothing. Compare
        // initialAssessment, where a failing named attempt does give a text.
        QVERIFY(!failing.model->sessionError());
        QCOMPARE(phaseName(failing.model->phase()), QStringLiteral("loaded"));
        // Forgotten: the next load does not try again.
        failing.loadWith(snapshotOf(), true);
        QCOMPARE(failing.repository.callsOf(kFetch).size(), 1);
    }

    // An immediate quiz left for a gap's composer comes back on the item the learner was on, its
    // grade shown, though the attempt itself keeps no position.
    void aRestoredQuizReturnsToItsItem()
    {
        Rig rig;
        rig.loadWith(snapshotOf());
        // Three items, position 0, the first two graded. Moving to item 1 then changes the
        // record's position, while the session data still says 0.
        rig.model->applySession(sessionOf(kQuiz, kAttempt, QuizDeliveryMode::quiz, 3, 0, 2));
        rig.model->goToQuizItem(1);
        QCOMPARE(rig.store.load(kAccount, kWorkspace)->position, std::optional<qint64>(1));

        // Stands for the next run: a new model and repository that know about the first one solely
        // through the copied record.
        Rig back;
        QVERIFY(back.store.save(*rig.store.load(kAccount, kWorkspace)));
        // The reply again says position 0, so an index of 1 afterwards can come from nothing but
        // the record.
        back.repository.answer(kFetch, sessionOf(kQuiz, kAttempt, QuizDeliveryMode::quiz, 3, 0, 2));
        // Two graded items mean two submits in item order. Item 1 gets "one", which is the
        // feedback expected on screen.
        back.repository.answer(kSubmit, gradeOf(QuizResult::correct, QStringLiteral("zero")));
        back.repository.answer(kSubmit, gradeOf(QuizResult::incomplete, QStringLiteral("one")));
        back.loadWith(snapshotOf(), true);
        QCOMPARE(back.model->route(), WorkspaceQuizRoute::immediateQuiz);
        QCOMPARE(back.model->currentIndex(), 1);
        QCOMPARE(back.model->feedbackPhase().kind, QuizFeedbackPhase::Case::graded);
        QCOMPARE(back.model->feedbackPhase().result->feedback, QStringLiteral("one"));
        QCOMPARE(phaseName(back.model->phase()), QStringLiteral("loaded"));
    }

    // A later load may find a valid record while a session is open, and must leave that session
    // alone.
    void restorationNeverReplacesAnOpenSession()
    {
        Rig rig;
        rig.loadWith(snapshotOf());
        rig.repository.answer(kStart, sessionOf(kQuiz, kAttempt, QuizDeliveryMode::quiz));
        rig.run(rig.model->open(quizAssessment()));
        // Opening the quiz wrote its own record, and this replaces it with one for another
        // attempt. A load that looked at the store without first looking for an open session would
        // send a fetch.
        QVERIFY(rig.store.save(recordOf(kPractice, kOtherAttempt, Route::practiceTest)));
        rig.run(rig.model->loadIfNeeded());
        QCOMPARE(rig.repository.callsOf(kFetch).size(), 0);
        QCOMPARE(rig.model->session()->attempt.id, kAttempt);
    }

    // Covers a model built for one assessment, with or without an attempt. The outcome is a text
    // on the list, a marked entry on the list, or the opened attempt.
    void initialAssessment_data()
    {
        QTest::addColumn<QUuid>("assessment");
        QTest::addColumn<bool>("withAttempt");
        QTest::addColumn<bool>("fetchFails");
        QTest::addColumn<QString>("error");
        QTest::addColumn<WorkspaceQuizRoute>("route");
        QTest::addColumn<bool>("deepLinked");
        QTest::newRow("gone from the overview") << kGone << true << false
                                                << QStringLiteral("That saved assessment is no longer available.")
                                                << WorkspaceQuizRoute::list << false;
        // With no attempt to open, the assessment is marked through deepLinkedAssessmentID. The
        // other rows expect no mark.
        QTest::newRow("no attempt: marked on the list") << kPractice << false << false << QString()
                                                        << WorkspaceQuizRoute::list << true;
        QTest::newRow("the attempt opens") << kPractice << true << false << QString() << WorkspaceQuizRoute::practiceTest
                                           << false;
        QTest::newRow("the attempt fails: the list with a text")
            << kPractice << true << true << QStringLiteral("Couldn’t open that saved attempt.") << WorkspaceQuizRoute::list
            << false;
    }
    // The ids given at construction come before the remembered record and are used up by the first
    // successful load, whether the attempt opens, fails or is gone.
    void initialAssessment()
    {
        QFETCH(QUuid, assessment);
        QFETCH(bool, withAttempt);
        QFETCH(bool, fetchFails);
        QFETCH(QString, error);
        QFETCH(WorkspaceQuizRoute, route);
        QFETCH(bool, deepLinked);
        Rig rig(assessment, withAttempt ? std::optional(kAttempt) : std::nullopt);
        // A remembered attempt is not restored while the model was built for one.
        QVERIFY(rig.store.save(recordOf(kQuiz, kOtherAttempt, Route::immediateQuiz)));
        if (fetchFails)
            rig.repository.fail(kFetch, DecodingError(DecodingError::Kind::keyNotFound, QStringLiteral("attempt"), {}));
        else
            rig.repository.answer(kFetch, sessionOf(kPractice, kAttempt, QuizDeliveryMode::practiceTest));
        rig.loadWith(snapshotOf(), true);

        QCOMPARE(rig.model->sessionError().value_or(QString()), error);
        QCOMPARE(rig.model->route(), route);
        // The comparison is reduced to a bool, so a false row accepts an empty id as well as a
        // different one.
        QCOMPARE(rig.model->deepLinkedAssessmentID() == std::optional(assessment), deepLinked);
        // Both ids must be cleared even after a failure, or each later load would repeat the same
        // failing attempt.
        QVERIFY(!rig.model->initialAssessmentID());
        QVERIFY(!rig.model->initialAttemptID());
        QCOMPARE(phaseName(rig.model->phase()), QStringLiteral("loaded"));
        const auto fetches = rig.repository.callsOf(kFetch);
        // A missing assessment is noticed before its attempt is requested, so the first row sends
        // nothing although it names an attempt.
        QCOMPARE(fetches.size(), withAttempt && assessment != kGone ? 1 : 0);
        if (!fetches.isEmpty())
            QCOMPARE(fetches.at(0).attemptID, std::optional(kAttempt));

        // Used once: the next load restores the remembered attempt instead.
        rig.repository.answer(kFetch, sessionOf(kQuiz, kOtherAttempt, QuizDeliveryMode::quiz));
        // The row that opened the attempt is left out, because an open session blocks restoration.
        // For the others just the requested id is checked: where no fetch was made, the earlier
        // reply may still be queued ahead of this one.
        if (route == WorkspaceQuizRoute::list) {
            rig.loadWith(snapshotOf(), true);
            QCOMPARE(rig.repository.callsOf(kFetch).last().attemptID, std::optional(kOtherAttempt));
        }
    }

    // A failed snapshot says nothing about whether the assessment exists, so the initial id must
    // survive it and be used by the next load that succeeds.
    void initialAssessmentWaitsForASuccessfulLoad()
    {
        Rig rig(kPractice, std::nullopt);
        rig.repository.fail(QStringLiteral("snapshot"), TransportError(TransportError::Kind::timedOut));
        rig.run(rig.model->load(true));
        QCOMPARE(rig.model->initialAssessmentID(), std::optional(kPractice));
        rig.loadWith(snapshotOf(), true);
        QCOMPARE(rig.model->deepLinkedAssessmentID(), std::optional(kPractice));
    }

    // A record that cannot be written costs the learner nothing at the moment: the session opens
    // and no error is shown. Once writing works again, the next save puts the current state on
    // disk.
    void refusedRestorationWriteIsLoggedAndWrittenNextTime()
    {
        Rig rig;
        rig.loadWith(snapshotOf());
        QVERIFY(rig.blockDefaults());
        rig.model->applySession(sessionOf(kQuiz, kAttempt, QuizDeliveryMode::quiz));
        QVERIFY(!rig.model->sessionError());
        QCOMPARE(rig.model->route(), WorkspaceQuizRoute::immediateQuiz);
        // Announced before the sync that logs it. Qt Test also fails the test if the expected
        // warning never comes, so this line checks the logging too.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("could not be written")));
        QVERIFY(!rig.defaults->sync());

        QVERIFY(rig.unblockDefaults());
        // Builds the record again from the open session, so the earlier refusal needs no memory of
        // what was lost.
        rig.model->saveRestorationState();
        QVERIFY(rig.defaults->sync());
        QuizRestorationState expected = recordOf(kQuiz, kAttempt, Route::immediateQuiz);
        expected.savedAt = rig.wallNow;
        // An immediate quiz records its position, so the first item is a stored 0 and not an empty
        // optional.
        expected.position = 0;
        QCOMPARE(rig.store.load(kAccount, kWorkspace), std::optional(expected));
        // A second UserDefaults on the same path reads the file afresh, which proves the record
        // reached the disk and not just the first object's memory.
        UserDefaults onDisk(rig.defaults->filePath());
        QCOMPARE(QuizRestorationStore(onDisk, QuizRestorationStore::defaultPrefix()).load(kAccount, kWorkspace),
                 std::optional(expected));
    }

    // ---- Late replies for a session no longer open ------------------------------------------------

    void lateRestorationReplyIsDropped()
    {
        // The restoration fetch is still out when the learner opens a quiz. Its reply must not
        // replace the session, the route or the record.
        Rig rig;
        QVERIFY(rig.store.save(recordOf(kPractice, kAttempt, Route::practiceTest)));
        rig.repository.answer(kFetch, sessionOf(kPractice, kAttempt, QuizDeliveryMode::practiceTest), true);
        rig.loadWith(snapshotOf(), true);
        QCOMPARE(rig.repository.waiting(kFetch), 1);
        // Meanwhile the learner opens the quiz.
        rig.repository.answer(kStart, sessionOf(kQuiz, kOtherAttempt, QuizDeliveryMode::quiz));
        rig.run(rig.model->open(quizAssessment()));
        QCOMPARE(rig.model->session()->attempt.id, kOtherAttempt);

        // The release itself succeeds, so the reply did arrive and was dropped by the model, not
        // lost in the repository.
        QVERIFY(rig.repository.release(kFetch));
        QCOMPARE(rig.model->session()->attempt.id, kOtherAttempt);
        QCOMPARE(rig.model->route(), WorkspaceQuizRoute::immediateQuiz);
        QCOMPARE(rig.store.load(kAccount, kWorkspace)->attemptId, std::optional(kOtherAttempt));
        QCOMPARE(phaseName(rig.model->phase()), QStringLiteral("loaded"));
    }

    // The failing counterpart. A failed restoration normally removes the record, but by now the
    // record belongs to the quiz just opened, so removing it would forget the wrong attempt.
    void lateRestorationFailureKeepsTheNewRecord()
    {
        Rig rig;
        QVERIFY(rig.store.save(recordOf(kPractice, kAttempt, Route::practiceTest)));
        rig.repository.fail(kFetch, TransportError(TransportError::Kind::timedOut), true);
        rig.loadWith(snapshotOf(), true);
        rig.repository.answer(kStart, sessionOf(kQuiz, kOtherAttempt, QuizDeliveryMode::quiz));
        rig.run(rig.model->open(quizAssessment()));
        QVERIFY(rig.repository.release(kFetch));
        QCOMPARE(rig.model->route(), WorkspaceQuizRoute::immediateQuiz);
        QCOMPARE(rig.store.load(kAccount, kWorkspace)->attemptId, std::optional(kOtherAttempt));
    }

    // The same overlap for an attempt named at construction, whose failure would otherwise set a
    // text and go back to the list.
    void lateInitialAttemptIsDropped()
    {
        Rig rig(kPractice, kAttempt);
        rig.repository.fail(kFetch, RailwayClientError::forbidden(), true);
        rig.loadWith(snapshotOf());
        rig.repository.answer(kStart, sessionOf(kQuiz, kOtherAttempt, QuizDeliveryMode::quiz));
        rig.run(rig.model->open(quizAssessment()));
        QVERIFY(rig.repository.release(kFetch));
        // Neither its failure text nor the list replaces the quiz the learner opened.
        QVERIFY(!rig.model->sessionError());
        QCOMPARE(rig.model->route(), WorkspaceQuizRoute::immediateQuiz);
        QCOMPARE(rig.model->session()->attempt.id, kOtherAttempt);
    }

    // Feedback is fetched in a chain, so leaving the session has two effects to check: the reply
    // in flight is dropped, and the chain does not go on to its next item.
    void lateFeedbackOfAnEarlierSessionIsDropped()
    {
        Rig rig;
        rig.loadWith(snapshotOf());
        // Two of three items are graded, so two submits would follow. The first is held, which
        // stops the chain halfway.
        rig.repository.answer(kStart, sessionOf(kQuiz, kAttempt, QuizDeliveryMode::quiz, 3, 0, 2));
        rig.repository.answer(kSubmit, gradeOf(QuizResult::correct, QStringLiteral("earlier")), true);
        rig.run(rig.model->open(quizAssessment()));
        QCOMPARE(rig.repository.waiting(kSubmit), 1);

        // The new attempt has no graded items and asks for no feedback, so any entry seen later
        // could come from the old chain alone.
        rig.repository.answer(kStart, sessionOf(kQuiz, kOtherAttempt, QuizDeliveryMode::quiz, 3, 0, 0));
        rig.run(rig.model->open(quizAssessment()));
        QCOMPARE(rig.model->session()->attempt.id, kOtherAttempt);
        QVERIFY(rig.repository.release(kSubmit));
        // Both attempts use the same item ids, so a grade stored by item alone would appear under
        // the new attempt.
        QVERIFY(rig.model->feedbackByItem().isEmpty());
        QCOMPARE(rig.model->feedbackPhase(), QuizFeedbackPhase::answering());
        QCOMPARE(rig.repository.callsOf(kSubmit).size(), 1); // the second graded item is never asked
        QCOMPARE(phaseName(rig.model->phase()), QStringLiteral("loaded"));
    }
};

// The class with Q_OBJECT is defined in a source file, so the moc include at the end must stay, or
// its meta object would be missing at link time.
TOVAN_TEST(WorkspaceQuizzesAttemptsTest)

} // namespace quizzesattempts_test

#include "tst_WorkspaceQuizzesAttempts.moc"
