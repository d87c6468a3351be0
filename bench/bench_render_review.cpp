// Renders the study session screen and the review tab offscreen into PNGs, light and dark, so their
// look can be checked by eye:
//   bench_render_review <folder> [--scale N] [--only name]
// Each state at 1600 × 1000 and 800 × 600: the question face, the answer face, a flip half-way,
// the error line, and the completion screen with everything delivered and with ratings waiting;
// the tab loading, failed, loaded, empty, with a flipped preview card and with a pending notice.

#include "PictureProgram.h"
#include "backend/RailwayClientError.h"
#include "foundation/Async.h"
#include "foundation/UuidText.h"
#include "review/model/ReviewScheduler.h"
#include "review/model/WorkspaceReviewSessionModel.h"
#include "review/view/WorkspaceReviewSessionView.h"
#include "review/view/ReviewPreviewDeck.h"
#include "review/view/WorkspaceReviewView.h"
#include "ui-kit/TovanMotionPreference.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <memory>

using namespace tovan;

namespace {
namespace reviewpictures {

using tovan::pictures::Picture;

// Builds a fixed id from a kind and a number, so that objects made in different places can refer
// to each other. The kind is padded to four hex digits and the number to twelve decimal ones:
// pid(0x1a, 2) gives 5eed001a-0000-4000-8000-000000000002. Neither may be negative or outgrow its
// field, since the parsed result is dereferenced at once. Kind 1 is the account, 2 the workspace,
// 3 a notebook's canvas; cards and events have kinds of their own, so equal numbers do not clash.
QUuid pid(int kind, int n)
{
    return *uuid::parse(QStringLiteral("5eed%1-0000-4000-8000-%2").arg(kind, 4, 16, QLatin1Char('0')).arg(n, 12, 10, QLatin1Char('0')));
}

// Delivery always fails as offline, so a finish leaves ratings waiting.
class OfflineRatingAPI final : public ReviewRatingAPI {
public:
    QCoro::Task<ReviewRateResponse> rateReview(PendingReviewEvent, std::stop_token = {}) const override
    {
        throw TransportError(TransportError::Kind::notConnectedToInternet);
        // Never reached, but a co_return makes the function a coroutine. The exception is
        // therefore kept in the task and surfaces where the task is awaited, not at the call
        // itself.
        co_return ReviewRateResponse{};
    }
};

// Two cards that differ only in id, texts and section title. Times are counted back from now, so
// both are due whenever the program runs.
QList<WorkspaceReviewCard> cards()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    WorkspaceReviewCard atp;
    atp.id = pid(0x1a, 1);
    atp.canvasID = pid(3, 1);
    atp.notebookTitle = QStringLiteral("Cell biology");
    atp.questionText = QStringLiteral("What does ATP synthase use to make ATP?");
    atp.answerMarkdown = QStringLiteral(
        "The **proton gradient** across the inner mitochondrial membrane.\n\n"
        "- Protons flow back through the enzyme\n- The rotor turns and joins ADP with phosphate\n\n"
        "> About three protons per ATP.");
    atp.sectionTitle = QStringLiteral("Energy");
    atp.createdAt = now.addDays(-20);
    // An hour overdue, so the card is past its due time by a clear margin. isDue below is set by
    // hand and has to agree with this.
    atp.schedule.due = now.addSecs(-3600);
    atp.schedule.stability = 4.2;
    atp.schedule.difficulty = 5.1;
    atp.schedule.elapsedDays = 4;
    atp.schedule.scheduledDays = 4;
    atp.schedule.reps = 3;
    atp.schedule.state = 2;
    atp.schedule.lastReview = now.addDays(-4);
    // Worked out from the schedule, so the schedule fields above must be filled first. The osmosis
    // copy keeps these previews, which still fit because its schedule is the same.
    atp.intervals = ReviewScheduler().intervalPreviews(atp.schedule, now);
    atp.isDue = true;
    WorkspaceReviewCard osmosis = atp;
    osmosis.id = pid(0x1a, 2);
    osmosis.questionText = QStringLiteral("What is osmosis?");
    osmosis.answerMarkdown = QStringLiteral("Water moving across a membrane towards the higher solute concentration.");
    // Leaves one card without a section title, so the list holds both cases.
    osmosis.sectionTitle.reset();
    return {atp, osmosis};
}

// One session with its queue and screen; owned by the stage.
struct Scene : QObject {
    // Members are destroyed in reverse order, so the folder goes last, after the session, the
    // coordinator and this object's hold on the queue. Keep it first: the queue's file lives
    // inside it.
    QTemporaryDir folder;
    std::shared_ptr<PendingReviewQueue> queue;
    std::unique_ptr<ReviewSyncCoordinator> coordinator;
    std::unique_ptr<WorkspaceReviewSessionModel> session;
    // Not owned here: the stage's layout makes the view a child of the stage.
    WorkspaceReviewSessionView* view = nullptr;

    Scene(QWidget* stage, QList<WorkspaceReviewCard> list) : QObject(stage)
    {
        queue = std::make_shared<PendingReviewQueue>(
            PendingReviewQueue::Location{folder.filePath(QStringLiteral("pending")), std::nullopt});
        // The coordinator and the session share this one queue, so what the session saves is what
        // the coordinator tries to deliver.
        coordinator = std::make_unique<ReviewSyncCoordinator>(queue, std::make_shared<OfflineRatingAPI>());
        // The coordinator is passed as a bare pointer and must outlive the session; it is declared
        // before the session for that reason.
        WorkspaceReviewSessionModel::Services services{std::make_shared<ReviewScheduler>(), queue, coordinator.get(), {}, {},
                                                       nullptr};
        session = std::make_unique<WorkspaceReviewSessionModel>(std::move(list), pid(1, 1), pid(2, 1),
                                                                QStringLiteral("Cell biology"), services,
                                                                WorkspaceReviewSessionModel::Callbacks{});
        // Carries the same id as the workspace id given to the session above.
        Workspace ws;
        ws.id = pid(2, 1);
        ws.name = QStringLiteral("Biology 101");
        // The callback completes at once and does nothing, as there is no surrounding window to
        // act on it.
        view = new WorkspaceReviewSessionView(
            session.get(), ws, [](bool) -> QCoro::Task<void> { co_return; }, stage);
        auto* layout = new QVBoxLayout(stage);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
    }
    // Turns the current card to its answer without waiting for an animation: the flip is begun,
    // the side switched, and the flipping flag cleared by hand. Because the side is toggled, call
    // it once for each card.
    void reveal()
    {
        session->beginFlip();
        session->toggleAnswer();
        session->setIsFlipping(false);
    }
    // Shows and rates card after card until the session's queue is empty. The loop has no other
    // exit, so it relies on rate() having taken the card off the queue by the time it returns.
    void rateAll()
    {
        while (!session->queue().isEmpty()) {
            reveal();
            session->rate(ReviewRating::good);
        }
    }
    // Runs finish() to its end before returning, so the picture is built in its final state.
    // Events are pumped in the meantime because the task may need the event loop to go on.
    void finishOffline()
    {
        // Both callbacks write to this local by reference, so the function may not return before
        // one of them has run. Success and exception both set it; otherwise a failed finish would
        // keep the loop turning forever.
        bool done = false;
        QObject owner;
        async::start(&owner, session->finish(), [&](bool) { done = true; }, [&](std::exception_ptr) { done = true; });
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
};


// A dashboard source for the tab's pictures: holds forever, fails, or answers.
class PictureReviewRepository final : public WorkspaceReviewRepository {
public:
    // answerThenFail gives a first load that works and later ones that fail, which is how the tab
    // comes to hold cards and an error together.
    enum class Mode { hold, fail, answer, answerThenFail };
    PictureReviewRepository(Mode mode, WorkspaceReviewDashboard dashboard) : m_mode(mode), m_dashboard(std::move(dashboard)) { }
    QCoro::Task<WorkspaceReviewDashboard> fetchReviewDashboard(QUuid, std::stop_token stop = {}) const override
    {
        // Only answerThenFail advances the counter. The first fetch sees 0 and answers, the second
        // sees 1 and fails, as does each one after it.
        const Mode mode = m_mode == Mode::answerThenFail ? (m_calls++ == 0 ? Mode::answer : Mode::fail) : m_mode;
        // This function is no coroutine itself. It settles the mode now and hands copies to a
        // static coroutine, so a load that is still waiting never reaches back into the
        // repository.
        return answer(mode, m_dashboard, std::move(stop));
    }

private:
    static QCoro::Task<WorkspaceReviewDashboard> answer(Mode mode, WorkspaceReviewDashboard dashboard, std::stop_token stop)
    {
        // The settle step in main waits well under a second, so an hour's sleep keeps the tab
        // loading for as long as the picture needs. The stop token lets the wait be called off.
        if (mode == Mode::hold)
            co_await async::sleep(std::chrono::hours(1), stop);
        if (mode == Mode::fail)
            throw TransportError(TransportError::Kind::notConnectedToInternet);
        co_return dashboard;
    }
    Mode m_mode;
    WorkspaceReviewDashboard m_dashboard;
    // Mutable because the fetch is const but has to count its calls.
    mutable int m_calls = 0;
};

// The id is the pid(3, n) that the cards use as canvasID, which ties a card to its notebook. The
// tab is given notebooks 1 to 3, while the cards use only 1 and 2, so one notebook has none.
WorkspaceNotebook tabNotebook(int n, const QString& title)
{
    WorkspaceNotebook notebook;
    notebook.id = pid(3, n);
    notebook.workspaceID = pid(2, 1);
    notebook.title = title;
    notebook.updatedAt = QDateTime(QDate(2026, 3, 10), QTime(9, 0), Qt::UTC);
    return notebook;
}

// Six cards over two notebooks, with a review history. Five were due between 90 and 2 minutes ago;
// the last is due in 26 hours, so there is also a card that is not yet due.
WorkspaceReviewDashboard tabDashboard()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    WorkspaceReviewDashboard d;
    // Columns: notebook number, question, answer, notebook title, minutes from now until due, and
    // repetitions. The title must match the one tabNotebook gets for the same number.
    const QList<std::tuple<int, QString, QString, QString, int, int>> rows{
        {1, QStringLiteral("What does ATP synthase use to make ATP?"),
         QStringLiteral("The **proton gradient** across the inner mitochondrial membrane.\n\n- Protons flow back through the enzyme\n- The rotor turns"),
         QStringLiteral("Cell biology"), -90, 2},
        {2, QStringLiteral("What is osmosis?"), QStringLiteral("Water moving across a membrane towards the higher solute concentration."),
         QStringLiteral("Membranes"), -45, 0},
        {1, QStringLiteral("Which stage of respiration makes the most ATP?"), QStringLiteral("Oxidative phosphorylation."),
         QStringLiteral("Cell biology"), -20, 1},
        {2, QStringLiteral("Why can ions not cross the lipid bilayer on their own?"),
         QStringLiteral("Its core is hydrophobic; ions need channels."), QStringLiteral("Membranes"), -5, 2},
        {1, QStringLiteral("What does glycolysis produce?"), QStringLiteral("Two pyruvate, two ATP and two NADH."),
         QStringLiteral("Cell biology"), -2, 2},
        {2, QStringLiteral("What is active transport?"), QStringLiteral("Movement against a gradient, paid for with ATP."),
         QStringLiteral("Membranes"), 60 * 26, 2},
    };
    int n = 0;
    for (const auto& [notebook, question, answer, title, dueMinutes, reps] : rows) {
        WorkspaceReviewCard card;
        card.id = pid(0x22, ++n);
        card.canvasID = pid(3, notebook);
        card.notebookTitle = title;
        card.questionText = question;
        card.answerMarkdown = answer;
        card.createdAt = now.addDays(-20);
        // Minutes become seconds: -90 puts the due time 5400 seconds back.
        card.schedule.due = now.addSecs(60 * dueMinutes);
        card.schedule.stability = 4.2;
        card.schedule.difficulty = 5.1;
        card.schedule.reps = reps;
        // Follows from the repetitions: 0 gives state 0, 1 gives 1, and 2 gives 2. A card with no
        // repetitions also gets no last review, so the schedule does not contradict itself.
        card.schedule.state = reps == 0 ? 0 : reps == 1 ? 1 : 2;
        if (reps > 0)
            card.schedule.lastReview = now.addDays(-4);
        // Needs the finished schedule, so it stays below the fields set above.
        card.intervals = ReviewScheduler().intervalPreviews(card.schedule, now);
        d.cards << card;
        // One event a day for six days, 36 in all. The day stays below 10, so n * 10 + day is
        // unique: card 3 on day 4 gets number 34 and rating 7 % 4 = 3. The offset of 600 * n
        // seconds sets the cards ten minutes apart within a day.
        for (int day = 0; day < 6; ++day)
            d.events.append({pid(0x23, n * 10 + day), card.canvasID, ReviewRating((n + day) % 4), now.addDays(-day).addSecs(-600 * n)});
    }
    d.stats.persistenceAvailable = true;
    return d;
}

// One tab over its own model, queue and coordinator; owned by the stage.
struct TabScene : QObject {
    // Kept first so that it is destroyed last, as in Scene; the queue file lies inside it.
    QTemporaryDir folder;
    std::shared_ptr<PendingReviewQueue> queue;
    std::unique_ptr<ReviewSyncCoordinator> coordinator;
    std::unique_ptr<WorkspaceReviewModel> model;
    WorkspaceReviewView* view = nullptr;

    // `cutTail`: the queue file ends in half an event, as a run killed mid-write left it.
    TabScene(QWidget* stage, PictureReviewRepository::Mode mode, WorkspaceReviewDashboard dashboard,
             int pendingRatings = 0, bool cutTail = false)
        : QObject(stage)
    {
        // The settle step in main finds scenes by name. This default matches none of its cases;
        // the banner and flip pictures replace it after construction.
        setObjectName(QStringLiteral("tab"));
        queue = std::make_shared<PendingReviewQueue>(
            PendingReviewQueue::Location{folder.filePath(QStringLiteral("pending")), std::nullopt});
        coordinator = std::make_unique<ReviewSyncCoordinator>(queue, std::make_shared<OfflineRatingAPI>());
        // Queues ratings for the first cards of the dashboard, at most one for each card. They
        // carry the account and workspace ids the model gets below, and are queued before the
        // model exists, so it starts with them waiting.
        for (int i = 0; i < pendingRatings && i < dashboard.cards.size(); ++i) {
            const WorkspaceReviewCard& card = dashboard.cards[i];
            PendingReviewEvent e;
            e.id = pid(0x24, i + 1);
            e.accountID = pid(1, 1);
            e.workspaceID = pid(2, 1);
            e.canvasID = card.canvasID;
            e.cardID = card.id;
            e.rating = ReviewRating::good;
            e.reviewedAt = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC).addSecs(-60);
            // Uses the rating and the review time, so both must be set before it.
            e.scheduleAfter = ReviewScheduler().schedule(card.schedule, e.rating, e.reviewedAt);
            queue->enqueue(e);
        }
        if (cutTail) {
            // Needs at least one queued rating: the seek goes to the file's last byte, which an
            // empty file does not have. That byte is overwritten by the start of another event
            // that is never closed. ReadWrite keeps the existing content, where WriteOnly alone
            // would truncate it.
            QFile file(queue->accountFilePath(pid(1, 1)));
            if (file.open(QIODevice::ReadWrite) && file.seek(file.size() - 1))
                file.write(",{\"id\":\"cut");
            // Closing flushes the damage to disk before the queue is made anew on the same
            // directory. The new queue is assigned into the existing object, not to the pointer,
            // so the coordinator, which already shares that object, sees the change too.
            file.close();
            *queue = PendingReviewQueue(PendingReviewQueue::Location{queue->directory(), std::nullopt});
        }
        // The dashboard is moved away here, so the loop that reads its cards has to stay above.
        WorkspaceReviewModel::Services services{
            std::make_shared<PictureReviewRepository>(mode, std::move(dashboard)), queue, coordinator.get(),
            std::make_shared<ReviewScheduler>(), {}, {}, nullptr, {}};
        // The workspace id comes first and the account id second, the reverse of the order the
        // session model takes.
        model = std::make_unique<WorkspaceReviewModel>(pid(2, 1), pid(1, 1), services);
        auto* header = new QLabel(QStringLiteral("   Biology 101  ›  Review"));
        header->setFixedHeight(44);
        Workspace ws;
        ws.id = pid(2, 1);
        ws.name = QStringLiteral("Biology 101");
        view = new WorkspaceReviewView(header, model.get(), ws,
                                       {tabNotebook(1, QStringLiteral("Cell biology")), tabNotebook(2, QStringLiteral("Membranes")),
                                        tabNotebook(3, QStringLiteral("Genetics"))},
                                       stage);
        auto* layout = new QVBoxLayout(stage);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
    }
};

// Thirteen states at two sizes and one state at three, 29 pictures in all, with names such as
// question-large. Each entry builds its scene as a child of the stage, so nothing has to be
// deleted here.
QList<Picture> pictures()
{
    QList<Picture> list;
    const QList<std::pair<QString, QSize>> sizes{{QStringLiteral("large"), QSize(1600, 1000)},
                                                 {QStringLiteral("small"), QSize(800, 600)}};
    for (const auto& [suffix, size] : sizes) {
        list.append({QStringLiteral("question-") + suffix, size,
                     [](QWidget* stage, ColorScheme) { new Scene(stage, cards()); }});
        list.append({QStringLiteral("answer-") + suffix, size, [](QWidget* stage, ColorScheme) {
                         auto* scene = new Scene(stage, cards());
                         scene->reveal();
                     }});
        list.append({QStringLiteral("midflip-") + suffix, size, [](QWidget* stage, ColorScheme) {
                         auto* scene = new Scene(stage, cards());
                         // Only marks the scene. The rotation is set in the settle step, once the
                         // stage has had time to lay itself out.
                         scene->setObjectName(QStringLiteral("midflip"));
                     }});
        list.append({QStringLiteral("error-") + suffix, size, [](QWidget* stage, ColorScheme) {
                         auto* scene = new Scene(stage, cards());
                         // A folder in the queue file's place: the write fails.
                         QDir().mkpath(scene->queue->accountFilePath(pid(1, 1)));
                         scene->reveal();
                         // This is the write that has to fail, so the folder must already be in
                         // place when it runs.
                         scene->session->rate(ReviewRating::hard);
                     }});
        // Stops at the last rating and does not run finish(), whose failed delivery is what the
        // waiting picture below is for.
        list.append({QStringLiteral("complete-") + suffix, size, [](QWidget* stage, ColorScheme) {
                         auto* scene = new Scene(stage, {cards().first()});
                         scene->rateAll();
                     }});
        list.append({QStringLiteral("complete-waiting-") + suffix, size, [](QWidget* stage, ColorScheme) {
                         auto* scene = new Scene(stage, cards());
                         scene->rateAll();
                         scene->finishOffline();
                     }});
        using Mode = PictureReviewRepository::Mode;
        list.append({QStringLiteral("tab-loading-") + suffix, size, [](QWidget* stage, ColorScheme) {
                         new TabScene(stage, Mode::hold, tabDashboard());
                     }});
        list.append({QStringLiteral("tab-failure-") + suffix, size, [](QWidget* stage, ColorScheme) {
                         new TabScene(stage, Mode::fail, tabDashboard());
                     }});
        list.append({QStringLiteral("tab-loaded-") + suffix, size, [](QWidget* stage, ColorScheme) {
                         new TabScene(stage, Mode::answer, tabDashboard());
                     }});
        list.append({QStringLiteral("tab-banner-") + suffix, size, [](QWidget* stage, ColorScheme) {
                         auto* scene = new TabScene(stage, Mode::answerThenFail, tabDashboard());
                         // The first load answers; the settle step finds this name and asks again,
                         // and that second fetch fails.
                         scene->setObjectName(QStringLiteral("banner"));
                     }});
        list.append({QStringLiteral("tab-empty-") + suffix, size, [](QWidget* stage, ColorScheme) {
                         WorkspaceReviewDashboard none;
                         none.stats.persistenceAvailable = true;
                         new TabScene(stage, Mode::answer, none);
                     }});
        list.append({QStringLiteral("tab-flipped-") + suffix, size, [](QWidget* stage, ColorScheme) {
                         auto* scene = new TabScene(stage, Mode::answer, tabDashboard());
                         scene->setObjectName(QStringLiteral("flip"));
                     }});
        list.append({QStringLiteral("tab-pending-") + suffix, size, [](QWidget* stage, ColorScheme) {
                         new TabScene(stage, Mode::answer, tabDashboard(), 2);
                     }});
    }
    // This state is also drawn at 980 × 680, a width between the other two.
    for (const auto& [suffix, size] : sizes + QList<std::pair<QString, QSize>>{{QStringLiteral("medium"), QSize(980, 680)}})
        list.append({QStringLiteral("tab-unreadable-") + suffix, size, [](QWidget* stage, ColorScheme) {
                         // Two ratings are queued first, because cutting the tail needs a file
                         // with content.
                         new TabScene(stage, PictureReviewRepository::Mode::answer, tabDashboard(), 2, true);
                     }});
    return list;
}

} // namespace reviewpictures
} // namespace

int main(int argc, char** argv)
{
    tovan::pictures::PictureRun run;
    run.prepare = [] { TovanMotionPreference::shared().setOverride(true); };
    // Brings the stage to its final state in steps that need a running event loop. Scene and
    // TabScene have no Q_OBJECT, so findChild cannot tell them from other QObjects by type: the
    // names midflip, banner and flip must stay unique among the stage's children.
    run.settle = [](QWidget* stage) {
        // Gives loads and layout time to finish; the steps below work on their results.
        QTest::qWait(150);
        if (auto* scene = stage->findChild<reviewpictures::Scene*>(QStringLiteral("midflip")))
            scene->view->setFlipRotation(55);
        if (auto* tab = stage->findChild<reviewpictures::TabScene*>(QStringLiteral("banner"))) {
            // Starts the second fetch, the one that fails in answerThenFail mode. The wait after
            // it lets the failure reach the view.
            WorkspaceReviewView::retry(tab->model.get());
            QTest::qWait(100);
        }
        if (auto* tab = stage->findChild<reviewpictures::TabScene*>(QStringLiteral("flip"))) {
            // first() needs a non-empty list, so the dashboard must have arrived during the wait
            // above. Five of its six cards are due.
            tab->model->togglePreviewFlip(tab->model->scopedDueCards().first().id);
            // Lets the view take up the flip before the card is scrolled into sight.
            QTest::qWait(50);
            // On the small stage the deck lies below the fold.
            tab->view->scrollArea()->ensureWidgetVisible(tab->view->previewDeck()->cards().first(), 0, 24);
        }
        QTest::qWait(50);
    };
    return tovan::pictures::runPictureProgram(argc, argv, "bench_render_review", reviewpictures::pictures, run);
}
