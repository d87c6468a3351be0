#include "BackendTestSupport.h"
#include "JourneyRig.h"

#include "StandinReview.h"
#include "review/model/PendingReviewQueue.h"
#include "review/model/ReviewScheduler.h"
#include "review/model/ReviewSyncCoordinator.h"
#include "review/model/WorkspaceReviewModel.h"
#include "review/model/WorkspaceReviewSessionModel.h"
#include "review/view/ReviewSessionButtons.h"
#include "review/view/WorkspaceReviewSessionView.h"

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

    // A study session over the seeded due cards, driven by keys: two ratings go to the queue, the
    // finish delivers them, and the reloaded dashboard no longer lists those cards as due.
    void studySessionDeliversItsRatings()
    {
        Journey j{journeyreview::kArea};
        QVERIFY(journeySignedIn(j, QStringLiteral("study-session")));
        AppEnvironment* env = j.environment;
        // The environment owns the repository; the model only borrows it.
        const std::shared_ptr<const WorkspaceReviewRepository> repository(std::shared_ptr<void>(),
                                                                          &env->workspaceReviewRepository());
        WorkspaceReviewModel model(seeded(kJourneyWorkspace), *j.account(),
                                   {repository, env->pendingReviewQueue(), env->reviewSync(),
                                    std::make_shared<ReviewScheduler>(), {}, {}, nullptr, {}});
        QVERIFY(test::runTask(model.load({}, false)).done);
        QCOMPARE(model.dueCards().size(), 6);
        model.startStudySession();
        QVERIFY(model.session());

        Workspace workspace;
        workspace.id = seeded(kJourneyWorkspace);
        workspace.name = QStringLiteral("Cell Biology");
        WorkspaceReviewSessionView view(model.session(), workspace,
                                        [&model](bool skipSync) { return model.endStudySession(skipSync); });
        view.resize(1000, 760);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QList<QUuid> rated;
        for (int n = 1; n <= 2; ++n) {
            rated << model.session()->queue().first().id;
            QTest::keyClick(&view, Qt::Key_Space);
            QVERIFY(model.session()->hasRevealedAnswer());
            QTest::keyClick(&view, Qt::Key_3);
            QTRY_COMPARE(model.session()->completedCount(), n);
        }
        QCOMPARE(model.effective().pendingEvents.size(), 2);
        QCOMPARE(model.dueCards().size(), 4);
        QTest::mouseClick(view.finishButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!model.session(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(model.phase().kind, WorkspaceReviewModel::Phase::Case::loaded, 10000);
        QList<QUuid> delivered;
        for (const standin::ReviewRatingRecord& r : standin::reviewRatings(j.server)) {
            QVERIFY(r.applied);
            delivered << r.cardId;
        }
        QCOMPARE(QSet<QUuid>(delivered.cbegin(), delivered.cend()), QSet<QUuid>(rated.cbegin(), rated.cend()));
        QCOMPARE(delivered.size(), 2);
        QVERIFY(env->pendingReviewQueue()->pendingEvents(*j.account()).isEmpty());
        QCOMPARE(model.dueCards().size(), 4);
        for (const WorkspaceReviewCard& card : model.dueCards())
            QVERIFY(!rated.contains(card.id));
    }
};

TOVAN_TEST(JourneyReviewTest)
#include "tst_JourneyReview.moc"
