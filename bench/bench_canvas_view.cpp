// The notebook canvas layer over 2,000 question cards (and a drag over 20,000), offscreen: milliseconds per painted frame
// while panning (at zoom 1 and zoomed out to 0.3) and while zooming, one card-drag step (the move,
// the relayout, the re-placing of what moved and the repaint), and the time from the questions'
// arrival to the first painted frame and to the frame that shows their curves; medians of wall and
// processor time per frame (the processor time of every thread: Qt's raster engine fills on pool
// threads), with the slowest frame. The yardstick in the same run: a bare QPainter stroking the same
// curves with the same pens into an image of the view's size.
//
// `bench_canvas_view learner [questions]`: the learner's paths on the notebook screen over a star
// (one question, every other its follow-up) of 2,000 and of 50,000 questions, every input posted to
// the window and taken, and painted, by the event loop: the toolbar's "Zoom out" clicked, the root's
// card dragged and the empty canvas panned by mouse events. Each path prints the worst gap of the
// event loop (a 5 ms timer's lateness) from its first input until the curves are shown, and the time
// from its last input until the view shows its own curves with nothing left to draw off the
// interface thread; the yardstick is a bare QPainter stroking the final view's curves once.
// Prints figures; asserts nothing.

#include "BenchTiming.h"
#include "HostileProbe.h"
#include "ManualClock.h"
#include "OfflineCanvasRepository.h"
#include "canvas/model/NotebookCanvasModel.h"
#include "canvas/view/NotebookCanvasView.h"
#include "canvas/view/layer/CanvasEdgeItem.h"
#include "canvas/view/layer/NotebookCanvasLayer.h"
#include "canvas/view/toolbar/CanvasToolbar.h"
#include "canvas/view/toolbar/CanvasToolbarButton.h"
#include "foundation/UserDefaults.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanPalette.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWindow>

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
    double curvesShown = 0; // and to the frame that shows its own curves, nothing left to draw off the interface thread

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
        // The first frame may leave the curves to pool threads: frames until they are shown.
        const CanvasEdgeLayerCache& edges = layer.edgeItem()->cache();
        while (!edges.settled() && arrival.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
            layer.viewport()->repaint();
        }
        curvesShown = double(arrival.nsecsElapsed()) / 1e6;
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
    std::printf("%-44s %9.3f ms\n", "questions arrive -> its curves shown", bench.curvesShown);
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
    // The yardstick of the frames: a bare QPainter stroking once the curves of the view where they
    // start, whole, with the same pens.
    QList<CanvasEdgeStroke> viewStrokes;
    const QRectF viewRect = QRectF(layer.viewport()->rect()).adjusted(-6, -6, 6, 6);
    for (const CanvasEdgeStroke& s : layer.edgeStrokes())
        if (canvasEdgeGeometry::visibleSpan(s.start, s.end, viewRect))
            viewStrokes.append(s);
    const Frames bare = bareQPainterFrames(viewStrokes, layer.viewport()->size(), 1);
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
    std::printf("%-44s %9.3f ms\n", "questions arrive -> its curves shown", bench.curvesShown);
    std::printf("%-44s %9.3f ms  (%lld curves cross the view)\n", "yardstick: bare QPainter, one frame",
                bare.median.wall, qlonglong(viewStrokes.size()));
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
    std::printf("%-44s %9.3f ms wall %9.3f ms cpu  slowest %9.3f ms  %7.2fx the 2,000-question step (%.3f ms)\n",
                "drag step (move, relayout, repaint)", drag.median.wall, drag.median.cpu, drag.slowest,
                drag.median.wall / yardstick.median.wall, yardstick.median.wall);
}

// Times every event the application delivers to a window or widget (input, paints): the slowest
// ones, wall and this thread's processor time, printed with TOVAN_BENCH_TURNS=1.
class TurnTimer final : public QApplication {
public:
    using QApplication::QApplication;
    struct Turn {
        double wallMs = 0;
        double cpuMs = 0;
        int type = 0;
    };
    std::vector<Turn> slow;
    bool notify(QObject* receiver, QEvent* event) override
    {
        if (m_depth++ > 0 || !(receiver->isWindowType() || receiver->isWidgetType())) {
            const bool done = QApplication::notify(receiver, event);
            --m_depth;
            return done;
        }
        QElapsedTimer t;
        t.start();
        const double cpu = benchtiming::threadCpuMs();
        const int type = int(event->type());
        const bool done = QApplication::notify(receiver, event);
        const double wall = double(t.nsecsElapsed()) / 1e6;
        if (wall > 30)
            slow.push_back({wall, benchtiming::threadCpuMs() - cpu, type});
        --m_depth;
        return done;
    }

private:
    int m_depth = 0;
};

// --- the learner's paths: the notebook screen over a star, every input posted to its window and
// taken by the event loop, which also paints (nothing here repaints by hand).

// Hands over one snapshot, and keeps no copy of it (a copy would make the model copy every question
// at its first change, as no loaded notebook does).
class SnapshotRepository final : public pictures::OfflineCanvasRepository {
public:
    explicit SnapshotRepository(NotebookCanvasSnapshot snapshot) : m_snapshot(std::move(snapshot)) {}
    QCoro::Task<NotebookCanvasSnapshot> fetchSnapshot(QUuid, std::stop_token) const override
    {
        NotebookCanvasSnapshot snapshot = std::exchange(m_snapshot, {});
        co_return snapshot;
    }

private:
    mutable NotebookCanvasSnapshot m_snapshot;
};

// Counts the canvas's painted frames and notes when the last one began.
class FrameCounter final : public QObject {
public:
    explicit FrameCounter(QWidget* surface, std::function<void()> painting = {}) : m_painting(std::move(painting))
    {
        surface->installEventFilter(this);
    }
    int frames = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++frames;
            if (m_painting)
                m_painting();
        }
        return false;
    }

private:
    std::function<void()> m_painting;
};

// What one path gave: the worst stretch the window could not answer (a 5 ms timer's lateness,
// from the first input until the curves are shown), the frames painted meanwhile, and the time from
// the last input until the view showed its own curves, sharp, with nothing left to draw.
struct PathFigures {
    double worstGapMs = 0;
    int frames = 0;
    double inputMs = 0;  // first to last input
    double shownMs = 0;  // last input -> the curves shown
    bool shown = false;
    int offThread = 0;   // drawings started off the interface thread
    int dropped = 0;     // of which dropped unseen
    double yardstickMs = 0; // a bare QPainter stroking the curves of the final view once
    qsizetype curves = 0;   // how many curves cross the final view
};

struct LearnerScreen {
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.ini"))};
    // The screen's timers never come due: its refresh every 45 s would lay the notebook out again
    // in the middle of a path (and find it gone: the snapshot is handed over once).
    test::ManualClock timers;
    std::shared_ptr<SnapshotRepository> repository;
    std::unique_ptr<NotebookCanvasView> view;
    QUuid rootID;
    mutable double m_allCurvesYardstickMs = -1;
    double openMs = 0;       // the snapshot handed over -> the first painted frame
    double openCurvesMs = 0; // -> the curves shown
    double openGapMs = 0;

    NotebookCanvasLayer& layer() const { return *view->canvasLayer(); }
    const CanvasEdgeLayerCache& edges() const { return layer().edgeItem()->cache(); }
    QWindow* window() const { return view->windowHandle(); }

    // Opened, and painted until its curves are shown unless `atOnce` (the first frame only).
    LearnerScreen(int questions, bool atOnce)
    {
        NotebookCanvasSnapshot snapshot = benchCanvasNotebook(questions, QUuid::createUuid(), true);
        rootID = snapshot.questions.first().id;
        const QUuid notebookID = snapshot.notebook.id;
        repository = std::make_shared<SnapshotRepository>(std::move(snapshot));
        NotebookCanvasView::Setup setup;
        setup.model = std::make_unique<NotebookCanvasModel>(notebookID, std::nullopt, std::nullopt, *repository);
        setup.repository = repository;
        setup.accountID = QUuid::createUuid();
        setup.defaults = &defaults;
        setup.clock = &timers;
        view = std::make_unique<NotebookCanvasView>(std::move(setup));
        view->resize(1440, 900);
        QElapsedTimer clock;
        clock.start();
        hostileprobe::GapTimer gaps;
        // The first frame of the canvas once the notebook is loaded (the loading page comes first).
        FrameCounter counter(layer().viewport(), [this, &clock] {
            if (openMs == 0 && view->content() == NotebookCanvasView::Content::loaded)
                openMs = double(clock.nsecsElapsed()) / 1e6;
        });
        view->show();
        if (!QTest::qWaitForWindowExposed(view.get()))
            std::printf("the window was never exposed: figures are not painted frames\n");
        while (openMs == 0 && clock.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (atOnce)
            return;
        waitShown(60000);
        openCurvesMs = double(clock.nsecsElapsed()) / 1e6;
        openGapMs = gaps.finish();
    }

    // Turns of the event loop until the view has painted its own curves and nothing is drawn off
    // the interface thread; false after `limitMs`.
    bool waitShown(int limitMs) const
    {
        QElapsedTimer wait;
        wait.start();
        // What the last input changed is handled, then painted in one frame at least (it asks for
        // one, which an input that changed nothing would not).
        QCoreApplication::sendPostedEvents();
        FrameCounter counter(layer().viewport());
        layer().viewport()->update();
        while ((counter.frames == 0 || !edges().settled()) && wait.elapsed() < limitMs)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        return counter.frames > 0 && edges().settled();
    }

    // Puts canvas point `at` at view point `where` with `zoom` (not a learner's path: the start of one).
    QPointF centre() const { return QRectF(layer().viewport()->rect()).center(); }
    void placeAt(CanvasWorldPoint at, double zoom)
    {
        const QPointF where = centre();
        CanvasViewport v;
        v.zoom = zoom;
        v.offset = {where.x() - at.x * zoom, where.y() - at.y * zoom};
        view->setViewport(v);
        waitShown(30000);
    }
    CanvasNodeLayout root() const { return layer().visibleNodes().value(rootID); }

    // Posts a mouse event to the window at a point of `widget`.
    void post(QEvent::Type type, QWidget* widget, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons) const
    {
        const QPointF inWindow = widget->mapTo(view.get(), at.toPoint()) + (at - at.toPoint());
        QCoreApplication::postEvent(window(), new QMouseEvent(type, inWindow, window()->mapToGlobal(inWindow), button,
                                                              buttons, Qt::NoModifier));
    }

    // One input of a path: posted `afterMs` after the one before it (a learner does not wait for
    // the window: a timer posts it).
    struct Input {
        int afterMs = 0;
        std::function<void()> post;
    };
    using Inputs = std::vector<Input>;

    // Posts `inputs` on their timers, then waits until the curves are shown.
    PathFigures run(const Inputs& inputs) const
    {
        if (auto* app = dynamic_cast<TurnTimer*>(QCoreApplication::instance()))
            app->slow.clear();
        PathFigures f;
        const int drawnBefore = edges().offThreadDrawings(), droppedBefore = edges().droppedDrawings();
        FrameCounter counter(layer().viewport());
        hostileprobe::GapTimer gaps;
        QElapsedTimer clock;
        clock.start();
        size_t next = 0;
        qint64 lastAt = 0;
        QTimer pace;
        pace.setSingleShot(true);
        const auto postNext = [&] {
            inputs[next++].post();
            lastAt = clock.nsecsElapsed();
            if (next < inputs.size())
                pace.start(inputs[next].afterMs);
        };
        QObject::connect(&pace, &QTimer::timeout, postNext);
        pace.start(inputs.front().afterMs);
        while (next < inputs.size())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        f.inputMs = double(lastAt) / 1e6;
        f.shown = waitShown(60000);
        f.shownMs = double(clock.nsecsElapsed() - lastAt) / 1e6;
        f.worstGapMs = gaps.finish();
        f.frames = counter.frames;
        if (qEnvironmentVariableIntValue("TOVAN_BENCH_TURNS") == 1)
            if (auto* app = dynamic_cast<TurnTimer*>(QCoreApplication::instance())) {
                for (const TurnTimer::Turn& turn : app->slow)
                    std::printf("  slow turn: event %d, %.1f ms wall, %.1f ms processor\n", turn.type, turn.wallMs, turn.cpuMs);
                app->slow.clear();
            }
        f.offThread = edges().offThreadDrawings() - drawnBefore;
        f.dropped = edges().droppedDrawings() - droppedBefore;
        const QList<CanvasEdgeStroke> all = layer().edgeStrokes();
        QList<CanvasEdgeStroke> inView;
        const QRectF view(QPointF(), QSizeF(layer().viewport()->size()));
        for (const CanvasEdgeStroke& s : all)
            if (canvasEdgeGeometry::visibleSpan(s.start, s.end, view.adjusted(-6, -6, 6, 6)))
                inView.append(s);
        f.curves = inView.size();
        // Stroked once per set of curves: every curve crosses the view at the end of most paths.
        if (qEnvironmentVariableIsEmpty("TOVAN_BENCH_ONLY")) {
            if (inView.size() != all.size() || m_allCurvesYardstickMs < 0)
                f.yardstickMs = bareQPainterFrames(inView, layer().viewport()->size(), 1).median.wall;
            else
                f.yardstickMs = m_allCurvesYardstickMs;
            if (inView.size() == all.size())
                m_allCurvesYardstickMs = f.yardstickMs;
        }
        return f;
    }

    // The toolbar's "Zoom out" clicked `times`, a click every `paceMs`.
    Inputs zoomOut(int times, int paceMs) const
    {
        QWidget* button = view->canvasToolbar()->zoomOutButton();
        const QPointF centre = QRectF(button->rect()).center();
        Inputs clicks;
        for (int i = 0; i < times; ++i)
            clicks.push_back({i ? paceMs : 0, [this, button, centre] {
                                  post(QEvent::MouseButtonPress, button, centre, Qt::LeftButton, Qt::LeftButton);
                                  post(QEvent::MouseButtonRelease, button, centre, Qt::LeftButton, Qt::NoButton);
                              }});
        return clicks;
    }

    // A press at `from` on the canvas, `steps` moves by `step` one every `paceMs`, a release.
    Inputs drag(QPointF from, QPointF step, int steps, int paceMs) const
    {
        QWidget* surface = layer().viewport();
        Inputs inputs;
        inputs.push_back({0, [=, this] { post(QEvent::MouseButtonPress, surface, from, Qt::LeftButton, Qt::LeftButton); }});
        for (int i = 1; i <= steps; ++i)
            inputs.push_back(
                {paceMs, [=, this] { post(QEvent::MouseMove, surface, from + step * i, Qt::NoButton, Qt::LeftButton); }});
        inputs.push_back({paceMs, [=, this] {
                              post(QEvent::MouseButtonRelease, surface, from + step * steps, Qt::LeftButton, Qt::NoButton);
                          }});
        return inputs;
    }
};

LearnerScreen::Inputs operator+(LearnerScreen::Inputs a, const LearnerScreen::Inputs& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

void printPath(const char* what, const PathFigures& f)
{
    std::printf("%-40s worst gap %8.1f ms  curves shown %8.1f ms after the last input%s  (%d frames in %.0f ms of input; "
                "%d drawings off the interface thread, %d dropped)\n",
                what, f.worstGapMs, f.shownMs, f.shown ? "" : " (not yet)", f.frames, f.inputMs, f.offThread, f.dropped);
    std::printf("%-40s yardstick: bare QPainter, the final view's %lld curves, one frame %8.1f ms\n", "",
                qlonglong(f.curves), f.yardstickMs);
}

// The four paths over a star of `questions` on the notebook screen at 1440 x 900.
void runLearnerPaths(int questions)
{
    // TOVAN_BENCH_ONLY=open, first, firstdrag, zoom, drag, zoomdrag, pan or beside runs that path alone,
    // without the yardstick, for profiling.
    const QByteArray only = qgetenv("TOVAN_BENCH_ONLY");
    const auto runs = [&only](const char* path) { return only.isEmpty() || only == path; };
    std::printf("\nthe notebook screen over a star of %d questions (one root, every other its follow-up), 1440 x 900, "
                "input posted to the window\n", questions);
    if (runs("open")) {
        const LearnerScreen opened(questions, false);
        std::printf("%-40s first frame %8.1f ms, curves shown %8.1f ms, worst gap %8.1f ms\n", "open", opened.openMs,
                    opened.openCurvesMs, opened.openGapMs);
        std::fflush(stdout);
    }
    // Right after the first frame, before the curves are shown (each on a screen of its own):
    // "Zoom out" ten times, and the root's card dragged by its middle, 20 moves of 12 points.
    if (runs("first")) {
        const LearnerScreen opened(questions, true);
        printPath("Zoom out x10 at once after the open", opened.run(opened.zoomOut(10, 120)));
        std::fflush(stdout);
    }
    if (runs("firstdrag")) {
        const LearnerScreen opened(questions, true);
        printPath("drag the root at once after the open", opened.run(opened.drag(opened.centre(), {12, 0}, 20, 16)));
        std::fflush(stdout);
    }
    LearnerScreen screen(questions, false);
    // Where the root is now (a drag moves it, and its place stays).
    const auto root = [&screen] { return screen.root(); };
    // "Zoom out" ten times from zoom 1 on the root, a click every 120 ms.
    if (runs("zoom")) {
        screen.placeAt(root().center, 1.0);
        printPath("Zoom out x10 (1 -> 0.3) on the root", screen.run(screen.zoomOut(10, 120)));
        std::fflush(stdout);
    }
    // The root's card dragged by its middle at zoom 1, 20 moves of 12 points, one every 16 ms.
    if (runs("drag")) {
        screen.placeAt(root().center, 1.0);
        printPath("drag the root, 20 x 12 points", screen.run(screen.drag(screen.centre(), {12, 0}, 20, 16)));
        std::fflush(stdout);
    }
    // The same right after zooming out (the learner does not wait for the curves), at 0.3.
    if (runs("zoomdrag")) {
        screen.placeAt(root().center, 1.0);
        LearnerScreen::Inputs path = screen.zoomOut(10, 120);
        LearnerScreen::Inputs drag = screen.drag(screen.centre(), {12, 0}, 20, 16);
        drag.front().afterMs = 300;
        printPath("Zoom out x10, then the root dragged", screen.run(path + drag));
        std::fflush(stdout);
    }
    // From 2,500 units left of the root, three drags of the empty canvas, each 20 moves of 50 points.
    if (runs("pan")) {
        screen.placeAt({root().center.x - 2500, root().center.y}, 1.0);
        LearnerScreen::Inputs pan;
        for (int i = 0; i < 3; ++i) {
            LearnerScreen::Inputs one = screen.drag(screen.centre() + QPointF(400, -250), {-50, 0}, 20, 16);
            one.front().afterMs = i ? 100 : 0;
            pan = pan + one;
        }
        printPath("pan into the curves, 3 drags x 1,000 pt", screen.run(pan));
        std::fflush(stdout);
    }
    // "Zoom out" eight times from zoom 1, 1,500 units left of the root: its curves come in.
    if (runs("beside")) {
        screen.placeAt({root().center.x - 1500, root().center.y}, 1.0);
        printPath("Zoom out x8 from beside the curves", screen.run(screen.zoomOut(8, 120)));
        std::fflush(stdout);
    }
}

} // namespace benchcanvasview_detail
} // namespace

int main(int argc, char** argv)
{
    using namespace benchcanvasview_detail;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TurnTimer app(argc, argv);
    TovanPalette::apply(ColorScheme::light);
    // TOVAN_BENCH_FRAMES shortens a run while looking into something.
    const int frames = qEnvironmentVariableIntValue("TOVAN_BENCH_FRAMES") > 0 ? qEnvironmentVariableIntValue("TOVAN_BENCH_FRAMES") : 200;
    // The star's yardstick strokes every curve afresh: it runs fewer times.
    // TOVAN_BENCH_ONLY=zoom or =drag times that row alone (the others once), for profiling.
    const QByteArray only = qgetenv("TOVAN_BENCH_ONLY");
    // TOVAN_BENCH_ONLY=large runs the drags over 20,000 questions alone (no yardstick), for profiling.
    const bool large = only == "large";
    // `bench_canvas_view learner [questions]`: the learner's paths on the notebook screen, over a
    // star of 2,000 and of 50,000 questions (or the number given).
    if (argc >= 2 && QByteArray(argv[1]) == "learner") {
        TovanMotionPreference::shared().setOverride(true);
        if (argc >= 3)
            runLearnerPaths(QByteArray(argv[2]).toInt());
        else
            for (int n : {2000, 50000})
                runLearnerPaths(n);
        return 0;
    }
    // The 2,000-question drag step of each shape, which the big notebooks' steps are read against
    // (run alone when only the big notebooks are).
    const auto smallDrag = [frames](bool star) {
        BenchCanvas bench(2000, star);
        return dragFrames(bench.layer, bench.state, bench.snapshot, frames);
    };
    const Frames trees = large ? smallDrag(false) : runCanvasViewBench(false, frames, frames, only);
    const Frames star = large ? smallDrag(true) : runCanvasViewBench(true, frames, std::max(3, frames / 20), only);
    // TOVAN_BENCH_LARGE=N drags over N questions instead of 20,000.
    const int largeSize = qEnvironmentVariableIntValue("TOVAN_BENCH_LARGE") > 0 ? qEnvironmentVariableIntValue("TOVAN_BENCH_LARGE") : 20000;
    runLargeDragBench(false, largeSize, frames, trees);
    runLargeDragBench(true, largeSize, frames, star);
    return 0;
}
