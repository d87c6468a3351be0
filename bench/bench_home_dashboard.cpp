// The home dashboard of a long-standing learner: a year of activity and 200 workspaces at 1,400
// points, rebuilt, laid out and painted offscreen, as one frame after a refresh. Each frame is paired
// with one of as many bare widgets, relaid out and painted (the yardstick; median of the pairwise
// ratios).
//   bench_home_dashboard
// Goal: 8 ms a frame.

#include "BareWidgets.h"
#include "BenchTiming.h"
#include "foundation/UserDefaults.h"
#include "home/view/HomeDashboardView.h"

#include <QApplication>
#include <QLayout>
#include <QPixmap>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace tovan;

namespace {

HomeDashboard largeDashboard()
{
    HomeDashboard d;
    d.userName = QStringLiteral("Ada");
    d.greeting = QStringLiteral("Good evening");
    d.today = QStringLiteral("Thursday, December 17");
    d.activityInsight = QStringLiteral("Most of your questions come on Tuesdays.");
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < 200; ++i) {
        HomeWorkspace w;
        w.id = QUuid::createUuid();
        w.name = QStringLiteral("Workspace %1").arg(i);
        w.lastActivityAt = now.addSecs(-3600 * i);
        w.questionCount = i % 40;
        w.focus = i == 0 ? std::optional<QString>(QStringLiteral("enzymes")) : std::nullopt;
        d.workspaces << w;
        HomeQuestion q;
        q.id = QUuid::createUuid();
        q.workspaceID = w.id;
        q.notebookID = QUuid::createUuid();
        q.text = QStringLiteral("Question %1 about the workspace's topic?").arg(i);
        q.status = i % 3 ? QStringLiteral("answered") : QStringLiteral("open");
        q.updatedAt = now.addDays(-(i % 90));
        if (i < 12)
            d.questions << q;
        d.searchQuestions << q;
    }
    for (int k = 364; k >= 0; --k)
        d.activity << ActivityDay{now.date().addDays(-k).toString(Qt::ISODate), (k * 7) % 13, {QStringLiteral("Workspace 1")}};
    d.stats.questionSpark = {1, 2, 3, 4, 5, 6, 7};
    return d;
}

class ReadyRepository final : public HomeDashboardRepository {
public:
    QCoro::Task<HomeDashboard> fetchDashboard(std::stop_token) const override { return answer(); }

private:
    static QCoro::Task<HomeDashboard> answer() { co_return largeDashboard(); }
};

} // namespace

class HomeDashboardBench : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A frame: the content arranged for the width, laid out and painted. At 1,400 px; then a
    // resize that crosses the tile and card breakpoints (the same widgets re-arranged); then, for
    // comparison, a refresh that builds the content anew.
    void relayoutAndPaintAtFourteenHundred()
    {
        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath(QStringLiteral("defaults.ini")));
        auto* model = new HomeDashboardModel(std::make_shared<ReadyRepository>(), HomeDashboardCache(defaults),
                                             QUuid::createUuid());
        HomeDashboardView view(model, QStringLiteral("ada"), {});
        view.resize(1400, 1000);
        view.show();
        QTRY_COMPARE(view.shownState(), QStringLiteral("loaded"));
        QPixmap frame(view.size());
        const auto paint = [&] {
            view.loadedContent()->layout()->activate();
            view.render(&frame);
        };
        const qsizetype widgets = view.findChildren<QWidget*>().size() + 1;
        std::unique_ptr<QWidget> yardstick = benchtiming::bareWidgets(widgets);
        yardstick->resize(1400, 1000);
        yardstick->show();
        QCoreApplication::processEvents();
        QPixmap bareFrame(yardstick->size());
        // The yardstick's frame: a point wider or narrower, its layout requests delivered, painted.
        int bareWidth = 1400;
        const auto yardstickFrame = [&] {
            bareWidth = bareWidth == 1400 ? 1401 : 1400;
            yardstick->resize(bareWidth, 1000);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            yardstick->render(&bareFrame);
        };
        const auto printPaired = [&](const char* what, const benchtiming::PairedFrames& p) {
            std::printf("%s: %s (goal 8 ms); yardstick, %lld bare widgets: %s; %.2fx it (median of the pairwise ratios)\n",
                        what, qPrintable(benchtiming::ms(p.screen)), qlonglong(widgets),
                        qPrintable(benchtiming::ms(p.yardstick)), p.ratio);
        };
        const auto relayoutFrame = [&] {
            view.relayout();
            paint();
        };
        for (int i = 0; i < 5; ++i) {
            relayoutFrame();
            yardstickFrame();
        }
        printPaired("relayout and paint at 1,400 px", benchtiming::pairedFrames(61, relayoutFrame, yardstickFrame));

        // A point wider or narrower inside the same arrangement, as a window's edge is dragged.
        int width = 1400;
        const auto nudgeFrame = [&] {
            width = width == 1400 ? 1401 : 1400;
            view.resize(width, 1000);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            view.render(&frame);
        };
        printPaired("a point wider or narrower at 1,400 px and paint", benchtiming::pairedFrames(61, nudgeFrame, yardstickFrame));
        view.resize(1400, 1000);
        // Where a relayout frame goes.
        const auto relayoutAlone = benchtiming::median(61, [&] {
            view.relayout();
            view.loadedContent()->layout()->activate();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        });
        const auto paintAlone = benchtiming::median(61, [&] { view.render(&frame); });
        std::printf("  relayout alone %s, paint alone %s\n", qPrintable(benchtiming::ms(relayoutAlone)),
                    qPrintable(benchtiming::ms(paintAlone)));

        bool narrow = false;
        const auto across = benchtiming::median(60, [&] {
            narrow = !narrow;
            view.resize(narrow ? 900 : 1400, 1000);
            frame = QPixmap(view.size());
            paint();
        });
        std::printf("resize across the breakpoints and paint: %s\n", qPrintable(benchtiming::ms(across)));

        view.resize(1400, 1000);
        frame = QPixmap(view.size());
        const auto refresh = benchtiming::median(20, [&] {
            model->refresh();
            QTRY_VERIFY(!model->state().refreshing);
            paint();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        });
        std::printf("refresh to a new dashboard and paint (content built anew): %s\n", qPrintable(benchtiming::ms(refresh)));
        QVERIFY(widgets > 0);
    }
};

QTEST_MAIN(HomeDashboardBench)
#include "bench_home_dashboard.moc"
