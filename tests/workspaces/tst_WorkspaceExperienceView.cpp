/*
 * Shows the real WorkspaceExperienceView over a model with a fake repository and checks what the
 * learner sees and what the screen asks of its owner. ScreenRig plays the owner: it counts the
 * callbacks it receives and builds a plain named page for each section. A test queues answers and
 * gates before it shows the window, so that they are in place for the first load, then lets the
 * event loop carry the result to the screen with the QTRY macros. The sync and loading delays
 * follow the ManualClock, which a test advances by hand. A fetch held by a gate has to finish
 * before the test returns, since gate and screen both end there.
 */
#include "AnnouncementLog.h"
#include "AnimationDriving.h"
#include "FocusInSight.h"
#include "TestRegistry.h"

#include "ExperienceFakes.h"
#include "ManualClock.h"
#include "TestAwait.h"

#include "backend/TovanFailurePresentation.h"
#include "foundation/Async.h"
#include "ui-kit/BackgroundActivityManager.h"
#include "ui-kit/BlurredBackdrop.h"
#include "ui-kit/ContentUnavailableView.h"
#include "ui-kit/OpenTovanSettingsAction.h"
#include "ui-kit/ProgressPage.h"
#include "ui-kit/RouteLoadingCoordinator.h"
#include "ui-kit/TovanMotionPreference.h"
#include "workspaces/model/WorkspaceExperienceModel.h"
#include "workspaces/view/WorkspaceExperienceView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QVBoxLayout>

using namespace tovan;
using namespace tovan::test;

// Lets the failure kind serve as a table column. The macro belongs in the global namespace, so it
// stands before the test namespace opens.
Q_DECLARE_METATYPE(tovan::TovanFailureKind)

namespace experienceviewtest {

using S = WorkspaceSection;

// The window provides the settings action, as the signed-in root does, and counts its calls.
struct SettingsWindow : QWidget, OpenTovanSettingsProvider {
    // Counts the requests that reach the window, so a test can tell a shortcut answered once from
    // one answered twice or not at all.
    int settingsOpened = 0;
    void openTovanSettings() override { ++settingsOpened; }
};

// The real screen over a model on the fake repository; the sections are named pages that hold
// the header block, so a test sees which one is shown.
struct ScreenRig {
    std::shared_ptr<FakeExperienceRepository> repository = std::make_shared<FakeExperienceRepository>();
    // Shared by the activities, the coordinator and the screen, so one advance moves the delays of
    // all three. It is declared above the members that are built from it.
    ManualClock clock;
    BackgroundActivityManager activities{std::nullopt, std::nullopt, clock};
    // The 180 ms are the time from a token's completion until the capsule hides;
    // theRouteTokenEndsOnceTheFirstLoadReturns advances the clock by just that much.
    RouteLoadingCoordinator coordinator{std::chrono::seconds(5), std::chrono::milliseconds(180), nullptr, clock};
    SettingsWindow window;
    // A child of window, which deletes it. It therefore goes before the coordinator and the clock
    // declared above.
    WorkspaceExperienceView* view = nullptr;
    QList<HomeDestination> navigations;
    // Calls of syncPendingReviews. Activating the window can add one, so tests compare with a
    // value read after the screen has come up.
    int syncs = 0;
    // The answer to the screen's question how many ratings wait. Changing it tells the screen
    // nothing by itself; a test on show calls reviewQueueChanged() afterwards.
    int pending = 0;
    int connectivityStarts = 0;
    int connectivityStops = 0;
    // Names of the sections in the order their pages were built. The same name twice in a row
    // means that the page was made anew and not updated.
    QStringList built;
    QList<qsizetype> updatedTo; // the notebook counts the sections' updates were given

    // `updateTakes`: every section has an update that answers this; none when empty.
    // `windowHeader`: the owner hands the screen a window header.
    explicit ScreenRig(S section = S::overview, bool routeToken = false, std::optional<bool> updateTakes = std::nullopt,
                       bool windowHeader = true)
    {
        // The router begins the token before it builds the screen.
        std::optional<LoadingToken> token;
        if (routeToken)
            token = coordinator.begin(WorkspaceExperienceView::loadingLabel());
        WorkspaceExperienceModel::Services services;
        services.repository = repository;
        services.backgroundActivities = &activities;
        // The empty last argument gives the model no section loads, so a refresh in these tests is
        // about the workspace projection alone. The rig keeps no pointer of its own and reads the
        // model back from the view.
        auto* model = new WorkspaceExperienceModel(kExperienceWorkspace, section, std::nullopt, std::move(services), {});
        WorkspaceExperienceView::Setup setup;
        setup.loadingCoordinator = &coordinator;
        setup.loadingToken = token;
        setup.navigate = [this](const HomeDestination& d) { navigations.append(d); };
        setup.startConnectivity = [this] { ++connectivityStarts; };
        setup.stopConnectivity = [this] { ++connectivityStops; };
        setup.syncPendingReviews = [this]() -> QCoro::Task<void> {
            ++syncs;
            co_return;
        };
        setup.pendingReviewCount = [this] { return pending; };
        setup.clock = &clock;
        WorkspaceExperienceView::Parts parts;
        // Every section gets a builder at the index of its enum value, so whichever one the screen
        // settles on can be built and is noted in built.
        for (S s : workspaceSection::allCases())
            parts.sections[int(s)] = [this, s](QWidget* header, QWidget* parent) -> QWidget* {
                built << workspaceSection::rawValue(s);
                auto* page = new QWidget(parent);
                page->setObjectName(QStringLiteral("section.") + workspaceSection::rawValue(s));
                auto* layout = new QVBoxLayout(page);
                // Adding the header to the page's layout also makes the page its parent. Tests use
                // this to check through headerBlock()->parentWidget() that the header moved along
                // with the section.
                layout->addWidget(header);
                layout->addStretch();
                return page;
            };
        // An update answers true when the page took the new projection and false when the page has
        // to be built again. Without updateTakes the slots stay empty, and building again is the
        // only way.
        if (updateTakes)
            for (S s : workspaceSection::allCases())
                parts.updateSections[int(s)] = [this, takes = *updateTakes](QWidget*, const WorkspaceProjection& p) {
                    updatedTo << p.notebooks.size();
                    return takes;
                };
        // A button serves as the window header: clicking it runs the refresh that the screen
        // handed to makeHeader. Without it the screen has no header to show, which the settings
        // shortcut test needs.
        if (windowHeader)
            parts.makeHeader = [](std::function<void()> refresh, QWidget* parent) -> QWidget* {
                auto* header = new QPushButton(QStringLiteral("refresh"), parent);
                header->setObjectName(QStringLiteral("fakeGlobalHeader"));
                QObject::connect(header, &QPushButton::clicked, header, [refresh] { refresh(); });
                return header;
            };
        view = new WorkspaceExperienceView(model, std::move(setup), std::move(parts), &window);
        // A width of 1200 lies between the limits 1100 and 1600, which is why
        // theSectionHoldsTheHeaderBlock expects an inset of 36.
        window.resize(1200, 800);
    }
    WorkspaceExperienceModel& model() { return *view->model(); }
    // The view is a plain child of a window without a layout, so it has to be sized by hand.
    // Activation is asked for as well, since focus and shortcuts depend on it.
    void show()
    {
        window.show();
        view->setGeometry(window.rect());
        QApplication::setActiveWindow(&window);
        if (!QTest::qWaitForWindowExposed(&window))
            qWarning("window not exposed");
    }
    // Queues the projection before showing, then waits for the first load. When the wait runs out,
    // QTRY_VERIFY records the failure but returns only from this helper, so the calling test goes
    // on.
    void showLoaded(WorkspaceProjection p = experienceProjection(QStringLiteral("Biology"), 3))
    {
        repository->fetchAnswers = {answering(std::move(p))};
        show();
        QTRY_VERIFY(model().loaded());
    }
};

// The tests of static functions need no window. The others build a ScreenRig of their own, so
// window, clock and counts start afresh in each test and in each row.
class WorkspaceExperienceViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each limit is tried on both sides: 1600 gives 48, 1599 down to 1100 gives 36, and 1099 gives
    // 32.
    void theInsetFollowsTheWidth_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("inset");
        QTest::newRow("1600") << 1600.0 << 48;
        QTest::newRow("1599") << 1599.0 << 36;
        QTest::newRow("1100") << 1100.0 << 36;
        QTest::newRow("1099") << 1099.0 << 32;
    }
    void theInsetFollowsTheWidth()
    {
        QFETCH(double, width);
        QFETCH(int, inset);
        QCOMPARE(WorkspaceExperienceView::contentInset(width), inset);
    }

    // Permission and deleted have symbols of their own, while offline, timeout and unknown share
    // the third.
    void failureSymbolsFollowTheKind_data()
    {
        QTest::addColumn<TovanFailureKind>("kind");
        QTest::addColumn<QString>("symbol");
        QTest::newRow("permission") << TovanFailureKind::permission << "lock.shield";
        QTest::newRow("deleted") << TovanFailureKind::deleted << "trash.slash";
        QTest::newRow("offline") << TovanFailureKind::offline << "wifi.exclamationmark";
        QTest::newRow("timeout") << TovanFailureKind::timeout << "wifi.exclamationmark";
        QTest::newRow("unknown") << TovanFailureKind::unknown << "wifi.exclamationmark";
    }
    void failureSymbolsFollowTheKind()
    {
        QFETCH(TovanFailureKind, kind);
        QFETCH(QString, symbol);
        QCOMPARE(WorkspaceExperienceView::failureSymbol(kind), symbol);
    }

    // Loading shows the window's header over the background (the route capsule says it loads);
    // a service silent for a few seconds brings word that Tovan still waits, and Try Again asks
    // again; the answer shows the workspace.
    void loadingShowsTheHeaderThenThatTovanWaits()
    {
        ScreenRig rig;
        Gate gate;
        Gate again;
        // Fetch 0 is the first load, held for nearly the whole test; fetch 1 is the one that Try
        // Again makes.
        rig.repository->fetchGates.insert(0, &gate);
        rig.repository->fetchGates.insert(1, &again);
        rig.repository->fetchAnswers = {answering(experienceProjection(QStringLiteral("Biology"), 1))};
        rig.show();
        QCOMPARE(rig.view->layout(), WorkspaceExperienceView::Layout::loading);
        QCOMPARE(rig.view->content()->accessibleName(), QStringLiteral("Loading workspace"));
        QVERIFY(!rig.view->headerBlock());
        auto* header = rig.view->content()->findChild<QWidget*>(QStringLiteral("fakeGlobalHeader"));
        QVERIFY(header && header->isVisible());
        // No projection has come yet, so there is no name to show and the popup falls back on a
        // general wording.
        QCOMPARE(rig.view->popupWorkspaceName(), QStringLiteral("this workspace"));
        QVERIFY(rig.view->notebooksAwaitingDeletion().isEmpty());
        auto* wait = rig.view->content()->findChild<ServiceWaitPage*>();
        QVERIFY(wait);
        QVERIFY(!wait->showsStillWaiting());
        QVERIFY(!wait->tryAgainButton()->isVisible());
        // One millisecond short of the patience nothing is said; at the exact limit the message
        // and its button appear.
        rig.clock.advance(async::silentServicePatience - std::chrono::milliseconds(1));
        QVERIFY(!wait->showsStillWaiting());
        rig.clock.advance(std::chrono::milliseconds(1));
        QVERIFY(wait->showsStillWaiting());
        QVERIFY(wait->stillWaitingLabel()->isVisible());
        QTest::mouseClick(wait->tryAgainButton(), Qt::LeftButton);
        QTRY_COMPARE(rig.repository->fetchCalls, 2);
        // Asking again takes the message back, although neither of the two fetches has answered
        // yet.
        QVERIFY(!wait->showsStillWaiting());
        // The later fetch answers first and brings up the workspace. The earlier one, released
        // after it, must leave that layout alone.
        again.release();
        QTRY_COMPARE(rig.view->layout(), WorkspaceExperienceView::Layout::section);
        gate.release();
        // The load runs to its end before the gate and the screen go, or its frame is never resumed.
        QTRY_COMPARE(rig.repository->log.count(QStringLiteral("fetched")), 2);
        QCOMPARE(rig.view->layout(), WorkspaceExperienceView::Layout::section);
    }

    // Where no header (so no gear) is shown, Ctrl+, still opens settings; beside a header only the
    // gear's own shortcut answers, or the two would cancel each other.
    void theSettingsShortcutWorksWithoutAHeader()
    {
        // The last argument leaves out the window header, so while the workspace loads the
        // screen's own shortcut is the one that can answer.
        ScreenRig rig(S::overview, false, std::nullopt, false);
        Gate gate;
        rig.repository->fetchGates.insert(0, &gate);
        rig.show();
        QVERIFY(QTest::qWaitForWindowActive(&rig.window));
        QCOMPARE(rig.view->layout(), WorkspaceExperienceView::Layout::loading);
        QTest::keyClick(&rig.window, Qt::Key_Comma, Qt::ControlModifier);
        QCOMPARE(rig.window.settingsOpened, 1);
        gate.release();
        QTRY_COMPARE(rig.view->layout(), WorkspaceExperienceView::Layout::section);
        // With the section on show the screen's shortcut is off. Nothing else in this rig answers
        // the key, so the count stays at 1; a second call would mean that the shortcut was still
        // on.
        QTest::keyClick(&rig.window, Qt::Key_Comma, Qt::ControlModifier);
        QCOMPARE(rig.window.settingsOpened, 1);
    }

    // The first answer fails and the second succeeds, so one press of Try Again has to lead from
    // the failure to the section.
    void aFailedLoadOffersTryAgainWhenARetryMayHelp()
    {
        ScreenRig rig;
        rig.repository->fetchAnswers = {failingOffline(), answering(experienceProjection("Biology", 1))};
        // Set up before the screen shows, so that the announcement made as the failure appears is
        // caught.
        tovan::test::AnnouncementLog said;
        rig.show();
        QTRY_VERIFY(rig.view->failureView());
        // The expected texts come from the presentation class itself, with the general wording for
        // a workspace whose name is not known yet.
        const TovanFailurePresentation expected(TransportError(TransportError::Kind::notConnectedToInternet),
                                                QStringLiteral("this workspace"));
        ContentUnavailableView* failure = rig.view->failureView();
        // A screen reader hears why, once.
        QTRY_COMPARE(said.texts().count(expected.title + QStringLiteral(". ") + expected.message), 1);
        // Over it the window's header still leads Home and to settings.
        auto* header = rig.view->content()->findChild<QWidget*>(QStringLiteral("fakeGlobalHeader"));
        QVERIFY(header && header->isVisible());
        QVERIFY(header->geometry().bottom() < failure->geometry().top());
        QCOMPARE(failure->title(), expected.title);
        QCOMPARE(failure->description(), expected.message);
        QCOMPARE(failure->symbolName(), QStringLiteral("wifi.exclamationmark"));
        QCOMPARE(failure->actionButton()->isVisibleTo(failure), expected.retryable);
        // Guards the comparison above. Were the failure not retryable, both sides could be false
        // and agree, and the click below would go to a hidden button.
        QVERIFY(expected.retryable);
        QCOMPARE(failure->actionButton()->text(), QStringLiteral("Try Again"));
        QTest::mouseClick(failure->actionButton(), Qt::LeftButton);
        QTRY_VERIFY(rig.model().loaded());
        QCOMPARE(rig.view->layout(), WorkspaceExperienceView::Layout::section);
    }

    // Try Again pressed by keyboard and refused again: the keyboard stays on Try Again, without
    // passing anything else a screen reader would speak, and the refusal is told again; a second
    // Return asks once more rather than leaving the workspace.
    void aTryAgainRefusedAgainKeepsTheKeyboardOnIt()
    {
        ScreenRig rig;
        rig.repository->fetchAnswers = {failingOffline(), failingOffline(), answering(experienceProjection("Biology", 1))};
        tovan::test::AnnouncementLog said;
        rig.show();
        QTRY_VERIFY(rig.view->failureView());
        const TovanFailurePresentation expected(TransportError(TransportError::Kind::notConnectedToInternet),
                                                QStringLiteral("this workspace"));
        const QString told = expected.title + QStringLiteral(". ") + expected.message;
        QTRY_COMPARE(said.texts().count(told), 1);
        // A QPointer becomes null when its object is destroyed, which tells a button that was kept
        // from a new one made in its place.
        QPointer<QPushButton> tryAgain = rig.view->failureView()->actionButton();
        KeyboardFocusRing::giveKeyboardFocus(tryAgain);
        QVERIFY(tryAgain->hasFocus());
        QList<QWidget*> focused;
        QObject listening; // goes before the list it fills
        // Notes each focus change while the retry runs. The list must stay empty, since even a
        // short stop on another widget would be spoken, although the focus came back in the end.
        QObject::connect(qApp, &QApplication::focusChanged, &listening, [&](QWidget*, QWidget* now) { focused << now; });
        QTest::keyClick(tryAgain, Qt::Key_Return);
        QTRY_COMPARE(rig.repository->fetchCalls, 2);
        QTRY_COMPARE(said.texts().count(told), 2);
        QVERIFY2(tryAgain, "Try Again was made anew");
        QCOMPARE(rig.view->failureView()->actionButton(), tryAgain.data());
        const QString fault = test::focusInSightFault(tryAgain);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QCOMPARE(focused, QList<QWidget*>{});
        // Sent to whatever has the focus and not to tryAgain directly, so a focus that had strayed
        // to another control would show up as a navigation or as a load that never comes.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(rig.model().loaded());
        QVERIFY(rig.navigations.isEmpty());
    }

    // An unsupported projection contract would be refused the same way each time. The test first
    // makes sure that the presentation calls it not retryable, then that the screen hides the
    // button for it.
    void aFailureThatARetryCannotMendHasNoButton()
    {
        ScreenRig rig;
        rig.repository->fetchAnswers = {[]() -> WorkspaceProjection { throw RailwayClientError::unsupportedProjectionContract(); }};
        rig.show();
        QTRY_VERIFY(rig.view->failureView());
        const TovanFailurePresentation expected(RailwayClientError::unsupportedProjectionContract(), QStringLiteral("this workspace"));
        QVERIFY(!expected.retryable);
        QVERIFY(!rig.view->failureView()->actionButton()->isVisibleTo(rig.view->failureView()));
    }

    // Quizzes and review are opened here with neither a route nor a session, and then show their
    // section page as the others do.
    void theSectionHoldsTheHeaderBlock_data()
    {
        QTest::addColumn<int>("section");
        QTest::addColumn<QString>("shown");
        QTest::newRow("overview") << int(S::overview) << "section.Overview";
        QTest::newRow("notes") << int(S::notes) << "section.Notes";
        QTest::newRow("quizzes without a route") << int(S::quizzes) << "section.Quizzes";
        QTest::newRow("review without a session") << int(S::review) << "section.Review";
    }
    // The page built for the section is the screen's content itself, with the header block inside
    // it. After a plain load there must be neither a stale row nor a refresh mark.
    void theSectionHoldsTheHeaderBlock()
    {
        QFETCH(int, section);
        QFETCH(QString, shown);
        ScreenRig rig{S(section), false};
        rig.showLoaded();
        QCOMPARE(rig.view->layout(), WorkspaceExperienceView::Layout::section);
        QCOMPARE(rig.view->content()->objectName(), shown);
        QVERIFY(rig.view->headerBlock());
        QCOMPARE(rig.view->headerBlock()->parentWidget(), rig.view->content());
        QVERIFY(rig.view->contextBar());
        QVERIFY(rig.view->globalHeader());
        QVERIFY(!rig.view->staleRow());
        QVERIFY(!rig.view->refreshIndicator()->isVisible());
        QCOMPARE(rig.view->contextBar()->edgeToEdgeInset(), 36.0);
    }

    void mediaShowsTheOverviewAndATabSwitchKeepsTheBar()
    {
        ScreenRig rig{S::overview, false};
        rig.showLoaded();
        // The address is kept to tell a bar that moved from page to page from one made anew for
        // each section.
        WorkspaceContextBar* bar = rig.view->contextBar();
        rig.model().setSection(S::media);
        QCOMPARE(rig.view->content()->objectName(), QStringLiteral("section.Overview"));
        rig.model().setSection(S::notes);
        QCOMPARE(rig.view->content()->objectName(), QStringLiteral("section.Notes"));
        QCOMPARE(rig.view->contextBar(), bar); // the same bar moves into the new section
        QCOMPARE(rig.view->headerBlock()->parentWidget(), rig.view->content());
    }

    // The built column covers the whole test, so its first entry is the first load. An update that
    // takes the projection leaves it at one entry; one that declines is still called with 2
    // notebooks, and then the page is built again; without an update the page is built again
    // straight away.
    void aNewerProjectionGoesToTheSectionsUpdate_data()
    {
        QTest::addColumn<int>("section");
        QTest::addColumn<std::optional<bool>>("updateTakes");
        QTest::addColumn<QStringList>("built");
        QTest::addColumn<QList<qsizetype>>("updatedTo");
        QTest::newRow("an update that takes it") << int(S::overview) << std::optional<bool>(true)
                                                 << QStringList{"Overview"} << QList<qsizetype>{2};
        QTest::newRow("an update that declines") << int(S::notes) << std::optional<bool>(false)
                                                 << QStringList{"Notes", "Notes"} << QList<qsizetype>{2};
        QTest::newRow("no update") << int(S::review) << std::optional<bool>()
                                   << QStringList{"Review", "Review"} << QList<qsizetype>{};
        // Media is shown as the overview, so it is the overview's page that is built and the
        // overview's update that is called.
        QTest::newRow("media updates the overview") << int(S::media) << std::optional<bool>(true)
                                                    << QStringList{"Overview"} << QList<qsizetype>{2};
    }
    // Loads 1 notebook, then refreshes with the same projection, with 2 notebooks, and with the
    // same 2 again. Only the step from 1 to 2 may reach the section, though the model signals a
    // state change each time.
    void aNewerProjectionGoesToTheSectionsUpdate()
    {
        QFETCH(int, section);
        QFETCH(std::optional<bool>, updateTakes);
        QFETCH(QStringList, built);
        QFETCH(QList<qsizetype>, updatedTo);
        ScreenRig rig{S(section), false, updateTakes};
        rig.showLoaded(experienceProjection(QStringLiteral("Biology"), 1));
        QPointer<QWidget> first = rig.view->content();
        // The same projection again changes nothing.
        rig.repository->fetchAnswers = {answering(experienceProjection(QStringLiteral("Biology"), 1))};
        awaitTask(rig.model().refresh());
        QCOMPARE(rig.updatedTo, QList<qsizetype>{});
        rig.repository->fetchAnswers = {answering(experienceProjection(QStringLiteral("Biology"), 2))};
        awaitTask(rig.model().refresh());
        QCOMPARE(rig.built, built);
        QCOMPARE(rig.updatedTo, updatedTo);
        // The content is still the first page exactly when nothing was built a second time. The
        // QPointer keeps this honest: a deleted page reads as null and cannot match the new
        // content.
        QCOMPARE(rig.view->content() == first.data(), built.size() == 1);
        QCOMPARE(rig.view->headerBlock()->parentWidget(), rig.view->content());
        // The next change is measured against what the update was given.
        rig.repository->fetchAnswers = {answering(experienceProjection(QStringLiteral("Biology"), 2))};
        awaitTask(rig.model().refresh());
        QCOMPARE(rig.built, built);
        QCOMPARE(rig.updatedTo, updatedTo);
    }

    // A section's own control may change the section: the old screen outlives the call and goes
    // when the event loop next runs.
    void theLeftSectionGoesAfterTheCallThatLeftIt()
    {
        ScreenRig rig{S::overview, false};
        rig.showLoaded();
        QPointer<QWidget> first = rig.view->content();
        QVERIFY(first);
        rig.model().setSection(S::review);
        // Still alive right after the call, though already hidden. Deleting it inside the call
        // would pull a control away from under its own signal handler.
        QVERIFY(first);
        QVERIFY(!first->isVisible());
        QCOMPARE(rig.view->content()->objectName(), QStringLiteral("section.Review"));
        // QTRY_VERIFY runs the event loop, which is what carries out the postponed deletion.
        QTRY_VERIFY(!first);
        QCOMPARE(rig.view->headerBlock()->parentWidget(), rig.view->content());
    }

    // A failed refresh over loaded data leaves the section in place and adds a row with the
    // model's message. Retry then takes the second queued answer, which removes the row and brings
    // 2 notebooks.
    void aStaleRefreshShowsTheNoticeRowAndRetry()
    {
        ScreenRig rig;
        rig.showLoaded();
        rig.repository->fetchAnswers = {failingOffline(), answering(experienceProjection("Biology", 2))};
        test::AnnouncementLog said;
        awaitTask(rig.model().refresh());
        QVERIFY(rig.view->staleRow());
        // The row says itself as it appears.
        QVERIFY(said.texts().contains(rig.model().loaded()->staleMessage.value()));
        QCOMPARE(rig.view->staleLabel()->text(), rig.model().loaded()->staleMessage.value());
        // Plain text shows the message as it stands; a label that detects the format itself could
        // read parts of it as markup.
        QCOMPARE(rig.view->staleLabel()->textFormat(), Qt::PlainText);
        auto* retry = rig.view->staleRow()->findChild<QPushButton*>(QStringLiteral("staleRetry"));
        QVERIFY(retry);
        QCOMPARE(retry->text(), QStringLiteral("Retry"));
        // Read before the click, so that the check at the end compares with the coordinator as it
        // was and not with an assumed state.
        const bool capsuleBefore = rig.coordinator.isVisible();
        QTest::mouseClick(retry, Qt::LeftButton);
        QTRY_VERIFY(!rig.view->staleRow());
        QCOMPARE(rig.model().loaded()->projection.notebooks.size(), 2);
        QCOMPARE(rig.coordinator.isVisible(), capsuleBefore); // Retry shows no route indication
    }

    void theRefreshMarkShowsWhileARefreshRuns()
    {
        ScreenRig rig;
        rig.showLoaded();
        Gate gate;
        // fetchCalls is the index of the fetch about to be made, so the gate holds this refresh
        // and not the load before it.
        rig.repository->fetchGates.insert(rig.repository->fetchCalls, &gate);
        auto task = rig.model().refresh();
        QVERIFY(rig.view->refreshIndicator()->isVisible());
        gate.release();
        awaitTask(std::move(task));
        QVERIFY(!rig.view->refreshIndicator()->isVisible());
    }

    void theRouteTokenEndsOnceTheFirstLoadReturns_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("loaded") << false;
        QTest::newRow("failed") << true;
    }
    // The token that the router began is the screen's to end, after a failure as much as after a
    // success; otherwise the capsule would go on saying that the workspace loads.
    void theRouteTokenEndsOnceTheFirstLoadReturns()
    {
        QFETCH(bool, fails);
        ScreenRig rig(S::overview, true);
        Gate gate;
        rig.repository->fetchGates.insert(0, &gate);
        rig.repository->fetchAnswers = {fails ? failingOffline() : answering(experienceProjection("Biology", 1))};
        rig.show();
        QVERIFY(rig.coordinator.isVisible());
        // While the fetch is held the token is still running, so no completion may be waiting.
        QVERIFY(!rig.coordinator.hasPendingCompletion());
        gate.release();
        QTRY_VERIFY(rig.coordinator.hasPendingCompletion());
        // Ending the token only schedules the hiding. The capsule goes once the 180 ms given to
        // the coordinator have passed.
        rig.clock.advance(std::chrono::milliseconds(180));
        QVERIFY(!rig.coordinator.isVisible());
    }

    // When the router hands over no token, the first load shows no route indication, and the
    // screen begins none of its own in its place.
    void withoutATokenTheCoordinatorIsLeftAlone()
    {
        ScreenRig rig;
        rig.showLoaded();
        QVERIFY(!rig.coordinator.isVisible());
        QVERIFY(!rig.coordinator.hasPendingCompletion());
        QCOMPARE(rig.coordinator.currentToken(), std::nullopt);
    }

    // A refresh from the window header shows in the route capsule under its own label, unlike
    // Retry in the stale row, and its token ends when the fetch returns.
    void theHeaderRefreshBeginsAndEndsItsOwnToken()
    {
        ScreenRig rig;
        rig.showLoaded();
        Gate gate;
        rig.repository->fetchGates.insert(rig.repository->fetchCalls, &gate);
        // The rig's makeHeader returns a QPushButton, so the cast holds, and the click runs the
        // refresh that the screen passed in.
        QTest::mouseClick(static_cast<QPushButton*>(rig.view->globalHeader()), Qt::LeftButton);
        QVERIFY(rig.coordinator.isVisible());
        QCOMPARE(rig.coordinator.label(), QStringLiteral("Refreshing\u2026"));
        QVERIFY(!rig.coordinator.hasPendingCompletion());
        gate.release();
        QTRY_VERIFY(rig.coordinator.hasPendingCompletion());
    }

    // With ratings waiting, the screen syncs once per 15 seconds; with none it keeps no timer
    // going. The test follows the pending count from 0 to 2, down to 1 and back to 0, and counts
    // the syncs from base.
    void theSyncLoopRunsOnlyWhileRatingsWait()
    {
        ScreenRig rig;
        rig.showLoaded();
        // The window's activation as it came up is the screen's own business; count from here.
        QCoreApplication::processEvents();
        const int base = rig.syncs;
        QVERIFY(!rig.view->isSyncLoopRunning());
        rig.clock.advance(std::chrono::seconds(60));
        QCOMPARE(rig.syncs, base);

        rig.pending = 2;
        rig.view->reviewQueueChanged();
        QVERIFY(rig.view->isSyncLoopRunning());
        // Fourteen seconds bring nothing, the fifteenth brings the first sync, and fifteen more
        // bring the second, so the loop repeats without another call of reviewQueueChanged().
        rig.clock.advance(std::chrono::seconds(14));
        QCOMPARE(rig.syncs, base);
        rig.clock.advance(std::chrono::seconds(1));
        QTRY_COMPARE(rig.syncs, base + 1);
        rig.clock.advance(std::chrono::seconds(15));
        QTRY_COMPARE(rig.syncs, base + 2);

        // A new count starts the wait again.
        rig.clock.advance(std::chrono::seconds(10));
        // The count changes ten seconds into a wait. If the old wait ran on, a sync would come
        // five seconds later; it comes fifteen seconds after the change instead, so the first ten
        // bring none and the next five bring it.
        rig.pending = 1;
        rig.view->reviewQueueChanged();
        rig.clock.advance(std::chrono::seconds(10));
        QCoreApplication::processEvents();
        QCOMPARE(rig.syncs, base + 2);
        rig.clock.advance(std::chrono::seconds(5));
        QTRY_COMPARE(rig.syncs, base + 3);

        rig.pending = 0;
        // A count of zero stops the loop at once, without a last sync.
        rig.view->reviewQueueChanged();
        QVERIFY(!rig.view->isSyncLoopRunning());
        rig.clock.advance(std::chrono::seconds(60));
        QCOMPARE(rig.syncs, base + 3);
    }

    // Hiding ends both the sync loop and the watch on the connection, and showing starts the watch
    // again, so that starts and stops stay paired for as long as the screen lives.
    void hidingStopsTheLoopAndTheConnectivity()
    {
        ScreenRig rig;
        // Set before the screen shows, which finds the waiting rating by itself and starts the
        // loop without a call of reviewQueueChanged().
        rig.pending = 1;
        rig.showLoaded();
        QCoreApplication::processEvents();
        const int base = rig.syncs;
        QCOMPARE(rig.connectivityStarts, 1);
        QVERIFY(rig.view->isSyncLoopRunning());
        rig.view->hide();
        QVERIFY(!rig.view->isSyncLoopRunning());
        QCOMPARE(rig.connectivityStops, 1);
        rig.clock.advance(std::chrono::seconds(30));
        QCoreApplication::processEvents();
        QCOMPARE(rig.syncs, base);
        rig.view->show();
        QCOMPARE(rig.connectivityStarts, 2);
    }

    // The sync follows the change from disconnected to connected and not the value itself: hearing
    // true while already connected, or losing the connection, sends nothing.
    void onlyAReturningConnectionSyncs()
    {
        ScreenRig rig;
        rig.showLoaded();
        const int before = rig.syncs;
        rig.view->setConnected(true); // the value it starts with
        rig.view->setConnected(false);
        QCOMPARE(rig.syncs, before);
        rig.view->setConnected(true);
        QTRY_COMPARE(rig.syncs, before + 1);
    }

    // A second window takes the activation away and the screen's window then gets it back; the
    // return alone syncs, and it does so once.
    void activationSyncs()
    {
        ScreenRig rig;
        rig.showLoaded();
        const int before = rig.syncs;
        QWidget other;
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        QApplication::setActiveWindow(&other);
        QTRY_VERIFY(!rig.view->isActiveWindow());
        QCOMPARE(rig.syncs, before); // losing activation sends nothing
        QApplication::setActiveWindow(&rig.window);
        QTRY_VERIFY(rig.view->isActiveWindow());
        QTRY_COMPARE(rig.syncs, before + 1);
    }

    void thePopupBlursTheScreenAndNamesTheWorkspace()
    {
        ScreenRig rig;
        rig.showLoaded();
        QVERIFY(!rig.view->isContentBlurred());
        rig.view->setNewNotebookPresented(true);
        QVERIFY(rig.view->newNotebookPopup());
        QVERIFY(rig.view->newNotebookPopup()->isVisible());
        // The popup has to cover the screen fully, so that no control behind it stays within reach
        // of the mouse.
        QCOMPARE(rig.view->newNotebookPopup()->geometry(), rig.view->rect()); // over the whole screen
        // The popup comes in gradually, so its presence has to reach 1 before the card is checked.
        QTRY_COMPARE(rig.view->newNotebookPopup()->presence(), 1.0);
        QVERIFY(rig.view->newNotebookPopup()->card()->isVisible());
        QVERIFY(rig.view->isContentBlurred());
        QCOMPARE(rig.view->popupWorkspaceName(), QStringLiteral("Biology"));
        // Dismissing the popup by itself, without going through the screen's setter, must still
        // clear the screen's own flag and take the blur away.
        rig.view->newNotebookPopup()->dismiss();
        QVERIFY(!rig.view->isNewNotebookPresented());
        QVERIFY(!rig.view->isContentBlurred());
    }

    // A notebook made in the popup opens at once (its canvas), instead of waiting in the list where
    // only a search would find it; a failed creation opens nothing.
    void aCreatedNotebookOpens_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("created") << false;
        QTest::newRow("failed") << true;
    }
    void aCreatedNotebookOpens()
    {
        QFETCH(bool, fails);
        ScreenRig rig;
        rig.showLoaded();
        if (fails)
            rig.repository->createAnswer = [](const FakeExperienceRepository::CreateCall&) -> WorkspaceNotebook {
                // An ordinary runtime_error and not one of the client's own errors; the model
                // still has to turn it into mutationError.
                throw std::runtime_error("refused");
            };
        rig.view->setNewNotebookPresented(true);
        NewNotebookPopup* popup = rig.view->newNotebookPopup();
        QVERIFY(popup);
        QTest::keyClicks(popup->nameField(), QStringLiteral("Genetics"));
        QTest::mouseClick(popup->createButton(), Qt::LeftButton);
        QTRY_COMPARE(rig.repository->createCalls.size(), 1);
        if (fails) {
            QTRY_VERIFY(rig.model().mutationError().has_value());
            QCoreApplication::processEvents(); // a queued navigation would have run here
            QVERIFY(rig.navigations.isEmpty());
            // After a failure the popup stays open; after a success it closes.
            QVERIFY(rig.view->isNewNotebookPresented());
            return;
        }
        // The id goes out with the creation request, so the one found in the create call is also
        // the one whose canvas must open.
        const QUuid made = rig.repository->createCalls.first().id;
        QTRY_COMPARE(rig.navigations.size(), 1);
        QCOMPARE(rig.navigations.first(), HomeDestination(HomeDestination::NotebookCanvas{kExperienceWorkspace, made}));
        QVERIFY(!rig.view->isNewNotebookPresented());
    }

    // The screen behind the new-notebook popup blurs as one picture that eases in and out over
    // 0.16 s with the popup; under reduce motion it comes and goes at once.
    void theBlurUnderThePopupEases_data()
    {
        QTest::addColumn<bool>("reduceMotion");
        QTest::newRow("motion") << false;
        QTest::newRow("reduce motion") << true;
    }
    void theBlurUnderThePopupEases()
    {
        QFETCH(bool, reduceMotion);
        // The override sits in a shared object that outlives the test. The guard clears it even
        // when a failed check returns early, so the tests that follow do not inherit it.
        TovanMotionPreference::shared().setOverride(reduceMotion);
        auto restore = qScopeGuard([] { TovanMotionPreference::shared().setOverride(std::nullopt); });
        ScreenRig rig;
        rig.showLoaded();
        BlurredBackdrop* backdrop = rig.view->backdrop();
        rig.view->setNewNotebookPresented(true);
        // The animation exists as soon as the setter returns: one with motion, none under reduce
        // motion, where the opacity is already at its final value.
        QCOMPARE(runningAnimations(backdrop).size(), reduceMotion ? 0 : 1);
        if (!reduceMotion) {
            QCOMPARE(runningAnimations(backdrop).first()->duration(), 160);
            // Held at its start the opacity reads exactly 0, and moved to its end it reads 1, so
            // no check depends on how fast the test happens to run.
            holdAnimationsAtStart(backdrop);
            QCOMPARE(backdrop->opacity(), 0.0);
            finishAnimations(backdrop);
        }
        QCOMPARE(backdrop->opacity(), 1.0);
        // The picture follows the popup's first frame.
        QTRY_COMPARE(backdrop->pictureCount(), 1);
        // The popup lies above the picture.
        const QList<QWidget*> order = rig.view->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        // Qt keeps child widgets in stacking order with the lowest first, so a smaller index lies
        // further down. Were the backdrop on top, it would cover the popup with its blurred
        // picture.
        QVERIFY(order.indexOf(backdrop) < order.indexOf(rig.view->newNotebookPopup()));
        rig.view->setNewNotebookPresented(false);
        if (!reduceMotion) {
            // The way out runs from 1 back to 0. At its end the backdrop must also be hidden,
            // since a widget that is merely transparent would still lie over the screen.
            holdAnimationsAtStart(backdrop);
            QCOMPARE(backdrop->opacity(), 1.0);
            finishAnimations(backdrop);
        }
        QCOMPARE(backdrop->opacity(), 0.0);
        QVERIFY(!backdrop->isVisible());
    }

    // The sheet follows the model's list in both directions: requestDelete fills the list and
    // brings the sheet up, and cancelling empties the list, after which the sheet goes.
    void theDeletionSheetFollowsTheModelsList()
    {
        ScreenRig rig;
        rig.showLoaded();
        rig.model().requestDelete({experienceID(3), experienceID(1)});
        QVERIFY(rig.view->deletionSheet());
        QCOMPARE(rig.view->deletionSheet()->title(), QStringLiteral("Delete 2 Notebooks"));
        rig.view->deletionSheet()->cancelButton()->click();
        QTRY_VERIFY(rig.model().deletingNotebookIDs().isEmpty());
        QTRY_VERIFY(!rig.view->deletionSheet());
    }

    // Notebooks asked for as 3 and 1 reach the repository as 1 and 3, the order in which the
    // projection lists them and not the order of the request.
    void confirmingDeletesTheListedNotebooksInProjectionOrder()
    {
        ScreenRig rig;
        rig.showLoaded();
        rig.model().requestDelete({experienceID(3), experienceID(1)});
        NotebookDeleteConfirmationView* sheet = rig.view->deletionSheet();
        QTest::keyClicks(sheet->confirmationField(), QStringLiteral("DELETE"));
        sheet->confirmStep();
        QTRY_COMPARE(rig.repository->deleteCalls.size(), 1);
        QCOMPARE(rig.repository->deleteCalls.first(), (QList<QUuid>{experienceID(1), experienceID(3)}));
    }

    // Without a projection there is no loaded workspace to give the upload sheet, so an empty one
    // is shown, known by its object name. Closing that sheet must still clear the presented flag.
    void theUploadSheetIsEmptyBeforeTheWorkspaceLoads()
    {
        ScreenRig rig;
        Gate gate;
        rig.repository->fetchGates.insert(0, &gate);
        rig.show();
        rig.view->setSourceUploadPresented(true);
        QVERIFY(rig.view->uploadSheet());
        QCOMPARE(rig.view->uploadSheet()->objectName(), QStringLiteral("emptyUploadSheet"));
        rig.view->uploadSheet()->close();
        QTRY_VERIFY(!rig.view->isSourceUploadPresented());
        gate.release();
        // The load runs to its end before the gate and the screen go, or its frame is never resumed.
        QTRY_VERIFY(rig.repository->log.contains(QStringLiteral("fetched")));
    }

    // Opening a notebook or a question changes nothing on the screen itself: each call passes one
    // destination to the owner's navigate callback. The destinations carry the workspace's id as
    // well, which the caller does not have to supply.
    void selectionsNavigate()
    {
        ScreenRig rig;
        rig.showLoaded();
        rig.view->openNotebook(experienceNotebook(2, QStringLiteral("N")));
        rig.view->openQuestion(experienceID(2), experienceID(40));
        QCOMPARE(rig.navigations.size(), 2);
        QCOMPARE(rig.navigations[0], HomeDestination(HomeDestination::NotebookCanvas{kExperienceWorkspace, experienceID(2)}));
        QCOMPARE(rig.navigations[1],
                 HomeDestination(HomeDestination::Question{kExperienceWorkspace, experienceID(2), experienceID(40)}));
    }
};

TOVAN_TEST(WorkspaceExperienceViewTest)

} // namespace experienceviewtest

#include "tst_WorkspaceExperienceView.moc"
