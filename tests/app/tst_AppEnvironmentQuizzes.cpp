/*
 * Starts a test environment, checks which client and defaults its quiz services hold, then writes
 * a snapshot and a restoration state for one account, reads both back, purges the account and
 * expects both to be gone.
 */
#include "AppEnvironmentRig.h"
#include "QuizFixtures.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "backend/repositories/RailwayWorkspaceQuizRepository.h"

#include <QTest>

using namespace tovan;
using namespace tovan::test;

namespace appenvironmentquizzes_test {

const QUuid kAccount = quiz::id(QStringLiteral("0a0a0a0a-0000-4000-8000-0000000000aa"));

// The quiz services the environment builds: the repository on its backend client, and the two
// stores on its defaults under the keys the account purge removes.
class AppEnvironmentQuizzesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void quizServicesShareTheEnvironmentsClientAndDefaults()
    {
        TestEnvironment t;
        QVERIFY(t.start({}, true));
        const AppEnvironment& env = *t.environment;
        const auto* repository = dynamic_cast<const RailwayWorkspaceQuizRepository*>(&env.quizRepository());
        QVERIFY(repository);
        // Clients are matched by base URL, a comparison of values; the two stores below are
        // matched by address, so an equal but separate defaults object would fail.
        QCOMPARE(repository->client().baseURL(), env.railway().baseURL());
        QCOMPARE(&env.quizSnapshotCache().defaults(), t.defaults.get());
        QCOMPARE(&env.quizRestorationStore().defaults(), t.defaults.get());

        // The decoded snapshot's workspace id is reused for the state and for the loads, because a
        // different id there would make a load miss.
        const auto snapshot = WorkspaceQuizSnapshot::decode(JsonValueRef::parse(compactJson(quiz::snapshotJson())));
        QVERIFY(env.quizSnapshotCache().save(snapshot, kAccount));
        QuizRestorationState state;
        state.accountId = kAccount;
        state.workspaceId = snapshot.workspace.id;
        state.savedAt = QDateTime::currentDateTimeUtc();
        QVERIFY(env.quizRestorationStore().save(state));
        // Both loads must succeed before the purge, or the empty results after it would prove
        // nothing.
        QVERIFY(env.quizSnapshotCache().load(kAccount, snapshot.workspace.id));
        QVERIFY(env.quizRestorationStore().load(kAccount, snapshot.workspace.id));

        awaitTask(t.environment->purgeLocalData(kAccount));
        QVERIFY(!env.quizSnapshotCache().load(kAccount, snapshot.workspace.id));
        QVERIFY(!env.quizRestorationStore().load(kAccount, snapshot.workspace.id));
    }
};

TOVAN_TEST(AppEnvironmentQuizzesTest)

} // namespace appenvironmentquizzes_test

#include "tst_AppEnvironmentQuizzes.moc"
