#include "TestRegistry.h"

#include "CanvasModelFixtures.h"
#include "FakeCanvasRepository.h"
#include "canvas/view/layer/CanvasEdgeItem.h"
#include "canvas/view/layer/NotebookCanvasLayer.h"
#include "ui-kit/TovanPalette.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QImage>
#include <QMouseEvent>
#include <QSemaphore>
#include <QPainter>
#include <QScopeGuard>
#include <QStyleOptionGraphicsItem>
#include <QTest>
#include <QThreadPool>

#include <functional>
#include <memory>

using namespace tovan;
using namespace tovan::test;

namespace tst_canvasedgelayer {

// A parent on the left with children above and below it, some far off screen, every third a tangent.
QList<CanvasEdgeStroke> edgeLayerFan(int children = 12, QPointF parent = {120, 300}, int firstChild = 100)
{
    QList<CanvasEdgeStroke> strokes;
    for (int i = 0; i < children; ++i) {
        CanvasEdgeStroke s;
        s.parentID = uuidN(firstChild - 1);
        s.childID = uuidN(firstChild + i);
        s.start = parent;
        s.end = {parent.x() + 300 + 40 * (i % 3), parent.y() + (i - children / 2) * 140.0};
        s.tangent = i % 3 == 2;
        strokes.append(s);
    }
    return strokes;
}

// What a drawing costs in the tests: a tenth of a millisecond a curve piece, as a slow machine
// draws, whatever the machine's load. A view of a few curves is drawn on this thread, a star of
// hundreds off it.
void edgeLayerCostsByPieces(CanvasEdgeLayerCache& cache)
{
    cache.setCostOfDrawing([](int pieces, double) { return 0.1 * pieces; });
}

struct EdgeLayerView {
    double x = 0;
    double y = 0;
    double zoom = 1;
};

// A cleared image painted as the canvas view paints its items: the transform maps scene units to
// points, and the exposed area (scene units) is the whole image.
QImage edgeLayerPainted(EdgeLayerView v, QSize size, double ratio, const std::function<void(QPainter&, const QRectF&)>& draw)
{
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const QTransform t(v.zoom, 0, 0, v.zoom, v.x, v.y);
    painter.setWorldTransform(t);
    draw(painter, t.inverted().mapRect(QRectF(QPointF(), QSizeF(size))));
    return image;
}

QImage edgeLayerPaint(CanvasEdgeItem& item, EdgeLayerView v, QSize size = {640, 480}, double ratio = 1)
{
    return edgeLayerPainted(v, size, ratio, [&](QPainter& painter, const QRectF& exposed) {
        QStyleOptionGraphicsItem option;
        option.exposedRect = exposed;
        item.paint(&painter, &option, nullptr);
    });
}

// Today's drawing of every curve, one at a time, straight into the image.
QImage edgeLayerDirect(const QList<CanvasEdgeStroke>& strokes, double itemZoom, EdgeLayerView v, QSize size = {640, 480},
                       double ratio = 1)
{
    QList<CanvasEdgePath> paths;
    for (const CanvasEdgeStroke& s : strokes)
        paths.append(canvasEdgeDrawing::path(s, 1 / itemZoom));
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QTransform t(v.zoom, 0, 0, v.zoom, v.x, v.y);
    painter.setWorldTransform(t);
    canvasEdgeDrawing::strokeEdges(&painter, strokes, paths, t.inverted().mapRect(QRectF(QPointF(), QSizeF(size))));
    return image;
}

// The largest difference of one channel between two images, and how many pixels differ at all.
std::pair<int, int> edgeLayerDifference(const QImage& a, const QImage& b)
{
    int largest = 0, pixels = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (pa[x] == pb[x])
                continue;
            ++pixels;
            largest = std::max({largest, std::abs(qRed(pa[x]) - qRed(pb[x])), std::abs(qGreen(pa[x]) - qGreen(pb[x])),
                                std::abs(qBlue(pa[x]) - qBlue(pb[x])), std::abs(qAlpha(pa[x]) - qAlpha(pb[x]))});
        }
    }
    return {largest, pixels};
}

// How much of the ink of `b` lies where `a` has ink too: the sum of the smaller opacity of each
// pixel over b's whole.
double edgeLayerOverlap(const QImage& a, const QImage& b)
{
    double shared = 0, whole = 0;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            shared += std::min(qAlpha(a.pixel(x, y)), qAlpha(b.pixel(x, y)));
            whole += qAlpha(b.pixel(x, y));
        }
    return whole > 0 ? shared / whole : 0;
}

// The sum of every pixel's opacity.
double edgeLayerInk(const QImage& image)
{
    double ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink += qAlpha(image.pixel(x, y));
    return ink;
}

// Why `kept` does not look like the whole drawing `drawn`, or nothing. A long curve cut into pieces
// at other places is flattened at other points, so edge pixels may differ by a part of their
// coverage; a curve missing, doubled or one pixel off differs by most of its opacity, or its ink.
QString edgeLayerUnlike(const QImage& kept, const QImage& drawn)
{
    const auto [largest, pixels] = edgeLayerDifference(kept, drawn);
    if (largest > 64)
        return QStringLiteral("%1 pixels differ, by up to %2").arg(pixels).arg(largest);
    if (!(std::abs(edgeLayerInk(kept) - edgeLayerInk(drawn)) < 0.02 * edgeLayerInk(drawn)))
        return QStringLiteral("ink %1 against %2").arg(edgeLayerInk(kept)).arg(edgeLayerInk(drawn));
    return {};
}

enum class EdgeLayerChange { none, moveOneEnd, moveAll, addCurve, removeCurve, highlight, reorder };

// The cache drawn by a given number of threads, once at the view's zoom (the view) and once more
// (what lies around it), as the view paints it: scene units to points.
QImage edgeLayerCachePaint(int threads, const QList<CanvasEdgeStroke>& strokes, EdgeLayerView v, QSize size)
{
    QList<CanvasEdgePath> paths;
    for (const CanvasEdgeStroke& s : strokes)
        paths.append(canvasEdgeDrawing::path(s, 1));
    CanvasEdgeLayerCache cache;
    edgeLayerCostsByPieces(cache);
    cache.setDrawingThreads(threads);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    const QTransform t(v.zoom, 0, 0, v.zoom, v.x, v.y);
    for (int pass = 0; pass < 2; ++pass) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setWorldTransform(t);
        cache.paint(&painter, t.inverted().mapRect(QRectF(QPointF(), QSizeF(size))), strokes, paths);
    }
    return image;
}

// The edge item on a canvas scene whose new zooms are drawn off this thread (at any cost, or never:
// then no area is sent off it for what it would cost either, unless a test sets a budget),
// painted as the view paints it.
struct EdgeLayerOffThread {
    QList<CanvasEdgeStroke> strokes;
    QGraphicsScene scene;
    CanvasEdgeItem* item = new CanvasEdgeItem;
    CanvasEdgeLayerCache& cache = item->cache();
    QSize size{900, 700};
    double ratio = 1;

    // `byCost`: no new zoom goes off this thread for what the last drawing cost, and an area goes
    // there for what it would cost (the budget as built).
    enum class Budget { none, byCost };
    EdgeLayerOffThread(const QList<CanvasEdgeStroke>& s, bool offThread, double r = 1, Budget budget = Budget::none)
        : ratio(r)
    {
        scene.setSceneRect(-1e6, -1e6, 2e6, 2e6);
        scene.addItem(item);
        cache.setOffThreadAboveMs(offThread ? 0 : -1);
        if (!offThread && budget == Budget::none)
            cache.setOnThreadPieces(-1);
        setStrokes(s);
    }
    void setStrokes(const QList<CanvasEdgeStroke>& s)
    {
        strokes = s;
        item->setStrokes(s, 1);
    }
    QImage paint(EdgeLayerView v)
    {
        return edgeLayerPainted(v, size, ratio, [&](QPainter& painter, const QRectF& exposed) {
            // As the view paints its items: one is painted only where it meets the exposed area.
            QStyleOptionGraphicsItem option;
            option.exposedRect = exposed & item->boundingRect();
            if (!option.exposedRect.isEmpty())
                item->paint(&painter, &option, nullptr);
        });
    }
    // What the view shows once every drawing off this thread is done and taken.
    // Paints until the drawings off the interface thread are done; `stroked` adds up what these
    // paints stroked on it.
    QImage settle(EdgeLayerView v, int* stroked = nullptr)
    {
        const auto painted = [&] {
            QImage image = paint(v);
            if (stroked)
                *stroked += cache.lastStrokedPieces();
            return image;
        };
        for (int i = 0; i < 12 && !cache.settled(); ++i) {
            cache.finishDrawing();
            painted();
        }
        return painted();
    }
};

// Why `shown` does not look like the same curves drawn at once on this thread at that view (cut
// into the same bands where the view was drawn whole), or nothing.
QString edgeLayerUnlikeDrawnHere(const QImage& shown, const QList<CanvasEdgeStroke>& strokes, EdgeLayerView v, QSize size)
{
    EdgeLayerOffThread reference(strokes, false);
    reference.size = size;
    const QImage drawn = reference.paint(v);
    if (edgeLayerInk(drawn) == 0)
        return QStringLiteral("no curve in view");
    return edgeLayerUnlike(shown, drawn);
}

// A zoom about the view's centre by a factor, from a view.
EdgeLayerView edgeLayerZoomed(EdgeLayerView v, double factor, QSizeF size = {900, 700})
{
    const QPointF centre(size.width() / 2, size.height() / 2);
    return {centre.x() - (centre.x() - v.x) * factor, centre.y() - (centre.y() - v.y) * factor, v.zoom * factor};
}

} // namespace tst_canvasedgelayer

Q_DECLARE_METATYPE(tst_canvasedgelayer::EdgeLayerView)
Q_DECLARE_METATYPE(tst_canvasedgelayer::EdgeLayerChange)

using namespace tst_canvasedgelayer;

class CanvasEdgeLayerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Whatever the kept drawing went through, what it shows is the curves drawn afresh: a change
    // that draws again only part of it, a pan that copies it, a pan past what was drawn ahead.
    void keptDrawingShowsTheCurvesDrawnAfresh_data()
    {
        QTest::addColumn<EdgeLayerView>("first");
        QTest::addColumn<EdgeLayerChange>("change");
        QTest::addColumn<EdgeLayerView>("second");
        QTest::addColumn<bool>("drawsNothing"); // the second paint only copies
        const EdgeLayerView here{0, 0, 1};
        QTest::newRow("unchanged") << here << EdgeLayerChange::none << here << true;
        QTest::newRow("pan by whole points") << here << EdgeLayerChange::none << EdgeLayerView{37, -41, 1} << true;
        QTest::newRow("pan past what was drawn ahead") << here << EdgeLayerChange::none << EdgeLayerView{-60, 260, 1} << false;
        QTest::newRow("pan by a fraction of a point") << here << EdgeLayerChange::none << EdgeLayerView{10.5, 3.25, 1} << false;
        QTest::newRow("zoom") << here << EdgeLayerChange::none << EdgeLayerView{0, 0, 0.5} << false;
        QTest::newRow("one child moved") << here << EdgeLayerChange::moveOneEnd << here << false;
        QTest::newRow("every card moved together") << here << EdgeLayerChange::moveAll << here << true;
        QTest::newRow("every card moved, then a pan") << here << EdgeLayerChange::moveAll << EdgeLayerView{-15, 22, 1} << true;
        QTest::newRow("a curve added") << here << EdgeLayerChange::addCurve << here << false;
        QTest::newRow("a curve removed") << here << EdgeLayerChange::removeCurve << here << false;
        QTest::newRow("a selection") << here << EdgeLayerChange::highlight << here << false;
        QTest::newRow("order changed") << here << EdgeLayerChange::reorder << here << false;
        QTest::newRow("zoomed out, one child moved") << EdgeLayerView{100, 50, 0.4} << EdgeLayerChange::moveOneEnd
                                                     << EdgeLayerView{100, 50, 0.4} << false;
    }
    void keptDrawingShowsTheCurvesDrawnAfresh()
    {
        QFETCH(EdgeLayerView, first);
        QFETCH(EdgeLayerChange, change);
        QFETCH(EdgeLayerView, second);
        QFETCH(bool, drawsNothing);
        CanvasEdgeItem item;
        edgeLayerCostsByPieces(item.cache());
        QList<CanvasEdgeStroke> strokes = edgeLayerFan();
        item.setStrokes(strokes, 1);
        edgeLayerPaint(item, first);
        QVERIFY(item.cache().lastStrokedPieces() > 0);
        // The first paint at a zoom draws the view; the next one what lies around it.
        edgeLayerPaint(item, first);
        switch (change) {
        case EdgeLayerChange::none:
            break;
        case EdgeLayerChange::moveOneEnd:
            strokes[4].end += QPointF(30, -55);
            break;
        case EdgeLayerChange::moveAll:
            for (CanvasEdgeStroke& s : strokes) {
                s.start += QPointF(12, -7);
                s.end += QPointF(12, -7);
            }
            break;
        case EdgeLayerChange::addCurve: {
            CanvasEdgeStroke s = strokes[5];
            s.childID = uuidN(99);
            s.end += QPointF(0, 70);
            strokes.insert(3, s);
            break;
        }
        case EdgeLayerChange::removeCurve:
            strokes.removeAt(6);
            break;
        case EdgeLayerChange::highlight:
            strokes[5].highlighted = strokes[8].highlighted = true;
            break;
        case EdgeLayerChange::reorder:
            std::swap(strokes[5], strokes[6]);
            break;
        }
        item.setStrokes(strokes, 1);
        const QImage kept = edgeLayerPaint(item, second);
        QCOMPARE(item.cache().lastStrokedPieces() == 0, drawsNothing);
        const QImage fresh = edgeLayerDirect(strokes, 1, second);
        QVERIFY(edgeLayerInk(fresh) > 0);
        const QString unlike = edgeLayerUnlike(kept, fresh);
        QVERIFY2(unlike.isEmpty(), qPrintable(unlike));
    }

    // A zoom step beside every curve keeps no picture, only where the view is; a pan back onto the
    // curves (or a change of them meanwhile) shows them as drawn afresh.
    void aZoomBesideTheCurvesKeepsNoPicture_data()
    {
        QTest::addColumn<bool>("moveACurve");
        QTest::addColumn<double>("ratio");
        QTest::newRow("pan back") << false << 1.0;
        QTest::newRow("a curve moved while beside them, then pan back") << true << 1.0;
        QTest::newRow("two pixels a point") << false << 2.0;
    }
    void aZoomBesideTheCurvesKeepsNoPicture()
    {
        QFETCH(bool, moveACurve);
        QFETCH(double, ratio);
        CanvasEdgeItem item;
        edgeLayerCostsByPieces(item.cache());
        QList<CanvasEdgeStroke> strokes = edgeLayerFan();
        item.setStrokes(strokes, 1);
        edgeLayerPaint(item, {0, 0, 1}, {640, 480}, ratio);
        edgeLayerPaint(item, {0, 0, 1}, {640, 480}, ratio);
        // Zoomed to 0.8 with every curve far to the left of the view.
        const EdgeLayerView beside{-3000, 0, 0.8};
        QCOMPARE(edgeLayerInk(edgeLayerPaint(item, beside, {640, 480}, ratio)), 0.0);
        QCOMPARE(item.cache().lastStrokedPieces(), 0);
        QVERIFY(item.cache().settled());
        if (moveACurve) {
            strokes[4].end += QPointF(30, -55);
            item.setStrokes(strokes, 1);
        }
        const EdgeLayerView back{-10, 20, 0.8};
        const QImage kept = edgeLayerPaint(item, back, {640, 480}, ratio);
        const QImage fresh = edgeLayerDirect(strokes, 1, back, {640, 480}, ratio);
        QVERIFY(edgeLayerInk(fresh) > 0);
        const QString unlike = edgeLayerUnlike(kept, fresh);
        QVERIFY2(unlike.isEmpty(), qPrintable(unlike));
    }

    // Two device pixels a point: a pan by half a point is a whole pixel and copies the drawing.
    void keptDrawingOnADoubleDensityScreen()
    {
        CanvasEdgeItem item;
        edgeLayerCostsByPieces(item.cache());
        QList<CanvasEdgeStroke> strokes = edgeLayerFan();
        item.setStrokes(strokes, 1);
        edgeLayerPaint(item, {0, 0, 1}, {640, 480}, 2);
        edgeLayerPaint(item, {0, 0, 1}, {640, 480}, 2);
        strokes[3].end += QPointF(0, 40);
        item.setStrokes(strokes, 1);
        edgeLayerPaint(item, {0, 0, 1}, {640, 480}, 2);
        QVERIFY(item.cache().lastStrokedPieces() > 0);
        const QImage kept = edgeLayerPaint(item, {20.5, -30.5, 1}, {640, 480}, 2);
        QCOMPARE(item.cache().lastStrokedPieces(), 0);
        const QImage fresh = edgeLayerDirect(strokes, 1, {20.5, -30.5, 1}, {640, 480}, 2);
        const QString unlike = edgeLayerUnlike(kept, fresh);
        QVERIFY2(unlike.isEmpty(), qPrintable(unlike));
    }

    void aMovedCardRedrawsOnlyTheCurvesAroundIt()
    {
        // Two trees side by side; a child of the right one moves.
        const QSize size(1200, 480);
        QList<CanvasEdgeStroke> left = edgeLayerFan(12, {60, 240}, 100);
        QList<CanvasEdgeStroke> right = edgeLayerFan(12, {700, 240}, 200);
        CanvasEdgeItem rightAlone;
        edgeLayerCostsByPieces(rightAlone.cache());
        rightAlone.setStrokes(right, 1);
        edgeLayerPaint(rightAlone, {0, 0, 1}, size);
        int rightPieces = rightAlone.cache().lastStrokedPieces();
        edgeLayerPaint(rightAlone, {0, 0, 1}, size);
        rightPieces += rightAlone.cache().lastStrokedPieces();

        CanvasEdgeItem item;
        edgeLayerCostsByPieces(item.cache());
        item.setStrokes(left + right, 1);
        edgeLayerPaint(item, {0, 0, 1}, size);
        int whole = item.cache().lastStrokedPieces();
        edgeLayerPaint(item, {0, 0, 1}, size);
        whole += item.cache().lastStrokedPieces();
        QVERIFY(whole > rightPieces);
        right[7].end += QPointF(25, 10);
        item.setStrokes(left + right, 1);
        const QImage kept = edgeLayerPaint(item, {0, 0, 1}, size);
        const int partial = item.cache().lastStrokedPieces();
        QVERIFY(partial > 0);
        QVERIFY2(partial <= rightPieces, qPrintable(QStringLiteral("%1 of %2").arg(partial).arg(rightPieces)));
        const auto [largest, pixels] = edgeLayerDifference(kept, edgeLayerDirect(left + right, 1, {0, 0, 1}, size));
        QVERIFY2(largest <= 64, qPrintable(QStringLiteral("%1 pixels differ, by up to %2").arg(pixels).arg(largest)));
        // Nothing changed since: the next frame is a copy.
        edgeLayerPaint(item, {0, 0, 1}, size);
        QCOMPARE(item.cache().lastStrokedPieces(), 0);
    }

    // A drag step hands over only the curves it moved: the item ends as one given every curve
    // afresh, in its curves, their bounds and the picture kept from before the step.
    void replacedCurvesMatchAFullRecompute_data()
    {
        QTest::addColumn<QList<int>>("changed");
        QTest::addColumn<QPointF>("shift");
        QTest::addColumn<bool>("highlight");
        QTest::newRow("an inner curve") << QList<int>{7} << QPointF(25, 10) << false;
        QTest::newRow("the lowest curve, inwards") << QList<int>{11} << QPointF(-40, -300) << false;
        QTest::newRow("the topmost and the lowest, outwards") << QList<int>{0, 11} << QPointF(90, 500) << false;
        QTest::newRow("a curve highlighted where it lies") << QList<int>{4} << QPointF() << true;
        QTest::newRow("a curve handed over unchanged") << QList<int>{5} << QPointF() << false;
    }
    void replacedCurvesMatchAFullRecompute()
    {
        QFETCH(QList<int>, changed);
        QFETCH(QPointF, shift);
        QFETCH(bool, highlight);
        const QSize size(900, 600);
        const EdgeLayerView view{10, 40, 0.5};
        const QList<CanvasEdgeStroke> before = edgeLayerFan(12, {120, 300}, 100);
        QList<CanvasEdgeStroke> after = before;
        QList<std::pair<qsizetype, CanvasEdgeStroke>> changes;
        for (int i : changed) {
            after[i].end += shift;
            after[i].highlighted = highlight;
            changes.append({i, after[i]});
        }
        CanvasEdgeItem stepped;
        edgeLayerCostsByPieces(stepped.cache());
        stepped.setStrokes(before, 0.8);
        edgeLayerPaint(stepped, view, size);
        edgeLayerPaint(stepped, view, size);
        stepped.replaceStrokes(changes);
        CanvasEdgeItem fresh;
        edgeLayerCostsByPieces(fresh.cache());
        fresh.setStrokes(after, 0.8);
        QCOMPARE(stepped.strokes(), after);
        QCOMPARE(stepped.paths(), fresh.paths());
        QCOMPARE(stepped.curveBounds(), fresh.curveBounds());
        const QImage kept = edgeLayerPaint(stepped, view, size);
        const QImage drawn = edgeLayerPaint(fresh, view, size);
        const QString unlike = edgeLayerUnlike(kept, drawn);
        QVERIFY2(unlike.isEmpty(), qPrintable(unlike));
    }

    // Bands drawn at once by several threads show exactly what one thread draws: a star whose
    // curves cross every band, panned by a fraction and zoomed.
    void bandsDrawnAtOnceShowTheSamePicture_data()
    {
        QTest::addColumn<EdgeLayerView>("view");
        QTest::newRow("zoom 1") << EdgeLayerView{0, 0, 1};
        QTest::newRow("zoomed out, a fraction off") << EdgeLayerView{40.25, -13.5, 0.37};
        QTest::newRow("zoomed in") << EdgeLayerView{-200, -600, 1.8};
    }
    void bandsDrawnAtOnceShowTheSamePicture()
    {
        QFETCH(EdgeLayerView, view);
        const QList<CanvasEdgeStroke> star = edgeLayerFan(120, {200, 500}) + edgeLayerFan(12, {700, 100}, 400);
        const QSize size(900, 700);
        const QImage one = edgeLayerCachePaint(1, star, view, size);
        QVERIFY(edgeLayerInk(one) > 0);
        for (int threads : {2, 3, 8}) {
            const auto [largest, pixels] = edgeLayerDifference(edgeLayerCachePaint(threads, star, view, size), one);
            QVERIFY2(pixels == 0, qPrintable(QStringLiteral("%1 threads: %2 pixels differ, by up to %3")
                                                 .arg(threads).arg(pixels).arg(largest)));
        }
    }

    // A costly zoom shows the last picture scaled while its own is drawn off this thread; once every
    // drawing is done the view shows exactly what a drawing at that zoom on this thread gives.
    void aZoomDrawnOffThisThreadSettlesOnTheFullDrawing_data()
    {
        QTest::addColumn<QList<EdgeLayerView>>("views"); // after the first, each painted once
        QTest::addColumn<bool>("moveACurve");              // while the last zoom is drawn
        QTest::addColumn<double>("ratio");
        const EdgeLayerView here{0, 0, 1};
        QList<EdgeLayerView> steps{here};
        for (int i = 0; i < 8; ++i)
            steps.append(edgeLayerZoomed(steps.last(), 1.06));
        QTest::newRow("one step") << QList<EdgeLayerView>{here, edgeLayerZoomed(here, 1 / 1.06)} << false << 1.0;
        QTest::newRow("steps while it draws") << steps << false << 1.0;
        QTest::newRow("zoomed back before it is drawn") << QList<EdgeLayerView>{here, edgeLayerZoomed(here, 1.5), here} << false << 1.0;
        QTest::newRow("a fraction of a point off") << QList<EdgeLayerView>{here, EdgeLayerView{10.5, 3.25, 0.8}} << false << 1.0;
        QTest::newRow("a curve moved while it draws") << QList<EdgeLayerView>{here, edgeLayerZoomed(here, 0.7)} << true << 1.0;
        QTest::newRow("two pixels a point") << QList<EdgeLayerView>{here, edgeLayerZoomed(here, 1.2)} << false << 2.0;
        // The last step leaves every curve: the view is to the right of them all.
        QTest::newRow("the view leaves every curve")
            << QList<EdgeLayerView>{here, edgeLayerZoomed(here, 1.15), EdgeLayerView{-2000, 0, 1.3}} << false << 1.0;
    }
    void aZoomDrawnOffThisThreadSettlesOnTheFullDrawing()
    {
        QFETCH(QList<EdgeLayerView>, views);
        QFETCH(bool, moveACurve);
        QFETCH(double, ratio);
        QList<CanvasEdgeStroke> star = edgeLayerFan(120, {200, 500}) + edgeLayerFan(12, {700, 100}, 400);
        EdgeLayerOffThread canvas(star, true, ratio);
        const QImage first = canvas.paint(views.first());
        QVERIFY(!canvas.cache.lastPaintScaled());
        canvas.settle(views.first());
        const int before = canvas.cache.offThreadDrawings();
        for (qsizetype i = 1; i < views.size(); ++i) {
            const QImage shown = canvas.paint(views[i]);
            const bool back = views[i].zoom == views.first().zoom;
            // A zoom not drawn yet shows the last picture scaled; the zoom of the picture shows it.
            QCOMPARE(canvas.cache.lastPaintScaled(), !back);
            const QImage drawn = EdgeLayerOffThread(star, false, ratio).paint(views[i]);
            if (edgeLayerInk(drawn) == 0) {
                QCOMPARE(edgeLayerInk(shown), 0.0);
                continue;
            }
            QVERIFY(edgeLayerInk(shown) > 0);
            if (!back) {
                // The scaled picture lies where the curves are at the new zoom, its lines only
                // thicker or thinner by the scale.
                const double there = edgeLayerOverlap(shown, drawn);
                QVERIFY2(there > 0.45 && there > edgeLayerOverlap(shown, first), qPrintable(QString::number(there)));
            }
            if (back)
                QCOMPARE(edgeLayerDifference(shown, first).second, 0);
        }
        // One drawing at a time, however many steps came while it was drawn: the steps that came
        // meanwhile leave one waiting, not one each.
        QVERIFY2(canvas.cache.offThreadDrawings() - before <= 2,
                 qPrintable(QString::number(canvas.cache.offThreadDrawings() - before)));
        if (moveACurve) {
            star[40].end += QPointF(-140, 90);
            canvas.setStrokes(star);
        }
        const EdgeLayerView last = views.last();
        canvas.cache.finishDrawing();
        const QImage next = canvas.paint(last);
        if (views.first().zoom == last.zoom) {
            // The picture of the zoom left since is dropped, never shown.
            QVERIFY(!canvas.cache.lastPaintScaled());
            QCOMPARE(edgeLayerDifference(next, first).second, 0);
        }
        const QImage settled = canvas.settle(last);
        QVERIFY(canvas.cache.settled());
        EdgeLayerOffThread reference(star, false, ratio);
        const QImage full = reference.paint(last);
        const auto [largest, pixels] = edgeLayerDifference(settled, full);
        if (!moveACurve) {
            QVERIFY2(pixels == 0, qPrintable(QStringLiteral("%1 pixels differ, by up to %2").arg(pixels).arg(largest)));
            return;
        }
        // The moved curve is drawn again on its own area, cut where the full drawing is not.
        const QString unlike = edgeLayerUnlike(settled, full);
        QVERIFY2(unlike.isEmpty(), qPrintable(unlike));
    }

    // What lies around the view is drawn off this thread too, and a pan into it shows the curves.
    void whatLiesAroundTheViewIsDrawnOffThisThread()
    {
        const QList<CanvasEdgeStroke> star = edgeLayerFan(120, {200, 500}) + edgeLayerFan(12, {700, 100}, 400);
        EdgeLayerOffThread canvas(star, true);
        canvas.paint({0, 0, 1});
        canvas.paint({0, 0, 1});
        QCOMPARE(canvas.cache.lastStrokedPieces(), 0);
        QVERIFY(!canvas.cache.settled());
        canvas.cache.finishDrawing();
        const QImage panned = canvas.paint({-150, 120, 1});
        QCOMPARE(canvas.cache.lastStrokedPieces(), 0);
        const auto [largest, pixels] = edgeLayerDifference(panned, edgeLayerDirect(star, 1, {-150, 120, 1}, canvas.size));
        QVERIFY2(largest <= 64, qPrintable(QStringLiteral("%1 pixels differ, by up to %2").arg(pixels).arg(largest)));
    }

    // The first picture of a view that many curves cross goes without them and is drawn off this
    // thread; once taken it is the drawing made on this thread. Curves that change meanwhile are
    // drawn as they are now, not as the drawing began with them.
    void aFirstPictureOfManyCurvesFollowsTheFrame_data()
    {
        QTest::addColumn<bool>("moveACurve");
        QTest::newRow("as it was") << false;
        QTest::newRow("a curve moved while it draws") << true;
    }
    void aFirstPictureOfManyCurvesFollowsTheFrame()
    {
        QFETCH(bool, moveACurve);
        QList<CanvasEdgeStroke> star = edgeLayerFan(120, {200, 500}) + edgeLayerFan(12, {700, 100}, 400);
        EdgeLayerOffThread canvas(star, false);
        canvas.cache.setOnThreadPieces(100);
        const EdgeLayerView here{0, 0, 1};
        const QImage first = canvas.paint(here);
        QCOMPARE(edgeLayerInk(first), 0.0);
        QCOMPARE(canvas.cache.lastStrokedPieces(), 0);
        QVERIFY(!canvas.cache.settled());
        QCOMPARE(canvas.cache.offThreadDrawings(), 1);
        canvas.paint(here); // a paint while it draws waits on nothing and starts no other drawing
        QCOMPARE(canvas.cache.offThreadDrawings(), 1);
        if (moveACurve) {
            star[40].end += QPointF(-140, 90);
            canvas.setStrokes(star);
        }
        const QImage settled = canvas.settle(here);
        QVERIFY(canvas.cache.settled());
        const auto [largest, pixels] = edgeLayerDifference(settled, EdgeLayerOffThread(star, false).paint(here));
        QVERIFY2(pixels == 0, qPrintable(QStringLiteral("%1 pixels differ, by up to %2").arg(pixels).arg(largest)));
        // Fewer curves than that: drawn at once, as before.
        EdgeLayerOffThread few(star, false);
        few.cache.setOnThreadPieces(100000);
        QVERIFY(edgeLayerInk(few.paint(here)) > 0);
        QCOMPARE(few.cache.offThreadDrawings(), 0);
    }

    // A zoom onto a view that many curves cross, or that they pass just around, after a view beside
    // them that drew none: nothing is stroked on this thread (the last picture is shown scaled),
    // and once the drawings are done the view and what lies around it are the full drawing.
    void aZoomOntoManyCurvesIsDrawnOffThisThread_data()
    {
        QTest::addColumn<EdgeLayerView>("onto");
        QTest::addColumn<bool>("scaled"); // the frame waits for curves in view
        QTest::newRow("curves cross the view") << EdgeLayerView{0, 0, 0.5} << true;
        QTest::newRow("curves only around the view") << EdgeLayerView{-700 * 0.98, 0, 0.98} << false;
    }
    void aZoomOntoManyCurvesIsDrawnOffThisThread()
    {
        QFETCH(EdgeLayerView, onto);
        QFETCH(bool, scaled);
        const QList<CanvasEdgeStroke> star = edgeLayerFan(120, {200, 500});
        EdgeLayerOffThread canvas(star, false); // the cost of a drawing never sends it off this thread
        canvas.cache.setOnThreadPieces(100);
        canvas.paint({-3000, 0, 1});
        QCOMPARE(canvas.cache.offThreadDrawings(), 0);
        // The zoom's frame, then the next one, which draws what lies around the view.
        canvas.paint(onto);
        QCOMPARE(canvas.cache.lastStrokedPieces(), 0);
        QCOMPARE(canvas.cache.lastPaintScaled(), scaled);
        canvas.paint(onto);
        QCOMPARE(canvas.cache.lastStrokedPieces(), 0);
        QCOMPARE(canvas.cache.offThreadDrawings(), 1);
        int stroked = 0;
        const QImage shown = canvas.settle(onto, &stroked);
        QVERIFY(canvas.cache.settled());
        QCOMPARE(stroked, 0);
        const auto [largest, pixels] = edgeLayerDifference(shown, EdgeLayerOffThread(star, false).paint(onto));
        QVERIFY2(pixels == 0, qPrintable(QStringLiteral("%1 pixels differ, by up to %2").arg(pixels).arg(largest)));
        // A pan into what lies around it shows the curves there, drawn as a whole (cut elsewhere).
        const EdgeLayerView panned{onto.x + 150, onto.y - 120, onto.zoom};
        const QImage around = canvas.paint(panned);
        QCOMPARE(canvas.cache.lastStrokedPieces(), 0);
        const QImage direct = edgeLayerDirect(star, 1, panned, canvas.size);
        QVERIFY(edgeLayerInk(direct) > 0);
        const QString unlike = edgeLayerUnlike(around, direct);
        QVERIFY2(unlike.isEmpty(), qPrintable(unlike));
    }

    // A pan at one zoom from beside many curves into them (a star's root): what each step brings is
    // not stroked on this thread, and once the drawings are done the view is the full drawing.
    void aPanIntoManyCurvesIsDrawnOffThisThread()
    {
        const QList<CanvasEdgeStroke> star = edgeLayerFan(120, {200, 500});
        EdgeLayerOffThread canvas(star, false); // the cost of a drawing never sends it off this thread
        canvas.cache.setOnThreadPieces(100);
        canvas.paint({-3000, 0, 1});
        QCOMPARE(canvas.cache.lastStrokedPieces(), 0);
        const EdgeLayerView onto{0, 0, 1};
        for (double x = -2600; x <= onto.x; x += 400) {
            canvas.paint({x, 0, 1});
            QCOMPARE(canvas.cache.lastStrokedPieces(), 0);
        }
        QVERIFY(canvas.cache.offThreadDrawings() >= 1);
        QVERIFY(!canvas.cache.settled());
        int stroked = 0;
        const QImage shown = canvas.settle(onto, &stroked);
        QVERIFY(canvas.cache.settled());
        QCOMPARE(stroked, 0);
        const QImage direct = edgeLayerDirect(star, 1, onto, canvas.size);
        QVERIFY(edgeLayerInk(direct) > 0);
        const QString unlike = edgeLayerUnlike(shown, direct);
        QVERIFY2(unlike.isEmpty(), qPrintable(unlike));
    }

    // More pieces than a frame's worth to stroke, from far fewer curves than a pan, a zoom or a
    // change ever counted before (300 curves, each crossing most bands of the view): no paint
    // strokes more than a frame's worth on this thread (what it brings shows without those curves
    // until they are drawn off it), and once the drawings are done the view is the full drawing.
    void whatCostsMoreThanAFrameIsDrawnOffThisThread_data()
    {
        QTest::addColumn<int>("path");
        QTest::newRow("a zoom onto the curves from beside them") << 0;
        QTest::newRow("a pan into them") << 1;
        QTest::newRow("one curve moved across them") << 2;
        QTest::newRow("every curve moved by a fraction of a pixel") << 3;
    }
    void whatCostsMoreThanAFrameIsDrawnOffThisThread()
    {
        QFETCH(int, path);
        // Side by side, apart enough not to overlap: where many cross, a piece cut at other rows
        // may differ by a part of a pixel's coverage in each.
        QList<CanvasEdgeStroke> star;
        for (int i = 0; i < 300; ++i) {
            CanvasEdgeStroke s;
            s.parentID = uuidN(2000 + i);
            s.childID = uuidN(3000 + i);
            s.start = {200, -300 + 8.0 * i};
            s.end = {1400, 1100 + 8.0 * i};
            s.tangent = i % 3 == 2;
            star.append(s);
        }
        EdgeLayerOffThread canvas(star, false, 1, EdgeLayerOffThread::Budget::byCost);
        canvas.size = {900, 1400}; // each curve crosses half its bands
        const int budget = canvas.cache.onThreadPieces();
        const EdgeLayerView onto{0, 0, 0.6};
        // Strokes on this thread, at most a frame's worth each paint.
        int stroked = 0;
        const auto paint = [&](EdgeLayerView v) {
            const QImage shown = canvas.paint(v);
            stroked += canvas.cache.lastStrokedPieces();
            return canvas.cache.lastStrokedPieces() <= budget;
        };
        if (path == 0) {
            QVERIFY(paint({-3000, 0, 1}));
            QVERIFY(paint({-1500, 0, 0.8}));
            QVERIFY(paint(onto));
            QVERIFY(canvas.cache.lastPaintScaled()); // the view itself is not waited for
        } else if (path == 1) {
            for (double x = -3000; x <= onto.x; x += 500)
                QVERIFY2(paint({x, 0, onto.zoom}), qPrintable(QString::number(canvas.cache.lastStrokedPieces())));
        } else {
            canvas.settle(onto);
            if (path == 2) {
                star[17].end = {900, 2400};
            } else {
                for (CanvasEdgeStroke& s : star) {
                    s.start += QPointF(0.25, 0);
                    s.end += QPointF(0.25, 0);
                }
            }
            canvas.setStrokes(star);
            stroked = 0;
        }
        QVERIFY2(paint(onto), qPrintable(QString::number(canvas.cache.lastStrokedPieces())));
        for (int i = 0; i < 12 && !canvas.cache.settled(); ++i) {
            canvas.cache.finishDrawing();
            QVERIFY2(paint(onto), qPrintable(QString::number(canvas.cache.lastStrokedPieces())));
        }
        QVERIFY(canvas.cache.settled());
        QVERIFY(canvas.cache.offThreadDrawings() >= 1);
        // (Where a pan's strips were drawn, the curves are cut at other rows.)
        const QString unlike = edgeLayerUnlikeDrawnHere(canvas.paint(onto), star, onto, canvas.size);
        QVERIFY2(unlike.isEmpty(), qPrintable(unlike));
    }

    // A drawing dropped while it runs keeps its threads until it stops: the one wanted next waits
    // for it, so no two ever run at once (the interface thread's own fills need pool threads too).
    void aDrawingWaitsForTheOneItSupersedes()
    {
        const QList<CanvasEdgeStroke> star = edgeLayerFan(120, {200, 500});
        EdgeLayerOffThread canvas(star, true);
        QSemaphore begun, gate;
        canvas.cache.setDrawingBegins([&] {
            begun.release();
            gate.acquire();
        });
        const auto open = qScopeGuard([&] { gate.release(100); }); // a failed check leaves no thread held
        const EdgeLayerView here{0, 0, 1};
        canvas.paint(here); // drawn here: nothing drawn yet said it costs
        canvas.paint(edgeLayerZoomed(here, 0.8));
        QVERIFY(begun.tryAcquire(1, 20000)); // the first drawing runs, held at its start
        canvas.paint(edgeLayerZoomed(here, 0.6)); // drops it: the next one waits
        canvas.paint(edgeLayerZoomed(here, 0.5)); // and replaces the one waiting
        QCOMPARE(canvas.cache.offThreadDrawings(), 1);
        gate.release(100);
        const QImage settled = canvas.settle(edgeLayerZoomed(here, 0.5));
        QVERIFY(canvas.cache.settled());
        QCOMPARE(canvas.cache.mostDrawingsAtOnce(), 1);
        QCOMPARE(canvas.cache.droppedDrawings(), 1);
        const auto [largest, pixels] = edgeLayerDifference(settled, EdgeLayerOffThread(star, false).paint(edgeLayerZoomed(here, 0.5)));
        QVERIFY2(pixels == 0, qPrintable(QStringLiteral("%1 pixels differ, by up to %2").arg(pixels).arg(largest)));
    }

    // Every curve moved together (a tree dragged by its root) while a picture is drawn off this
    // thread, the picture of a new zoom or the first one: the drawing moves with them, so it is
    // neither started again nor drawn again once taken.
    void aDragWhileAPictureIsDrawnMovesTheDrawing_data()
    {
        QTest::addColumn<bool>("firstPicture");
        QTest::newRow("a new zoom") << false;
        QTest::newRow("the first picture") << true;
    }
    void aDragWhileAPictureIsDrawnMovesTheDrawing()
    {
        QFETCH(bool, firstPicture);
        QList<CanvasEdgeStroke> star = edgeLayerFan(120, {200, 500});
        EdgeLayerOffThread canvas(star, true);
        QSemaphore gate;
        const auto open = qScopeGuard([&] { gate.release(100); }); // a failed check leaves no thread held
        const EdgeLayerView here{0, 0, 1};
        const EdgeLayerView zoomed = firstPicture ? here : edgeLayerZoomed(here, 0.7);
        if (firstPicture)
            canvas.cache.setOnThreadPieces(100);
        else
            canvas.settle(here);
        const int before = canvas.cache.offThreadDrawings();
        canvas.cache.setDrawingBegins([&] { gate.acquire(); });
        canvas.paint(zoomed);
        QVERIFY(canvas.cache.lastPaintScaled());
        // Steps of 10 points on screen, at 0.7: the old picture's pixels do not fit them, the new one's do.
        for (int step = 0; step < 4; ++step) {
            for (CanvasEdgeStroke& s : star) {
                s.start += QPointF(10 / zoomed.zoom, 0);
                s.end += QPointF(10 / zoomed.zoom, 0);
            }
            canvas.setStrokes(star);
            canvas.paint(zoomed);
            QCOMPARE(canvas.cache.lastStrokedPieces(), 0);
        }
        gate.release(100);
        canvas.cache.finishDrawing();
        QCOMPARE(canvas.cache.offThreadDrawings() - before, 1); // the one drawing, moved
        canvas.paint(zoomed);
        QCOMPARE(canvas.cache.lastStrokedPieces(), 0);
        int stroked = 0;
        const QImage shown = canvas.settle(zoomed, &stroked);
        QVERIFY(canvas.cache.settled());
        QCOMPARE(stroked, 0);
        const QImage direct = edgeLayerDirect(star, 1, zoomed, canvas.size);
        const QString unlike = edgeLayerUnlike(shown, direct);
        QVERIFY2(unlike.isEmpty(), qPrintable(unlike));
    }

    // A star of 600 follow-ups on the canvas layer dragged by its root with the mouse, right after
    // a zoom out or before its first picture is drawn: no frame strokes a curve on the interface
    // thread, and once the drawings are done the curves shown are the whole drawing of where they
    // now are.
    void aStarDraggedAtOnceIsDrawnOffThisThread_data()
    {
        QTest::addColumn<int>("zoomSteps"); // "Zoom out" steps before the drag; -1: none, and the first picture undrawn
        QTest::newRow("right after a zoom out") << 1;
        QTest::newRow("after three zoom steps") << 3;
        QTest::newRow("before its first picture is drawn") << -1;
    }
    void aStarDraggedAtOnceIsDrawnOffThisThread()
    {
        QFETCH(int, zoomSteps);
        QList<CanvasQuestion> questions{makeQuestion(1)};
        for (int n = 2; n <= 600; ++n)
            questions.append(makeQuestion(n, CanvasAnswerStatus::ready, 1));
        FakeCanvasRepository repo;
        NotebookCanvasModel model{notebookUuid(), std::nullopt, std::nullopt, repo, [] { return fixedNow(); }};
        model.applySnapshot(makeSnapshot(questions));
        NotebookCanvasLayerState state;
        state.setReduceMotion(true);
        NotebookCanvasLayer layer(model, state);
        CanvasEdgeLayerCache& cache = layer.edgeItem()->cache();
        // Whether the star's new zooms go off this thread is the test's to say, not the load's.
        edgeLayerCostsByPieces(cache);
        layer.resize(1000, 600);
        layer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&layer));
        QWidget* surface = layer.viewport();
        const QSizeF size = QSizeF(surface->size());
        const CanvasWorldPoint root = layer.visibleNodes().value(uuidN(1)).center;
        CanvasViewport v;
        v.offset = {size.width() / 2 - root.x, size.height() / 2 - root.y};
        layer.edgeItem()->redrawAll(); // nothing drawn yet
        state.setViewport(v);
        const auto frame = [&] {
            surface->repaint();
            return cache.lastStrokedPieces();
        };
        // Paints, taking each finished drawing as the event loop would, until nothing is drawn off
        // this thread; returns what those paints stroked on it.
        const auto settle = [&] {
            int stroked = frame();
            for (int i = 0; i < 20 && !cache.settled(); ++i) {
                cache.finishDrawing();
                stroked += frame();
            }
            return stroked + frame();
        };
        if (zoomSteps < 0) {
            QCOMPARE(frame(), 0);
            QVERIFY(!cache.settled());
        } else {
            settle();
            QVERIFY(cache.settled());
        }
        for (int step = 0; step < zoomSteps; ++step) {
            v = state.viewport();
            v.zoomBy(0.86, QPointF(size.width() / 2, size.height() / 2));
            state.setViewport(v);
            QCOMPARE(frame(), 0);
        }
        const auto mouse = [&](QEvent::Type type, QPointF at) {
            QMouseEvent e(type, at, surface->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(surface, &e);
        };
        const QPointF press(size.width() / 2, size.height() / 2);
        mouse(QEvent::MouseButtonPress, press);
        for (int step = 1; step <= 5; ++step) {
            mouse(QEvent::MouseMove, press + QPointF(12 * step, 0));
            QCOMPARE(frame(), 0);
        }
        mouse(QEvent::MouseButtonRelease, press + QPointF(60, 0));
        QVERIFY(layer.visibleNodes().value(uuidN(1)).center.x > root.x); // it was dragged
        QCOMPARE(settle(), 0);
        QVERIFY(cache.settled());
        const CanvasViewport shownAt = state.viewport();
        const EdgeLayerView view{shownAt.offset.x, shownAt.offset.y, shownAt.zoom};
        const QImage shown = edgeLayerPaint(*layer.edgeItem(), view, surface->size());
        QCOMPARE(cache.lastStrokedPieces(), 0); // the view's own picture, copied
        const QString unlike = edgeLayerUnlikeDrawnHere(shown, layer.edgeItem()->strokes(), view, surface->size());
        QVERIFY2(unlike.isEmpty(), qPrintable(unlike));
    }

    // A kept drawing gone while a picture is drawn for it: the picture is let go unseen.
    void aDrawingOutlivesItsCache()
    {
        const QList<CanvasEdgeStroke> star = edgeLayerFan(120, {200, 500});
        auto canvas = std::make_unique<EdgeLayerOffThread>(star, true);
        canvas->paint({0, 0, 1});
        canvas->paint({0, 0, 0.5});
        QVERIFY(canvas->cache.lastPaintScaled());
        canvas.reset();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    }

    // Only the curves that meet the exposed area are stroked: one from (0, 0) to (400, 1000) leaves
    // its start and enters its end level, so its control box has empty corners.
    void onlyCurvesMeetingTheViewAreStroked_data()
    {
        QTest::addColumn<QRectF>("exposed");
        QTest::addColumn<int>("stroked");
        QTest::newRow("the whole curve") << QRectF(-10, -10, 420, 1020) << 1;
        QTest::newRow("its middle, both ends outside") << QRectF(150, 450, 100, 100) << 1;
        QTest::newRow("a thin strip across it") << QRectF(-1000, 499, 3000, 2) << 1;
        QTest::newRow("around its start") << QRectF(-20, -20, 40, 40) << 1;
        QTest::newRow("inside the control box, off the curve") << QRectF(340, 0, 60, 50) << 0;
        QTest::newRow("the other empty corner") << QRectF(0, 950, 60, 50) << 0;
        QTest::newRow("beside it") << QRectF(1000, 400, 50, 50) << 0;
        QTest::newRow("beyond its end") << QRectF(300, 1100, 200, 100) << 0;
    }
    void onlyCurvesMeetingTheViewAreStroked()
    {
        QFETCH(QRectF, exposed);
        QFETCH(int, stroked);
        CanvasEdgeStroke s;
        s.parentID = uuidN(1);
        s.childID = uuidN(2);
        s.start = {0, 0};
        s.end = {400, 1000};
        QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QCOMPARE(canvasEdgeDrawing::strokeEdges(&painter, {s}, {canvasEdgeDrawing::path(s, 1)}, exposed), stroked);
    }

    void aSchemeSwitchRedrawsEveryCurve()
    {
        FakeCanvasRepository repo;
        NotebookCanvasModel model{notebookUuid(), std::nullopt, std::nullopt, repo, [] { return fixedNow(); }};
        model.applySnapshot(makeSnapshot({makeQuestion(1), makeQuestion(2, CanvasAnswerStatus::ready, 1),
                                          makeQuestion(3, CanvasAnswerStatus::ready, 1)}));
        NotebookCanvasLayerState state;
        state.setReduceMotion(true);
        NotebookCanvasLayer layer(model, state);
        edgeLayerCostsByPieces(layer.edgeItem()->cache());
        layer.resize(1000, 600);
        layer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&layer));
        // The view, then what lies around it.
        const auto paintTwice = [&] {
            layer.viewport()->repaint();
            const int view = layer.edgeItem()->cache().lastStrokedPieces();
            layer.viewport()->repaint();
            return view + layer.edgeItem()->cache().lastStrokedPieces();
        };
        layer.edgeItem()->redrawAll();
        const int whole = paintTwice();
        QVERIFY(whole > 0);
        layer.viewport()->repaint();
        QCOMPARE(layer.edgeItem()->cache().lastStrokedPieces(), 0);
        const ColorScheme before = TovanPalette::currentScheme();
        TovanPalette::apply(before == ColorScheme::dark ? ColorScheme::light : ColorScheme::dark);
        QCOMPARE(paintTwice(), whole);
        TovanPalette::apply(before);
    }
};

TOVAN_TEST(CanvasEdgeLayerTest)
#include "tst_CanvasEdgeLayer.moc"
