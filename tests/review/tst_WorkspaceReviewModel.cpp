#include "BackendTestSupport.h"
#include "FakeReviewRepository.h"
#include "ReviewSessionRig.h"
#include "TestRegistry.h"

#include "review/model/WorkspaceReviewModel.h"
#include "review/model/WorkspaceReviewStatistics.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace tovan;
using namespace tovan::test;
using namespace tovan::test::pendingevents;
using Case = WorkspaceReviewModel::Phase::Case;

// syncOutcomes passes a QList of Case through a test column, and Qt Test stores columns by their
// registered meta type.
Q_DECLARE_METATYPE(Case)

namespace reviewmodeltest {

// Must give the same ids that reviewNotebook(n) and the second argument of dueCard produce,
// because the scope tests select a notebook by this id and expect its cards.
QUuid notebookID(int n) { return id('C', n); }

// A different updatedMinute stands for an edited notebook: the model sees a new revision and
// fetches again.
WorkspaceNotebook notebook(int n, int updatedMinute = 0)
{
    return reviewNotebook(n, updatedMinute);
}

WorkspaceReviewStats noStatistics()
{
    return quietReviewWeek();
}

// Cards 1 to 3 in notebook 1, card 4 in notebook 2, all due; no past events.
WorkspaceReviewDashboard fourCards()
{
    WorkspaceReviewDashboard d;
    // The third argument is the number of minutes a card is overdue, so card 1 has waited longest
    // and the list is already in the order of due dates. Sessions therefore begin with card 1.
    // Several tests rely on card 4 being last and the sole card of notebook 2.
    d.cards = {dueCard(1, 1, 40), dueCard(2, 1, 30), dueCard(3, 1, 20), dueCard(4, 2, 10)};
    d.stats = noStatistics();
    return d;
}

// Adds a model and a scripted repository to the shared rig. The model holds callbacks that capture
// this and a pointer to the clock, so a rig must stay where it was built. The model is a member of
// the derived part and is destroyed before the queue, coordinator and clock in the base.
struct ModelRig : ReviewRig {
    std::shared_ptr<FakeReviewRepository> repository = std::make_shared<FakeReviewRepository>();
    std::unique_ptr<WorkspaceReviewModel> model;
    QList<Case> phases;

    ModelRig()
    {
        repository->state->dashboard = fourCards();
        // Time is read through a callback, so assigning rig.now moves the model's clock without
        // telling it. The calendar is fixed to UTC to keep day limits independent of the machine,
        // and event ids come from a counter so that they are predictable.
        WorkspaceReviewModel::Services services{repository, queue, coordinator.get(), scheduler,
                                                [this] { return now; }, [] { return QTimeZone::utc(); }, &clock,
                                                [this] { return eventID(nextEventID++); }};
        model = std::make_unique<WorkspaceReviewModel>(workspace(1), account(1), std::move(services));
        // The phase is read while the signal is handled, so the list holds each step in order,
        // including short ones such as loading that are over before load returns.
        QObject::connect(model.get(), &WorkspaceReviewModel::phaseChanged, model.get(),
                         [this] { phases << model->phase().kind; });
    }
    // Runs the task until it ends and reports any error with its detail. A failed QVERIFY2 leaves
    // just this helper; the calling test carries on but is marked as failed.
    void run(QCoro::Task<void> task)
    {
        auto outcome = runTask(std::move(task));
        QVERIFY2(outcome.done && !outcome.error, qPrintable(outcome.ending().detail));
    }
    void load(QList<WorkspaceNotebook> notebooks = {notebook(1), notebook(2)}, bool force = false)
    {
        run(model->load(std::move(notebooks), force));
    }
    // A rating stored as the session would store it.
    PendingReviewEvent enqueueRating(int n, int cardN, const QDateTime& at, ReviewRating rating = ReviewRating::good)
    {
        PendingReviewEvent e = pendingEvent(n, 1, 1, cardN);
        // pendingEvent is given notebook 1, so the card's real notebook is put in afterwards.
        e.canvasID = dueCard(cardN).canvasID;
        e.rating = rating;
        e.reviewedAt = at;
        // The schedule is worked out from dueCard with its default arguments, not from the card in
        // the dashboard. That is enough for tests that ask whether the rating is applied or
        // delivered.
        e.scheduleAfter = ReviewScheduler().schedule(dueCard(cardN).schedule, rating, at);
        // The event goes straight into the queue and the model is not told; it learns of the
        // rating at its next load or sync.
        queue->enqueue(e);
        return e;
    }
};

// Reduces cards to ids so that a comparison covers which cards there are and their order, but not
// their schedules.
QList<QUuid> cardIDs(const QList<WorkspaceReviewCard>& cards)
{
    QList<QUuid> ids;
    for (const WorkspaceReviewCard& c : cards)
        ids << c.id;
    return ids;
}

// Follows the order of a real flip: it begins, the answer is toggled while it runs, it ends, and
// then the rating is given. If the flip is refused, QVERIFY returns here and no rating is made, so
// later counts in the test will be off as well.
void revealAndRate(WorkspaceReviewSessionModel& s, ReviewRating rating = ReviewRating::good)
{
    QVERIFY(s.beginFlip());
    s.toggleAnswer();
    s.setIsFlipping(false);
    s.rate(rating);
}

} // namespace reviewmodeltest

using namespace reviewmodeltest;

// Each test builds its own rig or its own inputs, so no test depends on what another left behind.
class WorkspaceReviewModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The fetches column counts both loads. An unforced load is skipped when the last successful
    // one covered the same notebooks with the same dates. Order does not matter for that, so the
    // first row stays at 1, while a changed date, an added notebook or a removed one each lead to
    // 2. A failed load does not count as done, and a load during a session fetches even for the
    // same notebooks.
    void loadPaths_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QList<WorkspaceNotebook>>("second");
        QTest::addColumn<bool>("force");
        QTest::addColumn<int>("fetches");
        const QList<WorkspaceNotebook> same{notebook(1), notebook(2)};
        QTest::newRow("same notebooks, other order") << "loaded" << QList<WorkspaceNotebook>{notebook(2), notebook(1)} << false << 1;
        QTest::newRow("one changed date") << "loaded" << QList<WorkspaceNotebook>{notebook(1), notebook(2, 5)} << false << 2;
        QTest::newRow("one notebook more") << "loaded" << QList<WorkspaceNotebook>{notebook(1), notebook(2), notebook(3)} << false << 2;
        QTest::newRow("one notebook less") << "loaded" << QList<WorkspaceNotebook>{notebook(1)} << false << 2;
        QTest::newRow("forced") << "loaded" << same << true << 2;
        QTest::newRow("after a failure") << "failed" << same << false << 2;
        QTest::newRow("during a session") << "session" << same << false << 2;
    }
    void loadPaths()
    {
        QFETCH(QString, before);
        QFETCH(QList<WorkspaceNotebook>, second);
        QFETCH(bool, force);
        QFETCH(int, fetches);
        ModelRig rig;
        if (before == QLatin1String("failed")) {
            QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("Could not load workspace review"));
            // The script has one step, which the first load uses up; the second load succeeds. The
            // expected message is announced first because Qt Test also fails a test when an
            // ignored message does not appear.
            rig.repository->state->script = {"offline"};
        }
        rig.load();
        if (before == QLatin1String("session"))
            rig.model->startStudySession();
        rig.load(second, force);
        QCOMPARE(rig.repository->state->calls, fetches);
        // Even when the fetch is skipped, the model takes over the new list, so the reordered
        // notebooks show in their new order.
        QCOMPARE(rig.model->notebooks(), second);
        QCOMPARE(rig.model->loadedRevision(), std::optional(WorkspaceReviewModel::revisionsOf(second)));
        QCOMPARE(rig.model->phase().kind, Case::loaded);
        // A load in the middle of a session moves the phase to loaded but must not throw the
        // session away.
        QCOMPARE(bool(rig.model->session()), before == QLatin1String("session"));
    }

    // An empty tab goes through loading, one with cards through refreshing.
    void phasesOfFirstAndLaterLoads()
    {
        ModelRig rig;
        rig.load();
        QCOMPARE(rig.phases, (QList<Case>{Case::loading, Case::loaded}));
        rig.phases.clear();
        rig.load({notebook(1), notebook(2)}, true);
        QCOMPARE(rig.phases, (QList<Case>{Case::refreshing, Case::loaded}));
        // Emptying the backend does not touch what the model shows, so the next load still starts
        // as refreshing and turns to empty once the answer is in.
        rig.repository->state->dashboard.cards.clear();
        rig.phases.clear();
        rig.load({notebook(1), notebook(2)}, true);
        QCOMPARE(rig.phases, (QList<Case>{Case::refreshing, Case::empty}));
    }

    // An empty text means the wording is not compared; that row checks just that the message
    // carries no markup.
    void failedFetchKeepsWhatIsShown_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("text");
        QTest::newRow("offline") << "offline" << QStringLiteral("You’re offline. Reconnect to load your review schedule.");
        QTest::newRow("server") << "server" << QString();
    }
    void failedFetchKeepsWhatIsShown()
    {
        QFETCH(QString, step);
        QFETCH(QString, text);
        ModelRig rig;
        rig.load();
        // A notebook and a flipped preview are chosen first, so that the test can tell a failed
        // fetch that keeps the reader's place from one that resets it.
        rig.model->selectScope(notebookID(2));
        rig.model->togglePreviewFlip(card(4));
        const EffectiveWorkspaceReview shown = rig.model->effective();
        const WorkspaceReviewDashboard dashboard = rig.model->dashboard();
        rig.repository->state->script = {step};
        // If the failed fetch let anything of the backend's new state through, the four cards
        // would be gone and the comparison with the earlier review would fail.
        rig.repository->state->dashboard.cards.clear();
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Could not load workspace review: "));
        rig.load({notebook(1), notebook(2)}, true);
        QCOMPARE(rig.model->phase().kind, Case::failed);
        if (!text.isEmpty())
            QCOMPARE(rig.model->phase().failure, text);
        QVERIFY(!rig.model->phase().failure.contains(QLatin1String("<b>")));
        QCOMPARE(rig.model->effective(), shown);
        QCOMPARE(rig.model->dashboard(), dashboard);
        QCOMPARE(rig.model->selectedCanvasID(), std::optional(notebookID(2)));
        QCOMPARE(rig.model->flippedPreviewIDs(), QSet<QUuid>{card(4)});
    }

    // Calls the static derivation with hand-made input, without a model. Each case sets up one
    // conflict between the dashboard and the pending ratings.
    void makeEffectiveReview_data()
    {
        QTest::addColumn<QString>("caseName");
        QTest::newRow("delivered pending event dropped") << "delivered";
        QTest::newRow("later rating wins") << "later";
        QTest::newRow("equal times, greater id wins") << "tie";
        QTest::newRow("event for a missing card") << "missing";
        QTest::newRow("due at now and order") << "order";
        QTest::newRow("reps 0 is new") << "new";
    }
    void makeEffectiveReview()
    {
        QFETCH(QString, caseName);
        RecordingScheduler scheduler;
        const QDateTime now(QDate(2026, 3, 14), QTime(10, 0), Qt::UTC);
        WorkspaceReviewDashboard d = fourCards();
        QList<PendingReviewEvent> pending;
        // The new due date is n days after the rating, so the date found on a card tells which
        // event was applied: three days on means event 3. Reps are set to 5 so that the card does
        // not count as new.
        auto rating = [&](int n, int cardN, const QDateTime& at) {
            PendingReviewEvent e = pendingEvent(n, 1, 1, cardN);
            e.reviewedAt = at;
            e.scheduleAfter = dueCard(cardN).schedule;
            e.scheduleAfter.due = at.addDays(n);
            e.scheduleAfter.reps = 5;
            return e;
        };
        if (caseName == QLatin1String("delivered")) {
            pending << rating(1, 1, now.addSecs(-60));
            // The record has the id of the pending event, which marks that rating as known to the
            // backend. It is dropped from the pending list and counted once, giving 1 review and
            // not 2.
            d.events << ReviewEventRecord{eventID(1), dueCard(1).canvasID, ReviewRating::good, now.addSecs(-60)};
            const auto e = WorkspaceReviewModel::makeEffectiveReview(scheduler, d, pending, now, QTimeZone::utc());
            QVERIFY(e.pendingEvents.isEmpty());
            QCOMPARE(e.stats.totalReviews, 1);
            QVERIFY(e.cards.last().id != card(1) || e.cards.size() == 4);
            QCOMPARE(e.cards.first().id, card(1)); // schedule untouched: still the earliest due
        } else if (caseName == QLatin1String("later")) {
            // The later rating is listed first. If the last entry in the list won, the card would
            // be due two days after event 2 instead of three days after event 3. Both ratings
            // still count as reviews.
            pending << rating(3, 1, now.addSecs(-30)) << rating(2, 1, now.addSecs(-90));
            const auto e = WorkspaceReviewModel::makeEffectiveReview(scheduler, d, pending, now, QTimeZone::utc());
            const auto c = std::find_if(e.cards.cbegin(), e.cards.cend(), [](const auto& x) { return x.id == card(1); });
            QCOMPARE(c->schedule.due, now.addSecs(-30).addDays(3));
            QCOMPARE(e.pendingEvents.size(), 2);
            QCOMPARE(e.stats.totalReviews, 2);
        } else if (caseName == QLatin1String("tie")) {
            // Event 12 comes first in the list, so taking the last entry would choose event 2 and
            // fail; the tie must be settled by id.
            pending << rating(12, 1, now.addSecs(-30)) << rating(2, 1, now.addSecs(-30));
            const auto e = WorkspaceReviewModel::makeEffectiveReview(scheduler, d, pending, now, QTimeZone::utc());
            const auto c = std::find_if(e.cards.cbegin(), e.cards.cend(), [](const auto& x) { return x.id == card(1); });
            // "F…000C" sorts after "F…0002" as text.
            QCOMPARE(c->schedule.due, now.addSecs(-30).addDays(12));
        } else if (caseName == QLatin1String("missing")) {
            // Card 9 is not in the dashboard. No card is invented for it, but the event stays
            // pending and counts as a review, because it still has to be delivered.
            pending << rating(1, 9, now.addSecs(-60));
            const auto e = WorkspaceReviewModel::makeEffectiveReview(scheduler, d, pending, now, QTimeZone::utc());
            QCOMPARE(e.cards.size(), 4);
            QCOMPARE(e.pendingEvents.size(), 1);
            QCOMPARE(e.stats.totalReviews, 1);
        } else if (caseName == QLatin1String("order")) {
            // Card 3 was due 20 minutes ago and leads. Cards 1 and 4 share the time now and are
            // ordered by id, and card 2 follows one second later. The limit is inclusive: due
            // exactly now is due, one second later is not.
            d.cards[0].schedule.due = now;            // card 1: due exactly now
            d.cards[3].schedule.due = now;            // card 4: same time, sorts after card 1
            d.cards[1].schedule.due = now.addSecs(1); // card 2: not due
            const auto e = WorkspaceReviewModel::makeEffectiveReview(scheduler, d, pending, now, QTimeZone::utc());
            QCOMPARE(cardIDs(e.cards), (QList<QUuid>{card(3), card(1), card(4), card(2)}));
            QVERIFY(e.cards[1].isDue);
            QVERIFY(!e.cards[3].isDue);
            // The last card is card 2, whose previews must be worked out from its changed schedule
            // at the given time.
            QCOMPARE(e.cards[3].intervals, ReviewScheduler().intervalPreviews(d.cards[1].schedule, now));
        } else if (caseName == QLatin1String("new")) {
            PendingReviewEvent e1 = rating(1, 2, now.addSecs(-60));
            // Zero repetitions in the applied schedule make the card new, even though a rating was
            // just given. Its due date is a day after the rating, so it is new without being due.
            e1.scheduleAfter.reps = 0;
            pending << e1;
            const auto e = WorkspaceReviewModel::makeEffectiveReview(scheduler, d, pending, now, QTimeZone::utc());
            const auto c = std::find_if(e.cards.cbegin(), e.cards.cend(), [](const auto& x) { return x.id == card(2); });
            QVERIFY(c->isNew);
            QVERIFY(!c->isDue);
        }
        // Pure: the same inputs give the same result.
        QCOMPARE(WorkspaceReviewModel::makeEffectiveReview(scheduler, d, pending, now, QTimeZone::utc()),
                 WorkspaceReviewModel::makeEffectiveReview(scheduler, d, pending, now, QTimeZone::utc()));
    }

    // A deck large enough to be previewed on several threads gets the same previews, in order.
    void largeDeckPreviews()
    {
        const QDateTime now(QDate(2026, 3, 14), QTime(10, 0), Qt::UTC);
        WorkspaceReviewDashboard d;
        d.stats = noStatistics();
        // Minutes overdue run from -30 to 59, so the deck mixes due and future cards, and 700
        // cards share 90 due times, which gives many ties. Varied repetitions and stability make
        // the previews differ, so a result attached to the wrong card would be noticed.
        for (int n = 1; n <= 700; ++n) {
            WorkspaceReviewCard c = dueCard(n, 1 + n % 3, n % 90 - 30, n % 5);
            c.schedule.stability = 1 + n % 13;
            d.cards << c;
        }
        const ReviewScheduler scheduler;
        const EffectiveWorkspaceReview e = WorkspaceReviewModel::makeEffectiveReview(scheduler, d, {}, now, QTimeZone::utc());
        QCOMPARE(e.cards.size(), 700);
        // Each card is checked against a plain call for its own schedule, which proves that no
        // preview was swapped or left out.
        for (const WorkspaceReviewCard& c : e.cards)
            QCOMPARE(c.intervals, scheduler.intervalPreviews(c.schedule, now));
        for (qsizetype i = 1; i < e.cards.size(); ++i)
            QVERIFY(e.cards[i - 1].schedule.due <= e.cards[i].schedule.due);
    }

    // Equal values notify nobody; scope and flip operations always notify.
    void changeSignals()
    {
        ModelRig rig;
        rig.load();
        // The spies start after the first load, so the changes that load makes are not counted.
        QSignalSpy effective(rig.model.get(), &WorkspaceReviewModel::effectiveChanged);
        QSignalSpy flipped(rig.model.get(), &WorkspaceReviewModel::flippedPreviewIDsChanged);
        QSignalSpy scope(rig.model.get(), &WorkspaceReviewModel::selectedCanvasIDChanged);
        QSignalSpy phase(rig.model.get(), &WorkspaceReviewModel::phaseChanged);
        QSignalSpy dashboard(rig.model.get(), &WorkspaceReviewModel::dashboardChanged);
        // The review derived again from the same dashboard at the same time is equal to the
        // current one, so setting it must not notify.
        rig.model->setEffective(rig.model->makeEffectiveReview(rig.model->dashboard(), {}, rig.now, QTimeZone::utc()));
        rig.load(); // same notebooks: nothing queued, nothing fetched
        rig.load({notebook(1), notebook(2)}, true); // an equal dashboard
        QCOMPARE(effective.size(), 0);
        QCOMPARE(dashboard.size(), 0);
        // Both phase changes come from the forced load. The unforced one before it finds the same
        // notebooks and leaves the phase alone.
        QCOMPARE(phase.size(), 2); // refreshing and back
        rig.model->selectScope(std::nullopt);
        QCOMPARE(scope.size(), 0);
        // Nothing was selected, so the scope does not change, but selecting a scope also resets
        // the flipped previews and reports that even when none were flipped. The two toggles that
        // follow bring the count to 3.
        QCOMPARE(flipped.size(), 1);
        rig.model->togglePreviewFlip(card(1));
        rig.model->togglePreviewFlip(card(1));
        QCOMPARE(flipped.size(), 3);
        QVERIFY(rig.model->flippedPreviewIDs().isEmpty());
    }

    // Removing card 4 leaves notebook 2 without cards, and a selection that matches nothing would
    // leave the tab stuck on an empty scope. This happens after a successful fetch; a failed one
    // keeps the selection.
    void selectedNotebookWithoutCardsIsCleared()
    {
        ModelRig rig;
        rig.load();
        rig.model->selectScope(notebookID(2));
        rig.repository->state->dashboard.cards.removeLast();
        rig.load({notebook(1), notebook(2)}, true);
        QCOMPARE(rig.model->selectedCanvasID(), std::nullopt);
    }

    // The cards column is the size of the session, with 0 meaning that no session opens. A
    // notebook missing from the list still has its card in the dashboard, so its session holds one
    // card, and the label falls back to "All notebooks" for want of a title.
    void startStudySession_data()
    {
        QTest::addColumn<std::optional<QUuid>>("scope");
        QTest::addColumn<QList<WorkspaceNotebook>>("notebooks");
        QTest::addColumn<int>("cards");
        QTest::addColumn<QString>("label");
        const QList<WorkspaceNotebook> both{notebook(1), notebook(2)};
        QTest::newRow("all notebooks") << std::optional<QUuid>() << both << 4 << "All notebooks";
        QTest::newRow("one notebook") << std::optional(notebookID(2)) << both << 1 << "Notebook 2";
        QTest::newRow("notebook not listed") << std::optional(notebookID(2)) << QList<WorkspaceNotebook>{notebook(1)} << 1 << "All notebooks";
        QTest::newRow("no due card in scope") << std::optional(notebookID(3)) << both << 0 << "";
    }
    void startStudySession()
    {
        QFETCH(std::optional<QUuid>, scope);
        QFETCH(QList<WorkspaceNotebook>, notebooks);
        QFETCH(int, cards);
        QFETCH(QString, label);
        ModelRig rig;
        rig.load(notebooks);
        if (scope)
            rig.model->setSelectedCanvasID(scope);
        rig.model->startStudySession();
        // With nothing due in the scope the call has no effect: no session, and the phase stays
        // loaded.
        if (cards == 0) {
            QVERIFY(!rig.model->session());
            QCOMPARE(rig.model->phase().kind, Case::loaded);
            return;
        }
        QVERIFY(rig.model->session());
        QCOMPARE(rig.model->session()->initialCardCount(), cards);
        QCOMPARE(rig.model->session()->scopeLabel(), label);
        // The session takes the due cards of the scope in the order the tab has them.
        QCOMPARE(cardIDs(rig.model->session()->queue()), cardIDs(rig.model->scopedDueCards()));
        QCOMPARE(rig.model->phase().kind, Case::studySession);
    }

    // The count the tab shows once a session is over and the tab derives its review again (as its
    // half-minute tick does) is the number of cards the next session shows; a card just rated is
    // among them only once its schedule brings it back (a learning or relearning step).
    void theCountIsWhatTheNextSessionShows_data()
    {
        QTest::addColumn<qint64>("reps");         // of the card rated: 0 for a new card
        QTest::addColumn<int>("rating");
        QTest::addColumn<bool>("delivered");      // or left in the queue
        QTest::addColumn<int>("laterMinutes");    // when the tab derives its review again
        QTest::addColumn<int>("comingDue");       // minutes until a fifth card is due; 0: none
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("ratedBack");
        const int good = int(ReviewRating::good), again = int(ReviewRating::again);
        // Four cards are due at the start, so rating one leaves 3. The count returns to 4 when the
        // rated card's short step has passed, as after 11 minutes, or when the fifth card has come
        // due, as at minute 6 with its date at minute 5. ratedBack tells these two cases apart.
        QTest::newRow("review card, Good, delivered") << qint64(2) << good << true << 0 << 0 << 3 << false;
        QTest::newRow("review card, Good, in the queue") << qint64(2) << good << false << 0 << 0 << 3 << false;
        QTest::newRow("new card, Good, within its step") << qint64(0) << good << true << 5 << 0 << 3 << false;
        QTest::newRow("new card, Good, after its step") << qint64(0) << good << true << 11 << 0 << 4 << true;
        QTest::newRow("review card, Again, after its step") << qint64(2) << again << true << 11 << 0 << 4 << true;
        QTest::newRow("another card came due meanwhile") << qint64(2) << good << true << 6 << 5 << 4 << false;
        QTest::newRow("another card not due yet") << qint64(2) << good << true << 4 << 5 << 3 << false;
    }
    void theCountIsWhatTheNextSessionShows()
    {
        QFETCH(qint64, reps);
        QFETCH(int, rating);
        QFETCH(bool, delivered);
        QFETCH(int, laterMinutes);
        QFETCH(int, comingDue);
        QFETCH(int, count);
        QFETCH(bool, ratedBack);
        ModelRig rig;
        WorkspaceReviewDashboard& dashboard = rig.repository->state->dashboard;
        // This is a reference into the repository's state, so changes made here and further down
        // appear in the model at its next fetch. The replaced card keeps its due time and changes
        // just its repetitions.
        dashboard.cards[0] = dueCard(1, 1, 40, reps);
        if (comingDue > 0) {
            // A negative number of overdue minutes puts the due date in the future.
            WorkspaceReviewCard later = dueCard(5, 2, -comingDue);
            later.isDue = false;
            dashboard.cards.append(later);
        }
        rig.load();
        QCOMPARE(rig.model->dueCards().size(), 4);
        rig.model->startStudySession();
        const QUuid rated = rig.model->session()->queue().first().id;
        QCOMPARE(rated, card(1));
        revealAndRate(*rig.model->session(), ReviewRating(rating));
        if (delivered) {
            // The backend keeps what it was sent: the next dashboard holds the new schedule.
            const PendingReviewEvent sent = rig.model->effective().pendingEvents.last();
            // The event is recorded together with the schedule. Without the record the fetched
            // dashboard would not show that the rating had arrived.
            dashboard.cards[0].schedule = sent.scheduleAfter;
            dashboard.events.append({sent.id, sent.canvasID, sent.rating, sent.reviewedAt});
        }
        // When the rating is not delivered, the delivery is skipped and the dashboard fetched
        // afterwards still has the old schedule. The event left in the queue is then what keeps
        // the card out of the due ones.
        rig.run(rig.model->endStudySession(!delivered));
        QVERIFY(!rig.model->session());
        QCOMPARE(rig.storedIDs().size(), delivered ? 0 : 1);

        rig.now = rig.now.addSecs(60 * laterMinutes);
        // Moving the clock changes nothing by itself; due cards change when the review is derived
        // again and set.
        rig.model->setEffective(rig.model->makeEffectiveReview(rig.model->dashboard(), rig.model->effective().pendingEvents,
                                                               rig.model->currentTime(), rig.model->currentCalendar()));
        QCOMPARE(rig.model->dueCards().size(), count);
        QCOMPARE(cardIDs(rig.model->dueCards()).contains(rated), ratedBack);
        rig.model->startStudySession();
        QVERIFY(rig.model->session());
        QCOMPARE(cardIDs(rig.model->session()->queue()), cardIDs(rig.model->dueCards()));
    }

    // A rating shows at once, at the rating's time, and leaves the backend's dashboard alone; the
    // last one completes the session.
    void ratingsShowAtOnce()
    {
        ModelRig rig;
        rig.load();
        // Notebook 2 has a single due card, so one rating is also the last one and completes the
        // session.
        rig.model->startStudySession(notebookID(2));
        const WorkspaceReviewDashboard dashboard = rig.model->dashboard();
        QSignalSpy effective(rig.model.get(), &WorkspaceReviewModel::effectiveChanged);
        revealAndRate(*rig.model->session(), ReviewRating::easy);
        QCOMPARE(effective.size(), 1);
        // The rating is laid over the dashboard in the effective review. The dashboard itself
        // stays as fetched until the backend confirms the rating.
        QCOMPARE(rig.model->dashboard(), dashboard);
        QCOMPARE(rig.model->effective().pendingEvents.size(), 1);
        QCOMPARE(rig.model->effective().stats.totalReviews, 1);
        QVERIFY(!rig.model->dueCards().contains(rig.model->effective().cards.last()));
        // Easy moves the card furthest into the future, so it ends up last in the order by due
        // date.
        QCOMPARE(rig.model->effective().cards.last().id, card(4));
        QCOMPARE(rig.model->phase().kind, Case::completedSession);
        QCOMPARE(rig.storedIDs().size(), 1);
    }

    void endStudySession_data()
    {
        QTest::addColumn<bool>("skipSync");
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<bool>("closed");
        QTest::newRow("delivered") << false << QStringList{} << true;
        QTest::newRow("undeliverable stays open") << false << QStringList{"offline"} << false;
        QTest::newRow("skip the delivery") << true << QStringList{"offline"} << true;
    }
    void endStudySession()
    {
        QFETCH(bool, skipSync);
        QFETCH(QStringList, script);
        QFETCH(bool, closed);
        ModelRig rig;
        rig.load();
        rig.model->startStudySession();
        revealAndRate(*rig.model->session());
        rig.api->state->script = script;
        // Taken after the first load, so the later comparison sees just the fetch made by closing:
        // one more if the session closed, none if it stayed open.
        const int fetches = rig.repository->state->calls;
        rig.run(rig.model->endStudySession(skipSync));
        QCOMPARE(!rig.model->session(), closed);
        QCOMPARE(rig.repository->state->calls, fetches + (closed ? 1 : 0));
        QCOMPARE(rig.api->state->sent.size(), skipSync ? 0 : 1);
        // The rating stays stored when nothing was sent or when the sending failed, and leaves the
        // queue after a delivery. When delivery is skipped the script goes unused, but the event
        // is kept all the same.
        QCOMPARE(rig.storedIDs().size(), rig.api->state->sent.isEmpty() || !script.isEmpty() ? 1 : 0);
        if (!closed)
            QCOMPARE(rig.model->session()->finishState(), WorkspaceReviewSessionModel::FinishState::unsynced(1));
        QCOMPARE(rig.model->phase().kind, closed ? Case::loaded : Case::studySession);
    }

    // Leaving a session waits neither for a backend that does not answer nor for the tab's other
    // work that it holds up: with a reload holding the tab's turn, the finish lets go after its
    // wait, "Finish anyway" closes the session at once, and the rating still goes out once in the
    // background; the reload after the session waits its turn.
    void leavingWhileTheBackendHangs()
    {
        ModelRig rig;
        rig.load();
        rig.model->startStudySession();
        revealAndRate(*rig.model->session());
        rig.api->state->script = {"hold"};
        // Both backends hold their next call. The reload starts first and occupies the tab's turn,
        // so leaving the session has to succeed while that turn is taken.
        rig.repository->state->script = {"hold"};
        QObject owner;
        bool reloaded = false;
        async::start(&owner, rig.model->load({notebook(1), notebook(2)}, true), [&] { reloaded = true; },
                     [](std::exception_ptr) {});
        QTRY_COMPARE(rig.repository->state->holding, 1);

        bool finished = false;
        async::start(&owner, rig.model->endStudySession(false), [&] { finished = true; }, [](std::exception_ptr) {});
        QTRY_COMPARE(rig.api->state->holding, 1);
        // Moves the rig's clock by the full wait instead of sleeping. The finish gives up waiting,
        // but the sending already begun is not cancelled.
        rig.clock.advance(WorkspaceReviewSessionModel::finishWait);
        QTRY_VERIFY(finished);
        QVERIFY(rig.model->session());
        QCOMPARE(rig.model->session()->finishState(), WorkspaceReviewSessionModel::FinishState::unsynced(1));

        bool ended = false;
        async::start(&owner, rig.model->endStudySession(true), [&] { ended = true; }, [](std::exception_ptr) {});
        // Checked without returning to the event loop first: the session must be closed by the
        // time the call has started, although the task as a whole is still waiting for its reload.
        QVERIFY(!rig.model->session());
        QCOMPARE(rig.model->phase().kind, Case::loaded);
        QCOMPARE(rig.model->effective().pendingEvents.size(), 1);

        rig.api->state->released = true;
        QTRY_VERIFY(rig.queue->pendingEvents(account(1)).isEmpty());
        // The held call from the first attempt completes the delivery. A count of 2 would mean
        // that the second attempt had sent the same rating again.
        QCOMPARE(rig.api->state->sent.size(), 1);
        rig.repository->state->released = true;
        // Both tasks are awaited before the test returns, because their callbacks write to local
        // variables.
        QTRY_VERIFY(reloaded && ended);
        QCOMPARE(rig.api->state->sent.size(), 1);
        QCOMPARE(rig.model->phase().kind, Case::loaded);
    }

    void syncDuringASession()
    {
        ModelRig rig;
        rig.load();
        rig.model->startStudySession();
        revealAndRate(*rig.model->session());
        rig.phases.clear();
        rig.run(rig.model->syncPendingReviews());
        QCOMPARE(rig.api->state->sent.size(), 1);
        // The one fetch is the first load. A delivery during a session neither reloads the tab nor
        // changes its phase, which would take the reader out of the session.
        QCOMPARE(rig.repository->state->calls, 1);
        QVERIFY(rig.phases.isEmpty());
    }

    // A fetch follows when the backend's view may have changed: after a delivery, and also after a
    // conflict. When everything stays offline there is nothing new to ask for, so the count
    // remains 1. The fetch after a sync passes through loading, where a forced load with cards on
    // show passes through refreshing.
    void syncOutcomes_data()
    {
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<int>("fetches");
        QTest::addColumn<QList<Case>>("phases");
        QTest::newRow("nothing delivered") << QStringList{"offline"} << 1 << QList<Case>{Case::syncing, Case::loaded};
        QTest::newRow("one delivered") << QStringList{} << 2 << QList<Case>{Case::syncing, Case::loading, Case::loaded};
        QTest::newRow("a conflict") << QStringList{"conflict", "conflict"} << 2 << QList<Case>{Case::syncing, Case::loading, Case::loaded};
    }
    void syncOutcomes()
    {
        QFETCH(QStringList, script);
        QFETCH(int, fetches);
        QFETCH(QList<Case>, phases);
        ModelRig rig;
        rig.load();
        // Queued after the load, so the model first meets this rating in the sync.
        const PendingReviewEvent e = rig.enqueueRating(1, 1, rig.now.addSecs(-5));
        rig.api->state->script = script;
        rig.phases.clear();
        rig.run(rig.model->syncPendingReviews());
        QCOMPARE(rig.repository->state->calls, fetches);
        QCOMPARE(rig.phases, phases);
        if (fetches == 1)
            QCOMPARE(rig.model->effective().pendingEvents, QList<PendingReviewEvent>{e});
    }

    // A queue that cannot be read or written: nothing is flushed, the ratings shown stay applied, and
    // a closed session's unwritten rating goes to the queue once it works again.
    void unreadableQueueKeepsRatingsShown()
    {
        ModelRig rig;
        // The queue is broken before the first load, so the load, the session and the sync all
        // have to cope without it.
        rig.breakQueue();
        rig.load();
        rig.model->startStudySession();
        revealAndRate(*rig.model->session());
        QTRY_COMPARE(rig.model->session()->persistenceError(),
                     std::optional(WorkspaceReviewSessionModel::memoryOnlyMessage));
        rig.run(rig.model->endStudySession(true));
        QVERIFY(!rig.model->session());
        // With no session left to hold the rating, the model keeps it, and the effective review
        // goes on applying it under the same id.
        QCOMPARE(rig.model->unsavedEvents().size(), 1);
        const QList<PendingReviewEvent> shown = rig.model->effective().pendingEvents;
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().id, rig.model->unsavedEvents().first().id);
        rig.run(rig.model->syncPendingReviews());
        QVERIFY(rig.api->state->sent.isEmpty());
        QCOMPARE(rig.model->effective().pendingEvents, shown);

        rig.mendQueue();
        // Once the queue works, the sync first stores the kept rating and then sends it. The
        // matching id shows that it is the same event and not a second one.
        rig.run(rig.model->syncPendingReviews());
        QVERIFY(rig.model->unsavedEvents().isEmpty());
        QCOMPARE(rig.api->state->sent.size(), 1);
        QCOMPARE(rig.api->state->sent.first().id, shown.first().id);
    }

    // A rating delivered while the session runs keeps its new schedule when all that follows stays
    // offline: the dashboard was fetched before it, and the queue no longer holds it. `root`: the
    // delivery is the root view's flush, which this model did not start.
    void ratingDeliveredDuringASessionStaysRated_data()
    {
        QTest::addColumn<bool>("root");
        QTest::newRow("the tab's own sync") << false;
        QTest::newRow("another caller's flush") << true;
    }
    void ratingDeliveredDuringASessionStaysRated()
    {
        QFETCH(bool, root);
        ModelRig rig;
        rig.load();
        QCOMPARE(rig.model->dueCards().size(), 4);
        rig.model->startStudySession();
        // The pointer is used just while the session is open; ending the session destroys it, so
        // later lines ask the model again.
        WorkspaceReviewSessionModel* session = rig.model->session();
        const QUuid first = session->queue().first().id;
        revealAndRate(*session);
        QTRY_COMPARE(rig.queue->pendingEvents(account(1)).size(), 1);
        // The coordinator is called directly, so the model has to notice a delivery it did not ask
        // for.
        if (root)
            QVERIFY(runTask(rig.coordinator->flushAllPending(account(1))).done);
        else
            rig.run(rig.model->syncPendingReviews());
        QVERIFY(rig.queue->pendingEvents(account(1)).isEmpty());

        // From here everything fails: the sending at each attempt and the one fetch made when the
        // session closes. The model is left with the dashboard from before both ratings, in which
        // both cards are still due.
        rig.api->state->script = {"offline", "offline", "offline"};
        rig.repository->state->script = {"offline"};
        revealAndRate(*session);
        QTRY_COMPARE(rig.queue->pendingEvents(account(1)).size(), 1);
        rig.run(rig.model->endStudySession(false));
        QVERIFY(rig.model->session()); // one rating could not go: "Finish anyway"
        rig.run(rig.model->endStudySession(true));
        QVERIFY(!rig.model->session());
        rig.run(rig.model->syncPendingReviews());
        // Two of four cards were rated. The second rating is in the queue, while the first is
        // known just to the model's list of delivered events; if that were dropped too early, its
        // card would be due again and the count would be 3.
        QCOMPARE(rig.model->dueCards().size(), 2);
        QVERIFY(!cardIDs(rig.model->dueCards()).contains(first));
        // One delivered and one still queued rating are both laid over the old dashboard.
        QCOMPARE(rig.model->effective().pendingEvents.size(), 2);

        // A dashboard asked for after the delivery speaks for it from then on.
        rig.run(rig.model->load({notebook(1), notebook(2)}, true));
        QVERIFY(rig.model->deliveredEvents().isEmpty());
    }

    // Ratings the queue could not read are told once, through the model, whichever load found them.
    void unreadableRatingsAreToldOnce()
    {
        ModelRig rig;
        // This event is stored before the queue's end is damaged and must survive it, so the model
        // reports a loss and still applies what could be read.
        const PendingReviewEvent kept = rig.enqueueRating(1, 1, rig.now.addSecs(-5));
        rig.cutQueueTail();
        rig.api->state->script = {"offline"};
        QSignalSpy told(rig.model.get(), &WorkspaceReviewModel::unreadableRatingsChanged);
        rig.load();
        QVERIFY(rig.model->hasUnreadableRatings());
        QCOMPARE(told.size(), 1);
        QCOMPARE(rig.model->effective().pendingEvents, QList<PendingReviewEvent>{kept});
        rig.load({notebook(1), notebook(2)}, true);
        // The second load does not signal again; the count is still the one from the first.
        QCOMPARE(told.size(), 1);
    }

    // A sync asked for while a load fetches waits for it; the delivery then fetches again, so the
    // rated card is never shown due from the answer fetched before the delivery.
    void syncWaitsForTheRunningLoad()
    {
        ModelRig rig;
        rig.load();
        rig.enqueueRating(1, 1, rig.now.addSecs(-5), ReviewRating::easy);
        // The hold applies to the forced load below, whose answer therefore belongs to the time
        // before the delivery.
        rig.repository->state->script = {"hold"};
        QObject owner;
        bool loaded = false;
        bool synced = false;
        async::start(&owner, rig.model->load({notebook(1), notebook(2)}, true), [&] { loaded = true; },
                     [](std::exception_ptr) {});
        QTRY_COMPARE(rig.repository->state->holding, 1);
        async::start(&owner, rig.model->syncPendingReviews(), [&] { synced = true; }, [](std::exception_ptr) {});
        // Gives the waiting sync a chance to send too early. The check after it is for something
        // not happening, so there is no condition to wait for.
        QTest::qWait(30);
        QVERIFY(rig.api->state->sent.isEmpty());
        // The backend learns of the rating only through the delivery.
        rig.repository->state->released = true;
        QTRY_VERIFY(loaded && synced);
        QCOMPARE(rig.api->state->sent.size(), 1);
        // The three fetches are the first load, the held one and the one after the delivery. With
        // 2, the answer from before the delivery would be the last word.
        QCOMPARE(rig.repository->state->calls, 3);
        QVERIFY(rig.model->effective().pendingEvents.isEmpty());
    }

    // Loads asked for while one runs wait for it; an unforced one then finds nothing to fetch.
    void overlappingLoads_data()
    {
        QTest::addColumn<bool>("force");
        QTest::addColumn<int>("fetches");
        QTest::newRow("unforced") << false << 1;
        QTest::newRow("forced") << true << 2;
    }
    void overlappingLoads()
    {
        QFETCH(bool, force);
        QFETCH(int, fetches);
        ModelRig rig;
        // Just the first fetch is held; a second one is answered at once, so both loads end after
        // a single release.
        rig.repository->state->script = {"hold"};
        QObject owner;
        int ended = 0;
        async::start(&owner, rig.model->load({notebook(1), notebook(2)}, false), [&] { ++ended; },
                     [](std::exception_ptr) {});
        QTRY_COMPARE(rig.repository->state->holding, 1);
        async::start(&owner, rig.model->load({notebook(1), notebook(2)}, force), [&] { ++ended; },
                     [](std::exception_ptr) {});
        // The second load has been started but must not have reached the repository while the
        // first is still running.
        QCOMPARE(rig.repository->state->calls, 1);
        rig.repository->state->released = true;
        QTRY_COMPARE(ended, 2);
        // The waiting load decides after the first has finished. Unforced, it finds the same
        // notebooks already loaded and ends without a fetch; forced, it fetches again.
        QCOMPARE(rig.repository->state->calls, fetches);
        QCOMPARE(rig.model->phase().kind, Case::loaded);
    }
};

// As with other test classes defined in a .cpp file, the .moc include must come after the class,
// since the generated code needs its full definition.
TOVAN_TEST(WorkspaceReviewModelTest)
#include "tst_WorkspaceReviewModel.moc"
