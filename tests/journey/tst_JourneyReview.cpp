#include "JourneyRig.h"

#include "StandinReview.h"
#include "review/model/PendingReviewQueue.h"
#include "review/model/ReviewSyncCoordinator.h"

#include <QFileInfo>

using namespace tovan;
using namespace tovan::journey;

namespace journeyreview {

const QString kArea = QStringLiteral("review");

PendingReviewEvent rating(const QUuid& account, int n)
{
    PendingReviewEvent e;
    e.id = QUuid::createUuid();
    e.accountID = account;
    e.workspaceID = seeded(kJourneyWorkspace);
    e.canvasID = seeded(kJourneyNotebook);
    e.cardID = QUuid(QStringLiteral("5eed000d-0000-4000-8000-00000000000%1").arg(n));
    e.rating = ReviewRating::good;
    e.reviewedAt = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() + 60 + n, Qt::UTC);
    e.scheduleAfter.due = e.reviewedAt.addDays(1);
    return e;
}

} // namespace journeyreview

class JourneyReviewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { TovanMotionPreference::shared().setOverride(true); }
    void cleanup() { TovanMotionPreference::shared().setOverride(std::nullopt); }

    // A's ratings survive A's sign-out and B's sign-in, never go out with B's token, and are
    // delivered when A signs in again.
    void ratingsWaitForTheirAccount()
    {
        using namespace journeyreview;
        Journey j{kArea};
        QVERIFY(journeySignedIn(j, QStringLiteral("account-change")));
        const QUuid a = *j.account();
        const std::shared_ptr<PendingReviewQueue> queue = j.environment->pendingReviewQueue();
        queue->enqueue(rating(a, 1));
        queue->enqueue(rating(a, 2));
        const QString file = queue->accountFilePath(a);
        QVERIFY(QFileInfo::exists(file));

        j.root().signOut();
        QTRY_VERIFY_WITH_TIMEOUT(j.authentication() != nullptr, 10000);
        QCOMPARE(j.environment->reviewSync()->activeFlushCount(), 0);
        QVERIFY(QFileInfo::exists(file));

        j.server.setNextAccount(QStringLiteral("second@tovan.test"), QStringLiteral("Grace Second"));
        signIn(j, false);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(*j.account() != a);
        // B's sign-in flushed B's (empty) queue only.
        QTest::qWait(200);
        QVERIFY(standin::reviewRatings(j.server).isEmpty());
        QCOMPARE(PendingReviewQueue().pendingEvents(a).size(), 2);

        j.root().signOut();
        QTRY_VERIFY_WITH_TIMEOUT(j.authentication() != nullptr, 10000);
        j.server.setNextAccount(QStringLiteral("learner@tovan.test"), QStringLiteral("Ada Learner"));
        signIn(j, false);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(*j.account(), a);
        QTRY_COMPARE_WITH_TIMEOUT(standin::reviewRatings(j.server).size(), 2, 10000);
        for (const standin::ReviewRatingRecord& r : standin::reviewRatings(j.server)) {
            QCOMPARE(r.userId, a);
            QVERIFY(r.applied);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(file), 10000);
        QVERIFY(queue->pendingEvents(a).isEmpty());
    }
};

TOVAN_TEST(JourneyReviewTest)
#include "tst_JourneyReview.moc"
