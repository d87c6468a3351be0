// The signed-in root as the application builds it, over one fake server that is both the Supabase
// service (session, workspaces table) and the backend (capabilities, home projection).

#include "AppEnvironmentRig.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "WorkspaceFakes.h"

#include "home/view/HomeDashboardView.h"
#include "app/RootView.h"
#include "app/TovanRouteNotice.h"
#include "app/WorkspaceDirectoryLoadingView.h"
#include "app/WorkspaceListModel.h"
#include "app/WorkspaceListView.h"
#include "canvas/view/NotebookCanvasView.h"
#include "backend/RailwayClientError.h"
#include "backend/TovanFailurePresentation.h"
#include "contracts/account/APICapabilitiesResponse.h"
#include "contracts/home/HomeDashboardProjectionEnvelope.h"
#include "app/WorkspaceDirectoryRefreshError.h"
#include "workspaces/view/WorkspaceDirectoryView.h"
#include "workspaces/model/WorkspaceExperienceModel.h"
#include "workspaces/view/WorkspaceExperienceView.h"
#include "ui-kit/ContentUnavailableView.h"
#include "ui-kit/RouteLoadingOverlay.h"
#include "ui-kit/TovanCreationPopup.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace tovan;

namespace signedinroottest {
using namespace tovan::test;
using D = HomeDestination;

// Each constant is dereferenced straight after parsing, so its text must be a valid UUID. Alpha
// and Beta are the two workspaces the fake table answers; wC is the id the table doesn't list,
// which makes a link to it unavailable.
const QUuid wA = *uuid::parse(QString::fromLatin1(kA));
const QUuid wB = *uuid::parse(QString::fromLatin1(kB));
const QUuid wC = *uuid::parse(QString::fromLatin1(kC));
const QUuid nb = *uuid::parse(QStringLiteral("dddddddd-0000-4000-8000-000000000004"));

// Builds one table row as a JSON object. Only id, name and update time vary, so the same helper
// serves both the list answer and the read-back of a created row. The caller adds the array
// brackets when it needs a list.
QByteArray row(const QString& id, const QString& name, const char* updated)
{
    QJsonObject o{{QStringLiteral("id"), id},
                  {QStringLiteral("name"), name},
                  {QStringLiteral("gradient_index"), 0},
                  {QStringLiteral("created_at"), QStringLiteral("2026-01-01T00:00:00+00:00")},
                  {QStringLiteral("updated_at"), QString::fromLatin1(updated)}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Alpha updated last, then Beta: the table's order.
QByteArray alphaAndBeta()
{
    return "[" + row(QString::fromLatin1(kA), QStringLiteral("Alpha"), "2026-01-03T00:00:00+00:00") + ","
         + row(QString::fromLatin1(kB), QStringLiteral("Beta"), "2026-01-02T00:00:00+00:00") + "]";
}

// The body goes through the application's own envelope type, so it keeps to the contract the
// client decodes. The workspaces passed in are the ones the projection lists, and the cache checks
// compare against the same dashboardWith() value.
FakeReply projection(const QList<QUuid>& workspaces)
{
    HomeDashboardProjectionEnvelope e{1, QStringLiteral("home-projection-v1"), QStringLiteral("America/Los_Angeles"),
                                      dashboardWith(workspaces)};
    return FakeReply::json(200, e.encode().toJson());
}

// Gives the text a failure should show by running the error through the same presentation class,
// in the form "title. message". A test using it checks which error and which subject reached the
// screen, not fixed wording. The template keeps the concrete type of the error, because
// make_exception_ptr stores the static type it is given.
template <typename E> QString failureText(const E& error, const QString& subject)
{
    const TovanFailurePresentation p(std::make_exception_ptr(error), subject);
    return p.title + QStringLiteral(". ") + p.message;
}

// The account's server: the table answers Alpha and Beta, the projection lists both, a created row
// is read back as it was sent. Scripted answers go first.
struct Rig {
    // Members are destroyed in reverse order, so root, declared last, goes first, while the
    // environment and server its widgets rely on still exist. Keep this order when adding members.
    TestEnvironment t;
    // Each queued answer is used for one request and then removed; an empty queue means the
    // default answer. With one failure queued, the first load fails and the next one succeeds.
    QList<FakeReply> workspaceAnswers;
    QList<FakeReply> homeAnswers;
    // Unlike the queues this is not used up: while it is set, every POST to the workspaces table
    // gets it.
    std::optional<FakeReply> createAnswer;
    std::unique_ptr<QWidget> root;

    Rig()
    {
        // Starts with a stored session whose token "a0" is the one later expected in the
        // Authorization header. A failed start ends the whole run, since a check macro in a
        // constructor would only return from it and let the test go on with half a rig.
        if (!t.start(sessionJson("a0", "r0", inAnHour()), true))
            qFatal("no fake server");
        t.server.route("GET", "/v1/capabilities", FakeReply::json(200, apiCapabilitiesJson()));
        // The handlers read the queues when a request arrives, not when they are registered, so a
        // test can queue answers at any time before the request. They hold a pointer to this rig,
        // which therefore must not move.
        t.server.route("GET", "/rest/v1/workspaces", [this](const RecordedRequest&) {
            return workspaceAnswers.isEmpty() ? FakeReply::json(200, alphaAndBeta()) : workspaceAnswers.takeFirst();
        });
        t.server.route("GET", "/v1/projections/home", [this](const RecordedRequest&) {
            return homeAnswers.isEmpty() ? projection({wA, wB}) : homeAnswers.takeFirst();
        });
        t.server.route("POST", "/rest/v1/workspaces", [this](const RecordedRequest& r) {
            if (createAnswer)
                return *createAnswer;
            // Echoes the id and name the client sent, so what the list shows afterwards can be
            // traced to the request. The update time is a day after Alpha's, which makes the
            // created row the newest.
            const QJsonObject sent = QJsonDocument::fromJson(r.body).object();
            return FakeReply::json(201, row(sent.value(QStringLiteral("id")).toString(),
                                            sent.value(QStringLiteral("name")).toString(), "2026-01-04T00:00:00+00:00"));
        });
    }
    AppEnvironment& env() const { return *t.environment; }
    WorkspaceListModel& list() const { return *t.environment->workspaceList(); }
    RouteLoadingCoordinator& capsule() const { return *t.environment->routeLoading(); }

    // The application's root, shown; its signed-in screen once the stored session is handled.
    WorkspaceListView* show()
    {
        // The root view is made without a parent, so the unique_ptr is its only owner.
        root.reset(t.environment->makeRootView(nullptr));
        root->resize(980, 680);
        root->show();
        root->activateWindow();
        [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(root.get()); // shortcuts need it
        // The cast is unchecked and relies on makeRootView() building a RootView. The signed-in
        // screen appears only after the event loop has run, hence the wait; a timeout, or a screen
        // of another type, gives null, which callers must check.
        auto* rootView = static_cast<RootView*>(root.get());
        if (!QTest::qWaitFor([rootView] { return rootView->signedInRoot() != nullptr; }))
            return nullptr;
        return qobject_cast<WorkspaceListView*>(rootView->signedInRoot());
    }
    WorkspaceListView* showLoaded()
    {
        WorkspaceListView* view = show();
        if (!view || !QTest::qWaitFor([view] { return view->content() == WorkspaceListView::Content::loaded; }))
            return nullptr;
        // The home dashboard's own first load ends before a test queues its answers.
        if (!QTest::qWaitFor([view] {
                // The current screen is looked up on each poll because it can be replaced during
                // the wait. If a link or a restoration led somewhere other than Home, there is no
                // home load to wait for and the check passes at once.
                auto* home = qobject_cast<HomeDashboardView*>(view->currentScreen());
                return !home || !home->model()->isLoading();
            }))
            return nullptr;
        return view;
    }
    QString screenTitle(WorkspaceListView* view) const
    {
        // Tells the screen by its widget type, not by text on it. Any other screen gives an empty
        // string, so a comparison with a title fails.
        if (qobject_cast<WorkspaceDirectoryView*>(view->currentScreen()))
            return QStringLiteral("Workspaces");
        if (qobject_cast<HomeDashboardView*>(view->currentScreen()))
            return QStringLiteral("Home");
        return {};
    }
    // The workspace the workspace screen on show is for, named as the list names it.
    QString screenWorkspace(WorkspaceListView* view) const
    {
        auto* workspace = qobject_cast<WorkspaceExperienceView*>(view->currentScreen());
        if (!workspace)
            return {};
        // The list must be loaded here, as its workspaces are dereferenced without a check. A
        // workspace screen whose id is not in the list gives an empty name, so a match also shows
        // that the list knows the workspace.
        for (const Workspace& w : *list().workspaces())
            if (w.id == workspace->model()->workspaceID())
                return w.name;
        return {};
    }
    int requestsTo(const QByteArray& method, const QByteArray& path) const
    {
        // Counts all matching requests since the server started, on exact method and path. Tests
        // that care about one step take the count before it and compare the difference, because
        // the home screen also asks for the projection.
        int n = 0;
        for (const RecordedRequest& r : t.server.requests())
            n += r.method == method && r.path == path ? 1 : 0;
        return n;
    }
    RecordedRequest lastRequestTo(const QByteArray& method, const QByteArray& path) const
    {
        // Later matches overwrite earlier ones, so the newest remains. With no match a default
        // request comes back, and its empty body parses to an empty JSON object.
        RecordedRequest found;
        for (const RecordedRequest& r : t.server.requests())
            if (r.method == method && r.path == path)
                found = r;
        return found;
    }
    std::optional<TovanRouteDescriptor> saved() const
    {
        // Reads the account's last place straight from the store rather than through the
        // navigator. The ids are passed in by hand, so the result doesn't depend on what the list
        // has loaded.
        return t.environment->navigationRestoration().load(accountA, {wA, wB, wC}, QDateTime::currentDateTimeUtc());
    }
    void saveRoute(TovanRouteDescriptor::Kind kind, std::optional<QUuid> workspace) const
    {
        TovanRouteDescriptor r;
        r.kind = kind;
        r.workspaceID = workspace;
        // Stamped a minute in the past, so the saved place is older than anything the test does
        // next. It has to be saved before the root is shown, or the one restoration has nothing to
        // find.
        t.environment->navigationRestoration().save(r, accountA, QDateTime::currentDateTimeUtc().addSecs(-60));
    }
};

// Wraps a destination as a location, the form in which the navigator reports its current place.
TovanNavigationLocation at(const D& d) { return TovanNavigationLocation::to(d); }
} // namespace signedinroottest

// The test data table below has a FakeReply column, and such columns go through Qt's meta-type
// system. The macro has to stand outside every namespace, with the full type name, ahead of the
// first use.
Q_DECLARE_METATYPE(tovan::test::FakeReply)

class SignedInRootTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void loadsTheTableThenShowsHome()
    {
        using namespace signedinroottest;
        Rig rig;
        FakeReply slow = FakeReply::json(200, alphaAndBeta());
        slow.delayMs = 400; // long enough to see the loading state
        rig.workspaceAnswers = {slow};
        WorkspaceListView* view = rig.show();
        QVERIFY(view);
        // This comparison depends on the 400 ms delay: show() returns as soon as the signed-in
        // screen exists, while the table's answer is still held back. Without the delay the list
        // could already be loaded here.
        QCOMPARE(view->content(), WorkspaceListView::Content::loading);
        auto* progress = view->findChild<QLabel*>(QStringLiteral("progressLabel"));
        QVERIFY(progress && progress->isVisible());
        QCOMPARE(progress->text(), QStringLiteral("Loading your workspaces…"));
        QTRY_COMPARE(view->content(), WorkspaceListView::Content::loaded);
        QCOMPARE(rig.screenTitle(view), QStringLiteral("Home"));
        QCOMPARE(rig.list().workspaces()->size(), 2);
        QCOMPARE(rig.list().workspaces()->first().name, QStringLiteral("Alpha"));
        // The handshake, then the table with the session's token.
        QCOMPARE(rig.requestsTo("GET", "/v1/capabilities"), 1);
        QCOMPARE(rig.requestsTo("GET", "/rest/v1/workspaces"), 1);
        for (const RecordedRequest& r : rig.t.server.requests())
            if (r.path == "/rest/v1/workspaces")
                QCOMPARE(r.header("Authorization"), QByteArray("Bearer a0"));
        // Nothing moved, so nothing was saved.
        QCOMPARE(rig.saved(), std::nullopt);
    }

    // A failed load; "Try Again" (Return) loads again, and once loaded runs the route steps the
    // failure skipped: the link that waited, or else the one restoration.
    void tryAgainRunsTheSkippedRouteSteps_data()
    {
        using namespace signedinroottest;
        QTest::addColumn<FakeReply>("failure");
        QTest::addColumn<bool>("linkWaits");
        // Two ways to fail: the server's own 500, and a 200 whose row has the number 7 where the
        // name should be text. Each row queues one answer, so the retry gets the default Alpha and
        // Beta.
        QTest::newRow("table refuses, a link waits") << FakeReply::json(500, "{}") << true;
        QTest::newRow("a row that doesn't decode, restoration waits")
            << FakeReply::json(200, "[{\"id\":\"" + QByteArray(kA) + "\",\"name\":7}]") << false;
    }
    void tryAgainRunsTheSkippedRouteSteps()
    {
        using namespace signedinroottest;
        QFETCH(FakeReply, failure);
        QFETCH(bool, linkWaits);
        Rig rig;
        rig.workspaceAnswers = {failure};
        // Saved in both rows on purpose. When a link waits, this place must lose to it; when none
        // does, it is where the retry has to lead.
        rig.saveRoute(TovanRouteDescriptor::Kind::quizzes, wA);
        WorkspaceListView* view = rig.show();
        QVERIFY(view);
        QTRY_COMPARE(view->content(), WorkspaceListView::Content::failed);
        QCOMPARE(view->failureView()->title(), QStringLiteral("Couldn’t load workspaces"));
        QCOMPARE(view->failureView()->symbolName(), QStringLiteral("wifi.exclamationmark"));
        // The state is read as Failed without a check and std::get throws for any other state, so
        // the wait for the failed content above has to come first.
        QCOMPARE(view->failureView()->description(), std::get<WorkspaceListModel::Failed>(rig.list().state()).message);
        QVERIFY(view->failureView()->description().contains(QStringLiteral("your workspaces")));
        QVERIFY(view->failureView()->actionButton()->isVisible());
        if (linkWaits) {
            // The link carries only ids: the source in the path and Beta in the query. The name
            // "Beta" in the expected destination can therefore come only from the list, which is
            // why the link can't be applied yet.
            rig.env().handleRouteURL(QUrl(QStringLiteral("tovan://source/%1?workspace=%2").arg(uuid::lower(nb), kB)));
            QVERIFY(rig.env().routeCoordinator()->pending()); // the list is not loaded: it waits
        }
        QTest::keyClick(view->failureView(), Qt::Key_Return);
        QTRY_COMPARE(view->content(), WorkspaceListView::Content::loaded);
        // The failed load plus one retry make two; a third request would mean that something else
        // had loaded the list as well.
        QCOMPARE(rig.requestsTo("GET", "/rest/v1/workspaces"), 2);
        // The explicit D gives both branches of the conditional the same type. With a link the
        // result is Beta's source; without one it is Alpha's quizzes, as saved above.
        const D expected = linkWaits ? D(D::Source{wB, "Beta", nb}) : D::workspace(wA, "Alpha", WorkspaceSection::quizzes);
        QTRY_COMPARE(view->navigator()->current(), at(expected));
        QCOMPARE(rig.env().routeCoordinator()->pending(), std::nullopt);
        QCOMPARE(view->navigator()->restoredContinuity(), !linkWaits);
        QCOMPARE(rig.screenWorkspace(view), expected.workspaceName().value());
    }

    void aLinkBeforeTheLoadIsAppliedAfterItInsteadOfTheRestoration()
    {
        using namespace signedinroottest;
        Rig rig;
        rig.saveRoute(TovanRouteDescriptor::Kind::review, wA);
        // Handled before any root exists, so the coordinator has to hold the link until the list
        // is loaded. The saved review of Alpha competes with it and must not be used.
        rig.env().handleRouteURL(QUrl(QStringLiteral("tovan://workspace/%1?section=Sources").arg(kB)));
        WorkspaceListView* view = rig.showLoaded();
        QVERIFY(view);
        const D linked = D::workspace(wB, "Beta", WorkspaceSection::sources);
        QTRY_COMPARE(view->navigator()->current(), at(linked));
        QCOMPARE(rig.env().routeCoordinator()->pending(), std::nullopt);
        QVERIFY(!view->navigator()->restoredContinuity());
        QCOMPARE(rig.capsule().label(), QStringLiteral("Loading workspace"));
        QCOMPARE(rig.screenWorkspace(view), QStringLiteral("Beta"));
        // The linked place is saved as the account's last place.
        QCOMPARE(rig.saved(), std::optional(TovanRouteDescriptor::fromLocation(at(linked))));
    }

    void anUnavailableLinkLeavesTheNoticeAndEscapeDismissesIt()
    {
        using namespace signedinroottest;
        Rig rig;
        WorkspaceListView* view = rig.showLoaded();
        QVERIFY(view);
        // The list is loaded, so the link is settled inside the call: nothing stays pending, and
        // the history must be the same as this copy.
        const auto before = view->navigator()->history();
        rig.env().handleRouteURL(QUrl(QStringLiteral("tovan://workspace/%1").arg(kC))); // not this account's
        QCOMPARE(view->navigator()->history(), before);
        QCOMPARE(rig.env().routeCoordinator()->pending(), std::nullopt);
        QVERIFY(view->routeNotice());
        QCOMPARE(view->routeNotice()->message(),
                 QStringLiteral("That destination is unavailable to this account or no longer exists."));
        QVERIFY(view->routeNotice()->isVisible());
        // While a dialog is up, Escape closes the dialog and the notice stays.
        view->navigator()->openSearch();
        QTest::keyClick(view, Qt::Key_Escape);
        QVERIFY(!view->navigator()->searchDashboard());
        QVERIFY(rig.env().routeCoordinator()->notice());
        view->navigator()->navigate(D::newWorkspace());
        QVERIFY(view->newWorkspacePopup());
        // The popup gets focus only after the event loop has run. The next key goes to the focused
        // widget, as a real key press would, so sending it earlier could reach the screen behind
        // and dismiss the notice instead.
        QTRY_VERIFY(view->newWorkspacePopup()->hasFocus() || view->newWorkspacePopup()->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!view->navigator()->newWorkspacePresented());
        QVERIFY(rig.env().routeCoordinator()->notice());
        QVERIFY(view->routeNotice()->isVisible());
        // Then Escape dismisses the notice.
        QTest::keyClick(view, Qt::Key_Escape);
        // The coordinator drops the notice at once, but its widget goes a little later, so the
        // check on the view has to wait.
        QCOMPARE(rig.env().routeCoordinator()->notice(), std::nullopt);
        QTRY_VERIFY(!view->routeNotice());
    }

    void restoresOnceAndSavesEveryMove()
    {
        using namespace signedinroottest;
        Rig rig;
        rig.saveRoute(TovanRouteDescriptor::Kind::review, wA);
        WorkspaceListView* view = rig.showLoaded();
        QVERIFY(view);
        WorkspaceListNavigator& n = *view->navigator();
        const D restored = D::workspace(wA, "Alpha", WorkspaceSection::review);
        QTRY_COMPARE(n.current(), at(restored));
        QVERIFY(n.restoredContinuity());
        // Home, then back: saved each time. The restoration is not made again.
        n.goHome();
        QCOMPARE(rig.saved(), std::optional(TovanRouteDescriptor::fromLocation(TovanNavigationLocation::home())));
        n.restoreNavigationIfNeeded();
        QCOMPARE(n.current(), TovanNavigationLocation::home());
        // Back and forward are saved like any other move. From Home, back stores Alpha's review
        // again and forward stores Home again, so the store follows the current place and not the
        // newest history entry.
        n.goBack();
        QCOMPARE(n.current(), at(restored));
        QCOMPARE(rig.saved(), std::optional(TovanRouteDescriptor::fromLocation(at(restored))));
        n.goForward();
        QCOMPARE(rig.saved(), std::optional(TovanRouteDescriptor::fromLocation(TovanNavigationLocation::home())));
        QCOMPARE(rig.screenTitle(view), QStringLiteral("Home"));
    }

    // Capsule labels through the real screen, and another place of the same kind getting a new screen.
    void everyMoveShowsItsCapsuleAndANewScreen()
    {
        using namespace signedinroottest;
        Rig rig;
        WorkspaceListView* view = rig.showLoaded();
        QVERIFY(view);
        WorkspaceListNavigator& n = *view->navigator();
        auto* overlay = view->findChild<RouteLoadingOverlay*>();
        QVERIFY(overlay);
        // Two destinations of the same kind that differ only in the workspace: the case in which a
        // screen could wrongly be kept and go on showing the first one's content.
        const D a = D::workspace(wA, "Alpha");
        const D b = D::workspace(wB, "Beta");
        n.navigate(a);
        QVERIFY(rig.capsule().isVisible());
        QCOMPARE(rig.capsule().label(), QStringLiteral("Loading workspace"));
        // The workspace screen reports ready once its first load returned: then only the
        // completion delay is left.
        QTRY_VERIFY(!n.loadingToken(a));
        QVERIFY(rig.capsule().hasPendingCompletion());
        // A QPointer turns null when its widget is destroyed. The new screen must be there right
        // after the move, while the old one may be deleted later, hence one immediate check and
        // one that waits.
        QPointer<QWidget> first = view->currentScreen();
        n.navigate(b);
        QVERIFY(view->currentScreen() != first);
        QTRY_VERIFY(!first);
        QCOMPARE(rig.screenWorkspace(view), QStringLiteral("Beta"));
        // A ready report of A arriving late touches nothing of B's.
        const auto token = rig.capsule().currentToken();
        // readyAction() hands back a callable, run here after the move to B, as a slow screen of A
        // would do. The capsule must still hold the token it had before the call, or B's loading
        // would end too early.
        n.readyAction(a)();
        QCOMPARE(rig.capsule().currentToken(), token);
        n.navigate(D::Question{wA, nb, nb});
        QCOMPARE(rig.capsule().label(), QStringLiteral("Loading"));
        // A question opens the notebook's own screen.
        QVERIFY(qobject_cast<NotebookCanvasView*>(view->currentScreen()));
        QCOMPARE(view->currentScreen()->windowTitle(), QStringLiteral("Notebook"));
        n.navigate(D::workspaces());
        // Arriving at the directory leaves no token waiting for a ready report, so the capsule has
        // only its completion delay to run.
        QVERIFY(!n.loadingToken(D::workspaces()));
        QVERIFY(rig.capsule().hasPendingCompletion());
        // The capsule is drawn above the content, inside the signed-in screen.
        QCOMPARE(overlay->parentWidget(), view);
    }

    void searchOpensOnTheSavedDashboardOrTheFallback()
    {
        using namespace signedinroottest;
        Rig rig;
        WorkspaceListView* view = rig.showLoaded();
        QVERIFY(view);
        // Nothing saved yet: the dashboard the home screen loaded is dropped.
        rig.env().homeDashboardCache().clear(accountA);
        WorkspaceListNavigator& n = *view->navigator();
        n.openSearch();
        QVERIFY(n.searchDashboard());
        // With the cache empty, the dashboard is put together from the loaded list, in the table's
        // order: two workspaces, with Beta at index 1.
        QCOMPARE(n.searchDashboard()->workspaces.size(), 2);
        QCOMPARE(n.searchDashboard()->workspaces[1].name, QStringLiteral("Beta"));
        QCOMPARE(n.searchDashboard()->userName, QStringLiteral("Learner")); // from learner@example.com
        QVERIFY(view->searchDialog() && view->searchDialog()->isVisible());
        QVERIFY(view->isContentBlurred());
        QTest::keyClick(view, Qt::Key_Escape);
        QVERIFY(!n.searchDashboard());
        QTRY_VERIFY(!view->searchDialog());
        QVERIFY(!view->isContentBlurred());
        // Once the directory has saved the projection, search uses it.
        awaitTask(n.reloadDirectory());
        n.openSearch();
        // The cached dashboard is dereferenced without a check, so this relies on the awaited
        // reload having saved one.
        QCOMPARE(*n.searchDashboard(), *rig.env().homeDashboardCache().load(accountA));
    }

    void creatingAWorkspaceOpensIt()
    {
        using namespace signedinroottest;
        Rig rig;
        WorkspaceListView* view = rig.showLoaded();
        QVERIFY(view);
        WorkspaceListNavigator& n = *view->navigator();
        // Fills the cache first; without a saved dashboard, the later check that creation clears
        // it would prove nothing. The revision is read only after this, because a reload raises it
        // as well.
        awaitTask(n.reloadDirectory());
        QVERIFY(rig.env().homeDashboardCache().load(accountA));
        const int revision = n.dashboardRevision();
        const auto history = n.history();
        n.navigate(D::newWorkspace());
        QCOMPARE(n.history(), history); // a request, not a place
        QCOMPARE(rig.saved(), std::nullopt);
        TovanCreationPopup* popup = view->newWorkspacePopup();
        QVERIFY(popup && popup->isVisible());
        QVERIFY(view->isContentBlurred());
        popup->setName(QStringLiteral("  Cell biology "));
        // Read before submitting, since the popup goes away on success. The same id is sent as the
        // new row's id, and the opened destination and the first entry of the list are checked
        // against it.
        const QUuid look = popup->appearanceID();
        popup->submit();
        QTRY_VERIFY(!n.newWorkspacePresented());
        const QJsonObject sent = QJsonDocument::fromJson(rig.lastRequestTo("POST", "/rest/v1/workspaces").body).object();
        // The spaces typed around the name are gone from the request: "  Cell biology " was
        // entered and "Cell biology" is sent.
        QCOMPARE(sent.value(QStringLiteral("name")).toString(), QStringLiteral("Cell biology"));
        QCOMPARE(*uuid::parse(sent.value(QStringLiteral("id")).toString()), look);
        QCOMPARE(rig.env().homeDashboardCache().load(accountA), std::nullopt);
        QCOMPARE(n.dashboardRevision(), revision + 1);
        QCOMPARE(n.current(), at(D::workspace(look, "Cell biology")));
        QCOMPARE(rig.capsule().label(), QStringLiteral("Loading workspace"));
        QCOMPARE(rig.screenWorkspace(view), QStringLiteral("Cell biology"));
        QCOMPARE(rig.list().workspaces()->first().id, look);
        QVERIFY(!view->isContentBlurred());
    }

    void aFailedCreationKeepsThePopupWithItsError()
    {
        using namespace signedinroottest;
        Rig rig;
        // The server's own message must not reach the user: the popup is expected to show its
        // fixed text, not "insert failed".
        rig.createAnswer = FakeReply::json(500, "{\"message\":\"insert failed\"}");
        WorkspaceListView* view = rig.showLoaded();
        QVERIFY(view);
        WorkspaceListNavigator& n = *view->navigator();
        n.navigate(D::newWorkspace());
        TovanCreationPopup* popup = view->newWorkspacePopup();
        QVERIFY(popup);
        popup->setName(QStringLiteral("Chemistry"));
        popup->submit();
        QTRY_VERIFY(!popup->isCreating());
        QVERIFY(n.newWorkspacePresented());
        QCOMPARE(popup->errorLabel()->text(),
                 QStringLiteral("The workspace couldn’t be created. Check your connection and try again."));
        // isVisibleTo() asks whether the label would show if the popup were shown, so the answer
        // doesn't depend on the state of the window.
        QVERIFY(popup->errorLabel()->isVisibleTo(popup));
        QCOMPARE(popup->name(), QStringLiteral("Chemistry"));
        QVERIFY(popup->createButton()->isEnabled());
        QCOMPARE(n.current(), TovanNavigationLocation::home());
        // Escape closes without creating; opening again shows no error.
        QTest::keyClick(popup, Qt::Key_Escape);
        QTRY_VERIFY(!n.newWorkspacePresented());
        // The one POST is the attempt that failed; closing with Escape must not send another.
        QCOMPARE(rig.requestsTo("POST", "/rest/v1/workspaces"), 1);
        n.navigate(D::newWorkspace());
        QTRY_VERIFY(view->newWorkspacePopup() && view->newWorkspacePopup()->isVisible());
        QVERIFY(!view->newWorkspacePopup()->errorLabel()->isVisibleTo(view->newWorkspacePopup()));
        QCOMPARE(rig.list().mutationError(), std::nullopt);
    }

    void theDirectoryLoadsItsDashboardOnce()
    {
        using namespace signedinroottest;
        Rig rig;
        WorkspaceListView* view = rig.showLoaded();
        QVERIFY(view);
        // Queued only after showLoaded(), because the home screen's first load would otherwise
        // take the 403 meant for the directory. The saved dashboard is cleared as well, since with
        // one the loading view would not appear.
        rig.homeAnswers = {FakeReply::json(403, "{}")};
        rig.env().homeDashboardCache().clear(accountA); // what the home screen loaded
        WorkspaceListNavigator& n = *view->navigator();
        n.navigate(D::workspaces());
        auto* loading = qobject_cast<WorkspaceDirectoryLoadingView*>(view->currentScreen());
        QVERIFY(loading);
        QVERIFY(loading->progressView()->isVisible());
        QCOMPARE(loading->progressView()->findChild<QLabel*>(QStringLiteral("progressLabel"))->text(),
                 QStringLiteral("Refreshing workspaces…"));
        QTRY_VERIFY(loading->errorMessage());
        QVERIFY(loading->failureView()->isVisible());
        QCOMPARE(loading->failureView()->title(), QStringLiteral("Couldn’t refresh workspaces"));
        const QString reloadText = failureText(RailwayClientError::forbidden(), QStringLiteral("your Home dashboard"));
        QCOMPARE(loading->failureView()->description(), reloadText);
        QCOMPARE(n.directoryLoadError(), std::optional(reloadText));
        // Coming back with the error shown does not reload; only the home screen loads its own.
        const int beforeHome = rig.requestsTo("GET", "/v1/projections/home");
        n.goHome();
        n.goBack();
        // Looked up again, because the moves away and back may have replaced the screen the old
        // pointer refers to.
        loading = qobject_cast<WorkspaceDirectoryLoadingView*>(view->currentScreen());
        QVERIFY(loading && loading->errorMessage());
        QTRY_COMPARE(rig.requestsTo("GET", "/v1/projections/home"), beforeHome + 1);
        // Try Again clears the error, reloads, and the saved dashboard replaces the loading view.
        const int revision = n.dashboardRevision();
        const int beforeRetry = rig.requestsTo("GET", "/v1/projections/home");
        QTest::keyClick(loading->failureView(), Qt::Key_Return);
        QTRY_COMPARE(rig.screenTitle(view), QStringLiteral("Workspaces"));
        // The queued 403 has been used up by now, so the retry gets the default projection and
        // costs exactly one request.
        QCOMPARE(rig.requestsTo("GET", "/v1/projections/home"), beforeRetry + 1);
        QCOMPARE(n.directoryLoadError(), std::nullopt);
        QCOMPARE(n.dashboardRevision(), revision + 1);
        QCOMPARE(rig.env().homeDashboardCache().load(accountA), std::optional(dashboardWith({wA, wB})));
        // A new revision builds the directory (and home) anew.
        QPointer<QWidget> directory = view->currentScreen();
        awaitTask(n.reloadDirectory());
        QTRY_VERIFY(!directory);
        QCOMPARE(rig.screenTitle(view), QStringLiteral("Workspaces"));
        // With a saved dashboard the loading view is not shown and the directory fetches nothing on
        // arrival; the home screen passed on the way loads its own.
        const int beforeArrival = rig.requestsTo("GET", "/v1/projections/home");
        n.goHome();
        n.navigate(D::workspaces());
        QCOMPARE(rig.screenTitle(view), QStringLiteral("Workspaces"));
        // Leaves time for an unwanted request to reach the server. The home screen may be left
        // before its own request goes out, so zero or one is accepted; two would mean that the
        // directory had fetched too.
        QTest::qWait(300);
        QVERIFY(rig.requestsTo("GET", "/v1/projections/home") <= beforeArrival + 1);
    }

    // The directory's after-delete refresh, by what the fresh projection says.
    void directoryDidDelete_data()
    {
        // The number selects the setup and the expected error in the test body, so rows and switch
        // must change together. The second column is the result the refresh task should give.
        QTest::addColumn<int>("scenario");
        QTest::addColumn<bool>("refreshed");
        QTest::newRow("gone from the projection") << 0 << true;
        QTest::newRow("still listed") << 1 << false;
        QTest::newRow("projection refused") << 2 << false;
        QTest::newRow("list not loaded") << 3 << false;
        QTest::newRow("list reset before the projection arrives") << 4 << false;
    }
    void directoryDidDelete()
    {
        using namespace signedinroottest;
        QFETCH(int, scenario);
        QFETCH(bool, refreshed);
        Rig rig;
        WorkspaceListView* view = rig.showLoaded();
        QVERIFY(view);
        WorkspaceListNavigator& n = *view->navigator();
        const int homeRequestsBefore = rig.requestsTo("GET", "/v1/projections/home");
        // Saves both workspaces first, so that a refresh which fails but still touches the cache
        // is noticed.
        rig.env().homeDashboardCache().save(dashboardWith({wA, wB}), accountA);
        // Only scenario 0 leaves Beta out and only scenario 2 refuses. The others list both; in
        // scenario 3 the answer stays unused, because no request is expected there.
        FakeReply answer = scenario == 0 ? projection({wA}) : scenario == 2 ? FakeReply::json(403, "{}") : projection({wA, wB});
        if (scenario == 4)
            answer.delayMs = 200; // the list is reset while the projection is on its way
        rig.homeAnswers = {answer};
        // Comes before the two snapshots below, so in scenario 3 the state that must stay
        // unchanged is the reset one.
        if (scenario == 3)
            rig.list().reset();
        const int revision = n.dashboardRevision();
        const auto listBefore = rig.list().state();
        auto task = n.directoryDidDelete(wB);
        if (scenario == 4)
            rig.list().reset();
        QCOMPARE(awaitTask(std::move(task)), refreshed);
        if (refreshed) {
            // On success everything moves together: Beta leaves the cache and the list, no error
            // remains, and the revision rises by one. The return keeps this case away from the
            // checks below, which expect nothing to have changed.
            QCOMPARE(rig.env().homeDashboardCache().load(accountA), std::optional(dashboardWith({wA})));
            QCOMPARE(rig.list().workspaces()->size(), 1);
            QCOMPARE(rig.list().workspaces()->first().id, wA);
            QCOMPARE(n.directoryLoadError(), std::nullopt);
            QCOMPARE(n.dashboardRevision(), revision + 1);
            return;
        }
        QCOMPARE(rig.env().homeDashboardCache().load(accountA), std::optional(dashboardWith({wA, wB})));
        QCOMPARE(n.dashboardRevision(), revision);
        // Scenario 4 is left out because its snapshot was taken before the test itself reset the
        // list.
        if (scenario != 4)
            QCOMPARE(rig.list().state(), listBefore);
        // An unloaded list ends the refresh before anything is sent, so scenario 3 counts no
        // request; the others count one, even when its result is discarded.
        QCOMPARE(rig.requestsTo("GET", "/v1/projections/home") - homeRequestsBefore, scenario == 3 ? 0 : 1);
        const QString subject = QStringLiteral("your workspaces");
        switch (scenario) {
        case 1: QCOMPARE(n.directoryLoadError(), std::optional(failureText(WorkspaceDirectoryRefreshError(), subject))); break;
        case 2: QCOMPARE(n.directoryLoadError(), std::optional(failureText(RailwayClientError::forbidden(), subject))); break;
        case 3:
            QVERIFY(n.directoryLoadError());
            QVERIFY(n.directoryLoadError()->startsWith(QStringLiteral("Couldn’t load your workspaces. ")));
            break;
        default: QCOMPARE(n.directoryLoadError(), std::nullopt); // superseded: it writes nothing at all
        }
    }
};

// The class declares Q_OBJECT in a .cpp file, so its generated meta-object code has to be included
// after the class definition. Qt Test finds the test slots through it.
TOVAN_TEST(SignedInRootTest)
#include "tst_SignedInRoot.moc"
