/*
 * Tests how the quizzes model loads its overview: which phases it passes through, what it writes
 * to the cache, and what is left on screen and on disk when a load fails, is overtaken or is
 * cancelled. Each test builds its own Rig, which joins the model to a scripted repository, a cache
 * and a store for the remembered attempt. Replies marked as held wait for release(), which lets a
 * test look at the model in mid-load or deliver two replies in the wrong order. The failure rules
 * sit in one table, whose rows give the state before, the error and the state after.
 */
#include "QuizModelRig.h"
#include "TestRegistry.h"

#include "backend/RailwayClientError.h"
#include "foundation/TovanError.h"

#include <QSignalSpy>
#include <QTest>

using namespace tovan;
using namespace tovan::test;
using namespace tovan::test::quizmodel;

namespace quizzesloading_test {

// Wraps errors of different classes in one type, so they can share a table column.
// make_exception_ptr stores the static type E, so pass the concrete error and not a reference to a
// base class, or the model would see only the base.
template <typename E> std::exception_ptr errorOf(E e) { return std::make_exception_ptr(std::move(e)); }

QString phaseName(const WorkspaceQuizzesPhase& phase) { return WorkspaceQuizzesPhase::caseName(phase.kind); }

// Expected for no connection, a timeout and an unknown host alike. It promises a visible list, so
// it fits only rows that end with one.
const QString kOffline = QStringLiteral("You’re offline. Showing your saved assessment list.");
// Shared by the upgrade-required error and by an unsupported contract other than the assessment
// one.
const QString kServerContract =
    QStringLiteral("Update required — this version of Tovan doesn’t support the server data contract.");

// The overview: its load phases, the cache, each failure's text and what survives it, stale and
// cancelled loads.
class WorkspaceQuizzesLoadingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Follows a first load step by step: loading is announced while the fetch waits and no
    // overview exists yet, then the reply brings the overview, the loaded phase and the cached
    // copy.
    void firstLoadGoesThroughLoadingAndCaches()
    {
        Rig rig;
        QCOMPARE(phaseName(rig.model->phase()), QStringLiteral("idle"));
        QStringList phases;
        // The slot reads the phase back from the model, so the model has to store the new phase
        // before it emits the signal.
        connect(rig.model.get(), &WorkspaceQuizzesModel::phaseChanged, this,
                [&] { phases.append(phaseName(rig.model->phase())); });
        rig.repository.answer(QStringLiteral("snapshot"), snapshotOf(), true);
        rig.run(rig.model->load(false));
        QCOMPARE(phases, QStringList{QStringLiteral("loading")});
        QVERIFY(!rig.model->snapshot());
        // value(0) gives a default Call when none was made, so a missing fetch fails the
        // comparison instead of running off the list. For this kind of call, quizSetID carries the
        // workspace id.
        QCOMPARE(rig.repository.callsOf(QStringLiteral("snapshot")).value(0).quizSetID, kWorkspace);

        QVERIFY(rig.repository.release(QStringLiteral("snapshot")));
        QCOMPARE(phases, (QStringList{QStringLiteral("loading"), QStringLiteral("loaded")}));
        QCOMPARE(rig.model->snapshot(), std::optional(snapshotOf()));
        // Spelled out in full because the key is a storage format: a change in its prefix, in the
        // order of the ids or in their lower case would leave saved copies unreachable.
        const QString key = QStringLiteral("tovan.account-cache.auth-rls-cache-v1.assessment-v1.snapshot."
                                           "0a0a0a0a-0000-4000-8000-0000000000aa.a0a0a0a0-0000-4000-8000-00000000000a");
        QVERIFY(rig.defaults->contains(key));
        QCOMPARE(rig.cache.load(kAccount, kWorkspace), std::optional(snapshotOf()));
    }

    // With an overview on screen the phase is refreshing and not loading. snapshotChanged follows
    // the content: it is emitted for the first overview, not for an equal one, and again once an
    // assessment has been removed.
    void reloadRefreshesAndNotifiesOnlyOnChange()
    {
        Rig rig;
        QSignalSpy snapshots(rig.model.get(), &WorkspaceQuizzesModel::snapshotChanged);
        rig.loadWith(snapshotOf());
        QCOMPARE(snapshots.count(), 1);

        // Connected after the first load, so the list holds the reload's phases only.
        QStringList phases;
        connect(rig.model.get(), &WorkspaceQuizzesModel::phaseChanged, this,
                [&] { phases.append(phaseName(rig.model->phase())); });
        rig.loadWith(snapshotOf());
        QCOMPARE(phases, (QStringList{QStringLiteral("refreshing"), QStringLiteral("loaded")}));
        QCOMPARE(snapshots.count(), 1); // an equal overview is stored silently

        WorkspaceQuizSnapshot changed = snapshotOf();
        changed.savedAssessments.removeLast();
        rig.loadWith(changed);
        QCOMPARE(snapshots.count(), 2);
    }

    // A cached copy is a fallback for failed loads, not a preview. While the fetch waits, the
    // model must show neither the saved overview nor a refreshing phase, just as if the cache were
    // empty.
    void cachedCopyIsNotShownBeforeTheFetch()
    {
        Rig rig;
        QVERIFY(rig.cache.save(snapshotOf(), kAccount));
        // Differs from the cached copy, so the check at the end can tell the reply from the cache.
        rig.repository.answer(QStringLiteral("snapshot"), snapshotOf({quizAssessment()}), true);
        rig.run(rig.model->load(false));
        QVERIFY(!rig.model->snapshot());
        QCOMPARE(phaseName(rig.model->phase()), QStringLiteral("loading"));
        rig.repository.release(QStringLiteral("snapshot"));
        QCOMPARE(rig.model->snapshot()->savedAssessments.size(), 1);
    }

    // In each row an overview left on screen goes with stale and none with failed, and the cache
    // ends up holding a copy exactly when the screen does. The error decides whether the overview
    // may be kept, and the state before decides whether there is one to keep.
    void loadFailures_data()
    {
        QTest::addColumn<bool>("shownBefore"); // an earlier load put an overview on screen (and in the cache)
        QTest::addColumn<bool>("cachedBefore"); // only the cache holds one
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<QString>("phase");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("snapshotAfter");
        QTest::addColumn<bool>("cacheAfter");

        const auto offline = errorOf(TransportError(TransportError::Kind::notConnectedToInternet));
        const auto tls = errorOf(TransportError(TransportError::Kind::secureConnectionFailed));
        // The two server errors differ only in the last argument, whether a retry may help. The
        // code picks the text first; this flag matters only for codes without a rule of their own.
        const auto retryable = errorOf(RailwayClientError::server(QStringLiteral("busy"), QStringLiteral("x"), true));
        const auto fatal = errorOf(RailwayClientError::server(QStringLiteral("busy"), QStringLiteral("x"), false));
        const auto gone = errorOf(RailwayClientError::server(QStringLiteral("not_found"), QStringLiteral("x"), false));
        const auto undecodable =
            errorOf(DecodingError(DecodingError::Kind::keyNotFound, QStringLiteral("savedAssessments"), {}));
        const auto tooLarge = errorOf(TransportError(TransportError::Kind::dataLengthExceedsMaximum));
        const QString kTooLarge =
            QStringLiteral("Answer too large. The server’s answer for this assessment was larger than Tovan accepts.");

        // The cached copy is read only after the fetch has failed, and it is then shown as stale.
        QTest::newRow("offline, cached: the cached list, stale")
            << false << true << offline << "stale" << kOffline << true << true;
        QTest::newRow("offline, nothing cached: the presentation's text")
            << false << false << offline << "failed" << "You’re offline. Reconnect to load this assessment." << false
            << false;
        QTest::newRow("timed out while shown: offline text")
            << true << false << errorOf(TransportError(TransportError::Kind::timedOut)) << "stale" << kOffline << true
            << true;
        QTest::newRow("host not found while shown: offline text")
            << true << false << errorOf(TransportError(TransportError::Kind::cannotFindHost)) << "stale" << kOffline
            << true << true;
        // A failed handshake does not mean that the device is offline, so the notice falls back to
        // the general text while the list is kept.
        QTest::newRow("TLS failure while shown: stale, not called offline")
            << true << false << tls << "stale" << "Couldn’t load assessments." << true << true;
        QTest::newRow("bad server response while shown: stale, not called offline")
            << true << false << errorOf(TransportError(TransportError::Kind::badServerResponse)) << "stale"
            << "Couldn’t load assessments." << true << true;
        QTest::newRow("TLS failure, cached: the saved list comes back under the notice")
            << false << true << tls << "stale" << "Couldn’t load assessments." << true << true;
        QTest::newRow("retryable server error while shown")
            << true << false << retryable << "stale"
            << "The assessment service is temporarily unavailable. Showing your saved assessment list." << true << true;
        // The text says that the saved list is being shown, so the cached copy has to be restored
        // before the text is chosen.
        QTest::newRow("retryable server error, cached: the cached list counts as shown")
            << false << true << retryable << "stale"
            << "The assessment service is temporarily unavailable. Showing your saved assessment list." << true << true;
        // The same text serves this row and the next; only the phase and the overview depend on
        // whether something was there to keep.
        QTest::newRow("non-retryable server error while shown: list kept under the notice")
            << true << false << fatal << "stale" << "Service unavailable. Tovan’s service couldn’t complete assessments."
            << true << true;
        QTest::newRow("non-retryable server error, nothing shown or saved")
            << false << false << fatal << "failed" << "Service unavailable. Tovan’s service couldn’t complete assessments."
            << false << false;
        // These codes say that the data no longer exists, so keeping the list or the cached copy
        // would bring back assessments that are gone.
        QTest::newRow("not_found clears list and cache")
            << true << false << gone << "failed" << "These assessments are no longer available." << false << false;
        // Marked as retryable, yet still cleared: the code outranks the flag.
        QTest::newRow("deleted clears list and cache")
            << true << false << errorOf(RailwayClientError::server(QStringLiteral("deleted"), {}, true)) << "failed"
            << "These assessments are no longer available." << false << false;
        // Also marked as retryable, but this code has its own text. The fault lies with the
        // deployment and not with the data, so the list is kept.
        QTest::newRow("schema missing while shown: list kept")
            << true << false << errorOf(RailwayClientError::server(QStringLiteral("assessment_schema_missing"), {}, true))
            << "stale" << "Assessments are unavailable because the required server schema is not deployed." << true
            << true;
        // With no match by exact code, the error is treated like any other retryable one and the
        // list survives, unlike in the not_found row.
        QTest::newRow("code compared exactly: NOT_FOUND is another code")
            << true << false << errorOf(RailwayClientError::server(QStringLiteral("NOT_FOUND"), {}, true)) << "stale"
            << "The assessment service is temporarily unavailable. Showing your saved assessment list." << true << true;
        // Losing access is stricter than losing the connection: the saved copy is deleted as well,
        // so a later offline load cannot bring it back.
        QTest::newRow("unauthorized, cached: never shown, cache deleted")
            << false << true << errorOf(RailwayClientError::unauthorized()) << "failed"
            << "This assessment data is unavailable to your account." << false << false;
        QTest::newRow("forbidden while shown: cleared")
            << true << false << errorOf(RailwayClientError::forbidden()) << "failed"
            << "This assessment data is unavailable to your account." << false << false;
        // The next three rows give one error and one text over three starting states: shown, only
        // cached, and nothing at all.
        QTest::newRow("upgrade required while shown: list kept")
            << true << false << errorOf(RailwayClientError::upgradeRequired({}, {})) << "stale" << kServerContract
            << true << true;
        QTest::newRow("upgrade required, cached: the saved list comes back")
            << false << true << errorOf(RailwayClientError::upgradeRequired({}, {})) << "stale" << kServerContract
            << true << true;
        QTest::newRow("upgrade required, nothing saved")
            << false << false << errorOf(RailwayClientError::upgradeRequired({}, {})) << "failed" << kServerContract
            << false << false;
        QTest::newRow("invalid response while shown: list kept")
            << true << false << errorOf(RailwayClientError::invalidResponse()) << "stale"
            << "Assessments returned unsupported data. Try again after updating Tovan." << true << true;
        QTest::newRow("assessment contract while shown: list kept")
            << true << false << errorOf(RailwayClientError::unsupportedAssessmentContract()) << "stale"
            << "Update required — this version of Tovan doesn’t support the assessment contract." << true << true;
        // Only the assessment contract has a text of its own; a mismatch in another contract reads
        // like a required upgrade.
        QTest::newRow("another contract while shown: list kept")
            << true << false << errorOf(RailwayClientError::unsupportedReviewContract()) << "stale" << kServerContract
            << true << true;
        QTest::newRow("answer too large while shown: list kept")
            << true << false << tooLarge << "stale" << kTooLarge << true << true;
        QTest::newRow("answer too large, cached: the saved list comes back")
            << false << true << tooLarge << "stale" << kTooLarge << true << true;
        QTest::newRow("answer too large, nothing saved")
            << false << false << tooLarge << "failed" << kTooLarge << false << false;
        // The text depends on the list here: this one says that it is being shown, while the next
        // row, with nothing to show, advises trying later.
        QTest::newRow("provider down while shown")
            << true << false << errorOf(RailwayClientError::generationFailed({})) << "stale"
            << "The AI provider is temporarily unavailable. Showing your saved assessment list." << true << true;
        QTest::newRow("provider down, nothing shown")
            << false << false << errorOf(RailwayClientError::generationFailed({})) << "failed"
            << "AI provider unavailable. Your saved assessments are safe; try again later." << false << false;
        // An unreadable reply is no reason to drop an overview that was read correctly before.
        QTest::newRow("undecodable reply while shown: list kept, fallback text")
            << true << false << undecodable << "stale" << "Couldn’t load assessments." << true << true;
    }
    // Sets up the row's starting state, lets one load fail and then checks the phase and its text,
    // the overview, the cache, the remembered attempt, the session error and the route.
    void loadFailures()
    {
        QFETCH(bool, shownBefore);
        QFETCH(bool, cachedBefore);
        QFETCH(std::exception_ptr, error);
        QFETCH(QString, phase);
        QFETCH(QString, text);
        QFETCH(bool, snapshotAfter);
        QFETCH(bool, cacheAfter);

        Rig rig;
        // loadWith() fills the screen and the cache together, whereas the save below fills only
        // the cache, as if the app had just started.
        if (shownBefore)
            rig.loadWith(snapshotOf());
        if (cachedBefore)
            QVERIFY(rig.cache.save(snapshotOf(), kAccount));
        // A load failure never touches the remembered attempt.
        const QuizRestorationState record = recordOf(kQuiz, kAttempt, QuizRestorationState::Route::immediateQuiz);
        QVERIFY(rig.store.save(record));
        // Load failures belong to the phase and its text. sessionError is for a single assessment
        // and must not be emitted here.
        QSignalSpy errors(rig.model.get(), &WorkspaceQuizzesModel::sessionErrorChanged);

        // Appended to the script directly because the row's error is already wrapped as an
        // exception_ptr. The entry is not held, so the load fails within the run below.
        rig.repository.scripts[QStringLiteral("snapshot")].append({nullptr, error, false});
        rig.run(rig.model->load(false));

        QCOMPARE(phaseName(rig.model->phase()), phase);
        QCOMPARE(rig.model->phase().text, text);
        QCOMPARE(rig.model->snapshot().has_value(), snapshotAfter);
        // In the cached rows this also shows that the overview came back from the cache with its
        // content intact.
        if (snapshotAfter)
            QCOMPARE(*rig.model->snapshot(), snapshotOf());
        QCOMPARE(rig.cache.load(kAccount, kWorkspace).has_value(), cacheAfter);
        QCOMPARE(rig.store.load(kAccount, kWorkspace), std::optional(record));
        QCOMPARE(errors.count(), 0);
        QCOMPARE(rig.model->route(), WorkspaceQuizRoute::list);
    }

    // The older load may end either way; both endings must be ignored once a newer load has begun.
    void supersededLoadsChangeNothing_data()
    {
        QTest::addColumn<bool>("olderFails");
        QTest::newRow("older reply arrives last") << false;
        QTest::newRow("older failure arrives last") << true;
    }
    // Stopping the older fetch is not enough, since a reply can already be on its way. The model
    // therefore also has to recognise a late result as belonging to an older request and drop it
    // whole.
    void supersededLoadsChangeNothing()
    {
        QFETCH(bool, olderFails);
        Rig rig;
        rig.repository.honoursStop = false; // the older reply still arrives
        // Forbidden is the telling choice: acted upon, it would clear both the overview and the
        // cache, so the checks at the end would notice. The other row's late reply carries a
        // different list for the same reason.
        if (olderFails)
            rig.repository.fail(QStringLiteral("snapshot"), RailwayClientError::forbidden(), true);
        else
            rig.repository.answer(QStringLiteral("snapshot"), snapshotOf({quizAssessment()}), true);
        rig.repository.answer(QStringLiteral("snapshot"), snapshotOf(), true);
        rig.run(rig.model->load(false));
        // Each load takes a new request id, which marks the result that still counts.
        const QUuid firstToken = rig.model->snapshotRequestID();
        rig.run(rig.model->load(false));
        QVERIFY(rig.model->snapshotRequestID() != firstToken);
        // The newer load stopped the older fetch.
        QVERIFY(rig.repository.callsOf(QStringLiteral("snapshot")).at(0).stop.stop_requested());
        QVERIFY(!rig.repository.callsOf(QStringLiteral("snapshot")).at(1).stop.stop_requested());

        // Index 1 is the newer call; the older one is left waiting and is delivered last.
        QVERIFY(rig.repository.releaseAt(QStringLiteral("snapshot"), 1));
        QCOMPARE(rig.model->snapshot(), std::optional(snapshotOf()));
        // Counts from the moment the newer overview is in place, so a single change caused by the
        // late result fails the test.
        QSignalSpy changes(rig.model.get(), &WorkspaceQuizzesModel::changed);
        QVERIFY(rig.repository.release(QStringLiteral("snapshot")));
        QCOMPARE(changes.count(), 0);
        QCOMPARE(rig.model->snapshot(), std::optional(snapshotOf()));
        QCOMPARE(phaseName(rig.model->phase()), QStringLiteral("loaded"));
        QVERIFY(rig.cache.load(kAccount, kWorkspace));
    }

    // The phase column is the one the load had reached when it was stopped, which depends on
    // whether an overview was already there.
    void cancelledLoadLeavesItsPhase_data()
    {
        QTest::addColumn<bool>("shownBefore");
        QTest::addColumn<QString>("phase");
        QTest::newRow("first load") << false << "loading";
        QTest::newRow("refresh") << true << "refreshing";
    }
    // Cancelling through the caller's token is not a failure: the model emits nothing, keeps its
    // overview and stays in the phase it was in. A caller that cancels must therefore expect
    // loading or refreshing to remain.
    void cancelledLoadLeavesItsPhase()
    {
        QFETCH(bool, shownBefore);
        QFETCH(QString, phase);
        Rig rig;
        if (shownBefore)
            rig.loadWith(snapshotOf());
        std::stop_source stop;
        // No reply is scripted for this call, so it waits until the stop arrives.
        rig.run(rig.model->load(false, stop.get_token()));
        QCOMPARE(rig.repository.waiting(QStringLiteral("snapshot")), 1);
        QSignalSpy changes(rig.model.get(), &WorkspaceQuizzesModel::changed);
        stop.request_stop();
        FakeQuizRepository::settle();
        QCOMPARE(rig.repository.waiting(), 0);
        QCOMPARE(changes.count(), 0);
        QCOMPARE(phaseName(rig.model->phase()), phase);
        QCOMPARE(rig.model->snapshot().has_value(), shownBefore);
    }

    // The overview itself is what makes a further fetch unnecessary. The last check counts calls
    // of all kinds, so the second run must not reach the repository in any way.
    void loadIfNeededFetchesOnlyWithoutAnOverview()
    {
        Rig rig;
        rig.repository.answer(QStringLiteral("snapshot"), snapshotOf());
        rig.run(rig.model->loadIfNeeded());
        QCOMPARE(rig.repository.callsOf(QStringLiteral("snapshot")).size(), 1);
        rig.run(rig.model->loadIfNeeded());
        QCOMPARE(rig.repository.calls.size(), 1);
    }

    // The load can outlive the model, so whatever runs after the reply must check that the model
    // still exists before it touches the model or writes to the cache.
    void modelGoneBeforeTheReply()
    {
        Rig rig;
        // Lets the reply through even if the fetch is told to stop when the model goes away;
        // otherwise the late path would not be exercised.
        rig.repository.honoursStop = false;
        rig.repository.answer(QStringLiteral("snapshot"), snapshotOf(), true);
        rig.run(rig.model->load(true));
        rig.model.reset();
        QVERIFY(rig.repository.release(QStringLiteral("snapshot")));
        // Nothing was written for a model that no longer exists.
        QVERIFY(!rig.cache.load(kAccount, kWorkspace));
    }

    // The stored position is clamped to the list: with 5 items, 7 becomes 4 and -3 becomes 0. With
    // no items the index is still 0, although nothing is there.
    void currentItem_data()
    {
        QTest::addColumn<int>("items");
        QTest::addColumn<qint64>("position");
        QTest::addColumn<qint64>("index");
        QTest::addColumn<bool>("hasItem");
        QTest::newRow("within") << 5 << qint64(2) << qint64(2) << true;
        QTest::newRow("past the end: the last") << 5 << qint64(7) << qint64(4) << true;
        QTest::newRow("negative: the first") << 5 << qint64(-3) << qint64(0) << true;
        QTest::newRow("no items: index 0, no item") << 0 << qint64(3) << qint64(0) << false;
    }
    // Because index 0 is also the answer for an empty session, callers have to test currentItem()
    // for null and not rely on the index.
    void currentItem()
    {
        QFETCH(int, items);
        QFETCH(qint64, position);
        QFETCH(qint64, index);
        QFETCH(bool, hasItem);
        Rig rig;
        QVERIFY(!rig.model->currentItem());
        // Applied directly, without a repository call, so positions outside the list can be tried.
        rig.model->applySession(sessionOf(kPractice, kAttempt, QuizDeliveryMode::practiceTest, items, position));
        QCOMPARE(rig.model->currentIndex(), index);
        QCOMPARE(rig.model->currentItem() != nullptr, hasItem);
        if (hasItem)
            QCOMPARE(rig.model->currentItem()->id, itemID(int(index)));
    }
};

TOVAN_TEST(WorkspaceQuizzesLoadingTest)

} // namespace quizzesloading_test

#include "tst_WorkspaceQuizzesLoading.moc"
