#include "MindMapFixtures.h"
#include "TestRegistry.h"

#include "mindmap/model/MindMapEdgeIndex.h"
#include "mindmap/model/MindMapScreenContent.h"
#include "mindmap/model/MindMapLayout.h"
#include "mindmap/view/MindMapEdgesItem.h"
#include "ui-kit/TovanPalette.h"

#include <QImage>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QTest>

#include <algorithm>

using namespace tovan;
using namespace tovan::test::mindmap;

namespace tst_mindmapedges {

// One parent with `children` children: the parent stands at the middle row, its curves fan out
// from its right edge (x 294) to the next column (x 394), rows 122, 218, … apart by 96.
MindMapLayout fan(int children)
{
    QStringList texts{"1"};
    for (int k = 0; k < children; ++k)
        texts.append(QStringLiteral("%1<1:%2").arg(k + 2).arg(k));
    return MindMapLayout::build(principles(texts), {}, std::nullopt);
}

QList<int> numbers(const QList<QUuid>& ids)
{
    QList<int> out;
    for (const QUuid& id : ids)
        out.append(numberOf(id));
    std::sort(out.begin(), out.end());
    return out;
}

// The item painted over `view` at `zoom` into a picture of the view (white under the curves), as
// the canvas paints it for that exposed area.
QImage painted(const MindMapLayout& layout, const QRectF& exposed, const QRectF& view, double zoom)
{
    double zoomRef = zoom;
    MindMapEdgesItem item(zoomRef);
    item.setCurves(layout, {});
    QImage image((view.size() * zoom).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(zoom, zoom);
    painter.translate(-view.topLeft());
    painter.setClipRect(view);
    QStyleOptionGraphicsItem option;
    option.exposedRect = exposed;
    item.paint(&painter, &option, nullptr);
    painter.end();
    return image;
}

struct Difference {
    int largest = 0;
    qsizetype over = 0; // pixels off by more than `threshold` in a channel
};

Difference compare(const QImage& a, const QImage& b, int threshold)
{
    Difference d;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            const int off = std::max({std::abs(qRed(p[col]) - qRed(q[col])), std::abs(qGreen(p[col]) - qGreen(q[col])),
                                      std::abs(qBlue(p[col]) - qBlue(q[col]))});
            d.largest = std::max(d.largest, off);
            if (off > threshold)
                ++d.over;
        }
    }
    return d;
}

} // namespace tst_mindmapedges

class tst_MindMapEdges : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { TovanPalette::apply(ColorScheme::light); }

    // Nine children: the parent at row 506, level with child 6; the curves to 2…5 rise, to 7…10 fall.
    void theCurvesMeetingARect_data()
    {
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("the whole map, zoomed out") << QRectF(-1000, -1000, 4000, 4000)
                                                  << QList<int>{2, 3, 4, 5, 6, 7, 8, 9, 10};
        QTest::newRow("an empty rect") << QRectF() << QList<int>{};
        QTest::newRow("a rect without height on the parent's row") << QRectF(300, 506, 50, 0) << QList<int>{};
        // Child 2's curve passes x 351 there; child 3's box holds the rect, its curve passes x 367.
        QTest::newRow("crossed by one curve whose ends both lie outside")
            << QRectF(330, 250, 30, 10) << QList<int>{2};
        QTest::newRow("the level curve along its top edge, the falling ones below it")
            << QRectF(320, 506, 10, 10) << QList<int>{6};
        QTest::newRow("a curve's end on its left edge") << QRectF(394, 112, 10, 10) << QList<int>{2};
        QTest::newRow("a child's end inside") << QRectF(380, 880, 30, 30) << QList<int>{10};
        QTest::newRow("right of every curve") << QRectF(395, 0, 100, 1000) << QList<int>{};
        QTest::newRow("above every curve") << QRectF(250, 0, 200, 121) << QList<int>{};
        QTest::newRow("every curve at the parent") << QRectF(290, 500, 8, 12)
                                                   << QList<int>{2, 3, 4, 5, 6, 7, 8, 9, 10};
    }
    void theCurvesMeetingARect()
    {
        QFETCH(QRectF, rect);
        QFETCH(QList<int>, expected);
        const MindMapEdgeIndex index(tst_mindmapedges::fan(9), {});
        QCOMPARE(index.size(), 9);
        QCOMPARE(tst_mindmapedges::numbers(index.meeting(rect)), expected);
        // The curves drawn for the rect are those, whole where they are short.
        const MindMapEdgeIndex::Drawing drawing = index.drawing(rect, 1, 0);
        QCOMPARE(drawing.strokedCurves + drawing.filledCurves, expected.size());
    }

    // A cubic curve has no closed form for where it meets a rect: the index's answer is held against
    // the curve walked in small steps, for rects all over a map with curves of every slope.
    void theCurvesMeetingARectAgreeWithTheCurvesWalked()
    {
        const MindMapLayout layout = MindMapLayout::build(
            principles({"1", "2<1:0", "3<1:1", "4<1:2", "5<2:0", "6<2:1", "7<2:2", "8<2:3", "9<4:0", "10", "11<10:0"}),
            {}, std::nullopt);
        const MindMapEdgeIndex index(layout, {});
        QCOMPARE(index.size(), 9);
        for (double x = 250; x < 750; x += 37) {
            for (double y = 50; y < 1000; y += 41) {
                for (const QSizeF size : {QSizeF(7, 5), QSizeF(40, 3), QSizeF(3, 60)}) {
                    const QRectF rect(QPointF(x, y), size);
                    QList<int> walked;
                    for (const MindMapEdgeIndex::Curve& c : index.curves()) {
                        for (int k = 0; k <= 4000; ++k) {
                            if (rect.contains(c.at(k / 4000.0))) {
                                walked.append(numberOf(c.childID));
                                break;
                            }
                        }
                    }
                    std::sort(walked.begin(), walked.end());
                    QCOMPARE(tst_mindmapedges::numbers(index.meeting(rect)), walked);
                }
            }
        }
    }

    // Culling must not change a pixel: a view drawn with only the curves that reach it matches the
    // same view cut from the whole map drawn. (The views are on whole pixels, as the canvas's are
    // not always: a picture drawn from a corner between pixels is drawn a fraction off.)
    void aCulledViewLooksLikeTheWholeDrawing_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QRectF>("view");
        QTest::addColumn<bool>("dark");
        QTest::newRow("through the fan") << 1.0 << QRectF(300, 200, 80, 200) << false;
        QTest::newRow("zoomed in on the falling curves") << 2.0 << QRectF(300, 520, 100, 200) << false;
        QTest::newRow("zoomed out, dark") << 0.5 << QRectF(200, 100, 240, 480) << true;
    }
    void aCulledViewLooksLikeTheWholeDrawing()
    {
        QFETCH(double, zoom);
        QFETCH(QRectF, view);
        QFETCH(bool, dark);
        TovanPalette::apply(dark ? ColorScheme::dark : ColorScheme::light);
        const MindMapLayout layout = tst_mindmapedges::fan(9);
        const QRectF everything(0, 0, 800, 1200);
        const QImage whole = tst_mindmapedges::painted(layout, everything, view, zoom);
        const QImage culled = tst_mindmapedges::painted(layout, view, view, zoom);
        QCOMPARE(tst_mindmapedges::compare(whole, culled, 0).largest, 0);
        // Something was drawn.
        QImage blank(whole.size(), whole.format());
        blank.fill(Qt::white);
        QVERIFY(tst_mindmapedges::compare(whole, blank, 16).over > 0);
    }

    // A render of part of the view (the canvas's picture of the map, under a panel) exposes the whole
    // item: only what the clip lets through is drawn.
    void aClippedPaintDrawsOnlyTheCurvesInTheClip()
    {
        const MindMapLayout layout = tst_mindmapedges::fan(9);
        double zoom = 1;
        MindMapEdgesItem item(zoom);
        item.setCurves(layout, {});
        QImage image(800, 1200, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setClipRect(QRectF(380, 880, 30, 30));
        QStyleOptionGraphicsItem option;
        option.exposedRect = item.boundingRect();
        item.paint(&painter, &option, nullptr);
        QCOMPARE(item.lastDrawnCurveCount(), 1); // child 10's end
        painter.setClipping(false);
        item.paint(&painter, &option, nullptr);
        QCOMPARE(item.lastDrawnCurveCount(), 9);
    }

    // At a parent of thousands of children nearly every curve crosses the view, most of them closer
    // together than a stroke is wide: those are filled as bunches, so only a few hundred are stroked.
    void aWideFanAtItsParentStrokesOnlyTheCurvesApart()
    {
        const MindMapLayout layout = tst_mindmapedges::fan(10000);
        const MindMapEdgeIndex index(layout, {});
        const MindMapLayoutPoint parent = layout.points.value(pid(1));
        for (const double zoom : {0.35, 1.0, 2.2}) {
            const QRectF view(parent.anchor.x - 600 / zoom, parent.anchor.y - 400 / zoom, 1200 / zoom, 800 / zoom);
            const double width = MindMapEdge::strokeWidth(zoom) / zoom;
            const MindMapEdgeIndex::Drawing drawing = index.drawing(view, width, width);
            QCOMPARE(drawing.strokedCurves + drawing.filledCurves, index.meeting(view.adjusted(-width, -width, width, width)).size());
            QVERIFY2(drawing.strokedCurves < 400, qPrintable(QString::number(drawing.strokedCurves)));
            QVERIFY(drawing.filledCurves > 9000);
        }
    }

    // The bunches filled look like their curves stroked one by one: at most the outermost pixels of a
    // bunch differ in their smoothing.
    void aFilledBunchLooksLikeItsCurves_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::newRow("at zoom 1") << 1.0;
        QTest::newRow("zoomed out, a thin stroke") << 0.5;
        QTest::newRow("zoomed in") << 2.0;
    }
    void aFilledBunchLooksLikeItsCurves()
    {
        QFETCH(double, zoom);
        const MindMapLayout layout = tst_mindmapedges::fan(300);
        const MindMapLayoutPoint parent = layout.points.value(pid(1));
        const QRectF view(parent.anchor.x + 160, parent.anchor.y - 400, 200, 800);
        const MindMapEdgeIndex index(layout, {});
        const double width = MindMapEdge::strokeWidth(zoom) / zoom;
        QVERIFY(index.drawing(view, width, width).filledCurves > 100);
        // Exposed whole, the map is too tall for one picture and every curve is stroked whole.
        const QImage stroked = tst_mindmapedges::painted(layout, index.bounds(), view, zoom);
        const QImage filled = tst_mindmapedges::painted(layout, view, view, zoom);
        const tst_mindmapedges::Difference d = tst_mindmapedges::compare(stroked, filled, 40);
        QVERIFY2(d.over * 200 < stroked.width() * stroked.height(),
                 qPrintable(QStringLiteral("%1 pixels off, %2 at most").arg(d.over).arg(d.largest)));
    }
};

TOVAN_TEST(tst_MindMapEdges)
#include "tst_MindMapEdges.moc"
