// One streaming answer of 10,000 deltas applied by the notebook canvas model on notebooks of 20, 200
// and 2,000 questions. Prints the cost per delta, its ratio to the smallest notebook, and what the
// deltas announced. Asserts nothing.

#include "backend/RailwayClientError.h"
#include "backend/RailwayEventStream.h"
#include "canvas/model/NotebookCanvasModel.h"
#include "contracts/canvas/CanvasFollowupBackfillResponse.h"
#include "contracts/canvas/CanvasMutationResponse.h"
#include "contracts/canvas/CanvasSimplerResponse.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

using namespace tovan;

namespace {
namespace benchcanvasmodel_detail {

// Every call fails: the bench only feeds a stream by hand.
class IdleRepository final : public NotebookCanvasRepository {
    // The co_return is never reached, but it makes this a coroutine: the error then surfaces where
    // the task is awaited. Without it, a plain function would throw at the call itself.
    template <typename T> static QCoro::Task<T> refuse() { throw RailwayClientError::invalidResponse(); co_return T{}; }

public:
    QCoro::Task<NotebookCanvasSnapshot> fetchSnapshot(QUuid, std::stop_token) const override { return refuse<NotebookCanvasSnapshot>(); }
    QCoro::Task<CanvasPrinciplesResponse> fetchPrinciples(QUuid, bool, std::stop_token) const override { return refuse<CanvasPrinciplesResponse>(); }
    // Not a coroutine, so it cannot throw through a task like the others: the feed goes out of
    // scope at the return with nothing pushed.
    RailwayEventStream streamQuestion(const CanvasQuestionCreateRequest&) const override { RailwayEventStream::Feed f; return RailwayEventStream::fed(f); }
    RailwayEventStream streamAnswer(QUuid, bool) const override { RailwayEventStream::Feed f; return RailwayEventStream::fed(f); }
    QCoro::Task<CanvasSimplerResponse> requestSimplerAnswer(QUuid, std::stop_token) const override { return refuse<CanvasSimplerResponse>(); }
    QCoro::Task<CanvasFollowupBackfillResponse> generateFollowups(QUuid, std::stop_token) const override { return refuse<CanvasFollowupBackfillResponse>(); }
    QCoro::Task<CanvasQuestion> updateQuestionText(QUuid, QString, std::stop_token) const override { return refuse<CanvasQuestion>(); }
    QCoro::Task<CanvasMutationResponse> saveQuestionPosition(QUuid, std::optional<double>, std::optional<double>, std::stop_token) const override { return refuse<CanvasMutationResponse>(); }
    QCoro::Task<CanvasMutationResponse> setSavedAsFlashcard(QUuid, bool, std::stop_token) const override { return refuse<CanvasMutationResponse>(); }
    QCoro::Task<CanvasMutationResponse> setSavedAsNote(QUuid, bool, std::stop_token) const override { return refuse<CanvasMutationResponse>(); }
    QCoro::Task<CanvasMutationResponse> autoSpace(QUuid, std::stop_token) const override { return refuse<CanvasMutationResponse>(); }
    QCoro::Task<CanvasMutationResponse> deleteQuestion(QUuid, CanvasDeleteMode, std::stop_token) const override { return refuse<CanvasMutationResponse>(); }
};

// Needs n of at least 1, as the caller takes the last question as the streaming one.
NotebookCanvasSnapshot notebookOf(int n, const QUuid& canvas)
{
    NotebookCanvasSnapshot s;
    s.notebook.id = canvas;
    // A minute back, so that creation times one millisecond apart stay in the past: 2,000
    // questions span only two seconds.
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-60);
    QUuid previous;
    for (int i = 0; i < n; ++i) {
        CanvasQuestion q;
        q.id = QUuid::createUuid();
        q.canvasId = canvas;
        // Builds chains of three: 0 is a root, 1 hangs below 0, 2 below 1, and 3 is a root again.
        // With 20, 200 or 2,000 questions the last index leaves remainder 1, so the streaming
        // question is a childless follow-up of a root at each size.
        if (i % 3 && !previous.isNull()) {
            q.parentId = previous;
            q.edgeType = CanvasEdgeType::followup;
        }
        q.questionText = QStringLiteral("Question %1").arg(i);
        q.answerText = QStringLiteral("An answer of some length, number %1.").arg(i);
        q.answerStatus = i == n - 1 ? CanvasAnswerStatus::streaming : CanvasAnswerStatus::ready;
        q.createdAt = start.addMSecs(i);
        q.updatedAt = QDateTime::currentDateTimeUtc();
        previous = q.id;
        s.questions.append(q);
    }
    return s;
}

struct Result {
    double nsPerDelta = 0;
    int questionsSignals = 0;
    int questionSignals = 0;
    int entrySignals = 0;
    bool layoutKept = false;
};

// Both arguments must be above zero: the last question is looked up and the time is divided by the
// deltas.
Result run(int questions, int deltas)
{
    IdleRepository repo;
    const QUuid canvas = QUuid::createUuid();
    NotebookCanvasModel model(canvas, std::nullopt, std::nullopt, repo);
    const NotebookCanvasSnapshot snapshot = notebookOf(questions, canvas);
    model.applySnapshot(snapshot);
    const QUuid streaming = snapshot.questions.last().id;
    // The result is dropped; the call is there to have one arrangement cached before the deltas,
    // which the count at the end is compared with.
    model.arrangement(std::nullopt);

    Result r;
    // Connected after the snapshot and the arrangement, so the counters leave out the signals of
    // the setup.
    QObject::connect(&model, &NotebookCanvasModel::questionsChanged, [&] { ++r.questionsSignals; });
    QObject::connect(&model, &NotebookCanvasModel::questionChanged, [&] { ++r.questionSignals; });
    QObject::connect(&model, &NotebookCanvasModel::streamingTextEntryChanged, [&] { ++r.entrySignals; });

    RailwayEventStream::Feed feed;
    RailwayEventStream stream = RailwayEventStream::fed(feed);
    const QString piece = QStringLiteral("word ");
    for (int i = 0; i < deltas; ++i)
        feed.push(CanvasStreamEvent::delta(streaming, piece));
    bool finished = false;
    QElapsedTimer timer;
    timer.start();
    // The stream ends without a completed event, so the consumer throws; only the deltas count.
    [](NotebookCanvasModel& m, RailwayEventStream s, QUuid id, bool& done) -> QCoro::Task<void> {
        // The enclosing lambda captures nothing and takes its state as parameters, which live in
        // the coroutine frame. The lambda object is a temporary, so captures would dangle once the
        // coroutine resumes after a suspension.
        try {
            co_await m.consumeAnswerStream(std::move(s), id);
        } catch (...) {
        }
        // Set after the catch, so a throwing stream also ends the wait loop in the caller.
        done = true;
    }(model, std::move(stream), streaming, finished);

    feed.finish();
    while (!finished)
        QCoreApplication::processEvents();
    // The deltas were queued before the timer started, so pushing them is not counted, but the
    // event loop turns are. 20 ms over 10,000 deltas gives 2,000 ns.
    r.nsPerDelta = double(timer.nsecsElapsed()) / deltas;
    // Zero cached arrangements or several both print as RUN.
    r.layoutKept = model.cachedArrangementCount() == 1;
    return r;
}

} // namespace benchcanvasmodel_detail
} // namespace

int main(int argc, char** argv)
{
    using namespace benchcanvasmodel_detail;
    QCoreApplication app(argc, argv);
    constexpr int deltas = 10'000;
    run(20, 1000); // warm-up
    std::printf("%-10s %12s %8s %12s %12s %12s %8s\n", "questions", "ns/delta", "ratio", "questions()", "question(id)",
                "entry", "layout");
    double base = 0;
    // 20 has to come first: its pass sets the base that each ratio divides by.
    for (int n : {20, 200, 2000}) {
        // Larger than any real timing, so the first repetition always fills both the best time and
        // the shown result.
        double best = 1e18;
        Result shown;
        for (int rep = 0; rep < 5; ++rep) {
            const Result r = run(n, deltas);
            // Keeps the fastest of five runs, the one least disturbed by other load, with the
            // signal counts of that same run.
            if (r.nsPerDelta < best) {
                best = r.nsPerDelta;
                shown = r;
            }
        }
        if (n == 20)
            base = best;
        // A ratio near 1 means the cost of a delta does not grow with the notebook; 2,000 ns at 20
        // questions and 3,000 ns at 2,000 print 1.50.
        std::printf("%-10d %12.0f %8.2f %12d %12d %12d %8s\n", n, best, best / base, shown.questionsSignals,
                    shown.questionSignals, shown.entrySignals, shown.layoutKept ? "kept" : "RUN");
    }
    return 0;
}
