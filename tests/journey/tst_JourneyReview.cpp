#include "BackendTestSupport.h"
#include "JourneyRig.h"

#include "StandinReview.h"
#include "review/model/PendingReviewQueue.h"
#include "review/model/ReviewScheduler.h"
#include "review/model/ReviewSyncCoordinator.h"
#include "review/model/ReviewTabRules.h"
#include "review/model/WorkspaceReviewModel.h"
#include "review/model/WorkspaceReviewSessionModel.h"
#include "review/view/ReviewSessionButtons.h"
#include "review/view/WorkspaceReviewSessionView.h"
#include "workspaces/model/WorkspaceExperienceModel.h"
#include "workspaces/view/WorkspaceContextBar.h"

#include <QFileInfo>

#include <algorithm>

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

// The review tab's model over the environment's queue, coordinator and repository.
std::unique_ptr<WorkspaceReviewModel> reviewModel(Journey& j)
{
    AppEnvironment* env = j.environment;
    // The environment owns the repository; the model only borrows it.
    const std::shared_ptr<const WorkspaceReviewRepository> repository(std::shared_ptr<void>(),
                                                                      &env->workspaceReviewRepository());
    return std::make_unique<WorkspaceReviewModel>(seeded(kJourneyWorkspace), *j.account(),
                                                  WorkspaceReviewModel::Services{repository, env->pendingReviewQueue(),
                                                                                 env->reviewSync(),
                                                                                 std::make_shared<ReviewScheduler>(),
                                                                                 {}, {}, nullptr, {}});
}

Workspace cellBiology()
{
    Workspace workspace;
    workspace.id = seeded(kJourneyWorkspace);
    workspace.name = QStringLiteral("Cell Biology");
    return workspace;
}

// Reveals the current card and rates it Good, by keys; returns the card.
QUuid rateByKeys(WorkspaceReviewModel& model, WorkspaceReviewSessionView& view)
{
    const QUuid card = model.session()->queue().first().id;
    const qint64 before = model.session()->completedCount();
    QTest::keyClick(&view, Qt::Key_Space);
    QTest::keyClick(&view, Qt::Key_3);
    if (!QTest::qWaitFor([&] { return model.session()->completedCount() == before + 1; }, journeyPatience))
        qWarning("the rating was not taken");
    return card;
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
        QTRY_VERIFY_WITH_TIMEOUT(j.authentication() != nullptr, journeyPatience);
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
        QTRY_VERIFY_WITH_TIMEOUT(j.authentication() != nullptr, journeyPatience);
        j.server.setNextAccount(QStringLiteral("learner@tovan.test"), QStringLiteral("Ada Learner"));
        signIn(j, false);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(*j.account(), a);
        QTRY_COMPARE_WITH_TIMEOUT(standin::reviewRatings(j.server).size(), 2, journeyPatience);
        for (const standin::ReviewRatingRecord& r : standin::reviewRatings(j.server)) {
            QCOMPARE(r.userId, a);
            QVERIFY(r.applied);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(file), journeyPatience);
        QTRY_VERIFY(queue->pendingEvents(a).isEmpty());
    }

    // A study session over the seeded due cards, driven by keys: two ratings go to the queue, the
    // finish delivers them, and the reloaded dashboard no longer lists those cards as due.
    void studySessionDeliversItsRatings()
    {
        using namespace journeyreview;
        Journey j{kArea};
        QVERIFY(journeySignedIn(j, QStringLiteral("study-session")));
        AppEnvironment* env = j.environment;
        const std::unique_ptr<WorkspaceReviewModel> owned = reviewModel(j);
        WorkspaceReviewModel& model = *owned;
        QVERIFY(test::runTask(model.load({}, false)).done);
        QCOMPARE(model.dueCards().size(), 6);
        model.startStudySession();
        QVERIFY(model.session());

        WorkspaceReviewSessionView view(model.session(), cellBiology(),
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
        QTRY_VERIFY_WITH_TIMEOUT(!model.session(), journeyPatience);
        QTRY_COMPARE_WITH_TIMEOUT(model.phase().kind, WorkspaceReviewModel::Phase::Case::loaded, journeyPatience);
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

    // Six due; one rating is delivered while the session runs (the workspace screen's periodic
    // sync); then the backend is out of reach for the second rating, the finish and the reload.
    // "Finish anyway" leaves four due: the delivered card keeps its new schedule although the
    // queue no longer holds it and the only dashboard at hand predates it.
    void ratingDeliveredDuringASessionStaysRated()
    {
        using namespace journeyreview;
        Journey j{kArea};
        QVERIFY(journeySignedIn(j, QStringLiteral("delivered-mid-session")));
        const std::unique_ptr<WorkspaceReviewModel> owned = reviewModel(j);
        WorkspaceReviewModel& model = *owned;
        QVERIFY(test::runTask(model.load({}, false)).done);
        QCOMPARE(model.dueCards().size(), 6);
        model.startStudySession();
        WorkspaceReviewSessionView view(model.session(), cellBiology(),
                                        [&model](bool skipSync) { return model.endStudySession(skipSync); });
        view.resize(1000, 760);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        const QUuid delivered = rateByKeys(model, view);
        const std::shared_ptr<PendingReviewQueue> queue = j.environment->pendingReviewQueue();
        QTRY_COMPARE(queue->pendingEvents(*j.account()).size(), 1);
        QVERIFY(test::runTask(model.syncPendingReviews()).done);
        QVERIFY(queue->pendingEvents(*j.account()).isEmpty());
        QCOMPARE(standin::reviewRatings(j.server).size(), 1);
        QVERIFY(standin::reviewRatings(j.server).first().applied);

        // Offline from here: every rating and the dashboard fail.
        standin::reviewFaults(j.server).rate = QList<standin::RateFault>(4, standin::RateFault::serverError);
        j.server.failNext(QStringLiteral("GET /v1/workspaces/{id}/review"), {.status = 503});
        rateByKeys(model, view);
        QTRY_COMPARE(queue->pendingEvents(*j.account()).size(), 1);
        QTest::mouseClick(view.finishButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(model.session()->finishState(), WorkspaceReviewSessionModel::FinishState::unsynced(1), journeyPatience);
        QCOMPARE(view.finishButton()->text(), QStringLiteral("Finish anyway"));
        QTest::mouseClick(view.finishButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!model.session(), journeyPatience);
        QTRY_COMPARE_WITH_TIMEOUT(model.phase().kind, WorkspaceReviewModel::Phase::Case::failed, journeyPatience);
        QVERIFY(test::runTask(model.syncPendingReviews()).done);

        QCOMPARE(model.dueCards().size(), 4);
        for (const WorkspaceReviewCard& card : model.dueCards())
            QVERIFY(card.id != delivered);
        QCOMPARE(queue->pendingEvents(*j.account()).size(), 1);
    }

    // Leaving a session in the workspace while the backend never answers the rating: the
    // Finish press waits a moment only, then both exits read "… anyway" and work; "Finish anyway"
    // closes the session at once. The rating stays on disk for the delivery still under way.
    void leavingWhileTheBackendHangs()
    {
        using namespace journeyreview;
        Journey j{kArea};
        QVERIFY(journeySignedIn(j, QStringLiteral("backend-hangs")));
        WorkspaceExperienceView* screen = journeyOpenReviewSection(j);
        QVERIFY(screen);
        QVERIFY(j.routeSettled());
        QTest::mouseClick(qobject_cast<WorkspaceReviewView*>(screen->content())->studyPanel()->startButton(), Qt::LeftButton);
        WorkspaceReviewSessionView* session = nullptr;
        QTRY_VERIFY(session = qobject_cast<WorkspaceReviewSessionView*>(screen->content()));
        QTRY_VERIFY(session->isVisible());
        WorkspaceReviewSessionModel* model = session->model();
        QTest::keyClick(session, Qt::Key_Space);
        QTRY_VERIFY(model->hasRevealedAnswer());
        QTest::keyClick(session, Qt::Key_3);
        QTRY_COMPARE(model->completedCount(), 1);
        const std::shared_ptr<PendingReviewQueue> queue = j.environment->pendingReviewQueue();
        QTRY_COMPARE(queue->pendingEvents(*j.account()).size(), 1);

        // The rating's request is not answered for longer than any request may take.
        QVERIFY(j.server.failNext(QStringLiteral("POST /v1/review/cards/{id}/rate"), {.delayMs = 600000}));
        QTest::mouseClick(session->finishButton(), Qt::LeftButton);
        QCOMPARE(session->finishButton()->text(), QStringLiteral("Syncing…"));
        QVERIFY(!session->finishButton()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(session->finishButton()->isEnabled() && session->exitButton()->isEnabled(), journeyPatience);
        QCOMPARE(session->finishButton()->text(), QStringLiteral("Finish anyway"));
        QCOMPARE(session->exitButton()->text(), QStringLiteral("Exit anyway"));
        QCOMPARE(model->finishState(), WorkspaceReviewSessionModel::FinishState::unsynced(1));
        j.shotsInEveryWindow(QStringLiteral("finish-anyway"));

        QTest::mouseClick(session->finishButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!screen->model()->review()->session(), journeyPatience);
        QTRY_VERIFY_WITH_TIMEOUT(screen->contextBar() && screen->contextBar()->isVisible(), journeyPatience);
        QCOMPARE(queue->pendingEvents(*j.account()).size(), 1);
        j.shot(QStringLiteral("left"));
    }

    // The first rating of a run, Good with the backend answering: once the session is finished the
    // Review tab's "Study N cards" names as many cards as the next session shows, and the rated card
    // is not among them; the same after Tovan starts again.
    void theCountFollowsARating()
    {
        using namespace journeyreview;
        Journey j{kArea};
        QVERIFY(journeySignedIn(j, QStringLiteral("count-follows")));
        WorkspaceExperienceView* screen = journeyOpenReviewSection(j);
        QVERIFY(screen);
        QVERIFY(j.routeSettled());
        auto* tab = qobject_cast<WorkspaceReviewView*>(screen->content());
        QVERIFY(tab);
        QTRY_VERIFY(tab->studyPanel()->startButton()->isEnabled());
        QTest::mouseClick(tab->studyPanel()->startButton(), Qt::LeftButton);
        WorkspaceReviewSessionView* session = nullptr;
        QTRY_VERIFY(session = qobject_cast<WorkspaceReviewSessionView*>(screen->content()));
        QTRY_VERIFY(session->isVisible());
        const qint64 first = session->model()->queue().size();
        const QUuid rated = rateByKeys(*screen->model()->review(), *session);
        QTest::mouseClick(session->finishButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!screen->model()->review()->session(), journeyPatience);
        // Delivered (with whatever an earlier run left in the account's queue).
        QTRY_VERIFY_WITH_TIMEOUT(std::ranges::any_of(standin::reviewRatings(j.server),
                                                      [&](const standin::ReviewRatingRecord& r) {
                                                          return r.cardId == rated && r.applied;
                                                      }),
                                 journeyPatience);

        // What the tab says is what the next session holds; so it is after a restart.
        const auto countIsTheNextSession = [&](WorkspaceExperienceView* shown, qint64 expected) {
            auto* reviewTab = qobject_cast<WorkspaceReviewView*>(shown->content());
            QVERIFY(reviewTab);
            WorkspaceReviewModel* review = shown->model()->review();
            QTRY_COMPARE_WITH_TIMEOUT(review->phase().kind, WorkspaceReviewModel::Phase::Case::loaded, journeyPatience);
            const qint64 count = review->scopedDueCards().size();
            QCOMPARE(count, expected);
            QCOMPARE(reviewTab->studyPanel()->startButton()->text(), ReviewTabRules::startLabel(count));
            QTest::mouseClick(reviewTab->studyPanel()->startButton(), Qt::LeftButton);
            WorkspaceReviewSessionView* next = nullptr;
            QTRY_VERIFY(next = qobject_cast<WorkspaceReviewSessionView*>(shown->content()));
            QCOMPARE(next->model()->queue().size(), count);
            for (const WorkspaceReviewCard& card : next->model()->queue())
                QVERIFY(card.id != rated);
        };
        // The seed's learning card comes due five minutes after the stand-in starts: a run that
        // takes that long meets it as one card more.
        countIsTheNextSession(screen, first - 1);
        if (QTest::currentTestFailed())
            return;
        j.shot(QStringLiteral("next-session"));
        QVERIFY(j.restart());
        // Signing in again from the keyring and reloading can take a while on a busy machine.
        screen = nullptr;
        for (int attempt = 0; !screen && attempt < 3; ++attempt)
            screen = journeyOpenReviewSection(j);
        QVERIFY(screen);
        countIsTheNextSession(screen, first - 1);
    }
};

TOVAN_TEST(JourneyReviewTest)
#include "tst_JourneyReview.moc"
