// Opening a notebook of 20, 200 and 2,000 questions on the notebook screen: from the arrival of the
// snapshot (applied by the model, the screen switching to its loaded state) to the end of the first
// painted frame of the screen, offscreen at 1200 × 800. Prints the median of seven in milliseconds
// with the slowest, and the median's ratio to the smallest notebook's; the goal is 100 ms. Then two
// big notebooks, each in a process of its own (so that its peak memory is its own): 50,000
// questions, one chain 20,000 follow-ups deep, one question with 10,000 follow-ups and a star of
// 50,000 (one root, every other question its follow-up): the open,
// the frame that shows the curves, the worst event-loop gap until then, the memory it holds, a
// resize of the window and closing it. Asserts nothing.

#include "HostileProbe.h"
#include "OfflineCanvasRepository.h"
#include "foundation/FreedMemory.h"
#include "canvas/model/NotebookCanvasModel.h"
#include "canvas/view/NotebookCanvasView.h"
#include "canvas/view/layer/CanvasEdgeItem.h"
#include "canvas/view/layer/NotebookCanvasLayer.h"
#include "foundation/Async.h"
#include "foundation/UserDefaults.h"
#include "ui-kit/TovanMotionPreference.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tovan;

namespace {
namespace benchnotebookcanvasopen_detail {

using tovan::pictures::OfflineCanvasRepository;

// A third of the questions roots, each of the others below the one before it.
NotebookCanvasSnapshot notebookOf(int n, const QUuid& canvas)
{
    NotebookCanvasSnapshot s;
    s.notebook.id = canvas;
    s.notebook.title = QStringLiteral("A notebook of %1 questions").arg(n);
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-60);
    QUuid previous;
    for (int i = 0; i < n; ++i) {
        CanvasQuestion q;
        q.id = QUuid::createUuid();
        q.canvasId = canvas;
        if (i % 3 && !previous.isNull()) {
            q.parentId = previous;
            q.edgeType = CanvasEdgeType::followup;
        }
        q.questionText = QStringLiteral("Question %1 about the way light scatters in air").arg(i);
        q.answerText = QStringLiteral("An answer of some length, number %1.").arg(i);
        q.answerStatus = CanvasAnswerStatus::ready;
        q.createdAt = start.addMSecs(i);
        q.updatedAt = q.createdAt;
        previous = q.id;
        s.questions.append(q);
    }
    return s;
}

// One question with every other as its follow-up.
NotebookCanvasSnapshot followupsOf(int n, const QUuid& canvas)
{
    NotebookCanvasSnapshot s = notebookOf(n, canvas);
    for (qsizetype i = 1; i < s.questions.size(); ++i) {
        s.questions[i].parentId = s.questions[0].id;
        s.questions[i].edgeType = CanvasEdgeType::followup;
    }
    return s;
}

// One chain: every question below the one before it.
NotebookCanvasSnapshot chainOf(int n, const QUuid& canvas)
{
    NotebookCanvasSnapshot s = notebookOf(n, canvas);
    for (qsizetype i = 1; i < s.questions.size(); ++i) {
        s.questions[i].parentId = s.questions[i - 1].id;
        s.questions[i].edgeType = CanvasEdgeType::followup;
    }
    return s;
}

// Hands over the snapshot on the next turn of the event loop and notes when it did.
class TimedRepository final : public OfflineCanvasRepository {
public:
    TimedRepository(NotebookCanvasSnapshot snapshot, QElapsedTimer& clock, qint64& arrivedAt)
        : m_snapshot(std::move(snapshot)), m_clock(clock), m_arrivedAt(arrivedAt)
    {
    }
    QCoro::Task<NotebookCanvasSnapshot> fetchSnapshot(QUuid, std::stop_token stop) const override
    {
        NotebookCanvasSnapshot snapshot = m_snapshot;
        QElapsedTimer& clock = m_clock;
        qint64& arrivedAt = m_arrivedAt;
        co_await async::sleep(std::chrono::milliseconds(0), stop);
        arrivedAt = clock.nsecsElapsed();
        co_return snapshot;
    }
private:
    NotebookCanvasSnapshot m_snapshot;
    QElapsedTimer& m_clock;
    qint64& m_arrivedAt;
};

// Nanoseconds from the snapshot's arrival to the end of the first frame of the loaded screen.
qint64 openOnce(int questions, UserDefaults& defaults)
{
    const QUuid canvas = QUuid::createUuid();
    QElapsedTimer clock;
    clock.start();
    qint64 arrivedAt = 0;
    auto repository = std::make_shared<TimedRepository>(notebookOf(questions, canvas), clock, arrivedAt);
    NotebookCanvasView::Setup setup;
    setup.model = std::make_unique<NotebookCanvasModel>(canvas, std::nullopt, std::nullopt, *repository);
    setup.repository = repository;
    setup.accountID = QUuid::createUuid();
    setup.defaults = &defaults;
    NotebookCanvasView view(std::move(setup));
    view.resize(1200, 800);
    view.show();
    view.grab(); // the opening state is painted before the snapshot arrives
    while (view.content() != NotebookCanvasView::Content::loaded)
        QCoreApplication::processEvents();
    view.grab();
    return clock.nsecsElapsed() - arrivedAt;
}

// The item that draws the canvas's curves.
CanvasEdgeItem* edgeItemOf(NotebookCanvasView& view)
{
    auto* layer = view.findChild<NotebookCanvasLayer*>();
    if (!layer)
        return nullptr;
    for (QGraphicsItem* item : layer->canvasScene()->items())
        if (auto* edges = dynamic_cast<CanvasEdgeItem*>(item))
            return edges;
    return nullptr;
}

struct BigOpen {
    double openMs = 0;   // arrival -> first painted frame
    double curvesMs = 0; // arrival -> the frame that shows the curves
    double worstGapMs = 0; // of the event loop, from the arrival to that frame
    double residentMB = 0; // the process's resident set while it is open
    double resizeMs = 0; // a resize of the window to its painted frame
    double closeMs = 0;  // deleting the screen
};

BigOpen openBig(const NotebookCanvasSnapshot& shape, UserDefaults& defaults)
{
    QElapsedTimer clock;
    clock.start();
    qint64 arrivedAt = 0;
    auto repository = std::make_shared<TimedRepository>(shape, clock, arrivedAt);
    NotebookCanvasView::Setup setup;
    setup.model = std::make_unique<NotebookCanvasModel>(shape.notebook.id, std::nullopt, std::nullopt, *repository);
    setup.repository = repository;
    setup.accountID = QUuid::createUuid();
    setup.defaults = &defaults;
    auto view = std::make_unique<NotebookCanvasView>(std::move(setup));
    view->resize(1200, 800);
    view->show();
    view->grab();
    BigOpen r;
    // From before the snapshot arrives (a turn of its own) to the first frame.
    hostileprobe::GapTimer gaps;
    while (view->content() != NotebookCanvasView::Content::loaded)
        QCoreApplication::processEvents();
    view->grab();
    r.openMs = (clock.nsecsElapsed() - arrivedAt) / 1e6;
    QCoreApplication::processEvents();
    // The curves, when they come after the first frame: painted as the window would.
    if (CanvasEdgeItem* edges = edgeItemOf(*view)) {
        QElapsedTimer wait;
        wait.start();
        while (!edges->cache().settled() && wait.elapsed() < 20000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (!edges->cache().settled())
                view->grab();
        }
    }
    r.curvesMs = (clock.nsecsElapsed() - arrivedAt) / 1e6;
    r.worstGapMs = gaps.finish();
    r.residentMB = hostileprobe::residentMB();
    QElapsedTimer step;
    step.start();
    view->resize(1300, 860);
    view->grab();
    r.resizeMs = step.nsecsElapsed() / 1e6;
    step.restart();
    view.reset();
    r.closeMs = step.nsecsElapsed() / 1e6;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return r;
}

// One big shape, three opens in this process; the medians, and the peak resident set.
int runBig(const QByteArray& which)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.ini")));
    openOnce(20, defaults); // warm-up: fonts, icons
    const bool chain = which == "chain";
    const bool followups = which == "followups";
    const bool star = which == "star";
    const QUuid canvas = QUuid::createUuid();
    const NotebookCanvasSnapshot shape = chain       ? chainOf(20000, canvas)
                                         : followups ? followupsOf(10001, canvas)
                                         : star      ? followupsOf(50000, canvas)
                                                     : notebookOf(50000, canvas);
    // The yardstick: the model alone taking the same snapshot, no screen.
    std::vector<double> bare;
    for (int rep = 0; rep < 3; ++rep) {
        OfflineCanvasRepository repository;
        NotebookCanvasModel model(canvas, std::nullopt, std::nullopt, repository);
        QElapsedTimer t;
        t.start();
        model.applySnapshot(shape);
        bare.push_back(t.nsecsElapsed() / 1e6);
    }
    std::vector<BigOpen> runs;
    for (int rep = 0; rep < 3; ++rep)
        runs.push_back(openBig(shape, defaults));
    const auto median = [&](auto field) {
        std::vector<double> v;
        for (const BigOpen& r : runs)
            v.push_back(r.*field);
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::sort(bare.begin(), bare.end());
    std::printf("\n%s, medians of three opens\n",
                chain       ? "one chain 20,000 follow-ups deep"
                : followups ? "one question with 10,000 follow-ups"
                : star      ? "a star of 50,000 questions (one root, every other its follow-up)"
                            : "50,000 questions (a third roots, the others below the one before)");
    std::printf("%-44s %9.1f ms\n", "yardstick: the model takes the snapshot", bare[1]);
    std::printf("%-44s %9.1f ms  %6.2fx yardstick\n", "arrival -> first painted frame", median(&BigOpen::openMs),
                median(&BigOpen::openMs) / bare[1]);
    std::printf("%-44s %9.1f ms\n", "arrival -> the curves shown", median(&BigOpen::curvesMs));
    std::printf("%-44s %9.1f ms  (goal 100)\n", "worst event-loop gap meanwhile", median(&BigOpen::worstGapMs));
    std::printf("%-44s %9.1f MB  (peak %.1f MB; goal 250)\n", "resident while open", median(&BigOpen::residentMB),
                hostileprobe::peakResidentMB());
    std::printf("%-44s %9.1f ms\n", "a resize to its painted frame", median(&BigOpen::resizeMs));
    std::printf("%-44s %9.1f ms\n", "closing the screen", median(&BigOpen::closeMs));
    return 0;
}

} // namespace benchnotebookcanvasopen_detail
} // namespace

int main(int argc, char** argv)
{
    memory::handBackLargeBlocks(); // as the application's main() does
    using namespace benchnotebookcanvasopen_detail;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TovanMotionPreference::shared().setOverride(true);
    // `big 50000`, `big chain`, `big followups` or `big star`: one big notebook alone, as the whole
    // run starts it.
    if (argc >= 3 && QByteArray(argv[1]) == "big")
        return runBig(argv[2]);
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.ini")));
    openOnce(20, defaults); // warm-up: fonts, icons
    std::printf("%-10s %12s %12s %8s %8s\n", "questions", "median ms", "slowest ms", "ratio", "goal");
    double base = 0;
    for (int n : {20, 200, 2000}) {
        std::vector<double> runs;
        for (int rep = 0; rep < 7; ++rep)
            runs.push_back(openOnce(n, defaults) / 1e6);
        std::sort(runs.begin(), runs.end());
        const double median = runs[runs.size() / 2];
        if (n == 20)
            base = median;
        std::printf("%-10d %12.2f %12.2f %8.2f %8s\n", n, median, runs.back(), median / base,
                    median <= 100 ? "met" : "MISSED");
    }
    std::fflush(stdout);
    for (const char* which : {"50000", "chain", "followups", "star"}) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("big"), QString::fromLatin1(which)});
        child.waitForFinished(-1);
    }
    return 0;
}
