/*
 * Checks the Quizzes section as its builder makes it for the navigator's current place, over a
 * fake repository. The root view supplies the workspace list and the navigator, and the rig builds
 * the section separately so that it can swap in its own quiz services. A test queues repository
 * answers, navigates, calls screen(), and lets the waiting work settle before it looks at the
 * model or the widget on show. Calls can also be held, which shows what the model knows before its
 * overview arrives.
 */
#include "../assessments/FakeQuizRepository.h"
#include "ManualClock.h"
#include "ScreenServicesRig.h"
#include "TestRegistry.h"
#include "WorkspaceFakes.h"

#include "app/WorkspaceListModel.h"
#include "app/WorkspaceListView.h"
#include "app/destinations/DestinationScreens.h"
#include "app/destinations/WorkspaceQuizzesDestination.h"
#include "assessments/view/QuizSessionView.h"
#include "assessments/view/WorkspaceQuizzesView.h"
#include "backend/RailwayClientError.h"
#include "backend/caches/QuizRestorationStore.h"
#include "backend/caches/WorkspaceQuizSnapshotCache.h"
#include "ui-kit/BackgroundActivityManager.h"

#include <QTest>

using namespace tovan;

namespace quizzesdestinationtest {
using namespace tovan::test;
using D = HomeDestination;

const QUuid wA = *uuid::parse(QString::fromLatin1(kA));
const QUuid kQuizID = *uuid::parse(QStringLiteral("b1b1b1b1-0000-4000-8000-0000000000a1"));
const QUuid kAttemptID = *uuid::parse(QStringLiteral("c2c2c2c2-0000-4000-8000-0000000000a1"));
const QUuid kCanvasID = *uuid::parse(QStringLiteral("e4e4e4e4-0000-4000-8000-0000000000a1"));

SupabaseSession sessionFor(const QUuid& user)
{
    SupabaseSession s;
    s.user.id = user;
    s.user.email = QStringLiteral("ada.lovelace@example.com");
    return s;
}

// One saved assessment and a total of 1, so the list and its count agree. It returns a new value
// each time, so a test can queue it more than once.
WorkspaceQuizSnapshot snapshot()
{
    WorkspaceQuizSnapshot s;
    s.workspace = {wA, QStringLiteral("Alpha")};
    SavedAssessment a;
    a.id = kQuizID;
    a.title = QStringLiteral("Quick quiz");
    a.questionCount = 3;
    // A fixed UTC time keeps the fixture the same on each run and in each time zone.
    a.createdAt = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
    s.savedAssessments = {a};
    s.totalSavedAssessmentCount = 1;
    return s;
}

// Members are destroyed in reverse order, but the destructor already takes down the section and
// the view before the services they use.
struct QuizzesRig : NavigatorRig {
    FakeQuizRepository repository;
    WorkspaceQuizSnapshotCache snapshotCache{*defaults, WorkspaceQuizSnapshotCache::defaultPrefix()};
    QuizRestorationStore restorationStore{*defaults, QuizRestorationStore::defaultPrefix()};
    BackgroundActivityManager activities{std::chrono::milliseconds(3000), std::chrono::milliseconds(8000), clock};
    ScreenServicesRig screens;
    std::unique_ptr<WorkspaceListView> view;
    std::unique_ptr<QWidget> section;

    ~QuizzesRig()
    {
        // Ends held calls while the screens that made them still exist. The section goes before
        // the view because it uses the view's navigator, and the second cancel catches calls that
        // began during the teardown.
        repository.cancelWaiting();
        section.reset();
        view.reset();
        repository.cancelWaiting();
    }
    // Must run before screen(), which reads the navigator of this view.
    WorkspaceListView& show()
    {
        view = std::make_unique<WorkspaceListView>(services(), sessionFor(kUser));
        view->setScreenServices(screens.services());
        view->resize(1200, 800);
        view->show();
        return *view;
    }
    // The Quizzes section on its own, as its builder makes it for the place the root is at, over the
    // quizzes services of this rig.
    WorkspaceQuizzesScreen* screen()
    {
        // Works on a copy, so only the section built here gets the fake quiz services. The root's
        // own screen never reaches this repository, which is why its calls can be counted exactly.
        DestinationScreenServices whole = screens.services();
        whole.workspaces = model.get();
        whole.quizzes.repository = &repository;
        whole.quizzes.snapshotCache = &snapshotCache;
        whole.quizzes.restorationStore = &restorationStore;
        whole.quizzes.backgroundActivities = &activities;
        whole.quizzes.clock = &clock;
        const TovanNavigationLocation& here = view->navigator()->current();
        // Without a destination there is nothing to build; callers check the result for null.
        if (!here.destination)
            return nullptr;
        // Built with no parent, so the unique_ptr is the sole owner, and a later call replaces the
        // section made before.
        section.reset(workspaceQuizzesScreen(
            {here, destinationArguments(*here.destination), *view->navigator(), whole, nullptr}));
        section->resize(1200, 800);
        section->show();
        return qobject_cast<WorkspaceQuizzesScreen*>(section.get());
    }
};

} // namespace quizzesdestinationtest

// Each test waits for the root to load, then navigates and only then builds the section, because
// the builder takes its ids and names from the place the navigator is at.
class WorkspaceQuizzesDestinationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The Quizzes section: one model for the place, for the account and workspace, the tab under a
    // header with the workspace's name, the capsule ended once it shows.
    void theSectionShowsTheTab()
    {
        using namespace quizzesdestinationtest;
        QuizzesRig rig;
        auto& view = rig.show();
        QTRY_COMPARE(view.content(), WorkspaceListView::Content::loaded);
        rig.repository.answer(QStringLiteral("snapshot"), snapshot());
        const D destination = D::workspace(wA, "Alpha", WorkspaceSection::quizzes);
        view.navigator()->navigate(destination);
        WorkspaceQuizzesScreen* screen = rig.screen();
        QVERIFY(screen);
        QCOMPARE(screen->workspaceName(), QStringLiteral("Alpha"));
        QCOMPARE(screen->model()->accountID(), kUser);
        QCOMPARE(screen->model()->workspaceID(), wA);
        QCOMPARE(screen->model()->initialAssessmentID(), std::nullopt);
        // Checked before anything settles, so the capsule has to end when the section shows and
        // not when its overview has loaded.
        QVERIFY(!view.navigator()->loadingToken(destination));
        FakeQuizRepository::settle();
        auto* tab = qobject_cast<WorkspaceQuizzesView*>(screen->current());
        QVERIFY(tab);
        QCOMPARE(tab->screen(), quizzesTab::Screen::list);
        // A single request shows that the place has one model and that showing the tab does not
        // load the overview again.
        QCOMPARE(rig.repository.callsOf(QStringLiteral("snapshot")).size(), 1);
    }

    // An assessment link gives the model the assessment and attempt it names.
    void anAssessmentLinkNamesItsIds()
    {
        using namespace quizzesdestinationtest;
        QuizzesRig rig;
        auto& view = rig.show();
        QTRY_COMPARE(view.content(), WorkspaceListView::Content::loaded);
        // The overview is held: the ids are still the model's to use.
        rig.repository.answer(QStringLiteral("snapshot"), snapshot(), true);
        view.navigator()->navigate(D(D::Assessment{wA, QStringLiteral("Alpha"), kQuizID, kAttemptID}));
        WorkspaceQuizzesScreen* screen = rig.screen();
        QVERIFY(screen);
        QCOMPARE(screen->model()->initialAssessmentID(), std::optional<QUuid>(kQuizID));
        QCOMPARE(screen->model()->initialAttemptID(), std::optional<QUuid>(kAttemptID));
        // Both ways of opening the assessment are made to fail, because the test needs only the
        // request and not a running quiz.
        rig.repository.fail(QStringLiteral("fetch"), RailwayClientError::server(QStringLiteral("gone"), QStringLiteral("Gone"), false));
        rig.repository.fail(QStringLiteral("start"), RailwayClientError::server(QStringLiteral("gone"), QStringLiteral("Gone"), false));
        // Once the overview call is waiting, the load has begun, and the ids checked next must
        // still be there.
        QTRY_COMPARE(rig.repository.waiting(QStringLiteral("snapshot")), 1);
        QCOMPARE(screen->model()->initialAssessmentID(), std::optional<QUuid>(kQuizID));
        rig.repository.release(QStringLiteral("snapshot"));
        QTRY_VERIFY(!rig.repository.callsOf(QStringLiteral("fetch")).isEmpty());
        // The attempt from the link has to travel with the request, or the quiz would open without
        // it.
        QCOMPARE(rig.repository.callsOf(QStringLiteral("fetch")).first().attemptID, std::optional<QUuid>(kAttemptID));
    }

    // The route picks the screen: the quiz in place of the tab, and the tab again on the way back.
    void theRoutePicksTheScreen()
    {
        using namespace quizzesdestinationtest;
        QuizzesRig rig;
        auto& view = rig.show();
        QTRY_COMPARE(view.content(), WorkspaceListView::Content::loaded);
        rig.repository.answer(QStringLiteral("snapshot"), snapshot());
        view.navigator()->navigate(D::workspace(wA, "Alpha", WorkspaceSection::quizzes));
        WorkspaceQuizzesScreen* screen = rig.screen();
        FakeQuizRepository::settle();
        // A minimal session for the same quiz and attempt, with one blank item so that there is a
        // question to hold.
        QuizAttemptSessionResponse session;
        session.quiz.id = kQuizID;
        session.attempt.id = kAttemptID;
        session.attemptId = kAttemptID;
        session.items = {QuizSessionItem{}};
        rig.repository.answer(QStringLiteral("start"), session);
        // Starts the opening without waiting for it; settling afterwards lets it run until the
        // route has changed.
        async::detach(screen->model()->open(snapshot().savedAssessments.first()));
        FakeQuizRepository::settle();
        QCOMPARE(screen->model()->route(), WorkspaceQuizRoute::immediateQuiz);
        QVERIFY(qobject_cast<QuizSessionView*>(screen->current()));
        // Queued before going back, so that a reload of the overview finds an answer.
        rig.repository.answer(QStringLiteral("snapshot"), snapshot());
        screen->model()->returnToList();
        FakeQuizRepository::settle();
        QVERIFY(qobject_cast<WorkspaceQuizzesView*>(screen->current()));
        // The quiz's gap goes to the gap composer of this workspace.
        screen->model()->exploreGap()(QuizGapAction{std::nullopt, kQuizID, kCanvasID, std::nullopt, QStringLiteral("Why?")});
        const TovanNavigationLocation& here = view.navigator()->current();
        QVERIFY(here.destination);
        QCOMPARE(*here.destination, D(D::QuizGap{wA, QStringLiteral("Alpha"), kCanvasID, std::nullopt, kQuizID,
                                                 std::nullopt, QStringLiteral("Why?")}));
    }
};

// Makes the class known to the test runner; the moc include must stay below the class it belongs
// to.
TOVAN_TEST(WorkspaceQuizzesDestinationTest)
#include "tst_WorkspaceQuizzesDestination.moc"
