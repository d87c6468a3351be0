// The mind-map canvas over 2,000 concept cards, offscreen at 1600 × 1000: milliseconds per painted
// frame while panning at zoom 1 and zoomed out to 0.3, and while zooming about the centre, with the
// slowest frame; and the time from a new layout (collapsing a branch of 400) to its painted frame.
// Medians of wall and processor time (every thread of the process). The goal is 8 ms a frame.
// On the whole screen: a pointer move onto a concept to its painted hover card over 2,000 concepts
// (goal 4 ms), and one search keystroke to its painted result rows over 10,000 (goal 16 ms).
// Prints figures; asserts nothing.

#include "BenchTiming.h"
#include "OfflineCanvasRepository.h"
#include "foundation/ContinuousClock.h"
#include "foundation/UserDefaults.h"
#include "mindmap/model/FirstPrinciplesMindMapViewModel.h"
#include "canvas/model/NotebookCanvasModel.h"
#include "mindmap/model/MindMapHoverGeometry.h"
#include "mindmap/view/FirstPrinciplesMindMapScreen.h"
#include "mindmap/view/MindMapCanvas.h"
#include "mindmap/view/MindMapInspector.h"
#include "mindmap/view/MindMapToolbar.h"
#include "mindmap/view/MindMapEdgesItem.h"
#include "mindmap/view/MindMapNodeView.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanPalette.h"

#include <QApplication>
#include <QLineEdit>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <random>

using namespace tovan;

namespace benchmindmapview_detail {

// Five targets; every other concept under one of the forty before it, so branches run a few deep.
QList<CanvasPrinciple> benchMindMapPrinciples(int n)
{
    std::mt19937 random(7);
    QList<CanvasPrinciple> out;
    for (int i = 0; i < n; ++i) {
        CanvasPrinciple p;
        p.id = QUuid::createUuid();
        if (i >= 5)
            p.parentId = out[i - 1 - int(random() % unsigned(std::min(i, 40)))].id;
        p.title = QStringLiteral("Concept %1: energy is conserved where the system is closed").arg(i);
        p.position = i;
        out.append(p);
    }
    return out;
}

struct Frames {
    benchtiming::Figure median;
    double slowest = 0;
};

Frames timeFrames(MindMapCanvas& canvas, int frames, const std::function<void(int)>& step)
{
    std::vector<double> walls, cpus;
    for (int i = 0; i < frames; ++i) {
        QElapsedTimer timer;
        const double cpu = benchtiming::processCpuMs();
        timer.start();
        step(i);
        canvas.viewport()->repaint();
        walls.push_back(double(timer.nsecsElapsed()) / 1e6);
        cpus.push_back(benchtiming::processCpuMs() - cpu);
    }
    std::sort(walls.begin(), walls.end());
    std::sort(cpus.begin(), cpus.end());
    return {{walls[walls.size() / 2], cpus[cpus.size() / 2]}, walls.back()};
}

void printFrames(const char* what, const Frames& f)
{
    std::printf("%-40s %8.3f ms wall %8.3f ms cpu  slowest %8.3f ms  (goal 8 ms)\n", what, f.median.wall,
                f.median.cpu, f.slowest);
}

// The screen over a notebook holding `count` concepts, shown and laid out.
std::unique_ptr<FirstPrinciplesMindMapScreen> benchScreen(NotebookCanvasModel& notebook, UserDefaults& defaults,
                                                          const QList<CanvasPrinciple>& principles)
{
    notebook.setPrinciples(principles);
    FirstPrinciplesMindMapScreen::Inputs in;
    in.accountID = QUuid::createUuid();
    in.notebookModel = &notebook;
    in.defaults = &defaults;
    auto screen = std::make_unique<FirstPrinciplesMindMapScreen>(std::move(in));
    screen->resize(1600, 1000);
    screen->show();
    [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(screen.get());
    FirstPrinciplesMindMapViewModel& model = screen->model();
    [[maybe_unused]] const bool laidOut = QTest::qWaitFor(
        [&] { return !model.isLayoutPending() && model.layout().points.size() > 0; }, 60000);
    // The offline repository refuses every call: the map's error banner is no part of these figures.
    model.clearError();
    CanvasViewport v;
    v.offset = {40, -200};
    model.setViewport(v);
    QTest::qWait(50);
    return screen;
}

benchtiming::Figure median(std::vector<double> walls, std::vector<double> cpus)
{
    std::sort(walls.begin(), walls.end());
    std::sort(cpus.begin(), cpus.end());
    return {walls[walls.size() / 2], cpus[cpus.size() / 2]};
}

void benchHover(int frames, UserDefaults& defaults, pictures::OfflineCanvasRepository& repository)
{
    NotebookCanvasModel notebook(QUuid::createUuid(), std::nullopt, std::nullopt, repository);
    auto screen = benchScreen(notebook, defaults, benchMindMapPrinciples(2000));
    FirstPrinciplesMindMapViewModel& model = screen->model();
    // Two sibling concepts, brought into view and hovered in turn.
    QHash<QUuid, QList<QUuid>> children;
    for (const MindMapLayoutPoint& p : model.layout().points)
        if (p.parentID)
            children[*p.parentID].append(p.id);
    QList<QPointF> targets;
    for (const QList<QUuid>& siblings : children) {
        if (siblings.size() < 2)
            continue;
        const MindMapLayoutPoint a = model.layout().points.value(siblings[0]);
        CanvasViewport v;
        v.offset = {800 - a.anchor.x, 500 - a.anchor.y};
        model.setViewport(v);
        for (const QUuid& id : siblings.mid(0, 2))
            targets.append(mindMapHover::nodeScreenFrame(model.layout().points.value(id), model.viewport()).center());
        break;
    }
    QTest::qWait(50);
    if (targets.size() < 2) {
        std::printf("no two sibling concepts for the hover\n");
        return;
    }
    // One frame: the move (the card refilled for the other concept), the card's layout as the event
    // loop would run it, and the card painted over the map. The parts are timed on their own too.
    std::vector<double> walls, cpus, moves, layouts, paints, wholes;
    for (int i = 0; i < frames; ++i) {
        QElapsedTimer timer;
        const double cpu = benchtiming::processCpuMs();
        timer.start();
        screen->pointerMoved(targets[i % 2]);
        const double moved = double(timer.nsecsElapsed()) / 1e6;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const double laidOut = double(timer.nsecsElapsed()) / 1e6;
        screen->hoverCard()->repaint();
        const double wall = double(timer.nsecsElapsed()) / 1e6;
        walls.push_back(wall);
        cpus.push_back(benchtiming::processCpuMs() - cpu);
        moves.push_back(moved);
        layouts.push_back(laidOut - moved);
        paints.push_back(wall - laidOut);
        // The rest of the frame (the strip of map the card left, its shadow) comes with the next
        // pass of the event loop: timed as the whole frame, beside the figure above.
        QCoreApplication::processEvents();
        wholes.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    const benchtiming::Figure f = median(walls, cpus);
    std::printf("%-40s %8.3f ms wall %8.3f ms cpu  (goal 4 ms)\n", "pointer move to shown hover card", f.wall, f.cpu);
    std::printf("  %-38s %8.3f ms move, %8.3f ms layout, %8.3f ms paint (medians)\n", "of which", median(moves, moves).wall,
                median(layouts, layouts).wall, median(paints, paints).wall);
    std::printf("  %-38s %8.3f ms wall\n", "whole frame, with the strip left", median(wholes, wholes).wall);
}

void benchSearch(int frames, UserDefaults& defaults, pictures::OfflineCanvasRepository& repository)
{
    NotebookCanvasModel notebook(QUuid::createUuid(), std::nullopt, std::nullopt, repository);
    auto screen = benchScreen(notebook, defaults, benchMindMapPrinciples(10000));
    screen->showSearch();
    QLineEdit* field = screen->toolbar()->searchField();
    std::vector<double> walls, cpus;
    const QString typed = QStringLiteral("concept 12");
    for (int i = 0; i < frames; ++i) {
        field->clear();
        screen->model().setSearchText(QString());
        QTest::keyClicks(field, typed.left(typed.size() - 1));
        QElapsedTimer timer;
        const double cpu = benchtiming::processCpuMs();
        timer.start();
        QTest::keyClick(field, typed.back().toLatin1());
        screen->toolbar()->searchPanel()->repaint();
        walls.push_back(double(timer.nsecsElapsed()) / 1e6);
        cpus.push_back(benchtiming::processCpuMs() - cpu);
    }
    const benchtiming::Figure f = median(walls, cpus);
    std::printf("%-40s %8.3f ms wall %8.3f ms cpu  (goal 16 ms, %lld rows)\n", "search keystroke, 10,000 concepts",
                f.wall, f.cpu, qlonglong(screen->toolbar()->resultRows().size()));
}

} // namespace benchmindmapview_detail

int main(int argc, char** argv)
{
    using namespace benchmindmapview_detail;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TovanPalette::apply(ColorScheme::light);
    TovanMotionPreference::shared().setOverride(true);
    const int frames = argc > 1 ? std::max(5, atoi(argv[1])) : 60;
    // `bench_mindmap_view [frames] [hover|search]` runs one of the screen's figures alone (for a profile).
    const QString only = argc > 2 ? QString::fromLatin1(argv[2]) : QString();

    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("d.ini")));
    pictures::OfflineCanvasRepository repository;
    if (only == QLatin1String("hover")) {
        benchHover(frames, defaults, repository);
        return 0;
    }
    if (only == QLatin1String("search")) {
        benchSearch(std::max(5, frames / 4), defaults, repository);
        return 0;
    }
    const QList<CanvasPrinciple> principles = benchMindMapPrinciples(2000);
    FirstPrinciplesMindMapViewModel model(QUuid::createUuid(), QUuid::createUuid(), QStringLiteral("Bench"),
                                          principles, {}, {}, {}, {}, {}, std::nullopt, repository, {}, defaults,
                                          ContinuousClock::system());
    // A large map is laid out off the main thread: wait for it.
    [[maybe_unused]] const bool laidOut = QTest::qWaitFor([&] { return !model.isLayoutPending() && !model.layout().points.isEmpty(); }, 20000);
    MindMapCanvas canvas(model, {});
    canvas.resize(1600, 1000);
    canvas.show();
    if (!QTest::qWaitForWindowExposed(&canvas))
        std::printf("the window was never exposed: figures are not painted frames\n");
    canvas.viewport()->repaint();
    std::printf("%lld cards placed, %lld laid out\n", qlonglong(canvas.cards().size()),
                qlonglong(model.layout().points.size()));

    const auto panAt = [&](double zoom, const char* label) {
        CanvasViewport v;
        v.zoom = zoom;
        v.offset = {40, -200};
        model.setViewport(v);
        canvas.viewport()->repaint();
        printFrames(label, timeFrames(canvas, frames, [&](int i) {
                        CanvasViewport next = model.viewport();
                        next.offset.x += (i % 2 ? 7 : -5);
                        next.offset.y += (i % 3 ? 4 : -6);
                        model.setViewport(next);
                    }));
    };
    panAt(1.0, "pan at zoom 1");
    panAt(0.3, "pan at zoom 0.3 (every card in view)");
    // Where a frame goes: the same pans with only the curves, then with only the cards.
    const auto showOnly = [&](bool edges, bool cards) {
        canvas.edges()->setVisible(edges);
        for (MindMapNodeView* card : canvas.cards())
            card->setVisible(cards);
    };
    showOnly(true, false);
    panAt(1.0, "  curves alone, zoom 1");
    panAt(0.3, "  curves alone, zoom 0.3");
    showOnly(false, true);
    panAt(1.0, "  cards alone, zoom 1");
    panAt(0.3, "  cards alone, zoom 0.3");
    showOnly(false, false);
    panAt(1.0, "  dot grid alone");
    showOnly(true, true);
    printFrames("zoom about the centre", timeFrames(canvas, frames, [&](int i) {
                    CanvasViewport next = model.viewport();
                    next.zoomBy(i % 2 ? 1.04 : 0.97, QPointF(800, 500));
                    model.setViewport(next);
                }));

    // A collapse: the new layout is computed off the thread; timed to its first painted frame.
    QUuid biggest;
    qsizetype most = 0;
    for (const CanvasPrinciple& p : principles) {
        const qsizetype n = model.descendantCount(p.id);
        if (n > most && n < 600) {
            most = n;
            biggest = p.id;
        }
    }
    QElapsedTimer timer;
    timer.start();
    const MindMapLayout before = model.layout();
    model.toggleCollapsed(biggest, false);
    [[maybe_unused]] const bool relaidOut = QTest::qWaitFor([&] { return model.layout() != before; }, 20000);
    canvas.viewport()->repaint();
    std::printf("%-40s %8.3f ms wall (%lld hidden)\n", "collapse to painted frame", double(timer.nsecsElapsed()) / 1e6,
                qlonglong(most));
    canvas.hide();

    benchHover(frames, defaults, repository);
    benchSearch(std::max(5, frames / 4), defaults, repository);
    return 0;
}
