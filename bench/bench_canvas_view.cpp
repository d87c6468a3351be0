// The notebook canvas layer over 2,000 question cards (and a drag over 20,000), offscreen: milliseconds per painted frame
// while panning (at zoom 1 and zoomed out to 0.3) and while zooming, one card-drag step (the move,
// the relayout, the re-placing of what moved and the repaint), and the time from the questions'
// arrival to the first painted frame; medians of wall and processor time per frame (the processor
// time of every thread: Qt's raster engine fills on pool threads), with the slowest frame. The yardstick in the same run: a bare QPainter stroking the same curves with the
// same pens into an image of the view's size. Prints figures; asserts nothing.

#include "BenchTiming.h"
#include "OfflineCanvasRepository.h"
#include "canvas/model/NotebookCanvasModel.h"
#include "canvas/view/layer/CanvasEdgeItem.h"
#include "canvas/view/layer/NotebookCanvasLayer.h"
#include "ui-kit/TovanPalette.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <random>
#include <cstdio>

using namespace tovan;

namespace {
namespace benchcanvasview_detail {

// Twenty roots; every other question hangs below one of the fifty before it (a few as tangents),
// so trees grow a few columns deep. `star` hangs every question below the first instead.
NotebookCanvasSnapshot benchCanvasNotebook(int n, const QUuid& canvas, bool star)
{
    std::mt19937 random(42);
    NotebookCanvasSnapshot s;
    s.notebook.id = canvas;
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-3600);
    QList<QUuid> ids;
    for (int i = 0; i < n; ++i) {
        CanvasQuestion q;
        q.id = QUuid::createUuid();
        q.canvasId = canvas;
        if (star ? i > 0 : i >= 20) {
            q.parentId = star ? ids.first() : ids[i - 1 - int(random() % unsigned(std::min(i, 50)))];
            q.edgeType = i % 9 == 0 ? CanvasEdgeType::tangent : CanvasEdgeType::followup;
        }
        q.questionText = QStringLiteral("Question %1: why does the light bend where the glass meets the air?").arg(i);
        q.answerText = QStringLiteral("An answer of some length, number %1.").arg(i);
        q.answerStatus = CanvasAnswerStatus::ready;
        q.createdAt = start.addMSecs(i);
        q.updatedAt = start;
        ids.append(q.id);
        s.questions.append(q);
    }
    return s;
}

struct Frames {
    benchtiming::Figure median;
    double slowest = 0;
};

Frames framesOf(std::vector<double> walls, std::vector<double> cpus)
{
    std::sort(walls.begin(), walls.end());
    std::sort(cpus.begin(), cpus.end());
    return {{walls[walls.size() / 2], cpus[cpus.size() / 2]}, walls.back()};
}

Frames timeFrames(NotebookCanvasLayer& layer, int frames, const std::function<void(int)>& step)
{
    std::vector<double> walls, cpus;
    for (int i = 0; i < frames; ++i) {
        QElapsedTimer timer;
        const double cpu = benchtiming::processCpuMs();
        timer.start();
        step(i);
        layer.viewport()->repaint();
        walls.push_back(double(timer.nsecsElapsed()) / 1e6);
        cpus.push_back(benchtiming::processCpuMs() - cpu);
    }
    return framesOf(std::move(walls), std::move(cpus));
}

// The yardstick: every curve of the view stroked whole, one after another, as a plain QPainter
// program would draw them, into a cleared image of the view's size.
Frames bareQPainterFrames(const QList<CanvasEdgeStroke>& strokes, QSize size, int frames)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> walls, cpus;
    for (int i = 0; i < frames; ++i) {
        QElapsedTimer timer;
        const double cpu = benchtiming::processCpuMs();
        timer.start();
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        for (const CanvasEdgeStroke& s : strokes) {
            QColor color = s.color();
            color.setAlphaF(float(s.strokeOpacity()));
            QPen pen(color, s.lineWidth(), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            pen.setCosmetic(true);
            if (s.tangent)
                pen.setDashPattern({6 / s.lineWidth(), 6 / s.lineWidth()});
            painter.setPen(pen);
            QPainterPath path(s.start);
            path.cubicTo(s.firstControl(), s.secondControl(), s.end);
            painter.drawPath(path);
        }
        painter.end();
        walls.push_back(double(timer.nsecsElapsed()) / 1e6);
        cpus.push_back(benchtiming::processCpuMs() - cpu);
    }
    return framesOf(std::move(walls), std::move(cpus));
}

// Pictures drawn off the interface thread are taken as the event loop would take them between
// frames; the repaint that follows is the frame.
void takeFinishedPictures()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

// Frames until the curves show their own zoom's picture and nothing is drawn off the interface
// thread; returns the wall milliseconds that took. One frame at least: the view may have moved
// since the last one, which the curves learn from being painted.
double settle(NotebookCanvasLayer& layer)
{
    QElapsedTimer timer;
    timer.start();
    const CanvasEdgeLayerCache& cache = layer.edgeItem()->cache();
    layer.viewport()->repaint();
    while (!cache.settled() && timer.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        layer.viewport()->repaint();
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

// Drags a root's card by hand at zoom 0.6: a press on its centre, then steps of 4 points, each
// step a frame.
Frames dragFrames(NotebookCanvasLayer& layer, NotebookCanvasLayerState& state, const NotebookCanvasSnapshot& snapshot,
                  int frames)
{
    CanvasViewport v = state.viewport();
    v.zoom = 0.6;
    state.setViewport(v);
    const QUuid dragged = snapshot.questions.first().id;
    const QPointF centre = state.viewport().viewPoint(layer.visibleNodes().value(dragged).center);
    CanvasViewport centred = state.viewport();
    centred.offset.x += 720 - centre.x();
    centred.offset.y += 450 - centre.y();
    state.setViewport(centred);
    settle(layer);
    const QPointF press(720, 450);
    QWidget* surface = layer.viewport();
    const auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QMouseEvent e(type, at, surface->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(surface, &e);
    };
    send(QEvent::MouseButtonPress, press, Qt::LeftButton);
    const Frames drag = timeFrames(layer, frames, [&](int i) {
        send(QEvent::MouseMove, press + QPointF(4 + 4 * (i % 60), 2 * (i % 30)), Qt::LeftButton);
    });
    send(QEvent::MouseButtonRelease, press, Qt::NoButton);
    return drag;
}

void printFrames(const char* what, const Frames& f, double yardstick)
{
    std::printf("%-44s %9.3f ms wall %9.3f ms cpu  slowest %9.3f ms  %7.4fx yardstick\n", what, f.median.wall,
                f.median.cpu, f.slowest, f.median.wall / yardstick);
}

// The canvas layer of the bench, shown at 1440 x 900, and the notebook's questions arriving in it.
struct BenchCanvas {
    pictures::OfflineCanvasRepository repo;
    QUuid canvas = QUuid::createUuid();
    NotebookCanvasModel model{canvas, std::nullopt, std::nullopt, repo};
    NotebookCanvasLayerState state;
    NotebookCanvasLayer layer{model, state};
    NotebookCanvasSnapshot snapshot;
    double firstFrame = 0; // milliseconds from the questions' arrival to the first painted frame

    BenchCanvas(int questions, bool star)
    {
        state.setReduceMotion(true);
        // TOVAN_BENCH_CURVES_ON_THREAD=1 draws every zoom's curves on the interface thread, as
        // before they were drawn off it: the same binary's figures to pair with.
        if (qEnvironmentVariableIntValue("TOVAN_BENCH_CURVES_ON_THREAD") == 1)
            layer.edgeItem()->cache().setOffThreadAboveMs(-1);
        layer.resize(1440, 900);
        layer.show();
        if (!QTest::qWaitForWindowExposed(&layer))
            std::printf("the window was never exposed: figures are not painted frames\n");
        layer.viewport()->repaint();
        snapshot = benchCanvasNotebook(questions, canvas, star);
        QElapsedTimer arrival;
        arrival.start();
        model.applySnapshot(snapshot);
        layer.viewport()->repaint();
        firstFrame = double(arrival.nsecsElapsed()) / 1e6;
    }
};

// Returns the drag step's frames.
Frames runCanvasViewBench(bool star, int frames, int slowFrames, const QByteArray& only)
{
    constexpr int questions = 2000;

    BenchCanvas bench(questions, star);
    NotebookCanvasLayerState& state = bench.state;
    NotebookCanvasLayer& layer = bench.layer;
    const NotebookCanvasSnapshot& snapshot = bench.snapshot;
    const double firstFrame = bench.firstFrame;

    const bool all = only.isEmpty();
    const auto panAt = [&](double zoom) {
        CanvasViewport v = state.viewport();
        v.zoom = zoom;
        state.setViewport(v);
        settle(layer);
        return timeFrames(layer, all ? frames : 1, [&](int i) {
            takeFinishedPictures();
            CanvasViewport next = state.viewport();
            next.offset.x += (i / 50) % 2 ? -7 : 7;
            next.offset.y += 3;
            state.setViewport(next);
        });
    };
    // Measured where the pan at zoom 1 starts: the curves of the view in screen points.
    const QList<CanvasEdgeStroke> viewStrokes = layer.edgeStrokes();
    const Frames pan1 = panAt(1.0);
    const Frames pan03 = panAt(0.3);
    // Every zoom frame is at a zoom not drawn before. A costly zoom shows the last picture scaled while the curves are drawn again off the interface
    // thread; the frames count how many of them did, and the settling is timed after the last.
    settle(layer);
    const CanvasEdgeLayerCache& edges = layer.edgeItem()->cache();
    const int drawnBefore = edges.offThreadDrawings();
    int scaled = 0;
    const int zoomCount = all || only == "zoom" ? frames : 1;
    const Frames zoomFrames = timeFrames(layer, zoomCount, [&](int i) {
        takeFinishedPictures();
        scaled += i > 0 && edges.lastPaintScaled();
        CanvasViewport v = state.viewport();
        v.zoomBy(i % 40 < 20 ? 1.06 : 1 / 1.06, QPointF(720, 450));
        state.setViewport(v);
    });
    scaled += edges.lastPaintScaled();
    const int drawnOff = edges.offThreadDrawings() - drawnBefore;
    // Until the view shows its own zoom's picture (what lies around it may still be drawn).
    QElapsedTimer sharp;
    sharp.start();
    while (edges.lastPaintScaled() && sharp.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        layer.viewport()->repaint();
    }
    const double settled = double(sharp.nsecsElapsed()) / 1e6;
    settle(layer);

    // A zoom that leaves the view empty of curves: from a view full of them (every curve of the
    // star leaves the first card), 24 steps, each painted once, zooming in to 2.2 towards a point
    // 600 units past the near edge of a card far down the column of children, where the curves have
    // all ended; then the time until the view shows its own zoom's picture and nothing is drawn off
    // the interface thread (20 s at most).
    const auto viewOn = [&](CanvasWorldPoint at, double zoom) {
        CanvasViewport on;
        on.zoom = zoom;
        on.offset = {720 - at.x * zoom, 450 - at.y * zoom};
        state.setViewport(on);
    };
    const CanvasNodeLayout first = layer.visibleNodes().value(snapshot.questions.first().id);
    viewOn(first.center, 1.0);
    settle(layer);
    const CanvasNodeLayout far = layer.visibleNodes().value(snapshot.questions.at(questions * 2 / 5).id);
    const CanvasWorldPoint sparse{far.center.x - far.size.width() / 2 + 600, far.center.y};
    std::vector<double> sparseWalls;
    for (int step = 0; step < 24; ++step) {
        takeFinishedPictures();
        const double t = double(step + 1) / 24;
        viewOn({first.center.x + (sparse.x - first.center.x) * t, first.center.y + (sparse.y - first.center.y) * t},
               std::pow(2.2, t));
        QElapsedTimer frame;
        frame.start();
        layer.viewport()->repaint();
        sparseWalls.push_back(double(frame.nsecsElapsed()) / 1e6);
    }
    std::sort(sparseWalls.begin(), sparseWalls.end());
    QElapsedTimer sparseSharp;
    sparseSharp.start();
    while (!edges.settled() && sparseSharp.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        layer.viewport()->repaint();
    }
    const double sparseSettled = double(sparseSharp.nsecsElapsed()) / 1e6;
    const bool sparseDone = edges.settled();
    settle(layer);

    const Frames drag = dragFrames(layer, state, snapshot, all || only == "drag" ? frames : 1);

    const Frames yardstick = bareQPainterFrames(viewStrokes, QSize(1440, 900), all ? slowFrames : 1);

    std::printf("\ncanvas layer, %d question cards (%s), %d x %d points, offscreen\n", questions,
                star ? "one question with every other as its child" : "twenty trees a few columns deep", 1440, 900);
    std::printf("%-44s %9.3f ms\n", "questions arrive -> first painted frame", firstFrame);
    std::printf("%-44s %9.3f ms wall %9.3f ms cpu  slowest %9.3f ms  (%lld curves)\n", "yardstick: bare QPainter, same curves",
                yardstick.median.wall, yardstick.median.cpu, yardstick.slowest, qlonglong(viewStrokes.size()));
    printFrames("pan frame at zoom 1.0", pan1, yardstick.median.wall);
    printFrames("pan frame at zoom 0.3 (whole notebook)", pan03, yardstick.median.wall);
    printFrames("zoom frame (0.3 ... 1.0)", zoomFrames, yardstick.median.wall);
    std::printf("%-44s %9.3f ms  (%d of %d frames scaled, %d drawings off the interface thread)\n",
                "zoom: after the last frame, its own picture", settled, scaled, zoomCount, drawnOff);
    printFrames("drag step (move, relayout, repaint)", drag, yardstick.median.wall);
    std::printf("%-44s %9.3f ms wall median, slowest %9.3f ms\n", "zoom past every curve: step",
                sparseWalls[sparseWalls.size() / 2], sparseWalls.back());
    if (sparseDone)
        std::printf("%-44s %9.3f ms\n", "zoom past every curve: then its own picture", sparseSettled);
    else
        std::printf("%-44s never (%.0f ms waited)\n", "zoom past every curve: then its own picture", sparseSettled);
    return drag;
}

// The drag step on a notebook ten times as large, against the 2,000-question one of the same shape
// in the same run: a step should cost the same whatever the notebook's size.
void runLargeDragBench(bool star, int questions, int frames, const Frames& yardstick)
{
    BenchCanvas bench(questions, star);
    const double firstFrame = bench.firstFrame;
    NotebookCanvasLayer& layer = bench.layer;
    const CanvasEdgeLayerCache& edges = layer.edgeItem()->cache();
    settle(layer);
    // Zoom steps at the size, each painted once with the pictures finished meanwhile taken, then
    // every frame until the view shows its own zoom's picture: the longest of all these gaps.
    const Frames zoom = timeFrames(layer, 20, [&](int i) {
        takeFinishedPictures();
        CanvasViewport v = bench.state.viewport();
        v.zoomBy(i < 10 ? 1.06 : 1 / 1.03, QPointF(720, 450));
        bench.state.setViewport(v);
    });
    // Every frame until the view shows its own zoom's picture (30 s at most): how long that took,
    // and the longest gap meanwhile is kept in `longest`.
    const auto untilSharp = [&](double& longest) {
        QElapsedTimer sharp;
        sharp.start();
        while ((edges.lastPaintScaled() || !edges.settled()) && sharp.elapsed() < 30000) {
            QElapsedTimer gap;
            gap.start();
            takeFinishedPictures();
            layer.viewport()->repaint();
            longest = std::max(longest, double(gap.nsecsElapsed()) / 1e6);
            QThread::msleep(2);
        }
        return double(sharp.nsecsElapsed()) / 1e6;
    };
    double longestGap = zoom.slowest;
    const double sharpAfter = untilSharp(longestGap);
    // Zooming out from beside the curves (none in view, so none drawn) until they cross the view.
    const CanvasNodeLayout root = layer.visibleNodes().value(bench.snapshot.questions.first().id);
    CanvasViewport beside;
    beside.zoom = 1.0;
    beside.offset = {720 - (root.center.x - 4000), 450 - root.center.y};
    bench.state.setViewport(beside);
    settle(layer);
    const Frames outward = timeFrames(layer, 20, [&](int) {
        takeFinishedPictures();
        CanvasViewport v = bench.state.viewport();
        v.zoomBy(1 / 1.12, QPointF(0, 450));
        bench.state.setViewport(v);
    });
    double outwardGap = outward.slowest;
    const double outwardAfter = untilSharp(outwardGap);
    // Panning at zoom 1 from beside the curves into them: each step exposes a strip the curves
    // may cross by the thousand.
    bench.state.setViewport(beside);
    settle(layer);
    const Frames pan = timeFrames(layer, 20, [&](int) {
        takeFinishedPictures();
        CanvasViewport v = bench.state.viewport();
        v.offset.x -= 220;
        bench.state.setViewport(v);
    });
    double panGap = pan.slowest;
    const double panAfter = untilSharp(panGap);
    const Frames drag = dragFrames(layer, bench.state, bench.snapshot, frames);
    std::printf("\ncanvas layer, %d question cards (%s), 1440 x 900 points, offscreen\n", questions,
                star ? "one question with every other as its child" : "twenty trees a few columns deep");
    std::printf("%-44s %9.3f ms\n", "questions arrive -> first painted frame", firstFrame);
    std::printf("%-44s %9.3f ms wall median, slowest %9.3f ms\n", "zoom frame (20 steps)", zoom.median.wall, zoom.slowest);
    std::printf("%-44s %9.3f ms, longest gap until then %9.3f ms\n", "zoom: after the last frame, settled", sharpAfter,
                longestGap);
    std::printf("%-44s %9.3f ms wall median, slowest %9.3f ms\n", "zoom out from beside the curves (20 steps)",
                outward.median.wall, outward.slowest);
    std::printf("%-44s %9.3f ms, longest gap until then %9.3f ms\n", "zoom out: after the last frame, settled",
                outwardAfter, outwardGap);
    std::printf("%-44s %9.3f ms wall median, slowest %9.3f ms\n", "pan into the curves (20 steps)", pan.median.wall,
                pan.slowest);
    std::printf("%-44s %9.3f ms, longest gap until then %9.3f ms\n", "pan: after the last frame, settled", panAfter,
                panGap);
    std::printf("%-44s %9.3f ms wall %9.3f ms cpu  slowest %9.3f ms  %7.4fx the 2,000-question step\n",
                "drag step (move, relayout, repaint)", drag.median.wall, drag.median.cpu, drag.slowest,
                drag.median.wall / yardstick.median.wall);
}

} // namespace benchcanvasview_detail
} // namespace

int main(int argc, char** argv)
{
    using namespace benchcanvasview_detail;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TovanPalette::apply(ColorScheme::light);
    // TOVAN_BENCH_FRAMES shortens a run while looking into something.
    const int frames = qEnvironmentVariableIntValue("TOVAN_BENCH_FRAMES") > 0 ? qEnvironmentVariableIntValue("TOVAN_BENCH_FRAMES") : 200;
    // The star's yardstick strokes every curve afresh: it runs fewer times.
    // TOVAN_BENCH_ONLY=zoom or =drag times that row alone (the others once), for profiling.
    const QByteArray only = qgetenv("TOVAN_BENCH_ONLY");
    // TOVAN_BENCH_ONLY=large runs the drags over 20,000 questions alone (no yardstick), for profiling.
    const bool large = only == "large";
    const Frames trees = large ? Frames{{1, 1}, 0} : runCanvasViewBench(false, frames, frames, only);
    const Frames star = large ? Frames{{1, 1}, 0} : runCanvasViewBench(true, frames, std::max(3, frames / 20), only);
    // TOVAN_BENCH_LARGE=N drags over N questions instead of 20,000.
    const int largeSize = qEnvironmentVariableIntValue("TOVAN_BENCH_LARGE") > 0 ? qEnvironmentVariableIntValue("TOVAN_BENCH_LARGE") : 20000;
    runLargeDragBench(false, largeSize, frames, trees);
    runLargeDragBench(true, largeSize, frames, star);
    return 0;
}
