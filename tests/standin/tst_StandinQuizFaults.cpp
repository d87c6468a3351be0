#include "ManualClock.h"
#include "StandinTestClient.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "StandinQuizzes.h"
#include "StandinServer.h"

#include "assessments/model/WorkspaceQuizzesModel.h"
#include "backend/repositories/RailwayWorkspaceQuizRepository.h"
#include "foundation/UserDefaults.h"
#include "foundation/UuidText.h"
#include "ui-kit/BackgroundActivityManager.h"

#include <QTemporaryDir>

#include <QTest>

#include <algorithm>

using namespace std::chrono_literals;
using namespace tovan;
using namespace standintest;
using tovan::test::awaitTask;

namespace standinquizfaults_test {

const QString kVerifier = QString(50, QLatin1Char('f'));
// A function, unlike kAccount below: the seed's ids are known once a seed has been read, which is
// later than the start of the program.
QUuid workspaceID() { return standin::StandinStore::seedId(QStringLiteral("workspace:Cell Biology")); }
// Dereferenced without a check, so the literal must stay a well-formed UUID.
const QUuid kAccount = *uuid::parse(QStringLiteral("0a0a0a0a-0000-4000-8000-0000000000aa"));

// The quiz overview read failing on request, as the app's client meets it, and the list the
// quizzes model keeps when a reload fails that way; a practice test whose draft save is refused as
// stale and whose grading takes a few reads.
class StandinQuizFaultsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<standin::StandinServer> m_server;
    // Optional because it can be built only after init() has a server and a session.
    std::optional<RailwayWorkspaceQuizRepository> m_repository;

private Q_SLOTS:
    void init()
    {
        m_server = seededStandin();
        QVERIFY(m_server);
        const Reply session = Wire(m_server->baseURL()).signIn(kVerifier);
        auto tokens = std::make_shared<Tokens>();
        tokens->access = session.json().value(QStringLiteral("access_token")).toString();
        tokens->refresh = session.json().value(QStringLiteral("refresh_token")).toString();
        tokens->base = m_server->baseURL();
        m_repository.emplace(clientFor(tokens));
    }
    void cleanup()
    {
        // The repository goes before the server its client talks to.
        m_repository.reset();
        m_server.reset();
    }

    void overviewFaults_data()
    {
        // Both enums travel as int and are cast back or compared as int in the test.
        QTest::addColumn<int>("fault"); // standin::QuizOverviewFault
        QTest::addColumn<int>("kind");  // TransportError::Kind
        QTest::addColumn<QString>("stale");
        QTest::newRow("offline") << int(standin::QuizOverviewFault::offline)
                                 << int(TransportError::Kind::networkConnectionLost)
                                 << QStringLiteral("You’re offline. Showing your saved assessment list.");
    }
    void overviewFaults()
    {
        QFETCH(int, fault);
        QFETCH(int, kind);
        QFETCH(QString, stale);
        standin::quizFaults(*m_server).overview = standin::QuizOverviewFault(fault);
        // Only a TransportError is caught, so the fault has to reach the caller as a transport
        // failure and not as a server answer.
        try {
            awaitTask(m_repository->fetchWorkspaceQuizzes(workspaceID()));
            QFAIL("the read succeeded");
        } catch (const TransportError& e) {
            QCOMPARE(int(e.kind()), kind);
        }
        // The same read works once the switch is off, so the failure came from the fault and not
        // from the session or the workspace id.
        standin::quizFaults(*m_server).overview = standin::QuizOverviewFault::none;
        QCOMPARE(awaitTask(m_repository->fetchWorkspaceQuizzes(workspaceID())).workspace.id, workspaceID());

        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath(QStringLiteral("d.ini")));
        const WorkspaceQuizSnapshotCache cache(defaults, WorkspaceQuizSnapshotCache::defaultPrefix());
        const QuizRestorationStore store(defaults, QuizRestorationStore::defaultPrefix());
        tovan::test::ManualClock clock;
        BackgroundActivityManager activities(std::nullopt, std::nullopt, clock);
        WorkspaceQuizzesModel model(kAccount, workspaceID(), {*m_repository, cache, store, activities, clock, {}}, {});
        // This load has to succeed: it gives the model the list that the failing reload then keeps
        // and marks as stale.
        awaitTask(model.load(false));
        QCOMPARE(model.phase(), WorkspaceQuizzesPhase::loaded());
        standin::quizFaults(*m_server).overview = standin::QuizOverviewFault(fault);
        awaitTask(model.load(false));
        QCOMPARE(model.phase(), WorkspaceQuizzesPhase::stale(stale));
        QVERIFY(model.snapshot());
    }

    void practiceTestRefusedAndSlowlyGraded()
    {
        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath(QStringLiteral("d.ini")));
        const WorkspaceQuizSnapshotCache cache(defaults, WorkspaceQuizSnapshotCache::defaultPrefix());
        const QuizRestorationStore store(defaults, QuizRestorationStore::defaultPrefix());
        tovan::test::ManualClock clock;
        BackgroundActivityManager activities(std::nullopt, std::nullopt, clock);
        WorkspaceQuizzesModel model(kAccount, workspaceID(), {*m_repository, cache, store, activities, clock, {}}, {});
        awaitTask(model.load(false));
        const auto& saved = model.snapshot()->savedAssessments;
        const auto practice = std::find_if(saved.begin(), saved.end(), [](const SavedAssessment& a) {
            return a.deliveryMode == QuizDeliveryMode::practiceTest;
        });
        QVERIFY(practice != saved.end());
        awaitTask(model.open(*practice));
        QCOMPARE(int(model.route()), int(WorkspaceQuizRoute::practiceTest));

        // A count of saves to refuse, not an on/off state: the first save uses it up.
        standin::quizFaults(*m_server).staleDraftSaves = 1;
        model.updateDraftResponse(QStringLiteral("By osmosis"));
        // An edit is not sent at once; advancing the clock by 650 ms lets the waiting save go out.
        clock.advance(650ms);
        QTRY_COMPARE(model.draftSaveState(), PracticeDraftSaveState::outOfDate);
        QCOMPARE(model.sessionError(),
                 std::optional(QStringLiteral("A newer answer was saved elsewhere. Reload this practice test before editing.")));
        // The refusal leaves the learner's text in the draft, so nothing typed is lost.
        QCOMPARE(model.currentDraft().responseText, QStringLiteral("By osmosis"));
        // Only once: the next edit saves.
        model.updateDraftResponse(QStringLiteral("By diffusion"));
        clock.advance(650ms);
        QTRY_COMPARE(model.draftSaveState(), PracticeDraftSaveState::saved);
        // The refused save did not raise the revision: of the two saves sent, only the accepted
        // one counts, from 0 to 1.
        QCOMPARE(model.currentDraft().revision, qint64(1));

        standin::quizFaults(*m_server).gradingReads = 3;
        bool finished = false;
        // Started, not awaited, because finish() waits on the clock that this function moves. A
        // failure is swallowed by the empty callback and shows as finished staying false.
        async::start(&model, model.finish(false), [&] { finished = true; }, [](std::exception_ptr) {});
        // Three reads still grading, the fourth brings the result.
        for (int read = 0; read < 3; ++read) {
            // Waits until the model sleeps again before moving the clock; an advance made while a
            // read is still under way would find no timer to fire. Exactly one timer also means no
            // draft save is left waiting.
            QTRY_COMPARE(clock.pendingTimers(), 1);
            QCOMPARE(model.phase(), WorkspaceQuizzesPhase::gradingPracticeTest());
            clock.advance(1s);
        }
        // Three advances have brought three "grading" answers, so the model sleeps once more and
        // the fourth advance fetches the result.
        QTRY_COMPARE(clock.pendingTimers(), 1);
        QVERIFY(!finished);
        clock.advance(1s);
        QTRY_VERIFY(finished);
        QCOMPARE(int(model.route()), int(WorkspaceQuizRoute::results));
        QVERIFY(model.session()->result);
        QCOMPARE(model.phase(), WorkspaceQuizzesPhase::loaded());
        QCOMPARE(model.sessionError(), std::nullopt);
    }
};

TOVAN_TEST(StandinQuizFaultsTest)

} // namespace standinquizfaults_test

#include "tst_StandinQuizFaults.moc"
