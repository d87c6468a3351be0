/*
 * Drives the root view of the workspace list through a real window, with fake repositories behind
 * it and a navigator and route coordinator beside it. A test queues the answers or gates first,
 * then shows the view, waits for its content state, and moves on through the navigator, a link or
 * a key press. Checks made right after a call prove that an effect is immediate, while the QTRY
 * checks run the event loop for loads, fades and deferred deletes. Two small helpers hold the
 * backdrop's blur and count a card's paints, so that the order of drawing and blurring can be
 * checked without timing.
 */
#include "AnnouncementLog.h"
#include "AnimationDriving.h"
#include "ManualClock.h"
#include "ScreenServicesRig.h"
#include "TestRegistry.h"
#include "WorkspaceFakes.h"

#include "home/model/HomeDashboardModel.h"
#include "home/view/HomeDashboardView.h"
#include "home/view/TovanBreadcrumb.h"
#include "home/view/TovanGlobalHeader.h"
#include "app/TovanRouteNotice.h"
#include "app/WorkspaceDirectoryLoadingView.h"
#include "app/WorkspaceListModel.h"
#include "app/WorkspaceListView.h"
#include "settings/view/TovanSettingsDialog.h"
#include "app/destinations/DestinationScreens.h"
#include "app/routing/TovanNavigationRestorationStore.h"
#include "app/routing/TovanRouteCoordinator.h"
#include "backend/caches/HomeDashboardCache.h"
#include "canvas/model/NotebookCanvasModel.h"
#include "canvas/view/NotebookCanvasView.h"
#include "canvas/view/panels/DetachedSourceWindow.h"
#include "foundation/UserDefaults.h"
#include "ui-kit/BlurredBackdrop.h"
#include "ui-kit/ContentUnavailableView.h"
#include "ui-kit/OpenTovanSettingsAction.h"
#include "ui-kit/TovanCreationPopup.h"
#include "ui-kit/TovanMotionPreference.h"
#include "workspaces/model/WorkspaceExperienceModel.h"
#include "workspaces/view/WorkspaceDirectoryView.h"
#include "workspaces/view/WorkspaceExperienceView.h"

#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <utility>

using namespace tovan;

namespace workspacelistviewtest {
using namespace tovan::test;
using D = HomeDestination;

// Stands in for the backdrop's worker: the blur waits until the test releases it.
struct HeldBlur {
    // Goes up once for each blur asked for, whether or not it is ever released, so a repeated
    // request shows even while the first is held.
    int requests = 0;
    QImage image;
    double radius = 0;
    // Holds the latest request only: a second request before release() replaces the first one's
    // callback, image and radius.
    std::function<void(QImage)> done;

    // The returned function points back at this object, so the object has to stay in place for as
    // long as the backdrop may call it.
    BlurredBackdrop::BlurRunner runner()
    {
        return [this](QImage taken, double takenRadius, std::function<void(QImage)> whenDone) {
            ++requests;
            image = std::move(taken);
            radius = takenRadius;
            done = std::move(whenDone);
        };
    }
    // Needs a held request: with none, the stored function is empty and calling it throws
    // std::bad_function_call. The blur runs on the calling thread, so the callback has finished
    // when this returns and a test can check the picture on its next line.
    void release()
    {
        // The slot is emptied before the callback runs, so a request made from inside the callback
        // is kept and not wiped afterwards.
        auto finish = std::exchange(done, nullptr);
        finish(BlurredBackdrop::blurred(image, radius));
    }
};

// Counts the card's paints and notes whether the blur had been asked for by the first.
struct CardPaints : QObject {
    // Must be set before the filter sees its first paint, because it is read there without a null
    // check.
    const HeldBlur* blur = nullptr;
    int paints = 0;
    // Stays -1 until a paint is seen, which keeps "never painted" apart from 0, "painted before
    // any blur was asked for".
    int requestsAtFirstPaint = -1;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The counter moves only for paint events, because the type is tested first. A filter runs
        // before the widget handles the event, so the request count is taken just before the card
        // draws itself.
        if (event->type() == QEvent::Paint && ++paints == 1)
            requestsAtFirstPaint = blur->requests;
        // Passes the base class's answer on, which is false, so the event still reaches the card.
        return QObject::eventFilter(watched, event);
    }
};

// Parsed while the program starts and dereferenced without a check, so the text has to be a valid
// UUID.
const QUuid wA = *uuid::parse(QString::fromLatin1(kA));
const QUuid wB = *uuid::parse(QString::fromLatin1(kB));

SupabaseSession sessionFor(const QUuid& user)
{
    SupabaseSession s;
    s.user.id = user;
    s.user.email = QStringLiteral("ada.lovelace@example.com");
    return s;
}

// The view is declared last and so destroyed first, while the screen services and the navigator
// parts of the base class still exist.
struct ViewRig : NavigatorRig {
    ScreenServicesRig screens;
    std::unique_ptr<WorkspaceListView> view;

    // Everything that must shape the first load, such as gates, queued answers or a saved
    // dashboard, has to be set before this call, because waiting for the window runs the event
    // loop.
    WorkspaceListView& show()
    {
        view = std::make_unique<WorkspaceListView>(services(), sessionFor(kUser));
        view->setScreenServices(screens.services());
        view->resize(980, 680);
        view->show();
        view->activateWindow();
        // The result is dropped, so a window that never becomes active does not fail the test
        // here; only a later shortcut check would notice.
        [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(view.get()); // shortcuts need it
        return *view;
    }
    // The workspace the workspace screen on show is for; none when another screen is on.
    std::optional<QUuid> shownWorkspace() const
    {
        auto* screen = qobject_cast<WorkspaceExperienceView*>(view->currentScreen());
        return screen ? std::optional(screen->model()->workspaceID()) : std::nullopt;
    }
};
} // namespace workspacelistviewtest

// Each test slot builds its own rig, so views, caches and queued answers do not carry over. The
// shared motion preference does outlive a test, so the one test that changes it also puts it back.
class WorkspaceListViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void loadsThenShowsHome()
    {
        using namespace workspacelistviewtest;
        ViewRig rig;
        Gate gate;
        // The gate keeps the first fetch from ending, which makes the loading state stable enough
        // to check after show() has run the event loop.
        rig.workspaces.fetchGate = &gate;
        auto& view = rig.show();
        QCOMPARE(view.content(), WorkspaceListView::Content::loading);
        QVERIFY(view.findChild<QLabel*>(QStringLiteral("progressLabel")));
        QCOMPARE(view.findChild<QLabel*>(QStringLiteral("progressLabel"))->text(), WorkspaceListView::loadingText());
        gate.release();
        QTRY_COMPARE(view.content(), WorkspaceListView::Content::loaded);
        QVERIFY(qobject_cast<HomeDashboardView*>(view.currentScreen()));
    }

    // Follows a link that arrives while the list has failed: it stays pending, Return on the
    // failure view starts a second fetch, and the loaded list then lets the coordinator open the
    // workspace and clear the link.
    void failureRetriesOnReturnAndAppliesTheWaitingLink()
    {
        using namespace workspacelistviewtest;
        ViewRig rig;
        // Two answers in order: the first fetch fails as offline, and the retry finds the
        // workspace the link names.
        rig.workspaces.fetchAnswers = {[]() -> QList<Workspace> { throw TransportError(TransportError::Kind::notConnectedToInternet); },
                                       [] { return QList{ws(kA, QStringLiteral("Alpha"), 3)}; }};
        // Listening starts before the view is shown, so the failure cannot be announced unheard.
        tovan::test::AnnouncementLog said;
        auto& view = rig.show();
        QTRY_COMPARE(view.content(), WorkspaceListView::Content::failed);
        QCOMPARE(view.failureView()->title(), QStringLiteral("Couldn’t load workspaces"));
        // The view must show the model's own message. std::get throws unless the state is Failed,
        // so this line relies on the failed content checked above.
        QCOMPARE(view.failureView()->description(),
                 std::get<WorkspaceListModel::Failed>(rig.model->state()).message);
        // A screen reader hears why, once.
        QTRY_COMPARE(said.texts().count(QStringLiteral("Couldn’t load workspaces. ") + view.failureView()->description()), 1);
        rig.coordinator.handle(QUrl(QStringLiteral("tovan://workspace/%1").arg(kA)));
        QVERIFY(rig.coordinator.pending());
        QTest::keyClick(view.failureView(), Qt::Key_Return);
        QTRY_COMPARE(view.content(), WorkspaceListView::Content::loaded);
        QTRY_COMPARE(rig.shownWorkspace(), std::optional(wA));
        QCOMPARE(rig.coordinator.pending(), std::nullopt);
    }

    // Starting without a network (the service refuses the connection) with a saved home: the saved
    // home is shown under its offline notice, not a dead end; once Home loads fresh, so does the list,
    // and the screen stays.
    void anOfflineStartShowsTheSavedHome()
    {
        using namespace workspacelistviewtest;
        ViewRig rig;
        // Saved under the same user the session is for, and before the view starts, so the failed
        // list fetch has something to fall back on.
        rig.cache->save(dashboardWith({wA}), kUser);
        const auto refused = []() -> QList<Workspace> { throw TransportError(TransportError::Kind::cannotConnectToHost); };
        rig.workspaces.fetchAnswers = {refused, [] { return QList{ws(kA, QStringLiteral("Alpha"), 3)}; }};
        // Home's first load is refused as well. Otherwise fresh content would arrive at once and
        // the offline notice would never be seen.
        rig.home.answers = {[]() -> HomeDashboard { throw TransportError(TransportError::Kind::cannotConnectToHost); },
                            [] { return dashboardWith({wA}); }};
        auto& view = rig.show();
        QTRY_COMPARE(view.content(), WorkspaceListView::Content::loaded);
        // The content counts as loaded although the fetch failed; this flag is what tells saved
        // workspaces from fetched ones.
        QVERIFY(rig.model->isShowingSavedWorkspaces());
        QCOMPARE(rig.model->workspaces()->size(), 1);
        // A QPointer turns null if the screen is deleted, so the last check of this test fails if
        // the later reload rebuilds Home and passes only if the same object stays.
        QPointer<HomeDashboardView> home = qobject_cast<HomeDashboardView*>(view.currentScreen());
        QVERIFY(home);
        QTRY_COMPARE(home->model()->state().kind, HomeDashboardModel::State::Kind::loaded);
        QVERIFY(home->model()->state().message);
        // Only the start of the message is compared, because what follows "from " depends on the
        // saved content.
        QVERIFY2(home->model()->state().message->startsWith(
                     QStringLiteral("Offline — Home will refresh when your connection returns. Showing saved content from ")),
                 qPrintable(*home->model()->state().message));
        // Only Home is refreshed here. The list is not asked directly, so the change that follows
        // shows that a fresh Home leads the list to load again and take its second answer.
        home->model()->refresh();
        QTRY_VERIFY(!rig.model->isShowingSavedWorkspaces());
        QCOMPARE(rig.model->workspaces()->first().name, QStringLiteral("Alpha"));
        QCOMPARE(view.currentScreen(), home.data());
    }

    void anotherPlaceBuildsANewScreen()
    {
        using namespace workspacelistviewtest;
        ViewRig rig;
        auto& view = rig.show();
        QTRY_COMPARE(view.content(), WorkspaceListView::Content::loaded);
        const D a = D::workspace(wA, "Alpha");
        const D b = D::workspace(wB, "Beta");
        view.navigator()->navigate(a);
        // Watches the old screen, so that its later deletion can be seen without touching a dead
        // pointer.
        QPointer<QWidget> first = view.currentScreen();
        QCOMPARE(rig.shownWorkspace(), std::optional(wA));
        // The workspace screen reported ready once its first load ended, ending A's capsule.
        QTRY_VERIFY(!view.navigator()->loadingToken(a));
        // Reporting ready removes the token, yet a completion is still pending at this point;
        // moving to the next place happens in that state.
        QVERIFY(rig.routeLoading->hasPendingCompletion());
        view.navigator()->navigate(b);
        QVERIFY(view.currentScreen() != first);
        // The old screen is still alive right after the move and goes only once the event loop
        // handles its deletion.
        QTRY_VERIFY(!first);
        QCOMPARE(rig.shownWorkspace(), std::optional(wB));
        // A notebook place builds the canvas of that notebook.
        view.navigator()->navigate(D::NotebookCanvas{wA, wB});
        auto* canvas = qobject_cast<NotebookCanvasView*>(view.currentScreen());
        QVERIFY(canvas);
        // The place is built from a workspace and a notebook; wB only serves as a second distinct
        // id, so a canvas that took the workspace id by mistake would show wA.
        QCOMPARE(canvas->model().notebookID(), wB);
    }

    // The controller belongs to the root and not to a screen: it is the same object after a move,
    // and hiding the root clears its window, its owner and its detached state together.
    void oneDetachedSourceControllerResetWhenTheRootLeaves()
    {
        using namespace workspacelistviewtest;
        ViewRig rig;
        auto& view = rig.show();
        QTRY_COMPARE(view.content(), WorkspaceListView::Content::loaded);
        DetachedSourceWindow* controller = view.detachedSource();
        QVERIFY(controller);
        QVERIFY(!controller->isDetached());
        QVERIFY(!controller->ownerNotebookID());
        // Moving between places keeps the one controller.
        view.navigator()->navigate(D::workspace(wA, "Alpha"));
        QCOMPARE(view.detachedSource(), controller);
        int closes = 0;
        // Makes wB the owning notebook and counts the calls to its close callback.
        controller->attach(wB, [&] { ++closes; });
        controller->setSourceID(wA);
        controller->setDetached(true);
        controller->presentWindow(wA, [](QWidget* parent) { return new QLabel(QStringLiteral("reader"), parent); },
                                  QStringLiteral("Notebook source"));
        QVERIFY(controller->window());
        // Hiding stands for the root leaving; the checks follow without an event loop, so the
        // reset has to be complete when hide() returns.
        view.hide();
        QVERIFY(!controller->isDetached());
        QVERIFY(!controller->window());
        QVERIFY(!controller->ownerNotebookID());
        // The reset must not run the owner's callback: a count of 1 would mean it was treated as
        // the reader being closed.
        QCOMPARE(closes, 0);
    }

    void leavingAPlaceTakesItsScreenOffAtOnce()
    {
        using namespace workspacelistviewtest;
        ViewRig rig;
        auto& view = rig.show();
        QTRY_COMPARE(view.content(), WorkspaceListView::Content::loaded);
        view.navigator()->navigate(D::workspace(wA, "Alpha"));
        QPointer<QWidget> first = view.currentScreen();
        // Taken before the move, while the old screen is certain to sit in the content area.
        QWidget* host = first->parentWidget();
        view.navigator()->navigate(D::workspace(wB, "Beta"));
        // Before deferred deletes run, the old screen must not share the content area with the new one.
        QVERIFY(first);
        // Deletion is deferred, so the old screen still exists here; it has to be hidden and out
        // of the layout already, or both screens would share the space until the event loop runs.
        QVERIFY(!first->isVisible());
        QCOMPARE(host->layout()->count(), 1);
        QCOMPARE(host->layout()->itemAt(0)->widget(), view.currentScreen());
        QWidgetList shown;
        // Looks at direct children only, since the widgets inside the new screen are visible too
        // and would spoil the comparison.
        for (QWidget* child : host->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->isVisible())
                shown << child;
        QCOMPARE(shown, QWidgetList{view.currentScreen()});
        QTRY_VERIFY(!first);
    }

    void noticeShowsAndEscapeDismisses()
    {
        using namespace workspacelistviewtest;
        ViewRig rig;
        auto& view = rig.show();
        QTRY_COMPARE(view.content(), WorkspaceListView::Content::loaded);
        // Created after loading, so the log holds only what the link below causes.
        test::AnnouncementLog said;
        rig.coordinator.handle(QUrl(QStringLiteral("tovan://workspace/cccccccc-0000-4000-8000-000000000003")));
        // Checked with no wait, so the notice has to be built within handle() itself.
        QVERIFY(view.routeNotice());
        // The notice says itself as it appears.
        QVERIFY(said.texts().contains(TovanRouteCoordinator::unavailableNotice()));
        QCOMPARE(view.routeNotice()->message(), TovanRouteCoordinator::unavailableNotice());
        QCOMPARE(view.routeNotice()->accessibleName(), "Navigation notice: " + TovanRouteCoordinator::unavailableNotice());
        QVERIFY(view.routeNotice()->width() <= TovanRouteNotice::maximumWidth);
        // In a band of its own at the top: the screen (its header, its tabs) begins under it.
        QTRY_VERIFY(view.currentScreen()->mapTo(&view, QPoint(0, 0)).y() >= view.routeNotice()->geometry().bottom());
        QCOMPARE(view.routeNotice()->geometry().top(), WorkspaceListView::noticeMargin);
        // The key goes to the root and not to the notice. The coordinator's notice is cleared at
        // once, while the widget may take a little longer to go.
        QTest::keyClick(&view, Qt::Key_Escape);
        QCOMPARE(rig.coordinator.notice(), std::nullopt);
        QTRY_VERIFY(!view.routeNotice());
    }

    // Follows a creation from the popup to the new workspace's place. The id shown by the popup
    // before submitting is the id the repository receives and the id the navigator ends at, so all
    // three can be compared.
    void popupCreatesAndOpensTheWorkspace()
    {
        using namespace workspacelistviewtest;
        ViewRig rig;
        auto& view = rig.show();
        QTRY_COMPARE(view.content(), WorkspaceListView::Content::loaded);
        QVERIFY(!view.isContentBlurred());
        view.navigator()->navigate(D::newWorkspace());
        QVERIFY(view.newWorkspacePopup());
        QVERIFY(view.isContentBlurred());
        TovanCreationPopup* popup = view.newWorkspacePopup();
        // The spaces around the name must be gone by the time it reaches the repository: "  Cell
        // biology " arrives as "Cell biology".
        popup->setName(QStringLiteral("  Cell biology "));
        // Read before submit(), because a successful creation closes the popup.
        const QUuid look = popup->appearanceID();
        popup->submit();
        QTRY_VERIFY(!view.navigator()->newWorkspacePresented());
        QCOMPARE(rig.workspaces.createCalls.size(), 1);
        QCOMPARE(rig.workspaces.createCalls.first().name, QStringLiteral("Cell biology"));
        QCOMPARE(rig.workspaces.createCalls.first().id, look);
        QCOMPARE(view.navigator()->current(), TovanNavigationLocation::to(D::workspace(look, "Cell biology")));
        QVERIFY(!view.isContentBlurred());
    }

    void popupFailureShowsTheModelsError()
    {
        using namespace workspacelistviewtest;
        ViewRig rig;
        // Each create call throws, so the popup has to leave its creating state through the
        // failure path.
        rig.workspaces.createAnswer = [](const FakeWorkspaceRepository::CreateCall&) -> Workspace {
            throw TransportError(TransportError::Kind::timedOut);
        };
        auto& view = rig.show();
        QTRY_COMPARE(view.content(), WorkspaceListView::Content::loaded);
        view.navigator()->navigate(D::newWorkspace());
        TovanCreationPopup* popup = view.newWorkspacePopup();
        QVERIFY(popup);
        popup->setName(QStringLiteral("Chemistry"));
        popup->submit();
        QTRY_VERIFY(!popup->isCreating());
        // A failure keeps the popup open with the typed name and an enabled button, so the user
        // can try again without retyping.
        QVERIFY(view.navigator()->newWorkspacePresented());
        // isVisibleTo asks whether the label would show if the popup did, so the answer does not
        // depend on the window being on screen.
        QVERIFY(popup->errorLabel()->isVisibleTo(popup));
        QCOMPARE(popup->errorLabel()->text(), WorkspaceListModel::creationFailureText());
        QCOMPARE(popup->name(), QStringLiteral("Chemistry"));
        QVERIFY(popup->createButton()->isEnabled());
        // Cancel closes without creating; reopening clears the error.
        popup->dismiss();
        QVERIFY(!view.navigator()->newWorkspacePresented());
        view.navigator()->navigate(D::newWorkspace());
        QCOMPARE(rig.model->mutationError(), std::nullopt);
        // The popup is looked up afresh, since the pointer from the first opening may no longer be
        // the one on show.
        QTRY_VERIFY(view.newWorkspacePopup() && !view.newWorkspacePopup()->errorLabel()->isVisibleTo(view.newWorkspacePopup()));
    }

    // Takes the directory through loading, failure and success by holding one dashboard call,
    // letting it fail, and then retrying from the failure view.
    void directoryLoadingStates()
    {
        using namespace workspacelistviewtest;
        ViewRig rig;
        Gate gate;
        auto& view = rig.show();
        QTRY_COMPARE(view.content(), WorkspaceListView::Content::loaded);
        // The home dashboard's own first load ends before the directory's answers are queued.
        QTRY_VERIFY(!qobject_cast<HomeDashboardView*>(view.currentScreen())->model()->isLoading());
        // Without this the directory could be filled from the saved dashboard, and the loading
        // view under test would not appear.
        rig.cache->clear(kUser); // what the home screen loaded
        const int callsBefore = rig.home.calls;
        // Fills the list with null gates up to the calls made so far, so the gate appended next
        // lines up with the next call. After one call, index 0 is null and the gate sits at index
        // 1.
        rig.home.gates.resize(rig.home.calls);
        rig.home.gates << &gate;
        // The gated call fails when it is released, and the retry gets a dashboard with both
        // workspaces.
        rig.home.answers = {[]() -> HomeDashboard { throw TransportError(TransportError::Kind::cannotFindHost); },
                            [] { return dashboardWith({wA, wB}); }};
        view.navigator()->navigate(D::workspaces());
        auto* loading = qobject_cast<WorkspaceDirectoryLoadingView*>(view.currentScreen());
        QVERIFY(loading);
        QCOMPARE(loading->errorMessage(), std::nullopt);
        QVERIFY(loading->progressView()->isVisible());
        gate.release();
        QTRY_VERIFY(loading->errorMessage());
        QVERIFY(loading->failureView()->isVisible());
        QCOMPARE(loading->failureView()->title(), QStringLiteral("Couldn’t refresh workspaces"));
        // Try Again clears the error and reloads; the fresh dashboard replaces the loading view.
        QTest::keyClick(loading->failureView(), Qt::Key_Return);
        QTRY_VERIFY(!qobject_cast<WorkspaceDirectoryLoadingView*>(view.currentScreen()));
        QVERIFY(qobject_cast<WorkspaceDirectoryView*>(view.currentScreen()));
        // Two more calls in all, one for opening the directory and one for Try Again; a third
        // would mean a needless reload.
        QCOMPARE(rig.home.calls, callsBefore + 2);
    }

    // The content behind a dialog blurs as one picture: it fades in and out over 0.16 s with the
    // new-workspace popup and the settings dialog and comes at once with the search; repaints under
    // it never make it again.
    void theBlurBehindADialog_data()
    {
        // Each row runs the test once; "fades" says whether opening and closing must start exactly
        // one animation or none.
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<bool>("fades");
        QTest::newRow("settings") << "settings" << true;
        QTest::newRow("new workspace") << "new workspace" << true;
        QTest::newRow("search") << "search" << false;
    }
    void theBlurBehindADialog()
    {
        using namespace workspacelistviewtest;
        QFETCH(QString, dialog);
        QFETCH(bool, fades);
        // Pins the shared preference, so the number of animations does not depend on the machine's
        // own motion setting.
        TovanMotionPreference::shared().setOverride(false);
        // A failed check returns from the function early, so a guard is needed to restore the
        // preference in that case too.
        auto restore = qScopeGuard([] { TovanMotionPreference::shared().setOverride(std::nullopt); });
        ViewRig rig;
        auto& view = rig.show();
        QTRY_COMPARE(view.content(), WorkspaceListView::Content::loaded);
        BlurredBackdrop* backdrop = view.backdrop();
        WorkspaceListNavigator* navigator = view.navigator();
        HeldBlur held;
        // Installed before a dialog opens, so the first blur request already comes to the test.
        backdrop->setBlurRunner(held.runner());
        // Opens and closes the row's dialog through the navigator, so the same checks serve all
        // three dialogs.
        const auto open = [&](bool shown) {
            if (dialog == QLatin1String("settings"))
                shown ? navigator->openSettings() : navigator->closeSettings();
            else if (dialog == QLatin1String("search"))
                shown ? navigator->openSearch() : navigator->closeSearch();
            else
                shown ? navigator->navigate(D::newWorkspace()) : navigator->setNewWorkspacePresented(false);
        };
        open(true);
        QVERIFY(view.isContentBlurred());
        QCOMPARE(backdrop->geometry(), view.rect());
        QCOMPARE(runningAnimations(backdrop).size(), fades ? 1 : 0);
        if (fades) {
            // Holding the animation at its start makes the opacity exact: it reads 0 however slow
            // the machine is, and finishing the animation takes it to 1 without waiting.
            holdAnimationsAtStart(backdrop);
            QCOMPARE(backdrop->opacity(), 0.0);
            finishAnimations(backdrop);
        }
        QCOMPARE(backdrop->opacity(), 1.0);
        // The picture is taken once the backdrop has been drawn, and is in once its blur is done.
        QTRY_COMPARE(held.requests, 1);
        // The request has been made but its result is held, so the backdrop is fully opaque and
        // still has no picture.
        QCOMPARE(backdrop->pictureCount(), 0);
        held.release();
        QCOMPARE(backdrop->pictureCount(), 1);
        QVERIFY(!backdrop->picture().isNull());
        // Compared in device-independent pixels, because the picture may be denser than the view:
        // 1960 by 1360 pixels at a ratio of 2 is the 980 by 680 of this window.
        QCOMPARE(backdrop->picture().deviceIndependentSize().toSize(), view.size());
        // The dialog stands above the picture, sharp.
        QWidget* shown = dialog == QLatin1String("settings") ? static_cast<QWidget*>(view.settingsDialog())
                       : dialog == QLatin1String("search")   ? static_cast<QWidget*>(view.searchDialog())
                                                              : static_cast<QWidget*>(view.newWorkspacePopup());
        QVERIFY(shown);
        const QList<QWidget*> order = view.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        // Qt keeps sibling widgets in stacking order, lowest first, so a smaller index means the
        // backdrop lies under the dialog.
        QVERIFY(order.indexOf(backdrop) < order.indexOf(shown));
        // The screen under it repaints; the picture is not made again.
        for (int i = 0; i < 3; ++i) {
            // repaint() draws at once, and processing events afterwards gives any queued blur
            // request the chance to show up in the counts.
            view.currentScreen()->repaint();
            QCoreApplication::processEvents();
        }
        QCOMPARE(backdrop->pictureCount(), 1);
        QCOMPARE(held.requests, 1);
        open(false);
        QVERIFY(!view.isContentBlurred());
        QCOMPARE(runningAnimations(backdrop).size(), fades ? 1 : 0);
        if (fades) {
            holdAnimationsAtStart(backdrop);
            // The fade out starts from full opacity; only when it has finished is the backdrop
            // hidden.
            QCOMPARE(backdrop->opacity(), 1.0);
            finishAnimations(backdrop);
        }
        QCOMPARE(backdrop->opacity(), 0.0);
        QVERIFY(!backdrop->isVisible());
    }

    // The popup's first frame never waits for the blurred picture behind it: its card is drawn
    // before the blur is even asked for; the picture comes in after.
    void theNewWorkspacePopupIsDrawnBeforeItsBlur()
    {
        using namespace workspacelistviewtest;
        ViewRig rig;
        auto& view = rig.show();
        QTRY_COMPARE(view.content(), WorkspaceListView::Content::loaded);
        BlurredBackdrop* backdrop = view.backdrop();
        HeldBlur held;
        backdrop->setBlurRunner(held.runner());
        CardPaints paints;
        paints.blur = &held;
        view.navigator()->navigate(D::newWorkspace());
        TovanCreationPopup* popup = view.newWorkspacePopup();
        QVERIFY(popup);
        // Installed before the event loop runs again, so the paints it delivers are counted from
        // the first.
        popup->card()->installEventFilter(&paints);
        QTRY_VERIFY(paints.paints > 0);
        // Exactly 0 is wanted: 1 would mean the blur was asked for first, and -1 that no paint was
        // recorded.
        QCOMPARE(paints.requestsAtFirstPaint, 0);
        QVERIFY(popup->card()->isVisible());
        QTRY_COMPARE(held.requests, 1);
        // The popup is already drawn while the picture is missing, which is the state the user
        // sees until the blur is done.
        QVERIFY(backdrop->picture().isNull());
        held.release();
        QCOMPARE(backdrop->pictureCount(), 1);
        QVERIFY(!backdrop->picture().isNull());
        QVERIFY(popup->isVisible());
    }

    void settingsReachableFromAnyScreen()
    {
        using namespace workspacelistviewtest;
        ViewRig rig;
        auto& view = rig.show();
        QTRY_COMPARE(view.content(), WorkspaceListView::Content::loaded);
        // The action reports whether it found someone to open the settings: true from a screen
        // inside the root, and false below for a widget with no parent.
        QVERIFY(openTovanSettings::perform(view.currentScreen()));
        QVERIFY(view.navigator()->showingSettings());
        QVERIFY(view.settingsDialog());
        QVERIFY(view.isContentBlurred());
        QTest::keyClick(&view, Qt::Key_Escape);
        // The navigator's state changes with the key press, before the dialog widget itself is
        // gone.
        QVERIFY(!view.navigator()->showingSettings());
        // It fades out, then goes.
        QTRY_VERIFY(!view.findChild<TovanSettingsDialog*>());
        QWidget orphan;
        QVERIFY(!openTovanSettings::perform(&orphan));
    }

    // A rename in Settings comes back as the same account's session: every header shows the new
    // name at once, without a new sign-in.
    void aRenameReachesTheShownHeaders()
    {
        using namespace workspacelistviewtest;
        ViewRig rig;
        auto& view = rig.show();
        QTRY_COMPARE(view.content(), WorkspaceListView::Content::loaded);
        // Collects only headers that would show within the root, so a hidden header cannot add a
        // stale name to the list.
        auto breadcrumbs = [&view] {
            QStringList names;
            for (const TovanGlobalHeader* header : view.findChildren<TovanGlobalHeader*>())
                if (header->isVisibleTo(&view))
                    names << header->breadcrumb()->accessibleName();
            return names;
        };
        QCOMPARE(breadcrumbs(), QStringList{QStringLiteral("ada-lovelace")});
        // Same user id with only the metadata changed, which is what makes it a rename and not
        // another account.
        SupabaseSession renamed = sessionFor(kUser);
        renamed.user.userMetadata = QJsonObject{{QStringLiteral("full_name"), QStringLiteral("Grace Hopper")}};
        view.setSession(renamed);
        // The full name now takes the place of the email: "Grace Hopper" gives the slug
        // "grace-hopper" and the display name "Grace".
        QCOMPARE(view.navigator()->account().slug, QStringLiteral("grace-hopper"));
        QCOMPARE(view.navigator()->account().displayName, QStringLiteral("Grace"));
        QCOMPARE(breadcrumbs(), QStringList{QStringLiteral("grace-hopper")});
        // Another account's session is not this root's to take.
        SupabaseSession other = renamed;
        // A new random id makes this another account, so setSession() must leave the shown name as
        // it was.
        other.user.id = QUuid::createUuid();
        other.user.userMetadata = QJsonObject{{QStringLiteral("full_name"), QStringLiteral("Someone Else")}};
        view.setSession(other);
        QCOMPARE(view.navigator()->account().slug, QStringLiteral("grace-hopper"));
    }
};

// Registers the class with the test runner. The moc include after it is needed because a Q_OBJECT
// class defined in a .cpp file has its generated code compiled in the same unit.
TOVAN_TEST(WorkspaceListViewTest)
#include "tst_WorkspaceListView.moc"
