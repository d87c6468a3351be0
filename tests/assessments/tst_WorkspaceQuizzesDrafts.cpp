/*
 * Checks how answers in a practice test are edited, saved and kept, and how the remaining time is
 * counted. An edit marks the draft unsaved and starts a pause of 650 ms on a hand-moved clock,
 * after which one save goes out naming the last revision the server gave. The reply brings the
 * next revision, so the order of edit, save and reply decides whether a later save is accepted.
 * PracticeRig sets up the common starting state, and the tests queue save replies before letting
 * the pause run out or moving away. Leaving the test, by the list or by destroying the model, is
 * checked for what it stops, drops and keeps.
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

namespace quizzesdrafts_test {

// Names the save call both when a reply is queued and when recorded calls are read back.
const QString kSave = QStringLiteral("save");
// Compared word for word with the model's sessionError, so a change of wording there has to be
// repeated here.
const QString kStaleText = QStringLiteral("A newer answer was saved elsewhere. Reload this practice test before editing.");

// A model showing an active practice test of three items; item 1 carries a draft the server
// stored at revision 4 (its text `stored`). With `unsent`, the model keeps what is left unsaved there.
struct PracticeRig : Rig {
    // The session is applied directly, not through a request, so a test begins with a loaded
    // overview, no saves and item 0 current. Status and draft must be set before applySession,
    // since that is when the model reads them.
    explicit PracticeRig(QuizAttemptStatus status = QuizAttemptStatus::active, UnsentTextStore* unsent = nullptr,
                         const QString& stored = QStringLiteral("stored answer"))
    {
        // Has to come before the session is applied, because that is when an answer left over from
        // an earlier model is taken back.
        if (unsent)
            keepUnsentIn(*unsent);
        loadWith(snapshotOf());
        QuizAttemptSessionResponse session = practiceSessionOf();
        session.attempt.status = status;
        QuizAttemptDraft draft;
        draft.itemId = itemID(1);
        draft.responseText = stored;
        draft.savedAt = QDateTime(QDate(2026, 3, 3), QTime(9, 50), Qt::UTC);
        draft.revision = 4;
        session.attempt.drafts.append(draft);
        model->applySession(session);
    }
    // Lets the pause run out.
    void pause(std::chrono::milliseconds by)
    {
        // Time moves just by this call, so no test waits for real. The settle afterwards lets the
        // work that became due run, so a save is already recorded when the caller checks.
        clock.advance(by);
        FakeQuizRepository::settle();
    }
    // Lists the save requests in the order sent, so index 0 is the first. The draft is
    // dereferenced unchecked, which relies on each recorded save carrying one.
    QList<QuizDraftSaveRequest> saves() const
    {
        QList<QuizDraftSaveRequest> out;
        for (const FakeQuizRepository::Call& c : repository.callsOf(kSave))
            out.append(*c.draft);
        return out;
    }
};

// A practice test's drafts: editing, the pause before a save, the revision each save names, the
// refusals, moving and leaving, and the countdown.
class WorkspaceQuizzesDraftsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Active is the one status that takes edits. Grading, completed and expired attempts ignore
    // them.
    void editsOnlyWhileActive_data()
    {
        QTest::addColumn<int>("status"); // QuizAttemptStatus
        QTest::addColumn<bool>("edits");
        QTest::newRow("active") << int(QuizAttemptStatus::active) << true;
        QTest::newRow("grading") << int(QuizAttemptStatus::grading) << false;
        QTest::newRow("completed") << int(QuizAttemptStatus::completed) << false;
        QTest::newRow("expired") << int(QuizAttemptStatus::expired) << false;
    }
    // Item 0 has no draft in PracticeRig, so the presence of one shows that the edit was taken. A
    // refused edit must leave the save state alone and start no pause.
    void editsOnlyWhileActive()
    {
        QFETCH(int, status);
        QFETCH(bool, edits);
        PracticeRig rig{QuizAttemptStatus(status)};
        rig.model->updateDraftResponse(QStringLiteral("osmosis"));
        QCOMPARE(rig.model->drafts().contains(itemID(0)), edits);
        QCOMPARE(rig.model->draftSaveState(), edits ? PracticeDraftSaveState::unsaved : PracticeDraftSaveState::saved);
        QCOMPARE(rig.model->hasPendingDraftSave(), edits);
        // A second is longer than the 650 ms pause, so a save that was going to happen has
        // happened by now.
        rig.pause(1s);
        QCOMPARE(rig.saves().size(), edits ? 1 : 0);
    }

    // A draft holds either a text or a choice, and setting one clears the other. The revision is
    // left alone, because an edit does not change what the server has.
    void choiceAndTextReplaceEachOtherKeepingTheRevision()
    {
        PracticeRig rig;
        rig.model->goToQuizItem(1); // straight there, without a move's save
        rig.model->updateDraftChoice(QStringLiteral("B"));
        QCOMPARE(rig.model->currentDraft().selectedChoice, QStringLiteral("B"));
        QCOMPARE(rig.model->currentDraft().responseText, QString());
        // Still 4, the revision the server stored. Starting again at 0 would make the next save
        // look older than the server's copy.
        QCOMPARE(rig.model->currentDraft().revision, qint64(4));
        rig.model->updateDraftResponse(QStringLiteral("typed"));
        QCOMPARE(rig.model->currentDraft().selectedChoice, QString());
        QCOMPARE(rig.model->currentDraft().revision, qint64(4));
        // The time of the last server save also survives the edits, though the text it belonged to
        // has been replaced.
        QVERIFY(rig.model->currentDraft().savedAt);
    }

    // Blank text does not count as an answer, while a choice counts even if it is a space. Entries
    // apply to items from 0 upward, on top of the stored answer on item 1.
    void answeredCounts_data()
    {
        QTest::addColumn<QStringList>("texts"); // per item: "t:" text or "c:" choice
        QTest::addColumn<qint64>("answered");
        QTest::addColumn<qint64>("unanswered");
        // Item 0 gets whitespace and does not count, item 1 is stored and counts, item 2 is empty:
        // one answered and two unanswered.
        QTest::newRow("only spaces and newlines") << QStringList{QStringLiteral("t: \n\t ")} << qint64(1) << qint64(2);
        QTest::newRow("a choice with empty text counts") << QStringList{QStringLiteral("c:A")} << qint64(2) << qint64(1);
        QTest::newRow("a choice of a space counts") << QStringList{QStringLiteral("c: ")} << qint64(2) << qint64(1);
        // The second entry replaces item 1's stored text by a choice. The item counts once, so the
        // total is three and not four.
        QTest::newRow("all answered") << QStringList{QStringLiteral("t:x"), QStringLiteral("c:A"), QStringLiteral("t:y")}
                                      << qint64(3) << qint64(0);
    }
    void answeredCounts()
    {
        QFETCH(QStringList, texts);
        QFETCH(qint64, answered);
        QFETCH(qint64, unanswered);
        PracticeRig rig; // item 1 holds a stored answer already
        for (int i = 0; i < texts.size(); ++i) {
            // Straight to the item, without the save of a move.
            const QString entry = texts.at(i);
            rig.model->goToQuizItem(i);
            // The two-character prefix selects the setter and mid(2) removes it, so "c:A" becomes
            // the choice "A" and "t:x" the text "x".
            if (entry.startsWith(QLatin1String("t:")))
                rig.model->updateDraftResponse(entry.mid(2));
            else
                rig.model->updateDraftChoice(entry.mid(2));
        }
        QCOMPARE(rig.model->answeredCount(), answered);
        QCOMPARE(rig.model->unansweredCount(), unanswered);
    }

    // answeredCount goes by the drafts and not by the session's items, so it can exceed the item
    // count. The unanswered count is held at zero.
    void unansweredNeverBelowZero()
    {
        Rig rig;
        // Without a session there are no items, which gives zero as well.
        QCOMPARE(rig.model->unansweredCount(), qint64(0));
        // One item and three drafts for items it does not have: 1 minus 3 would be -2, reported as
        // 0.
        QuizAttemptSessionResponse session = practiceSessionOf(kAttempt, 1);
        // Drafts of items that are not in the session count too.
        for (int i = 0; i < 3; ++i)
            session.attempt.drafts.append({itemID(10 + i), QStringLiteral("x"), QString(), {}, session.serverNow, 1});
        rig.model->applySession(session);
        QCOMPARE(rig.model->answeredCount(), qint64(3));
        QCOMPARE(rig.model->unansweredCount(), qint64(0));
    }

    // Each edit restarts the pause, so typing steadily sends nothing, and the save that follows
    // carries the last text alone.
    void aBurstGivesOneSave()
    {
        PracticeRig rig;
        // Five edits 200 ms apart take longer than 650 ms in total, but no gap between two of them
        // does. The last one sets "answe", the first five letters.
        for (int i = 1; i <= 5; ++i) {
            rig.model->updateDraftResponse(QStringLiteral("answer").left(i));
            rig.pause(200ms);
        }
        QCOMPARE(rig.saves().size(), 0);
        // The loop has already let 200 ms pass since the last edit. Another 449 make 649, still
        // one short of the pause, and the 1 ms below completes it.
        rig.pause(449ms);
        QCOMPARE(rig.saves().size(), 0);
        // Queued before the last millisecond, because the save goes out as soon as the pause ends.
        rig.repository.answer(kSave, savedDraftOf(itemID(0), QStringLiteral("answe"), 1));
        rig.pause(1ms);
        const QList<QuizDraftSaveRequest> saves = rig.saves();
        QCOMPARE(saves.size(), 1);
        QCOMPARE(saves.at(0).itemId, itemID(0));
        QCOMPARE(saves.at(0).responseText, QStringLiteral("answe"));
        QCOMPARE(saves.at(0).currentPosition, qint64(0));
        // The server has never stored item 0, so its draft starts from revision 0. The reply then
        // raises it to 1.
        QCOMPARE(saves.at(0).revision, qint64(0));
        QCOMPARE(rig.repository.callsOf(kSave).at(0).quizSetID, kPractice);
        QCOMPARE(rig.repository.callsOf(kSave).at(0).attemptID, std::optional(kAttempt));
        FakeQuizRepository::settle();
        QCOMPARE(rig.model->draftSaveState(), PracticeDraftSaveState::saved);
        QCOMPARE(rig.model->currentDraft().revision, qint64(1));
        // A save reply also carries the server's time, so each accepted save sets the countdown
        // afresh. The helper is called again merely to read the time it puts in its replies.
        QCOMPARE(rig.model->timerServerNow(), std::optional(savedDraftOf(itemID(0), {}, 1).serverNow));
        QCOMPARE(rig.model->timerReceivedAt(), std::optional(rig.wallNow));
        QCOMPARE(rig.model->phase(), WorkspaceQuizzesPhase::loaded());
    }

    // Follows one save through unsaved, saving and saved. The reply is held so that the state in
    // the middle can be seen.
    void saveStates()
    {
        PracticeRig rig;
        // Created after the rig has loaded, so the phases of the load are not counted.
        QSignalSpy phases(rig.model.get(), &WorkspaceQuizzesModel::phaseChanged);
        rig.model->updateDraftResponse(QStringLiteral("x"));
        rig.repository.answer(kSave, savedDraftOf(itemID(0), QStringLiteral("x"), 1), true);
        rig.pause(650ms);
        QCOMPARE(rig.model->draftSaveState(), PracticeDraftSaveState::saving);
        QCOMPARE(rig.model->phase(), WorkspaceQuizzesPhase::savingDraft());
        QVERIFY(rig.repository.release(kSave));
        QCOMPARE(rig.model->draftSaveState(), PracticeDraftSaveState::saved);
        // One change to savingDraft and one back to loaded. Typing alone changes the save state
        // but not the phase.
        QCOMPARE(phases.count(), 2);
    }

    // The reply of a save sent before the learner typed on: the server's revision is taken, the text
    // stays, and the next save names that revision, so it is not refused as stale.
    void replyAfterFurtherTyping()
    {
        // Two texts for one item, with the second typed while the first is still being saved. The
        // numbers to follow are the revisions: 0 sent, 7 returned, 7 sent, 8 returned.
        PracticeRig rig;
        rig.model->updateDraftResponse(QStringLiteral("first"));
        rig.repository.answer(kSave, savedDraftOf(itemID(0), QStringLiteral("first"), 7), true);
        rig.pause(650ms);
        QCOMPARE(rig.saves().size(), 1);
        // The token of the first request shows later whether the model asked for that request to
        // be cancelled.
        const std::stop_token firstStop = rig.repository.callsOf(kSave).at(0).stop;
        const std::optional<QDateTime> timerBefore = rig.model->timerServerNow();

        rig.model->updateDraftResponse(QStringLiteral("first, then more"));
        // The save already out is not cancelled by the edit.
        QVERIFY(!firstStop.stop_requested());
        // The second pause is over now, but two saves in flight would both name revision 0 and the
        // later one would be stale.
        rig.pause(650ms);
        // One save at a time: the second waits for the first.
        QCOMPARE(rig.saves().size(), 1);

        // Queued before the first reply is released, because that release sends the waiting save
        // at once, without another pause.
        rig.repository.answer(kSave, savedDraftOf(itemID(0), QStringLiteral("first, then more"), 8), true);
        QVERIFY(rig.repository.release(kSave));
        QCOMPARE(rig.model->currentDraft().responseText, QStringLiteral("first, then more"));
        QCOMPARE(rig.model->currentDraft().revision, qint64(7));
        // The first reply is for a text no longer current. Its revision is taken, but the
        // countdown is not set from it.
        QCOMPARE(rig.model->timerServerNow(), timerBefore);
        QCOMPARE(rig.model->sessionError(), std::nullopt);
        const QList<QuizDraftSaveRequest> saves = rig.saves();
        QCOMPARE(saves.size(), 2);
        QCOMPARE(saves.at(1).responseText, QStringLiteral("first, then more"));
        // Names the 7 from the first reply and not the 0 it would have had when the second text
        // was typed.
        QCOMPARE(saves.at(1).revision, qint64(7));
        QCOMPARE(rig.model->draftSaveState(), PracticeDraftSaveState::saving);

        QVERIFY(rig.repository.release(kSave));
        QCOMPARE(rig.model->draftSaveState(), PracticeDraftSaveState::saved);
        QCOMPARE(rig.model->currentDraft().revision, qint64(8));
    }

    // The same overlap, but the second pause is still running when the reply comes. There is no
    // save waiting, so the state has to go back to unsaved.
    void replyAfterTypingWithNoSaveBehindIt()
    {
        PracticeRig rig;
        rig.model->updateDraftResponse(QStringLiteral("first"));
        rig.repository.answer(kSave, savedDraftOf(itemID(0), QStringLiteral("first"), 2), true);
        rig.pause(650ms);
        rig.model->updateDraftResponse(QStringLiteral("second"));
        QVERIFY(rig.repository.release(kSave));
        // Reporting saved here would be untrue, since the server has "first" and the draft says
        // "second".
        QCOMPARE(rig.model->draftSaveState(), PracticeDraftSaveState::unsaved);
        QCOMPARE(rig.model->phase(), WorkspaceQuizzesPhase::loaded());
    }

    // A stale draft has a state and text of its own, because trying again with the same revision
    // cannot succeed. Other failures are marked as failed.
    void refusedSave_data()
    {
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<int>("state"); // PracticeDraftSaveState
        QTest::addColumn<QString>("text");
        const auto stale = std::make_exception_ptr(RailwayClientError::server(QStringLiteral("stale_draft"), {}, false));
        const auto offline = std::make_exception_ptr(TransportError(TransportError::Kind::notConnectedToInternet));
        const auto unknown = std::make_exception_ptr(std::runtime_error("boom"));
        // Differs from the real code by its ending, so a check for codes that start with "stale"
        // would wrongly treat it as out of date.
        const auto other = std::make_exception_ptr(RailwayClientError::server(QStringLiteral("stale"), {}, false));
        QTest::newRow("stale draft") << stale << int(PracticeDraftSaveState::outOfDate) << kStaleText;
        // The expected text comes from the same function with the same fallback, so this row
        // checks that the model uses it and not how it words the error.
        QTest::newRow("offline") << offline << int(PracticeDraftSaveState::failed)
                                 << assessmentFailureMessage(offline, QStringLiteral("Couldn’t save this answer."));
        QTest::newRow("unknown failure") << unknown << int(PracticeDraftSaveState::failed)
                                         << QStringLiteral("Couldn’t save this answer.");
        QTest::newRow("a code that only looks alike") << other << int(PracticeDraftSaveState::failed)
                                                      << assessmentFailureMessage(other, QStringLiteral("Couldn’t save this answer."));
    }
    // A refusal must lose nothing: the typed text stays, the state and message explain it, and the
    // next edit goes through the usual pause and save.
    void refusedSave()
    {
        QFETCH(std::exception_ptr, error);
        QFETCH(int, state);
        QFETCH(QString, text);
        PracticeRig rig;
        rig.model->updateDraftResponse(QStringLiteral("mine"));
        // The wrapped error is queued directly, with no reply beside it, and has to be there
        // before the pause runs out.
        rig.repository.scripts[kSave].append({nullptr, error, false});
        rig.pause(650ms);
        QCOMPARE(int(rig.model->draftSaveState()), state);
        QCOMPARE(rig.model->sessionError(), std::optional(text));
        QCOMPARE(rig.model->phase(), WorkspaceQuizzesPhase::loaded());
        // The draft keeps the text, revision 0 and no saved time. Raising the revision after a
        // refusal would claim a save that never took place.
        QCOMPARE(rig.model->currentDraft(), (LocalQuizDraft{QStringLiteral("mine"), QString(), 0, std::nullopt}));

        // Nothing blocks editing afterwards: the next edit is unsaved and saved after its pause.
        rig.model->updateDraftResponse(QStringLiteral("mine again"));
        QCOMPARE(rig.model->draftSaveState(), PracticeDraftSaveState::unsaved);
        rig.repository.answer(kSave, savedDraftOf(itemID(0), QStringLiteral("mine again"), 1));
        rig.pause(650ms);
        QCOMPARE(rig.saves().size(), 2);
        QCOMPARE(rig.model->draftSaveState(), PracticeDraftSaveState::saved);
        // The successful save clears the message left by the refused one.
        QCOMPARE(rig.model->sessionError(), std::nullopt);
    }

    // Calls saveDraft without an edit or a pause. Three rows have nothing to send, each for a
    // different reason.
    void saveDirectly_data()
    {
        QTest::addColumn<bool>("withSession");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("item");
        QTest::addColumn<bool>("sends");
        QTest::newRow("no session") << false << int(QuizAttemptStatus::active) << 1 << false;
        QTest::newRow("no draft for the item") << true << int(QuizAttemptStatus::active) << 0 << false;
        QTest::newRow("attempt not active") << true << int(QuizAttemptStatus::grading) << 1 << false;
        QTest::newRow("a stored draft is sent") << true << int(QuizAttemptStatus::active) << 1 << true;
    }
    // saveDraft reports true when there is nothing to send, so a caller waiting on it before
    // moving or leaving can go on.
    void saveDirectly()
    {
        QFETCH(bool, withSession);
        QFETCH(int, status);
        QFETCH(int, item);
        QFETCH(bool, sends);
        PracticeRig rig{QuizAttemptStatus(status)};
        // Going back to the list is the way to lose the session here. It reloads the overview,
        // which needs a snapshot reply queued first.
        if (!withSession) {
            rig.repository.answer(QStringLiteral("snapshot"), snapshotOf());
            rig.model->returnToList();
        }
        rig.repository.answer(kSave, savedDraftOf(itemID(item), QStringLiteral("stored answer"), 5));
        // Left empty until the task finishes, so a save that never ends or throws differs from one
        // that returned false. Both would fail the check below.
        std::optional<bool> result;
        async::start(&rig.owner, rig.model->saveDraft(itemID(item), 2), [&](bool ok) { result = ok; },
                     [](std::exception_ptr) {});
        FakeQuizRepository::settle();
        QCOMPARE(result, std::optional(true));
        QCOMPARE(rig.saves().size(), sends ? 1 : 0);
        if (sends) {
            // The revision comes from the stored draft, while the position is the 2 given by the
            // caller and not the model's current index.
            QCOMPARE(rig.saves().at(0).revision, qint64(4));
            QCOMPARE(rig.saves().at(0).currentPosition, qint64(2));
        }
    }

    // The items are 0 to 2, so -1 and 3 are the first values outside. Both are ignored before any
    // save, although item 1 has a draft.
    void movingSavesFirst_data()
    {
        QTest::addColumn<qint64>("from");
        QTest::addColumn<qint64>("to");
        QTest::addColumn<bool>("saveFails");
        QTest::addColumn<int>("saves");
        QTest::addColumn<qint64>("landsOn");
        QTest::newRow("below the first item") << qint64(1) << qint64(-1) << false << 0 << qint64(1);
        QTest::newRow("the item count") << qint64(1) << qint64(3) << false << 0 << qint64(1);
        QTest::newRow("from an item without a draft, at once") << qint64(0) << qint64(2) << false << 0 << qint64(2);
        QTest::newRow("from an item with a draft, after its save") << qint64(1) << qint64(2) << false << 1 << qint64(2);
        QTest::newRow("a failed save stays") << qint64(1) << qint64(0) << true << 1 << qint64(1);
    }
    // Leaving an item with a draft waits for its save, and a failed save keeps the learner where
    // the unsaved text can be seen.
    void movingSavesFirst()
    {
        QFETCH(qint64, from);
        QFETCH(qint64, to);
        QFETCH(bool, saveFails);
        QFETCH(int, saves);
        QFETCH(qint64, landsOn);
        PracticeRig rig;
        rig.model->goToQuizItem(from); // straight there, no save
        // Getting to the starting item may already have written a record. Removing it means that
        // one found later was written by the move under test.
        rig.store.remove(kAccount, kWorkspace);
        if (saveFails)
            rig.repository.fail(kSave, TransportError(TransportError::Kind::timedOut));
        else
            rig.repository.answer(kSave, savedDraftOf(itemID(1), QStringLiteral("stored answer"), 5));
        rig.run(rig.model->goToPracticeItem(to));
        QCOMPARE(rig.saves().size(), saves);
        // The save names the item being moved to, so the server learns the new position in the
        // same request.
        if (saves)
            QCOMPARE(rig.saves().at(0).currentPosition, to);
        QCOMPARE(rig.model->currentIndex(), landsOn);
        // A record is written when the index changes. A refused or out-of-range move leaves the
        // store empty.
        QCOMPARE(rig.store.load(kAccount, kWorkspace).has_value(), landsOn != from);
        QCOMPARE(rig.model->sessionError().has_value(), saveFails);
    }

    // Moving saves straight away, so the pause started by the edit has to be stopped, or the same
    // text would be sent twice.
    void movingCancelsThePause()
    {
        PracticeRig rig;
        rig.model->updateDraftResponse(QStringLiteral("typed"));
        rig.repository.answer(kSave, savedDraftOf(itemID(0), QStringLiteral("typed"), 1));
        rig.run(rig.model->goToPracticeItem(1));
        QCOMPARE(rig.model->currentIndex(), qint64(1));
        QVERIFY(!rig.model->hasPendingDraftSave());
        // Far longer than the pause, so a timer that had been left running would have sent its
        // save by now.
        rig.pause(2s);
        QCOMPARE(rig.saves().size(), 1);
        QCOMPARE(rig.saves().at(0).currentPosition, qint64(1));
    }

    // The index -1 stands for a session without items. Exit succeeds when there is nothing to save
    // or the save succeeds, and is called off when the save fails.
    void saveAndExit_data()
    {
        QTest::addColumn<qint64>("index");
        QTest::addColumn<bool>("saveFails");
        QTest::addColumn<int>("saves");
        QTest::addColumn<bool>("leaves");
        QTest::newRow("no current item: leaves without a request") << qint64(-1) << false << 0 << true;
        QTest::newRow("item without a draft") << qint64(0) << false << 0 << true;
        QTest::newRow("saved, then leaves") << qint64(1) << false << 1 << true;
        QTest::newRow("a failing save stays") << qint64(1) << true << 1 << false;
    }
    // Compares the route, the session, the record and the number of snapshots, which have to
    // change together: after a failed save all of them stay as they were.
    void saveAndExit()
    {
        QFETCH(qint64, index);
        QFETCH(bool, saveFails);
        QFETCH(int, saves);
        QFETCH(bool, leaves);
        PracticeRig rig;
        // With zero items the current index points at nothing, and leaving must not try to look up
        // a draft there.
        if (index < 0) {
            QuizAttemptSessionResponse empty = practiceSessionOf(kAttempt, 0);
            rig.model->applySession(empty);
        } else {
            rig.model->goToQuizItem(index);
        }
        // Makes sure a record exists beforehand, so that its absence afterwards is the work of the
        // exit.
        QVERIFY(rig.store.load(kAccount, kWorkspace));
        if (saveFails)
            rig.repository.fail(kSave, TransportError(TransportError::Kind::timedOut));
        else
            rig.repository.answer(kSave, savedDraftOf(itemID(1), QStringLiteral("stored answer"), 5));
        rig.repository.answer(QStringLiteral("snapshot"), snapshotOf());
        rig.run(rig.model->saveAndExit());
        QCOMPARE(rig.saves().size(), saves);
        // Unlike a move, an exit names the item the learner is on, as there is no other to go to.
        if (saves)
            QCOMPARE(rig.saves().at(0).currentPosition, index);
        QCOMPARE(int(rig.model->route()), int(leaves ? WorkspaceQuizRoute::list : WorkspaceQuizRoute::practiceTest));
        QCOMPARE(rig.model->session().has_value(), !leaves);
        QCOMPARE(rig.store.load(kAccount, kWorkspace).has_value(), !leaves);
        // Leaving reloads the list for fresh counts.
        QCOMPARE(rig.repository.callsOf(QStringLiteral("snapshot")).size(), leaves ? 2 : 1);
    }

    // Builds up as much state as it can first: an error text from a failed save, another current
    // item, a draft and a running pause. It then leaves and checks what is cleared.
    void returnToListResets()
    {
        PracticeRig rig;
        rig.model->updateDraftResponse(QStringLiteral("typed"));
        rig.repository.fail(kSave, TransportError(TransportError::Kind::timedOut));
        rig.pause(650ms);
        QCOMPARE(rig.model->draftSaveState(), PracticeDraftSaveState::failed);
        rig.model->goToQuizItem(2);
        // This second edit starts the pause that leaving has to stop, and puts the save state back
        // from failed to unsaved.
        rig.model->updateDraftResponse(QStringLiteral("pending"));
        // The id changes on leaving. Work still in flight can then tell that the session it was
        // started for has gone.
        const QUuid token = rig.model->sessionRequestID();
        const std::optional<QDateTime> timer = rig.model->timerServerNow();

        // Held so that the refreshing phase can be seen before the list is loaded again.
        rig.repository.answer(QStringLiteral("snapshot"), snapshotOf(), true);
        rig.model->returnToList();
        QCOMPARE(int(rig.model->route()), int(WorkspaceQuizRoute::list));
        QVERIFY(!rig.model->session());
        QVERIFY(rig.model->drafts().isEmpty());
        QVERIFY(rig.model->feedbackByItem().isEmpty());
        QCOMPARE(rig.model->currentIndex(), qint64(0));
        QCOMPARE(rig.model->sessionError(), std::nullopt);
        QVERIFY(!rig.model->autoFinishStarted());
        QVERIFY(rig.model->sessionRequestID() != token);
        // Kept: the save state, and the timer pair (no session reads it).
        QCOMPARE(rig.model->draftSaveState(), PracticeDraftSaveState::unsaved);
        QCOMPARE(rig.model->timerServerNow(), timer);
        // The timer pair is still there, but with no session there is no deadline to count
        // towards.
        QCOMPARE(rig.model->remainingSeconds(rig.wallNow), std::nullopt);
        QVERIFY(!rig.store.load(kAccount, kWorkspace));
        // The pending pause was stopped.
        rig.pause(2s);
        // The one save is the failed one from the start. The text "pending" was given up together
        // with the session.
        QCOMPARE(rig.saves().size(), 1);
        QCOMPARE(rig.model->phase(), WorkspaceQuizzesPhase::refreshing());
        QVERIFY(rig.repository.release(QStringLiteral("snapshot")));
        QCOMPARE(rig.model->phase(), WorkspaceQuizzesPhase::loaded());
    }

    // The reply belongs to an attempt that has been left. Item id and text match the new attempt
    // exactly, so neither is enough to decide whether it applies.
    void lateSaveReplyOfALeftAttemptIsDropped()
    {
        PracticeRig rig;
        rig.model->updateDraftResponse(QStringLiteral("typed"));
        rig.repository.answer(kSave, savedDraftOf(itemID(0), QStringLiteral("typed"), 9), true);
        rig.pause(650ms);
        rig.repository.answer(QStringLiteral("snapshot"), snapshotOf());
        rig.model->returnToList();
        // The same test retaken: same items, a new attempt.
        rig.model->applySession(practiceSessionOf(kOtherAttempt));
        // Typing the same text again makes the draft look just like the one the late reply
        // confirms.
        rig.model->updateDraftResponse(QStringLiteral("typed"));
        QVERIFY(rig.repository.release(kSave));
        // Taking the 9 would make the next save name a revision from another attempt.
        QCOMPARE(rig.model->currentDraft().revision, qint64(0));
        QCOMPARE(rig.model->draftSaveState(), PracticeDraftSaveState::unsaved);
    }

    // The pause is timed by a clock that outlives the model here, so the model has to withdraw its
    // timer when it is destroyed.
    void modelGoneDuringThePause()
    {
        auto rig = std::make_unique<PracticeRig>();
        rig->model->updateDraftResponse(QStringLiteral("typed"));
        // Destroys the model alone. The clock and the repository stay, so a timer that still fired
        // could be noticed.
        rig->model.reset();
        rig->pause(1s);
        QCOMPARE(rig->saves().size(), 0);
    }

    // The test left another way than "Save & exit" (Home, a link, the window closed) takes the model
    // with it. An answer the server does not hold yet (its pause not over, its save refused) is kept;
    // the test opened again shows it over the revision it was typed on and saves it at once.
    // One the server holds, or refused for a newer answer saved elsewhere (which a reload shows), is
    // not kept; one the server took although its reply never came is not sent again.
    void leavingKeepsTheAnswerTheServerHasNot_data()
    {
        QTest::addColumn<QString>("save"); // "none": left inside the pause
        QTest::addColumn<bool>("kept");
        QTest::addColumn<bool>("tookItAfterAll");
        // Left before the pause ended, so the server was never asked and the typed text exists in
        // the model alone.
        QTest::newRow("left inside the pause") << "none" << true << false;
        QTest::newRow("its save failed") << "failed" << true << false;
        // The first rig sees a failure, so the answer is kept. The second rig's session then
        // already has that text, and the kept copy is no longer needed.
        QTest::newRow("its save failed, the server took it") << "failed" << true << true;
        QTest::newRow("saved") << "saved" << false << false;
        QTest::newRow("refused for a newer answer") << "stale" << false << false;
    }
    void leavingKeepsTheAnswerTheServerHasNot()
    {
        QFETCH(QString, save);
        QFETCH(bool, kept);
        QFETCH(bool, tookItAfterAll);
        const QString typed = QStringLiteral("stored answer, and then some");
        // Declared outside both rigs, since it has to outlive the first model and hand its text to
        // the second.
        UnsentTextStore unsent;
        {
            // The inner scope ends with the rig's destruction, which is how this test leaves.
            // Nothing calls saveAndExit or returnToList.
            PracticeRig rig{QuizAttemptStatus::active, &unsent};
            rig.model->goToQuizItem(1); // straight there, without a move's save
            rig.model->updateDraftResponse(typed);
            if (save == QLatin1String("failed"))
                rig.repository.fail(kSave, RailwayClientError::server(QStringLiteral("internal"), QStringLiteral("Boom"), true));
            else if (save == QLatin1String("stale"))
                rig.repository.fail(kSave, RailwayClientError::server(QStringLiteral("stale_draft"), {}, false));
            else if (save == QLatin1String("saved"))
                rig.repository.answer(kSave, savedDraftOf(itemID(1), typed, 5));
            if (save != QLatin1String("none"))
                rig.pause(650ms);
            // Checks the starting point of each row: just the "saved" row may have reached the
            // saved state before the model goes.
            QCOMPARE(rig.model->draftSaveState() == PracticeDraftSaveState::saved, save == QLatin1String("saved"));
        }
        QCOMPARE(unsent.holds(kAccount), kept);

        // The last argument is what the server now has for item 1: the typed text if it took the
        // failed save after all, otherwise the old answer. The revision stays 4 either way.
        PracticeRig again{QuizAttemptStatus::active, &unsent, tookItAfterAll ? typed : QStringLiteral("stored answer")};
        // Opening the test takes the kept answer out of the store, so a third opening would not
        // bring it back again.
        QVERIFY(!unsent.holds(kAccount));
        // A kept answer is restored only if it differs from the server's. When both are equal
        // there is nothing to send.
        const bool restored = kept && !tookItAfterAll;
        again.model->goToQuizItem(1);
        // In the kept rows the typed text shows either way, from the store or from the server. In
        // the others the rig's "stored answer" shows that nothing was laid over it.
        QCOMPARE(again.model->currentDraft().responseText, kept ? typed : QStringLiteral("stored answer"));
        QCOMPARE(again.model->currentDraft().revision, qint64(4));
        QCOMPARE(again.model->draftSaveState(),
                 restored ? PracticeDraftSaveState::unsaved : PracticeDraftSaveState::saved);
        again.repository.answer(kSave, savedDraftOf(itemID(1), typed, 5));
        // The clock is not moved here, so a save seen below went out at once and did not wait for
        // the usual pause.
        FakeQuizRepository::settle();
        const QList<QuizDraftSaveRequest> saves = again.saves();
        QCOMPARE(saves.size(), restored ? 1 : 0);
        if (restored) {
            QCOMPARE(saves.at(0).itemId, itemID(1));
            QCOMPARE(saves.at(0).responseText, typed);
            // The save names the revision the text was typed on. If the server had moved on
            // meanwhile, it could refuse the save as stale.
            QCOMPARE(saves.at(0).revision, qint64(4));
            QCOMPARE(again.model->draftSaveState(), PracticeDraftSaveState::saved);
            QVERIFY(again.model->unsentAnswers().isEmpty());
        }
    }

    // The time left is the deadline minus the server's time at receipt plus the local time passed
    // since, rounded up to whole seconds and never below zero. The two clocks are an hour apart in
    // each row, so mixing them gives a plainly wrong number.
    void countdown_data()
    {
        QTest::addColumn<QDateTime>("serverNow");
        QTest::addColumn<QDateTime>("receivedAt");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("deadline"); // invalid: none
        QTest::addColumn<qint64>("expected");    // -1: none
        const QDate day(2026, 3, 3);
        const QDateTime ten(day, QTime(10, 0), Qt::UTC);
        const QDateTime nine(day, QTime(9, 0), Qt::UTC);
        // The deadline is 10:05:00 by the server's clock. At 9:00:30 local time 30 seconds have
        // passed, so 270 remain, whereas subtracting the local time directly would give 3870.
        const QDateTime deadline = ten.addSecs(300);
        QTest::newRow("30 s after receipt") << ten << nine << nine.addSecs(30) << deadline << qint64(270);
        // 30.8 seconds have passed of 300, leaving 269.2, which rounds up to 270. Rounding up also
        // keeps the display from reaching 0 while the last half second in a row below is still
        // running.
        QTest::newRow("269.2 s left rounds up") << ten << nine << nine.addMSecs(30800) << deadline << qint64(270);
        QTest::newRow("exactly at the deadline") << ten << nine << nine.addSecs(300) << deadline << qint64(0);
        QTest::newRow("past the deadline") << ten << nine << nine.addSecs(400) << deadline << qint64(0);
        QTest::newRow("half a second left") << ten << nine << nine.addMSecs(299500) << deadline << qint64(1);
        // The local clock was set back by a minute, so the time passed would be -60. It counts as
        // 0, giving 300 rather than 360 seconds.
        QTest::newRow("local clock before the receipt") << ten << nine << nine.addSecs(-60) << deadline << qint64(300);
        QTest::newRow("no deadline") << ten << nine << nine << QDateTime() << qint64(-1);
    }
    // remainingSeconds takes the current time as an argument, so no clock has to run and each row
    // is a plain calculation.
    void countdown()
    {
        QFETCH(QDateTime, serverNow);
        QFETCH(QDateTime, receivedAt);
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, deadline);
        QFETCH(qint64, expected);
        Rig rig;
        // The row without a deadline relies on a session built with -1 having none of its own. The
        // other rows set theirs below.
        QuizAttemptSessionResponse session = practiceSessionOf(kAttempt, 3, -1);
        session.serverNow = serverNow;
        if (deadline.isValid())
            session.attempt.deadlineAt = deadline;
        // Set before the session is applied, because applySession reads this clock for the time of
        // receipt.
        rig.wallNow = receivedAt;
        rig.model->applySession(session);
        QCOMPARE(rig.model->remainingSeconds(now), expected < 0 ? std::nullopt : std::optional(expected));
    }
};

// As in the attempts tests, the moc include below belongs to the Q_OBJECT class defined in this
// source file.
TOVAN_TEST(WorkspaceQuizzesDraftsTest)

} // namespace quizzesdrafts_test

#include "tst_WorkspaceQuizzesDrafts.moc"
