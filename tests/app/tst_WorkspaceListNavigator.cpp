/*
 * Drives WorkspaceListNavigator through a Rig that joins it to a list model, a route store, a link
 * coordinator, a dashboard cache and a loading capsule, with fake repositories behind them. At the
 * start, resumeNavigation() loads the list, after which either a waiting link or the saved route
 * decides the place shown; the link goes first. Later moves change the history, save the route and
 * start or finish capsules. Directory refreshes fetch a new dashboard and write it to the cache
 * and the list together, unless they fail, are overtaken by a newer one or outlive the signed-in
 * state. Tests hold calls at gates to fix the order of such events.
 */
#include "ManualClock.h"
#include "TestRegistry.h"
#include "WorkspaceFakes.h"

#include "backend/TovanFailurePresentation.h"
#include "app/WorkspaceDirectoryRefreshError.h"
#include "app/WorkspaceListModel.h"
#include "app/WorkspaceListNavigator.h"
#include "app/routing/TovanNavigationRestorationStore.h"
#include "app/routing/TovanRouteCoordinator.h"
#include "backend/caches/HomeDashboardCache.h"
#include "foundation/Async.h"
#include "foundation/UserDefaults.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace tovan;

namespace workspacelistnavigatortest {
using namespace tovan::test;
using D = HomeDestination;

const QUuid wA = *uuid::parse(QString::fromLatin1(kA));
const QUuid wB = *uuid::parse(QString::fromLatin1(kB));
const QUuid wC = *uuid::parse(QString::fromLatin1(kC));
const QUuid nb = *uuid::parse(QStringLiteral("dddddddd-0000-4000-8000-000000000004"));
// The present moment for the navigator as well as for the store. Saved routes are stamped 60
// seconds before it, so their age is the same on whatever day the tests run.
const QDateTime fixedNow = QDateTime(QDate(2026, 2, 1), QTime(9, 0), Qt::UTC);

// The navigator is a member of the derived struct, so it is built after all that NavigatorRig
// holds and destroyed before it. Tests may also destroy it early, to stand for a view that is
// gone.
struct Rig : NavigatorRig {
    std::unique_ptr<WorkspaceListNavigator> navigator;

    Rig() { makeNavigator(); }
    void makeNavigator()
    {
        navigator = std::make_unique<WorkspaceListNavigator>(services([] { return fixedNow; }),
                                                             WorkspaceListNavigator::Account{kUser, "Ada", "ada"});
    }
    // Runs the start sequence to its end. Unless a test sets other answers, the list then holds
    // Alpha (wA) and Beta (wB) but not wC, which serves as the workspace this account cannot open.
    void resume() { awaitTask(navigator->resumeNavigation()); }
    // Reads the route back through the store, as a later start would, and gives std::nullopt when
    // none is stored. It passes wC too, although the list does not hold it.
    std::optional<TovanRouteDescriptor> saved() const { return store->load(kUser, {wA, wB, wC}, fixedNow); }
};

// Leaves the other fields at their defaults, so the result can be compared as a whole with a route
// read back from the store.
TovanRouteDescriptor routeTo(TovanRouteDescriptor::Kind kind, std::optional<QUuid> workspace = std::nullopt)
{
    TovanRouteDescriptor r;
    r.kind = kind;
    r.workspaceID = workspace;
    return r;
}

TovanNavigationLocation at(const D& d) { return TovanNavigationLocation::to(d); }
} // namespace workspacelistnavigatortest

class WorkspaceListNavigatorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A saved review in Alpha and a link to Beta compete for the first place shown. The link must
    // win, and the saved route must not be applied on top of it.
    void linkBeforeTheLoadWinsOverRestoration()
    {
        using namespace workspacelistnavigatortest;
        Rig rig;
        rig.store->save(routeTo(TovanRouteDescriptor::Kind::review, wA), kUser, fixedNow.addSecs(-60));
        // The link arrives before the list is loaded, so it can only be kept as pending. It
        // carries an id and no name; "Beta" in the final place comes from the list.
        rig.coordinator.handle(QUrl(QStringLiteral("tovan://workspace/%1?section=Sources").arg(kB)));
        QVERIFY(rig.coordinator.pending());
        QCOMPARE(rig.navigator->current(), TovanNavigationLocation::home()); // waits for the list
        rig.resume();
        QCOMPARE(rig.navigator->current(), at(D::workspace(wB, "Beta", WorkspaceSection::sources)));
        QCOMPARE(rig.coordinator.pending(), std::nullopt);
        // Stays false because the link took the turn: restoration did not run at all, which is
        // different from having run without a result.
        QVERIFY(!rig.navigator->restoredContinuity());
        QCOMPARE(rig.routeLoading->label(), QStringLiteral("Loading workspace"));
    }

    // A silent service at start: the saved rows stand in after a few seconds, and the saved place
    // is restored then, not when the request finally ends; the answer keeps that place.
    void restoresOnceTheSavedRowsStandIn()
    {
        using namespace workspacelistnavigatortest;
        Rig rig;
        Gate gate;
        rig.workspaces.fetchGate = &gate;
        rig.cache->save(dashboardWith({wA}), kUser);
        rig.store->save(routeTo(TovanRouteDescriptor::Kind::review, wA), kUser, fixedNow.addSecs(-60));
        auto resumed = begin(rig.navigator->resumeNavigation());
        QCOMPARE(rig.navigator->current(), TovanNavigationLocation::home());
        // The checks that follow do not wait, so the saved rows and the restored place must both
        // be there by the time advance() returns.
        rig.clock.advance(async::silentServicePatience);
        QVERIFY(rig.model->isShowingSavedWorkspaces());
        QVERIFY(rig.navigator->restoredContinuity());
        // Rows from the saved dashboard are named after the first four characters of the id, so
        // this name shows that the place was restored from them and not from the fresh list.
        const auto review = at(D::workspace(wA, uuid::lower(wA).left(4), WorkspaceSection::review));
        QCOMPARE(rig.navigator->current(), review);
        // The task of resumeNavigation() is still waiting for the service although the place has
        // been restored.
        QVERIFY(!*resumed);
        gate.release();
        QTRY_VERIFY(*resumed);
        QVERIFY(!rig.model->isShowingSavedWorkspaces());
        // Home and the review. A third entry would mean that the fresh answer had restored the
        // place a second time.
        QCOMPARE(rig.navigator->history().entries.size(), 2);
        // Compares the id alone, so the check does not depend on whether the entry carries the
        // saved name or the fresh one.
        QCOMPARE(rig.navigator->current().destination->workspaceID(), wA);
    }

    // Restoration has one turn for each navigator. After the user has gone home, another call must
    // not bring the review back.
    void restoresOnce()
    {
        using namespace workspacelistnavigatortest;
        Rig rig;
        rig.store->save(routeTo(TovanRouteDescriptor::Kind::review, wA), kUser, fixedNow.addSecs(-60));
        rig.resume();
        QCOMPARE(rig.navigator->current(), at(D::workspace(wA, "Alpha", WorkspaceSection::review)));
        QVERIFY(rig.navigator->restoredContinuity());
        rig.navigator->goHome();
        rig.navigator->restoreNavigationIfNeeded();
        QCOMPARE(rig.navigator->current(), TovanNavigationLocation::home());
        // Going home has replaced the saved review, so a later start would open home as well.
        QCOMPARE(rig.saved(), std::optional(routeTo(TovanRouteDescriptor::Kind::home)));
    }

    // The saved route leads to wC, which the list does not hold. Unlike a link that cannot be
    // opened, it leaves no notice, since the user asked for nothing; the turn still counts as
    // used.
    void restoredRouteIntoAGoneWorkspaceShowsNothing()
    {
        using namespace workspacelistnavigatortest;
        Rig rig;
        rig.store->save(routeTo(TovanRouteDescriptor::Kind::workspace, wC), kUser, fixedNow.addSecs(-60));
        rig.resume();
        QCOMPARE(rig.navigator->current(), TovanNavigationLocation::home());
        QCOMPARE(rig.coordinator.notice(), std::nullopt);
        QVERIFY(rig.navigator->restoredContinuity());
    }

    void unavailableLinkLeavesANotice_data()
    {
        using namespace workspacelistnavigatortest;
        QTest::addColumn<QString>("link");
        QTest::newRow("another account's workspace") << QStringLiteral("tovan://workspace/%1").arg(kC);
        // The source link names its workspace in the query. It is wC again, so it must be turned
        // down just like the plain workspace link.
        QTest::newRow("question without notebook in the list's workspace")
            << QStringLiteral("tovan://source/%1?workspace=%2").arg(kA, kC);
    }
    // A link that cannot be opened is used up, leaves a notice and does not move the user.
    void unavailableLinkLeavesANotice()
    {
        using namespace workspacelistnavigatortest;
        QFETCH(QString, link);
        Rig rig;
        rig.resume();
        // Moves away from home first. Otherwise a link that wrongly sent the user home could not
        // be told from one that changed nothing.
        rig.navigator->navigate(D::workspaces());
        // The list is loaded by now, so the link is decided within this call and the results can
        // be checked at once.
        rig.coordinator.handle(QUrl(link));
        QCOMPARE(rig.navigator->current(), at(D::workspaces()));
        QCOMPARE(rig.coordinator.pending(), std::nullopt);
        QCOMPARE(rig.coordinator.notice(), std::optional(TovanRouteCoordinator::unavailableNotice()));
        rig.navigator->dismissRouteNotice();
        QCOMPARE(rig.coordinator.notice(), std::nullopt);
    }

    // Compares the whole history, so a second home entry would be noticed although the current
    // place would look the same.
    void homeLinkAtHomeChangesNothing()
    {
        using namespace workspacelistnavigatortest;
        Rig rig;
        rig.resume();
        const auto before = rig.navigator->history();
        rig.coordinator.handle(QUrl(QStringLiteral("tovan://home")));
        QCOMPARE(rig.navigator->history(), before);
        QCOMPARE(rig.coordinator.notice(), std::nullopt);
        QVERIFY(!rig.routeLoading->isVisible());
    }

    // The first load fails, which leaves the link pending; retryLoad() fetches again and then
    // applies it.
    void retryAppliesTheLinkThatWaited()
    {
        using namespace workspacelistnavigatortest;
        Rig rig;
        rig.workspaces.fetchAnswers = {[]() -> QList<Workspace> { throw RailwayClientError::forbidden(); },
                                       [] { return QList{ws(kA, QStringLiteral("Alpha"), 3)}; }};
        // A route that would show the directory if it were restored, so the final place tells
        // which of the two was applied.
        rig.store->save(routeTo(TovanRouteDescriptor::Kind::workspaces), kUser, fixedNow.addSecs(-60));
        rig.coordinator.handle(QUrl(QStringLiteral("tovan://review/%1").arg(kA)));
        rig.resume();
        QVERIFY(std::holds_alternative<WorkspaceListModel::Failed>(rig.model->state()));
        // A failed load must not use up the link, as it says nothing about whether the workspace
        // exists.
        QVERIFY(rig.coordinator.pending());
        awaitTask(rig.navigator->retryLoad());
        QCOMPARE(rig.navigator->current(), at(D::workspace(wA, "Alpha", WorkspaceSection::review)));
        QCOMPARE(rig.coordinator.pending(), std::nullopt);
        // Restoration still had its turn skipped while the link waited; it stays for a later trigger.
        QVERIFY(!rig.navigator->restoredContinuity());
    }

    // The same failed start without a link: restoration waits for a list and then runs as part of
    // the retry.
    void retryRunsTheSkippedRestoration()
    {
        using namespace workspacelistnavigatortest;
        Rig rig;
        rig.workspaces.fetchAnswers = {[]() -> QList<Workspace> { throw RailwayClientError::forbidden(); },
                                       [] { return QList{ws(kA, QStringLiteral("Alpha"), 3)}; }};
        rig.store->save(routeTo(TovanRouteDescriptor::Kind::quizzes, wA), kUser, fixedNow.addSecs(-60));
        rig.resume();
        // The failed load has not spent the single turn of restoration, which the retry depends
        // on.
        QVERIFY(!rig.navigator->restoredContinuity());
        awaitTask(rig.navigator->retryLoad());
        QCOMPARE(rig.navigator->current(), at(D::workspace(wA, "Alpha", WorkspaceSection::quizzes)));
        QVERIFY(rig.navigator->restoredContinuity());
    }

    // Each destination with a capsule has its own token, while the capsule on screen belongs to
    // the latest move. Finishing a destination may end the capsule only if it still holds that
    // latest token.
    void capsuleLabelsAndTokens()
    {
        using namespace workspacelistnavigatortest;
        Rig rig;
        rig.resume();
        const D notebook = D::NotebookCanvas{wA, nb};
        rig.navigator->navigate(notebook);
        // A canvas gets the plain label; opening a workspace shows "Loading workspace" instead.
        QCOMPARE(rig.routeLoading->label(), QStringLiteral("Loading"));
        QVERIFY(rig.navigator->loadingToken(notebook));
        // The directory finishes its own capsule at once.
        rig.navigator->navigate(D::workspaces());
        QVERIFY(!rig.navigator->loadingToken(D::workspaces()));
        QVERIFY(rig.routeLoading->hasPendingCompletion());
        // A → B, A ready late: B's capsule stays, A's token goes.
        const D a = D::workspace(wA, "Alpha");
        const D b = D::workspace(wB, "Beta");
        rig.navigator->navigate(a);
        rig.navigator->navigate(b);
        // Kept for comparison: finishing A, or a place that was never opened, must leave this
        // token as the current one.
        const auto bToken = rig.navigator->loadingToken(b);
        rig.navigator->finishRouteLoading(a);
        QVERIFY(!rig.navigator->loadingToken(a));
        QCOMPARE(rig.routeLoading->currentToken(), bToken);
        QVERIFY(!rig.routeLoading->hasPendingCompletion());
        rig.navigator->finishRouteLoading(D::workspace(wC, "None")); // no entry: nothing
        QCOMPARE(rig.routeLoading->currentToken(), bToken);
        // Same place again: no capsule, no history entry.
        const auto history = rig.navigator->history();
        // Finishes B first, so that a token found after the repeated navigate(b) could only be a
        // new one.
        rig.navigator->finishRouteLoading(b);
        rig.navigator->navigate(b);
        QCOMPARE(rig.navigator->history(), history);
        QVERIFY(!rig.navigator->loadingToken(b));
        // Home shows none.
        rig.navigator->goHome();
        QVERIFY(!rig.navigator->loadingToken(D::workspaces()));
    }

    // Follows the history index through 0 (home), 1 (a) and 2 (b), and reads the stored route back
    // after moves forward and back, which must both be saved.
    void historyMovesAreSaved()
    {
        using namespace workspacelistnavigatortest;
        Rig rig;
        rig.resume();
        const D a = D::workspace(wA, "Alpha");
        const D b = D::Source{wB, "Beta", nb};
        rig.navigator->navigate(a);
        QCOMPARE(rig.saved(), std::optional(TovanRouteDescriptor::fromLocation(at(a))));
        rig.navigator->navigate(b);
        rig.navigator->goBack();
        QCOMPARE(rig.saved(), std::optional(TovanRouteDescriptor::fromLocation(at(a))));
        QVERIFY(rig.navigator->loadingToken(a));
        rig.navigator->goBack();
        QCOMPARE(rig.saved(), std::optional(routeTo(TovanRouteDescriptor::Kind::home)));
        QVERIFY(!rig.navigator->canGoBack());
        rig.navigator->goBack(); // at the start: nothing, nothing saved
        // Goes from home to a and then to b; the second step reaches the end of the history, so
        // canGoForward() turns false.
        rig.navigator->goForward();
        rig.navigator->goForward();
        QCOMPARE(rig.navigator->current(), at(b));
        QVERIFY(!rig.navigator->canGoForward());
        // Back twice, then somewhere else: home → C.
        rig.navigator->goBack();
        rig.navigator->goBack();
        // With the index at 0, a and b both lie ahead. Opening Gamma drops them, which leaves two
        // entries, home and Gamma, with the index at 1.
        rig.navigator->navigate(D::workspace(wC, "Gamma"));
        QCOMPARE(rig.navigator->history().entries.size(), 2);
        QCOMPARE(rig.navigator->history().index, 1);
    }

    // When a workspace reports a section while one of its sources is the current place, the entry
    // is rewritten in place. The saved route follows, but no new entry is made and no move is
    // reported.
    void aSectionMoveRestatesTheWorkspaceEntry()
    {
        using namespace workspacelistnavigatortest;
        Rig rig;
        rig.resume();
        QSignalSpy moved(rig.navigator.get(), &WorkspaceListNavigator::locationChanged);
        QSignalSpy restated(rig.navigator.get(), &WorkspaceListNavigator::currentRestated);
        rig.navigator->navigate(D::Source{wA, "Alpha", nb});
        // Opening the source has sent locationChanged; clearing the spy leaves only what the
        // section report sends.
        moved.clear();
        rig.navigator->recordWorkspaceSection(wA, WorkspaceSection::notes);
        const D notes = D::workspace(wA, "Alpha", WorkspaceSection::notes);
        QCOMPARE(rig.navigator->current(), at(notes));
        QCOMPARE(rig.saved(), std::optional(TovanRouteDescriptor::fromLocation(at(notes))));
        // A restated entry has its own signal, so a listener can update what it knows of the place
        // without building the screen again.
        QCOMPARE(restated.size(), 1);
        QCOMPARE(moved.size(), 0); // the screen shown stays
        // Home and the rewritten entry: the source has been replaced, not left behind the notes.
        QCOMPARE(rig.navigator->history().entries.size(), 2);
        // The same section again, another workspace, or a canvas of this one: nothing.
        rig.navigator->recordWorkspaceSection(wA, WorkspaceSection::notes);
        rig.navigator->recordWorkspaceSection(wB, WorkspaceSection::review);
        QCOMPARE(restated.size(), 1);
        rig.navigator->navigate(D::NotebookCanvas{wA, nb});
        rig.navigator->recordWorkspaceSection(wA, WorkspaceSection::review);
        // A canvas is a screen of its own, so a section reported by the workspace under it must
        // not take its place.
        QCOMPARE(rig.navigator->current(), at(D::NotebookCanvas{wA, nb}));
        QCOMPARE(restated.size(), 1);
        rig.navigator->goBack();
        // Going back reaches the notes and not the source that was opened first, as the rewritten
        // entry is the one kept in the history.
        QCOMPARE(rig.navigator->current(), at(notes));
    }

    // newWorkspace() goes through navigate() like a place but only opens a dialog, so history,
    // capsule and saved route must all stay untouched.
    void newWorkspaceOpensThePopupOnly()
    {
        using namespace workspacelistnavigatortest;
        Rig rig;
        rig.resume();
        // An error left from an earlier attempt, there to show that opening the dialog clears it.
        rig.model->setMutationError(QStringLiteral("old"));
        // Empties the store after the start, so that finding no route at the end proves the dialog
        // saved none.
        rig.store->clear(kUser);
        rig.navigator->navigate(D::newWorkspace());
        QVERIFY(rig.navigator->newWorkspacePresented());
        QCOMPARE(rig.model->mutationError(), std::nullopt);
        QCOMPARE(rig.navigator->history().entries.size(), 1);
        QVERIFY(!rig.routeLoading->isVisible());
        QCOMPARE(rig.saved(), std::nullopt);
        QVERIFY(rig.navigator->isDialogShown());
    }

    // Without a saved dashboard, search builds one from the loaded list; with a saved one it uses
    // that. The choice is made when the dialog opens and holds until it closes.
    void searchFallsBackToTheLoadedList()
    {
        using namespace workspacelistnavigatortest;
        Rig rig;
        rig.navigator->openSearch();
        QVERIFY(rig.navigator->searchDashboard());
        QVERIFY(rig.navigator->searchDashboard()->workspaces.isEmpty()); // the list is not loaded
        rig.navigator->closeSearch();
        rig.resume();
        rig.navigator->openSearch();
        // A copy, so the later comparison is with the dashboard as it was and not with the
        // navigator's own.
        const HomeDashboard fallback = *rig.navigator->searchDashboard();
        QCOMPARE(fallback.userName, QStringLiteral("Ada"));
        QCOMPARE(fallback.workspaces.size(), 2);
        QCOMPARE(fallback.workspaces[0].name, QStringLiteral("Alpha"));
        // The list has no activity time of its own to offer here, so updatedAt of the row stands
        // in; the 3 is the time Alpha has in the default list.
        QCOMPARE(fallback.workspaces[0].lastActivityAt, ws(kA, "", 3).updatedAt);
        QCOMPARE(fallback.workspaces[0].notebookCount, 0);
        QCOMPARE(fallback.fetchedAt, fixedNow);
        // Open again: the dialog keeps its dashboard, even when one is saved meanwhile.
        rig.cache->save(dashboardWith({wC}), kUser);
        rig.navigator->openSearch();
        QCOMPARE(*rig.navigator->searchDashboard(), fallback);
        rig.navigator->closeSearch();
        // Only a fresh opening, after closing, looks at the cache again and finds the dashboard
        // saved in the meantime.
        rig.navigator->openSearch();
        QCOMPARE(*rig.navigator->searchDashboard(), dashboardWith({wC}));
    }

    // A new workspace makes the saved dashboard out of date. It is removed, the revision goes up
    // by one, and the new workspace is opened.
    void creationRebuildsAndOpensTheWorkspace()
    {
        using namespace workspacelistnavigatortest;
        Rig rig;
        rig.resume();
        rig.cache->save(dashboardWith({wA}), kUser);
        const int revision = rig.navigator->dashboardRevision();
        // Gamma is not in the loaded list, so its name in the resulting place must come from the
        // workspace handed in.
        rig.navigator->didCreateWorkspace(ws(kC, QStringLiteral("Gamma"), 9));
        QCOMPARE(rig.cache->load(kUser), std::nullopt);
        QCOMPARE(rig.navigator->dashboardRevision(), revision + 1);
        QCOMPARE(rig.navigator->current(), at(D::workspace(wC, "Gamma")));
        QCOMPARE(rig.routeLoading->label(), QStringLiteral("Loading workspace"));
    }

    void directoryDidDelete_data()
    {
        QTest::addColumn<int>("scenario");
        QTest::addColumn<bool>("refreshed");
        QTest::addColumn<bool>("errorShown");
        QTest::newRow("gone from the fresh data") << 0 << true << false;
        QTest::newRow("still listed") << 1 << false << true;
        QTest::newRow("load fails") << 2 << false << true;
        QTest::newRow("list not loaded") << 3 << false << true;
    }
    // A deletion counts as refreshed only when the new dashboard no longer lists the workspace. In
    // the other scenarios the call returns false, shows an error and leaves cache, list and
    // revision as they were.
    void directoryDidDelete()
    {
        using namespace workspacelistnavigatortest;
        QFETCH(int, scenario);
        QFETCH(bool, refreshed);
        QFETCH(bool, errorShown);
        Rig rig;
        if (scenario != 3)
            rig.resume();
        // Lists both workspaces, so a cache that was replaced, cleared or left alone gives three
        // different results at the end.
        rig.cache->save(dashboardWith({wA, wB}), kUser);
        if (scenario == 0)
            rig.home.answers = {[] { return dashboardWith({wA}); }};
        if (scenario == 1)
            rig.home.answers = {[] { return dashboardWith({wA, wB}); }};
        if (scenario == 2)
            rig.home.answers = {[]() -> HomeDashboard { throw TransportError(TransportError::Kind::timedOut); }};
        // Taken just before the call, so that only changes made by the deletion itself are
        // compared.
        const int revision = rig.navigator->dashboardRevision();
        const auto listBefore = rig.model->state();
        QCOMPARE(awaitTask(rig.navigator->directoryDidDelete(wB)), refreshed);
        QCOMPARE(rig.navigator->directoryLoadError().has_value(), errorShown);
        if (refreshed) {
            QCOMPARE(rig.cache->load(kUser), std::optional(dashboardWith({wA})));
            // The list loses Beta without a fetch of its own being set up: the fresh dashboard,
            // which names only wA, decides which rows stay.
            QCOMPARE(rig.model->workspaces()->size(), 1);
            QCOMPARE(rig.navigator->dashboardRevision(), revision + 1);
            return;
        }
        QCOMPARE(rig.cache->load(kUser), std::optional(dashboardWith({wA, wB})));
        QCOMPARE(rig.model->state(), listBefore);
        QCOMPARE(rig.navigator->dashboardRevision(), revision);
        // Each failing scenario has its own cause: data that still lists the workspace, the error
        // of the request itself, or a list that was not loaded. The text shown must be the one
        // made from that cause.
        std::exception_ptr cause;
        if (scenario == 1)
            cause = std::make_exception_ptr(WorkspaceDirectoryRefreshError());
        else if (scenario == 2)
            cause = std::make_exception_ptr(TransportError(TransportError::Kind::timedOut));
        else
            cause = std::make_exception_ptr(TovanError(QStringLiteral("not loaded")));
        const TovanFailurePresentation expected(cause, QStringLiteral("your workspaces"));
        QCOMPARE(*rig.navigator->directoryLoadError(), expected.title + ". " + expected.message);
    }

    // A plain reload speaks of "your Home dashboard", while a refresh after a deletion speaks of
    // "your workspaces".
    void reloadFailureNamesTheHomeDashboard()
    {
        using namespace workspacelistnavigatortest;
        Rig rig;
        rig.resume();
        rig.home.answers = {[]() -> HomeDashboard { throw TransportError(TransportError::Kind::notConnectedToInternet); }};
        awaitTask(rig.navigator->reloadDirectory());
        const TovanFailurePresentation expected(TransportError(TransportError::Kind::notConnectedToInternet),
                                                QStringLiteral("your Home dashboard"));
        QCOMPARE(rig.navigator->directoryLoadError(), std::optional(expected.title + ". " + expected.message));
        // With an error shown, the loading view's task does not reload.
        awaitTask(rig.navigator->loadDirectoryIfNeeded());
        // Only the failed reload has asked the service; loadDirectoryIfNeeded() saw the error and
        // left the next attempt to the user.
        QCOMPARE(rig.home.calls, 1);
        // Nor with a saved dashboard.
        rig.cache->save(dashboardWith({wA}), kUser);
        awaitTask(rig.navigator->reloadDirectory()); // succeeds (default answer), clears the error
        QCOMPARE(rig.navigator->directoryLoadError(), std::nullopt);
        awaitTask(rig.navigator->loadDirectoryIfNeeded());
        // One call for each of the two reloads that ran. Neither call of loadDirectoryIfNeeded()
        // added one, first because of the error and then because of the saved dashboard.
        QCOMPARE(rig.home.calls, 2);
        // A reload before the list exists does nothing and reports nothing.
        rig.model->reset();
        awaitTask(rig.navigator->reloadDirectory());
        QCOMPARE(rig.navigator->directoryLoadError(), std::nullopt);
        QCOMPARE(rig.home.calls, 2);
    }

    // Two refreshes overlap and the one that began first ends last. Its answer still lists the
    // deleted Beta, so writing it would bring that workspace back.
    void anOlderRefreshEndingLastWritesNothing()
    {
        using namespace workspacelistnavigatortest;
        Rig rig;
        rig.resume();
        Gate first, second;
        // Gates and answers are matched to calls in order: the older refresh waits at first and
        // would get A and B, the newer waits at second and gets A only.
        rig.home.gates = {&first, &second};
        rig.home.answers = {[] { return dashboardWith({wA, wB}); }, [] { return dashboardWith({wA}); }};
        auto older = begin(rig.navigator->refreshDirectory(std::nullopt));
        auto newer = begin(rig.navigator->directoryDidDelete(wB));
        // Released in reverse, so the newer refresh has already written its result when the older
        // answer arrives.
        second.release();
        QTRY_VERIFY(newer->has_value());
        QCOMPARE(**newer, true);
        first.release();
        QTRY_VERIFY(older->has_value());
        // The overtaken refresh reports false, as it has written nothing, although its request
        // succeeded.
        QCOMPARE(**older, false);
        // The deleted workspace does not come back.
        QCOMPARE(rig.cache->load(kUser), std::optional(dashboardWith({wA})));
        QCOMPARE(rig.model->workspaces()->size(), 1);
        // Only the newer refresh has raised the revision, so views are told to rebuild once.
        QCOMPARE(rig.navigator->dashboardRevision(), 1);
    }

    void aRefreshEndingAfterSignOutWritesNothing_data()
    {
        QTest::addColumn<bool>("viewGone");
        QTest::newRow("view gone") << true;
        QTest::newRow("list reset") << false;
    }
    // The reload is waiting for its answer when the account goes away. Whatever arrives later must
    // not be written to the cache, where it would be found by the next start.
    void aRefreshEndingAfterSignOutWritesNothing()
    {
        using namespace workspacelistnavigatortest;
        QFETCH(bool, viewGone);
        Rig rig;
        rig.resume();
        Gate gate;
        rig.home.gates = {&gate};
        rig.home.answers = {[] { return dashboardWith({wA}); }};
        auto reload = begin(rig.navigator->reloadDirectory());
        // Destroys the navigator while its own reload is suspended, so what remains of that task
        // has to finish without it.
        if (viewGone)
            rig.navigator.reset();
        // Runs in both rows: signing out resets the list whether or not the view is still there.
        rig.model->reset();
        gate.release();
        // The gate is a local variable, so the reload has to end before the function returns.
        QTRY_VERIFY(*reload);
        QCOMPARE(rig.cache->load(kUser), std::nullopt);
    }

    // Checks that the openers turn their arguments into the right place, and how the settings and
    // diagnostics flags follow each other.
    void openersAndGapCallbacks()
    {
        using namespace workspacelistnavigatortest;
        Rig rig;
        rig.resume();
        rig.navigator->openWorkspace(wA, "Alpha", WorkspaceSection::sources);
        QCOMPARE(rig.navigator->current(), at(D::workspace(wA, "Alpha", WorkspaceSection::sources)));
        // The two optional ids are empty here and must stay empty in the place that opens, not be
        // filled from the workspace.
        rig.navigator->exploreQuizGap(wA, "Alpha", QuizGapAction{std::nullopt, wC, nb, std::nullopt, "Why?"});
        QCOMPARE(rig.navigator->current(), at(D(D::QuizGap{wA, "Alpha", nb, std::nullopt, wC, std::nullopt, "Why?"})));
        // The fields stand in another order in the place than in the action: wB comes first in the
        // action but after wC in the place. Different ids make a mix-up of the two visible.
        rig.navigator->exploreQuizGap(wA, "Alpha", QuizGapAction{wB, wC, nb, wA, "How?"});
        QCOMPARE(rig.navigator->current(), at(D(D::QuizGap{wA, "Alpha", nb, wA, wC, wB, "How?"})));
        // Settings and diagnostics.
        rig.navigator->openSettings();
        QVERIFY(rig.navigator->isDialogShown());
        // Showing the diagnostics closes the settings in the same step. The diagnostics do not
        // count for isDialogShown(), which is therefore false again afterwards.
        rig.navigator->showDiagnosticsFromSettings();
        QVERIFY(!rig.navigator->showingSettings());
        QVERIFY(rig.navigator->showingDiagnostics());
        QVERIFY(!rig.navigator->isDialogShown());
    }
};

TOVAN_TEST(WorkspaceListNavigatorTest)
#include "tst_WorkspaceListNavigator.moc"
