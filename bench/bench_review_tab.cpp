// The review tab loaded with 5,000 due cards and a year of past ratings, 1,200 points wide: one
// frame is a relayout (the height changed by a point, the layout requests delivered) and a paint of
// the whole tab into an image. Goal: at most 8 ms a frame. Paired in the same run with a yardstick:
// as many bare widgets in a scroll area, relaid out and painted the same way (median of the
// pairwise ratios). Prints figures only.

#include "BareWidgets.h"
#include "BenchTiming.h"

#include "foundation/Async.h"
#include "review/model/ReviewScheduler.h"
#include "review/model/WorkspaceReviewModel.h"
#include "review/view/WorkspaceReviewView.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanPalette.h"

#include <QApplication>
#include <QBoxLayout>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace benchreviewtab {
using namespace tovan;

// The dashboard is never fetched: the tab is shown over a review already laid out.
class NeverAnswering final : public WorkspaceReviewRepository {
public:
    QCoro::Task<WorkspaceReviewDashboard> fetchReviewDashboard(QUuid, std::stop_token stop = {}) const override
    {
        return wait(std::move(stop));
    }

private:
    static QCoro::Task<WorkspaceReviewDashboard> wait(std::stop_token stop)
    {
        co_await async::sleep(std::chrono::hours(1), stop);
        co_return WorkspaceReviewDashboard{};
    }
};

WorkspaceReviewDashboard dashboard(const QDateTime& now)
{
    WorkspaceReviewDashboard d;
    d.stats.weeklyReviews = QList<qint64>(7, 0);
    d.stats.persistenceAvailable = true;
    QList<QUuid> notebooks;
    for (int n = 0; n < 12; ++n)
        notebooks << QUuid::createUuid();
    for (int n = 0; n < 5000; ++n) {
        WorkspaceReviewCard c;
        c.id = QUuid::createUuid();
        c.canvasID = notebooks[n % notebooks.size()];
        c.notebookTitle = QStringLiteral("Notebook %1").arg(n % notebooks.size());
        c.questionText = QStringLiteral("Question %1: what does this part of the cell do?").arg(n);
        c.answerMarkdown = QStringLiteral("Answer **%1** with a short list:\n\n- one point\n- another point").arg(n);
        c.createdAt = now.addDays(-400);
        c.schedule.due = now.addSecs(-(n % 500) * 60 - 60);
        c.schedule.stability = 2.5 + n % 17;
        c.schedule.difficulty = 3 + n % 6;
        c.schedule.elapsedDays = n % 9;
        c.schedule.scheduledDays = n % 14;
        c.schedule.reps = n % 7;
        c.schedule.state = c.schedule.reps == 0 ? 0 : 2;
        if (c.schedule.reps > 0)
            c.schedule.lastReview = c.schedule.due.addDays(-c.schedule.scheduledDays);
        d.cards.append(c);
    }
    // A year of ratings, 30 a day.
    for (int day = 0; day < 365; ++day)
        for (int k = 0; k < 30; ++k)
            d.events.append({QUuid::createUuid(), notebooks[k % notebooks.size()], ReviewRating(k % 4),
                             now.addDays(-day).addSecs(-k * 97)});
    return d;
}

} // namespace benchreviewtab

int main(int argc, char** argv)
{
    using namespace tovan;
    using namespace benchreviewtab;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TovanPalette::apply(ColorScheme::light);
    TovanMotionPreference::shared().setOverride(true);
    QTextStream out(stdout);
    const QDateTime now = QDateTime::currentDateTimeUtc();

    QTemporaryDir folder;
    auto queue = std::make_shared<PendingReviewQueue>(
        PendingReviewQueue::Location{folder.filePath(QStringLiteral("pending")), std::nullopt});
    auto scheduler = std::make_shared<ReviewScheduler>();
    WorkspaceReviewModel::Services services{std::make_shared<NeverAnswering>(), queue, nullptr, scheduler, {}, {},
                                            nullptr, {}};
    WorkspaceReviewModel model(QUuid::createUuid(), QUuid::createUuid(), services);
    const WorkspaceReviewDashboard d = dashboard(now);
    model.setEffective(WorkspaceReviewModel::makeEffectiveReview(*scheduler, d, {}, now, QTimeZone::systemTimeZone()));

    Workspace workspace;
    workspace.name = QStringLiteral("Bench");
    WorkspaceReviewView view(nullptr, &model, workspace, {});
    view.resize(1200, 900);
    view.show();
    QApplication::processEvents();
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    const qsizetype widgets = view.findChildren<QWidget*>().size() + 1;
    std::unique_ptr<QWidget> yardstick = benchtiming::bareWidgets(widgets);
    yardstick->resize(1200, 900);
    yardstick->show();
    QApplication::processEvents();
    int height = 900;
    // One frame: the height moved by a point, the layout requests delivered, the whole painted.
    const auto frameOf = [&](QWidget& widget) {
        widget.resize(1200, height);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QPainter painter(&image);
        widget.render(&painter);
    };
    const auto frame = [&] {
        height = height == 900 ? 901 : 900;
        frameOf(view);
    };
    const auto bareFrame = [&] {
        frameOf(*yardstick);
    };
    for (int i = 0; i < 5; ++i) {
        frame();
        bareFrame();
    }
    // Each tab frame is followed by a yardstick frame at the same height, so both meet the same load.
    const benchtiming::PairedFrames paired = benchtiming::pairedFrames(31, frame, bareFrame);
    const benchtiming::Figure figure = paired.screen, bare = paired.yardstick;
    out << "review tab, 5000 due cards, a year of ratings, 1200 px: relayout and paint "
        << QString::number(figure.wall, 'f', 2) << " ms wall, " << QString::number(figure.cpu, 'f', 2)
        << " ms processor a frame (median of 31; goal 8 ms)\n";
    out << "  yardstick, " << widgets << " bare widgets: " << benchtiming::ms(bare) << " a frame; the tab is "
        << QString::number(paired.ratio, 'f', 2) << "x it (median of the pairwise ratios)\n";
    // The two halves on their own, to see where a frame goes.
    const auto relayout = benchtiming::median(31, [&] {
        height = height == 900 ? 901 : 900;
        view.resize(1200, height);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    });
    const auto paint = benchtiming::median(31, [&] {
        QPainter painter(&image);
        view.render(&painter);
    });
    out << "  relayout alone " << QString::number(relayout.wall, 'f', 2) << " ms wall, paint alone "
        << QString::number(paint.wall, 'f', 2) << " ms wall\n";
    out << "due cards " << model.dueCards().size() << ", weekly " << model.effective().stats.weeklyReviews.size()
        << " days, streak " << model.effective().stats.streakDays << "\n";
    return 0;
}
