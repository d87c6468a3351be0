// The notebook canvas layer over 2,000 question cards, offscreen: milliseconds per painted frame
// while panning (at zoom 1 and zoomed out to 0.3) and while zooming, one card-drag step (the move,
// the relayout, the re-placing of what moved and the repaint), and the time from the questions'
// arrival to the first painted frame. Prints figures; asserts nothing.

#include "OfflineCanvasRepository.h"
#include "canvas/model/NotebookCanvasModel.h"
#include "canvas/view/layer/NotebookCanvasLayer.h"
#include "ui-kit/TovanPalette.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTest>

#include <algorithm>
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

double msPerFrame(NotebookCanvasLayer& layer, int frames, const std::function<void(int)>& step)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < frames; ++i) {
        step(i);
        layer.viewport()->repaint();
    }
    return double(timer.nsecsElapsed()) / 1e6 / frames;
}

void runCanvasViewBench(bool star, int frames)
{
    constexpr int questions = 2000;

    pictures::OfflineCanvasRepository repo;
    const QUuid canvas = QUuid::createUuid();
    NotebookCanvasModel model(canvas, std::nullopt, std::nullopt, repo);
    NotebookCanvasLayerState state;
    state.setReduceMotion(true);
    NotebookCanvasLayer layer(model, state);
    layer.resize(1440, 900);
    layer.show();
    if (!QTest::qWaitForWindowExposed(&layer))
        std::printf("the window was never exposed: figures are not painted frames\n");
    layer.viewport()->repaint();

    const NotebookCanvasSnapshot snapshot = benchCanvasNotebook(questions, canvas, star);
    QElapsedTimer arrival;
    arrival.start();
    model.applySnapshot(snapshot);
    layer.viewport()->repaint();
    const double firstFrame = double(arrival.nsecsElapsed()) / 1e6;

    const auto panAt = [&](double zoom) {
        CanvasViewport v = state.viewport();
        v.zoom = zoom;
        state.setViewport(v);
        return msPerFrame(layer, frames, [&](int i) {
            CanvasViewport next = state.viewport();
            next.offset.x += (i / 50) % 2 ? -7 : 7;
            next.offset.y += 3;
            state.setViewport(next);
        });
    };
    const double pan1 = panAt(1.0);
    const double pan03 = panAt(0.3);
    const double zoomFrames = msPerFrame(layer, frames, [&](int i) {
        CanvasViewport v = state.viewport();
        v.zoomBy(i % 40 < 20 ? 1.06 : 1 / 1.06, QPointF(720, 450));
        state.setViewport(v);
    });

    // Drag a root's card by hand at zoom 0.6: press on its centre, then steps of 4 points.
    CanvasViewport v = state.viewport();
    v.zoom = 0.6;
    state.setViewport(v);
    const QUuid dragged = snapshot.questions.first().id;
    const QPointF centre = state.viewport().viewPoint(layer.visibleNodes().value(dragged).center);
    CanvasViewport centred = state.viewport();
    centred.offset.x += 720 - centre.x();
    centred.offset.y += 450 - centre.y();
    state.setViewport(centred);
    const QPointF press(720, 450);
    QWidget* surface = layer.viewport();
    const auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QMouseEvent e(type, at, surface->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(surface, &e);
    };
    send(QEvent::MouseButtonPress, press, Qt::LeftButton);
    const double drag = msPerFrame(layer, frames, [&](int i) {
        send(QEvent::MouseMove, press + QPointF(4 + 4 * (i % 60), 2 * (i % 30)), Qt::LeftButton);
    });
    send(QEvent::MouseButtonRelease, press, Qt::NoButton);

    std::printf("\ncanvas layer, %d question cards (%s), %d x %d points, offscreen\n", questions,
                star ? "one question with every other as its child" : "twenty trees a few columns deep", 1440, 900);
    std::printf("%-44s %10.3f ms\n", "questions arrive -> first painted frame", firstFrame);
    std::printf("%-44s %10.3f ms\n", "pan frame at zoom 1.0", pan1);
    std::printf("%-44s %10.3f ms\n", "pan frame at zoom 0.3 (whole notebook)", pan03);
    std::printf("%-44s %10.3f ms\n", "zoom frame (0.3 ... 1.0)", zoomFrames);
    std::printf("%-44s %10.3f ms\n", "drag step (move, relayout, repaint)", drag);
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
    runCanvasViewBench(false, frames);
    runCanvasViewBench(true, std::max(1, frames / 10));
    return 0;
}
