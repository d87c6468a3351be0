#include "AppEnvironmentRig.h"
#include "BackendTestSupport.h"
#include "ReviewFixtures.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "app/RootModel.h"
#include "foundation/FileSystemError.h"
#include "foundation/UuidText.h"

#include <QFileInfo>
#include <QTest>

using namespace tovan;
using namespace tovan::test;

namespace appreviewsync_test {

const QByteArray kRatePath = "/v1/review/cards/e0000000-0000-4000-8000-000000000001/rate";

// The fixture's rating (the one its rate reply answers), made by `account`.
PendingReviewEvent rating(const QUuid& account)
{
    PendingReviewEvent e = PendingReviewEvent::decode(JsonValueRef::parse(reviewfixtures::pendingEvent()));
    e.accountID = account;
    return e;
}

} // namespace appreviewsync_test

// The environment's review queue and coordinator: the purge cancels an account's flush and keeps its
// ratings; the root delivers them whenever a session is known.
class AppEnvironmentReviewSyncTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup()
    {
        // The environment's queue lives in the suite's one application-support folder. A flush cut
        // off with its environment lets go of the queue (and of its accounts' locks) only once its
        // reply has ended, in the event loop.
        for (const QUuid& account : {accountA, accountB}) {
            const auto emptied = [&] {
                try {
                    PendingReviewQueue().saveEvents({}, account);
                    return true;
                } catch (const FileSystemError&) {
                    return false;
                }
            };
            QVERIFY(QTest::qWaitFor(emptied, test::tryPatienceMs));
        }
    }

    void purgeCancelsTheFlushAndKeepsTheRatings()
    {
        using namespace appreviewsync_test;
        TestEnvironment t;
        QVERIFY(t.start(sessionJson("a0", "r0", inAnHour()), true));
        FakeReply slow = FakeReply::json(200, reviewfixtures::rateResponse());
        slow.delayMs = 30000;
        t.server.route("POST", kRatePath, slow);
        AppEnvironment& env = *t.environment;
        env.pendingReviewQueue()->enqueue(rating(accountA));
        const auto flush = runTask(env.reviewSync()->flush(accountA, rating(accountA).workspaceID), 0);
        Q_UNUSED(flush);
        const auto ratingArrived = [&] {
            const auto requests = t.server.requests();
            return std::any_of(requests.cbegin(), requests.cend(), [](const RecordedRequest& r) { return r.path == kRatePath; });
        };
        QTRY_VERIFY_WITH_TIMEOUT(ratingArrived(), 10000);
        QCOMPARE(env.reviewSync()->activeFlushCount(), 1);
        awaitTask(env.purgeLocalData(accountA));
        QCOMPARE(env.reviewSync()->activeFlushCount(), 0);
        const QString file = env.pendingReviewQueue()->accountFilePath(accountA);
        QVERIFY(QFileInfo::exists(file));
        QCOMPARE(PendingReviewQueue().pendingEvents(accountA), QList<PendingReviewEvent>{rating(accountA)});
    }

    void rootDeliversTheAccountsRatingsOnceASessionIsKnown()
    {
        using namespace appreviewsync_test;
        TestEnvironment t;
        QVERIFY(t.start(sessionJson("a0", "r0", inAnHour()), true));
        t.server.route("POST", kRatePath, FakeReply::json(200, reviewfixtures::rateResponse()));
        AppEnvironment& env = *t.environment;
        env.pendingReviewQueue()->enqueue(rating(accountA));
        env.pendingReviewQueue()->enqueue(rating(accountB)); // another account's: not this session's
        std::unique_ptr<RootModel> root(env.makeRootModel());
        QTRY_VERIFY_WITH_TIMEOUT(env.pendingReviewQueue()->pendingEvents(accountA).isEmpty(), 10000);
        QCOMPARE(root->accountID(), std::optional<QUuid>(accountA));
        QList<RecordedRequest> ratings;
        for (const RecordedRequest& r : t.server.requests())
            if (r.path == kRatePath)
                ratings << r;
        QCOMPARE(ratings.size(), 1);
        QCOMPARE(ratings.first().header("Authorization"), QByteArray("Bearer a0"));
        QCOMPARE(env.pendingReviewQueue()->pendingEvents(accountB).size(), 1);
    }
};

TOVAN_TEST(AppEnvironmentReviewSyncTest)
#include "tst_AppEnvironmentReviewSync.moc"
