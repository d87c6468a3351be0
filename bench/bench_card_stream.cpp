// An answer streamed into the opened card as many small events: 10,000, 100,000 and 1,000,000
// deltas of two to five characters (paragraphs with inline Markdown, lists and code fences) go
// through the real canvas layer and its opened card, offscreen at 1440 × 900, as fast as the
// window takes them (128 events a turn of the event loop, as a fast connection's reads bring them).
// The model keeps the first 200,000 characters of an answer, so past about 70,000 events the text
// stops growing. For each size: the wall time from the first event until the card has painted the
// last character the model kept, the time from that character's arrival to that frame, the main
// thread's processor time in all and per event, the worst event-loop gap (a 5 ms timer's lateness),
// the frames the card painted and the resident memory afterwards. Goals: the last character within a
// frame of its arrival, the cost linear in the events (100,000 at most 10x the cost of 10,000), no
// gap over 50 ms. Asserts nothing.
//   bench_card_stream [events ...] [--deadline SECONDS]   (default 10000 100000 1000000, 90 s each)

#include "HostileProbe.h"
#include "OfflineCanvasRepository.h"
#include "canvas/model/NotebookCanvasModel.h"
#include "canvas/view/layer/CanvasExpandedCardOverlay.h"
#include "canvas/view/layer/NotebookCanvasLayer.h"
#include "canvas/view/layer/NotebookCanvasLayerState.h"
#include "canvas/view/question/QuestionExpandedContent.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanPalette.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <ctime>
#include <cstdio>

using namespace tovan;

namespace {
namespace benchcardstream_detail {

double threadMillis()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double processMillis()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// An answer of at least `length` characters: paragraphs with inline Markdown, a list now and then,
// a code fence now and then.
QString answerText(qsizetype length)
{
    const QString sentence = QStringLiteral("Light of **shorter** wavelength is scattered much more strongly than *longer* "
                                            "wavelengths, which is why the `sky` looks blue. ");
    QString out;
    out.reserve(length + 1000);
    int paragraph = 0;
    while (out.size() < length) {
        for (int i = 0; i < 3; ++i)
            out += sentence;
        out += QStringLiteral("\n\n");
        if (++paragraph % 4 == 0)
            out += QStringLiteral("- one point\n- another point with `code`\n- a third <b>point</b>\n\n");
        if (paragraph % 7 == 0)
            out += QStringLiteral("```cpp\nstd::vector<int> counts(10);\nfor (int& c : counts) c = 0;\n```\n\n");
    }
    return out;
}

struct Outcome {
    bool shown = false;
    double wallMs = 0;          // first event -> the frame with the last kept character
    double lastToShownMs = 0;   // that character's arrival -> that frame
    double mainCpuMs = 0;
    double processCpuMs = 0;
    double worstGapMs = 0;
    int frames = 0;
    qsizetype shownCharacters = 0;
    double residentMB = 0;
};

class PaintWatch : public QObject {
public:
    std::function<void()> onPaint;
    QPointer<QWidget> within;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && within && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget == within || within->isAncestorOf(widget))
                onPaint();
        }
        return false;
    }
};

Outcome run(int events, double deadlineSeconds)
{
    pictures::OfflineCanvasRepository repo;
    const QUuid canvas = QUuid::createUuid();
    NotebookCanvasModel model(canvas, std::nullopt, std::nullopt, repo);
    NotebookCanvasSnapshot snapshot;
    snapshot.notebook.id = canvas;
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-60);
    for (int i = 0; i < 3; ++i) {
        CanvasQuestion q;
        q.id = QUuid::createUuid();
        q.canvasId = canvas;
        if (i > 0) {
            q.parentId = snapshot.questions.last().id;
            q.edgeType = CanvasEdgeType::followup;
        }
        q.questionText = QStringLiteral("Why is the sky blue? (%1)").arg(i);
        q.answerText = i < 2 ? std::optional(QStringLiteral("A saved answer.")) : std::nullopt;
        q.answerStatus = i < 2 ? CanvasAnswerStatus::ready : CanvasAnswerStatus::streaming;
        q.createdAt = start.addSecs(i);
        q.updatedAt = q.createdAt;
        snapshot.questions.append(q);
    }
    model.applySnapshot(snapshot);
    const QUuid id = snapshot.questions.last().id;

    NotebookCanvasLayerState state;
    state.setReduceMotion(true);
    NotebookCanvasLayer layer(model, state);
    layer.resize(1440, 900);
    layer.show();
    model.setExpandedQuestionID(id);
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 3000 && !(layer.expandedOverlay().content() && layer.expandedOverlay().content()->isVisible()))
        QApplication::processEvents();
    QuestionExpandedContent* content = layer.expandedOverlay().content();
    if (!content)
        return {};

    // The pieces, and what the card shows at the end: the first 200,000 characters.
    QStringList pieces;
    pieces.reserve(events);
    const QString full = answerText(qsizetype(events) * 5);
    qsizetype at = 0;
    for (int i = 0; i < events; ++i) {
        const qsizetype length = 2 + i % 4;
        pieces << full.mid(at, length);
        at += length;
    }
    const qsizetype kept = std::min(at, NotebookCanvasModel::maximumStreamedPreviewCharacters);
    const QString expected = full.left(kept);

    Outcome out;
    QElapsedTimer clock;
    clock.start();
    qint64 lastArrival = -1;
    qint64 shownAt = -1;
    QObject::connect(&model, &NotebookCanvasModel::streamingTextEntryChanged, &layer, [&](const QUuid& changed) {
        if (changed == id && model.streamingText().value(id).size() == kept)
            lastArrival = clock.nsecsElapsed();
    });
    PaintWatch watch;
    watch.within = content;
    watch.onPaint = [&] {
        ++out.frames;
        if (lastArrival < 0 || shownAt >= 0)
            return;
        const std::optional<QString> shown = content->displayedAnswerText();
        if (shown && shown->size() == expected.size() && *shown == expected)
            shownAt = clock.nsecsElapsed();
    };
    qApp->installEventFilter(&watch);

    RailwayEventStream::Feed feed;
    RailwayEventStream stream = RailwayEventStream::fed(feed);
    bool consumed = false;
    [](NotebookCanvasModel& m, RailwayEventStream s, QUuid questionID, bool& done) -> QCoro::Task<void> {
        try {
            co_await m.consumeAnswerStream(std::move(s), questionID);
        } catch (...) {
        }
        done = true;
    }(model, std::move(stream), id, consumed);

    hostileprobe::GapTimer gaps;
    const double cpu0 = threadMillis();
    const double process0 = processMillis();
    int next = 0;
    QTimer producer;
    producer.setInterval(0);
    QObject::connect(&producer, &QTimer::timeout, [&] {
        for (int n = 0; n < 128 && next < events; ++n)
            feed.push(CanvasStreamEvent::delta(id, pieces.at(next++)));
        if (next == events)
            producer.stop();
    });
    producer.start();
    const qint64 deadline = qint64(deadlineSeconds * 1e9);
    while ((shownAt < 0 || next < events) && clock.nsecsElapsed() < deadline)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    out.worstGapMs = gaps.finish();
    out.mainCpuMs = threadMillis() - cpu0;
    out.processCpuMs = processMillis() - process0;
    out.shown = shownAt >= 0;
    out.wallMs = (out.shown ? shownAt : clock.nsecsElapsed()) / 1e6;
    out.lastToShownMs = out.shown ? (shownAt - lastArrival) / 1e6 : 0;
    out.shownCharacters = expected.size();
    qApp->removeEventFilter(&watch);
    producer.stop();
    feed.finish();
    for (int i = 0; i < 50 && !consumed; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    out.residentMB = hostileprobe::residentMB();
    return out;
}

} // namespace benchcardstream_detail
} // namespace

int main(int argc, char** argv)
{
    using namespace benchcardstream_detail;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TovanMotionPreference::shared().setOverride(true);
    TovanPalette::apply(ColorScheme::light);
    QList<int> sizes;
    double deadline = 90;
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--deadline") && i + 1 < args.size())
            deadline = args.at(++i).toDouble();
        else if (args.at(i).toInt() > 0)
            sizes << args.at(i).toInt();
    }
    if (sizes.isEmpty())
        sizes = {10000, 100000, 1000000};
    run(2000, deadline); // warm-up: fonts, styles
    double baseCpu = 0;
    std::printf("%9s %10s %12s %14s %12s %10s %10s %8s %8s %7s\n", "events", "shown", "wall ms", "last->shown ms",
                "main cpu ms", "us/event", "cpu/10k", "gap ms", "frames", "RSS MB");
    for (const int events : sizes) {
        const Outcome r = run(events, deadline);
        if (events == sizes.first())
            baseCpu = r.mainCpuMs / (events / 10000.0);
        std::printf("%9d %10s %12.1f %14.1f %12.1f %10.2f %9.2fx %8.1f %8d %7.0f%s\n", events,
                    r.shown ? qPrintable(QString::number(r.shownCharacters)) : "NOT YET", r.wallMs, r.lastToShownMs,
                    r.mainCpuMs, r.mainCpuMs * 1000 / events, r.mainCpuMs / (events / 10000.0) / baseCpu, r.worstGapMs,
                    r.frames, r.residentMB, r.shown ? "" : "  (deadline reached)");
        std::fflush(stdout);
    }
    return 0;
}
