// Renders the study session screen offscreen into PNGs, light and dark, so its look can be checked
// by eye:
//   bench_render_review <folder> [--scale N] [--only name]
// Each state at 1600 × 1000 and 800 × 600: the question face, the answer face, a flip half-way,
// the error line, and the completion screen with everything delivered and with ratings waiting.

#include "PictureProgram.h"
#include "backend/RailwayClientError.h"
#include "foundation/Async.h"
#include "foundation/UuidText.h"
#include "review/model/ReviewScheduler.h"
#include "review/model/WorkspaceReviewSessionModel.h"
#include "review/view/WorkspaceReviewSessionView.h"
#include "ui-kit/TovanMotionPreference.h"

#include <QDir>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <memory>

using namespace tovan;

namespace {
namespace reviewpictures {

using tovan::pictures::Picture;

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
        co_return ReviewRateResponse{};
    }
};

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
    atp.schedule.due = now.addSecs(-3600);
    atp.schedule.stability = 4.2;
    atp.schedule.difficulty = 5.1;
    atp.schedule.elapsedDays = 4;
    atp.schedule.scheduledDays = 4;
    atp.schedule.reps = 3;
    atp.schedule.state = 2;
    atp.schedule.lastReview = now.addDays(-4);
    atp.intervals = ReviewScheduler().intervalPreviews(atp.schedule, now);
    atp.isDue = true;
    WorkspaceReviewCard osmosis = atp;
    osmosis.id = pid(0x1a, 2);
    osmosis.questionText = QStringLiteral("What is osmosis?");
    osmosis.answerMarkdown = QStringLiteral("Water moving across a membrane towards the higher solute concentration.");
    osmosis.sectionTitle.reset();
    return {atp, osmosis};
}

// One session with its queue and screen; owned by the stage.
struct Scene : QObject {
    QTemporaryDir folder;
    std::shared_ptr<PendingReviewQueue> queue;
    std::unique_ptr<ReviewSyncCoordinator> coordinator;
    std::unique_ptr<WorkspaceReviewSessionModel> session;
    WorkspaceReviewSessionView* view = nullptr;

    Scene(QWidget* stage, QList<WorkspaceReviewCard> list) : QObject(stage)
    {
        queue = std::make_shared<PendingReviewQueue>(
            PendingReviewQueue::Location{folder.filePath(QStringLiteral("pending")), std::nullopt});
        coordinator = std::make_unique<ReviewSyncCoordinator>(queue, std::make_shared<OfflineRatingAPI>());
        WorkspaceReviewSessionModel::Services services{std::make_shared<ReviewScheduler>(), queue, coordinator.get(), {}, {},
                                                       nullptr};
        session = std::make_unique<WorkspaceReviewSessionModel>(std::move(list), pid(1, 1), pid(2, 1),
                                                                QStringLiteral("Cell biology"), services,
                                                                WorkspaceReviewSessionModel::Callbacks{});
        Workspace ws;
        ws.id = pid(2, 1);
        ws.name = QStringLiteral("Biology 101");
        view = new WorkspaceReviewSessionView(
            session.get(), ws, [](bool) -> QCoro::Task<void> { co_return; }, stage);
        auto* layout = new QVBoxLayout(stage);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
    }
    void reveal()
    {
        session->beginFlip();
        session->toggleAnswer();
        session->setIsFlipping(false);
    }
    void rateAll()
    {
        while (!session->queue().isEmpty()) {
            reveal();
            session->rate(ReviewRating::good);
        }
    }
    void finishOffline()
    {
        bool done = false;
        QObject owner;
        async::start(&owner, session->finish(), [&](bool) { done = true; }, [&](std::exception_ptr) { done = true; });
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
};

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
                         scene->setObjectName(QStringLiteral("midflip"));
                     }});
        list.append({QStringLiteral("error-") + suffix, size, [](QWidget* stage, ColorScheme) {
                         auto* scene = new Scene(stage, cards());
                         // A folder in the queue file's place: the write fails.
                         QDir().mkpath(scene->queue->accountFilePath(pid(1, 1)));
                         scene->reveal();
                         scene->session->rate(ReviewRating::hard);
                     }});
        list.append({QStringLiteral("complete-") + suffix, size, [](QWidget* stage, ColorScheme) {
                         auto* scene = new Scene(stage, {cards().first()});
                         scene->rateAll();
                     }});
        list.append({QStringLiteral("complete-waiting-") + suffix, size, [](QWidget* stage, ColorScheme) {
                         auto* scene = new Scene(stage, cards());
                         scene->rateAll();
                         scene->finishOffline();
                     }});
    }
    return list;
}

} // namespace reviewpictures
} // namespace

int main(int argc, char** argv)
{
    tovan::pictures::PictureRun run;
    run.prepare = [] { TovanMotionPreference::shared().setOverride(true); };
    run.settle = [](QWidget* stage) {
        QTest::qWait(150);
        if (auto* scene = stage->findChild<reviewpictures::Scene*>(QStringLiteral("midflip")))
            scene->view->setFlipRotation(55);
        QTest::qWait(50);
    };
    return tovan::pictures::runPictureProgram(argc, argv, "bench_render_review", reviewpictures::pictures, run);
}
