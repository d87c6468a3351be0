// Opening a notebook of 20, 200 and 2,000 questions on the notebook screen: from the arrival of the
// snapshot (applied by the model, the screen switching to its loaded state) to the end of the first
// painted frame of the screen, offscreen at 1200 × 800. Prints the median of seven in milliseconds
// with the slowest, and the median's ratio to the smallest notebook's; the goal is 100 ms. Asserts
// nothing.

#include "OfflineCanvasRepository.h"
#include "canvas/model/NotebookCanvasModel.h"
#include "canvas/view/NotebookCanvasView.h"
#include "foundation/Async.h"
#include "foundation/UserDefaults.h"
#include "ui-kit/TovanMotionPreference.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tovan;

namespace {
namespace benchnotebookcanvasopen_detail {

using tovan::pictures::OfflineCanvasRepository;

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

} // namespace benchnotebookcanvasopen_detail
} // namespace

int main(int argc, char** argv)
{
    using namespace benchnotebookcanvasopen_detail;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TovanMotionPreference::shared().setOverride(true);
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
    return 0;
}
