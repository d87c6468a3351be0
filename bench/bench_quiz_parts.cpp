// The quiz screens' shared parts under load. Prints medians as wall time and as the main thread's
// processor time (read the latter on a busy machine):
// - the flow layout's pass over 200 citation chips (goal ≤ 0.5 ms);
// - painting the score history chart of 200 attempts, points included (goal ≤ 4 ms);
// - the gap composer following a 20,000-character answer in 60-character deltas: each delta taken
//   from the stream, applied and laid out (median, 95th percentile and slowest over the last
//   quarter, where the text is longest; goal ≤ 8 ms a delta).
//   bench_quiz_parts [flow|chart|stream]

#include "BenchTiming.h"
#include "OfflineCanvasRepository.h"

#include "assessments/view/FlowLayout.h"
#include "assessments/view/QuizCitationView.h"
#include "assessments/view/QuizGapComposerView.h"
#include "assessments/view/QuizScoreHistoryView.h"
#include "contracts/canvas/CanvasStreamEvent.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanPalette.h"

#include <QApplication>
#include <QLayout>
#include <QPainter>

#include <algorithm>
#include <cstdio>

using namespace tovan;

namespace quizpartsbench {

// Answers a question with a stream that the benchmark feeds by hand, so the composer goes through
// its usual streaming path while the benchmark decides when each event arrives. The request itself
// is ignored.
class FedRepository : public pictures::OfflineCanvasRepository {
public:
    // Every stream handed out reads from this one feed, so it serves one question at a time.
    std::shared_ptr<RailwayEventStream::Feed> feed = std::make_shared<RailwayEventStream::Feed>();
    RailwayEventStream streamQuestion(const CanvasQuestionCreateRequest&) const override
    {
        return RailwayEventStream::fed(*feed);
    }
};

// Times two things apart: arranging sizes that are already known, and asking every chip for its
// size before arranging.
void flowPass()
{
    // The sizes the chips ask for, measured once as the layout would each pass.
    QList<QSizeF> sizes;
    // The chips have no parent widget, so nothing else deletes them; this function does so at its
    // end.
    QList<QuizCitationView*> chips;
    for (int i = 0; i < 200; ++i) {
        QuizCitation c;
        c.chunkId = QUuid::createUuid();
        // Cuts the titles at 12 to 35 characters so that chip widths vary: chip 0 reads "Source
        // numbe", while a title shorter than its limit stays whole.
        c.title = QStringLiteral("Source number %1 of the workspace").arg(i).left(12 + i % 24);
        if (i % 3)
            c.pageNumber = i;
        chips.append(new QuizCitationView(c));
    }
    const auto measureAndArrange = [&] {
        sizes.clear();
        for (QuizCitationView* chip : chips)
            sizes.append(QSizeF(chip->sizeHint()));
        return FlowLayout::arrange(640, sizes, 8);
    };
    const auto arrangeOnly = [&] { return FlowLayout::arrange(640, sizes, 8); };
    // Fills the list of sizes first. Without this call the arrange-only runs below would time an
    // empty list.
    measureAndArrange();
    const auto pass = benchtiming::median(201, [&] { (void)arrangeOnly(); });
    const auto measured = benchtiming::median(51, [&] { (void)measureAndArrange(); });
    std::printf("flow layout, 200 chips: arrange %s; measuring every chip and arranging %s (goal ≤ 0.5 ms)\n",
                qPrintable(benchtiming::ms(pass, 3)), qPrintable(benchtiming::ms(measured, 3)));
    qDeleteAll(chips);
}

void chartPaint()
{
    QList<QuizAttemptHistoryEntry> history;
    for (int i = 0; i < 200; ++i) {
        QuizAttemptHistoryEntry e;
        e.attemptId = QUuid::createUuid();
        e.completedAt = QDateTime::currentDateTimeUtc().addDays(-i);
        e.supportedCount = i % 6;
        e.itemCount = 5;
        // 101 is prime, so the first 101 entries take each score from 0 to 100 once, in scattered
        // order: 0, 37, 74, then 111 % 101 = 10. The line therefore jumps across the whole height
        // of the chart.
        e.scorePercent = (i * 37) % 101;
        history.append(e);
    }
    QuizScoreHistoryView view(history, history[100].attemptId, {});
    view.resize(900, view.sizeHint().height());
    // Showing the view and turning the event loop lays it out, so the chart has its final size
    // before the image is sized from it.
    view.show();
    QApplication::processEvents();
    QuizScoreHistoryChart* chart = view.chart();
    // Twice the size each way, so four times the pixels. The pixel ratio set next keeps the chart
    // painting in its own coordinates, as on a high-density screen.
    QImage image(chart->size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    const auto paint = benchtiming::median(41, [&] {
        image.fill(Qt::transparent);
        chart->render(&image);
    });
    const auto alone = benchtiming::median(41, [&] {
        image.fill(Qt::transparent);
        // Naming only this flag drops the default drawing of child widgets, so the difference from
        // the figure above is the cost of the point buttons.
        chart->render(&image, {}, {}, QWidget::DrawWindowBackground);
    });
    std::printf("score history chart, 200 attempts painted at 2x: %s (goal ≤ 4 ms); without the point buttons %s\n",
                qPrintable(benchtiming::ms(paint)), qPrintable(benchtiming::ms(alone)));
}

void streamedAnswer()
{
    const QString sentence = QStringLiteral("Water crosses the membrane towards the side with fewer free water molecules. ");
    // Paragraphs of three sentences, as answers come.
    QString full;
    while (full.size() < 20000)
        full += sentence + sentence + sentence + QStringLiteral("\n\n");
    // The loop above overshoots by part of a paragraph; the cut makes the length exact. At 60
    // characters a delta that gives 334 deltas, the last with 20 characters.
    full.truncate(20000);

    auto repository = std::make_shared<FedRepository>();
    QuizGapComposerView::Inputs in;
    in.repository = repository;
    in.workspaceName = QStringLiteral("Cell biology");
    in.canvasID = QUuid::createUuid();
    in.principleID = QUuid::createUuid();
    in.initialDraft = QStringLiteral("How does diffusion explain osmosis?");
    QuizGapComposerView view(in);
    view.resize(1000, 800);
    view.show();
    QApplication::processEvents();
    // Asks the question from the initial draft, which opens the fed stream. The created event
    // pushed next carries the id that all the deltas repeat.
    view.model()->submit();
    CanvasQuestion q;
    q.id = QUuid::createUuid();
    repository->feed->push(CanvasStreamEvent::created(q, false));
    QApplication::processEvents();

    std::vector<double> walls, cpus;
    constexpr int kDelta = 60;
    for (int at = 0; at < full.size(); at += kDelta) {
        QElapsedTimer timer;
        timer.start();
        const double cpu = benchtiming::threadCpuMs();
        repository->feed->push(CanvasStreamEvent::delta(q.id, full.mid(at, kDelta)));
        // A delta may need more than one turn of the event loop to reach the model. The minimum
        // matters for the last one: at 19,980 the answer can only reach 20,000, not 20,040. The
        // loop ends only if the model keeps every character pushed.
        while (view.model()->answer().size() < std::min<qsizetype>(at + kDelta, full.size()))
            QApplication::processEvents();
        // Does any pending layout now, so that its cost falls on this delta and not on the next.
        view.layout()->activate();
        walls.push_back(timer.nsecsElapsed() / 1e6);
        cpus.push_back(benchtiming::threadCpuMs() - cpu);
    }
    const auto report = [](const char* what, const std::vector<double>& all) {
        // Copies the last quarter, 83 of 334 values, and sorts only the copy. The median is then
        // at index 41, the 95th percentile at 78 and the slowest at 82.
        std::vector<double> tail(all.end() - qsizetype(all.size() / 4), all.end());
        std::sort(tail.begin(), tail.end());
        std::printf("gap composer per delta (%s), last quarter of a 20,000-character answer (%zu deltas): median %.2f ms, "
                    "95th %.2f ms, slowest %.2f ms (goal ≤ 8 ms)\n",
                    what, tail.size(), tail[tail.size() / 2], tail[size_t(tail.size() * 0.95)], tail.back());
    };
    report("wall", walls);
    report("processor", cpus);
    // Ends the stream while the view still exists, and the turn after it lets the view take in the
    // end before both are destroyed.
    repository->feed->finish();
    QApplication::processEvents();
}

} // namespace quizpartsbench

int main(int argc, char** argv)
{
    // Must come before the application object, which picks its platform when constructed. A
    // platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TovanMotionPreference::shared().setOverride(true);
    TovanPalette::apply(ColorScheme::light);
    // One part alone when named ("flow", "chart" or "stream"), for profiling.
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (only.isEmpty() || only == QLatin1String("flow"))
        quizpartsbench::flowPass();
    if (only.isEmpty() || only == QLatin1String("chart"))
        quizpartsbench::chartPaint();
    if (only.isEmpty() || only == QLatin1String("stream"))
        quizpartsbench::streamedAnswer();
    return 0;
}
