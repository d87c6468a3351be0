/*
 * Checks the screen geometry behind the mind map's hover card: where a node is drawn, which node
 * lies under a point, where the card goes beside it and which strip between the two keeps the card
 * open. Most checks come in pairs: the _data slot fills a table, and Qt Test runs the slot of the
 * same name once per row. Map positions become screen ones through a viewport built from an offset
 * and a zoom. The frames worked out for the node and the card return as input to the corridor and
 * keepsCard checks.
 */
#include "MindMapFixtures.h"
#include "TestRegistry.h"

#include "mindmap/model/MindMapHoverGeometry.h"

#include <QTest>

using namespace tovan;
using namespace tovan::test::mindmap;

namespace tst_mindmaphovergeometry {

// The anchor is the middle of the node's left edge, not a corner: for anchor (84, 122) at zoom 1
// the expected frame starts at x 84 and y 122 - 38 = 84.
MindMapLayoutPoint placed(int id, double x, double y)
{
    MindMapLayoutPoint p;
    p.id = pid(id);
    p.anchor = {x, y};
    return p;
}

CanvasViewport viewport(double ox, double oy, double zoom)
{
    CanvasViewport v;
    v.offset = {ox, oy};
    v.zoom = zoom;
    return v;
}

// Ids 1 to 3 drawn in that order; 2 overlaps the right half of 1, 3 lies apart.
MindMapLayout overlapping()
{
    MindMapLayout layout;
    // The drawing order is held by orderedIDs, while points is looked up by id, so a node has to
    // go into both. Reordering this list changes which node wins an overlap.
    for (const MindMapLayoutPoint& p : {placed(1, 0, 100), placed(2, 100, 110), placed(3, 600, 100)}) {
        layout.points.insert(p.id, p);
        layout.orderedIDs.append(p.id);
    }
    // An id without a point is passed over.
    layout.orderedIDs.append(pid(9));
    return layout;
}

} // namespace tst_mindmaphovergeometry

using namespace tst_mindmaphovergeometry;

class tst_MindMapHoverGeometry : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void nodeFrame_data()
    {
        QTest::addColumn<QPointF>("anchor");
        QTest::addColumn<QPointF>("offset");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QRectF>("expected");
        QTest::newRow("zoom 1 at the origin") << QPointF(84, 122) << QPointF(0, 0) << 1.0 << QRectF(84, 84, 210, 76);
        // Zoom applies before the offset: x is 100 × 0.5 + 10 = 60 and the middle 200 × 0.5 + 20 =
        // 120. The 210 × 76 size scales too, so the top is 120 - 19 = 101.
        QTest::newRow("half zoom, moved") << QPointF(100, 200) << QPointF(10, 20) << 0.5 << QRectF(60, 101, 105, 38);
        QTest::newRow("double zoom, left of the origin")
            << QPointF(100, 100) << QPointF(-100, 50) << 2.0 << QRectF(100, 174, 420, 152);
    }
    void nodeFrame()
    {
        // QFETCH finds a column by this name and type, so a change here must also be made in
        // addColumn.
        QFETCH(QPointF, anchor);
        QFETCH(QPointF, offset);
        QFETCH(double, zoom);
        QFETCH(QRectF, expected);
        QCOMPARE(mindMapHover::nodeScreenFrame(placed(1, anchor.x(), anchor.y()),
                                               viewport(offset.x(), offset.y(), zoom)),
                 expected);
    }

    void nodeAtPoint_data()
    {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<int>("expected"); // 0: none
        // Node 1 spans x 0..210, y 62..138; node 2 x 100..310, y 72..148; node 3 x 600..810.
        QTest::newRow("only the first") << QPointF(50, 100) << 1;
        QTest::newRow("where two overlap the later wins") << QPointF(150, 100) << 2;
        QTest::newRow("the minimum edges belong to the frame") << QPointF(600, 62) << 3;
        // Frames are half-open: x 600 is inside but 600 + 210 = 810 is not, so two nodes that
        // merely touch share no point.
        QTest::newRow("the maximum x edge does not") << QPointF(810, 100) << 0;
        QTest::newRow("the maximum y edge does not") << QPointF(700, 138) << 0;
        // Node 1 ends at y 138 and node 2 at 148, so 140 is left to node 2 alone.
        QTest::newRow("below the overlap, only the lower node") << QPointF(150, 140) << 2;
        QTest::newRow("empty map") << QPointF(450, 100) << 0;
    }
    void nodeAtPoint()
    {
        QFETCH(QPointF, point);
        QFETCH(int, expected);
        const auto found = mindMapHover::nodeID(point, overlapping(), viewport(0, 0, 1));
        QCOMPARE(found.has_value() ? numberOf(*found) : 0, expected);
    }

    void nodeAtPointFollowsTheViewport()
    {
        // At zoom 0.5 moved by (100, 0), node 3 spans x 400..505.
        QCOMPARE(mindMapHover::nodeID(QPointF(450, 50), overlapping(), viewport(100, 0, 0.5)), pid(3));
        // This point is inside node 3 at zoom 1 without an offset, so a hit here would mean the
        // viewport was ignored.
        QCOMPARE(mindMapHover::nodeID(QPointF(700, 100), overlapping(), viewport(100, 0, 0.5)), std::nullopt);
    }

    void cardFrame_data()
    {
        QTest::addColumn<QPointF>("anchor");
        QTest::addColumn<QPointF>("offset");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QRectF>("expected");
        // The card stands 20 right of the node (84 + 210 + 20 = 314), its top 64 above the anchor
        // (122 - 64 = 58). Its width is 34 per cent of the window, held between 300 and 380: 1200
        // gives 408, cut to 380.
        QTest::newRow("right of the node")
            << QPointF(84, 122) << QPointF(0, 0) << 1.0 << QSizeF(1200, 800) << QRectF(314, 58, 380, 460);
        QTest::newRow("34 per cent of 900")
            << QPointF(84, 122) << QPointF(0, 0) << 1.0 << QSizeF(900, 800) << QRectF(314, 58, 306, 460);
        // The margins of 16 on both sides outrank the minimum width of 300: 300 - 32 = 268.
        QTest::newRow("narrower than the card and margins")
            << QPointF(84, 122) << QPointF(0, 0) << 1.0 << QSizeF(300, 800) << QRectF(16, 58, 268, 460);
        // On the right the card would end at 900 + 210 + 20 + 380 = 1510, past 1184, so it starts
        // at 900 - 20 - 380 = 500.
        QTest::newRow("near the right edge: on the left")
            << QPointF(900, 122) << QPointF(0, 0) << 1.0 << QSizeF(1200, 800) << QRectF(500, 58, 380, 460);
        // 34 per cent of 700 is 238, raised to 300. The right side would end at 780, past 684, and
        // the left would start at -70, which leaves 700 - 16 - 300 = 384.
        QTest::newRow("neither side: 16 from the right edge, over the node")
            << QPointF(250, 122) << QPointF(0, 0) << 1.0 << QSizeF(700, 800) << QRectF(384, 58, 300, 460);
        QTest::newRow("near the top: 16 down")
            << QPointF(84, 40) << QPointF(0, 0) << 1.0 << QSizeF(1200, 800) << QRectF(314, 16, 380, 460);
        // 560 - 64 = 496 would run out of the window; the lowest top that fits is 600 - 16 - 460 =
        // 124.
        QTest::newRow("near the bottom: raised to fit")
            << QPointF(84, 560) << QPointF(0, 0) << 1.0 << QSizeF(1200, 600) << QRectF(314, 124, 380, 460);
        QTest::newRow("short window: height less the margins")
            << QPointF(84, 122) << QPointF(0, 0) << 1.0 << QSizeF(1200, 300) << QRectF(314, 16, 380, 268);
        // 20 - 32 is negative, so both sides stop at 1 rather than giving an invalid rectangle.
        // The left side still fits, at 84 - 20 - 1 = 63. The bottom margin asks for a top of 3,
        // but the top margin of 16 wins.
        QTest::newRow("no room at all: one point")
            << QPointF(84, 122) << QPointF(0, 0) << 1.0 << QSizeF(20, 20) << QRectF(63, 16, 1, 1);
        QTest::newRow("zoomed and moved")
            << QPointF(100, 100) << QPointF(-100, 50) << 2.0 << QSizeF(1600, 1000) << QRectF(540, 186, 380, 460);
    }
    void cardFrame()
    {
        QFETCH(QPointF, anchor);
        QFETCH(QPointF, offset);
        QFETCH(double, zoom);
        QFETCH(QSizeF, size);
        QFETCH(QRectF, expected);
        QCOMPARE(mindMapHover::hoverCardFrame(placed(1, anchor.x(), anchor.y()), viewport(offset.x(), offset.y(), zoom),
                                              size),
                 expected);
    }

    // A card over the legend of a small window ends 12 points above it: shortened where its top may
    // stay, lifted to keep 240 points, left where the window has no room for that.
    void cardFrameKeepsTheLegendClear_data()
    {
        QTest::addColumn<QPointF>("anchor");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QRectF>("legend");
        QTest::addColumn<QRectF>("expected");
        // 980 × 680: the card 333 wide (34 %), 460 high; the legend 192 × 198 in the corner.
        const QRectF legend980(766, 462, 192, 198);
        QTest::newRow("beside the legend: shortened")
            << QPointF(400, 122) << QSizeF(980, 680) << legend980 << QRectF(630, 58, 333.2, 462 - 12 - 58);
        // The top is first held at 680 - 16 - 460 = 204. Above the legend 246 points remain, just
        // over 240, so the card need not rise.
        QTest::newRow("low node: shortened to what is left")
            << QPointF(400, 400) << QSizeF(980, 680) << legend980 << QRectF(630, 204, 333.2, 462 - 12 - 204);
        // From top 204 only 388 - 204 = 184 points would remain, under 240, so the top moves up to
        // 148.
        QTest::newRow("a taller legend: lifted to keep 240")
            << QPointF(400, 400) << QSizeF(980, 680) << QRectF(766, 400, 192, 260) << QRectF(630, 400 - 12 - 240, 333.2, 240);
        QTest::newRow("clear of the legend: as it was")
            << QPointF(84, 122) << QSizeF(980, 680) << legend980 << QRectF(314, 58, 333.2, 460);
        // 800 × 600 (legend 192 × 198 at 586, 382): its top leaves 354 above.
        QTest::newRow("800 window: shortened")
            << QPointF(300, 122) << QSizeF(800, 600) << QRectF(586, 382, 192, 198) << QRectF(484, 58, 300, 382 - 12 - 58);
        // A 240 point card ending at 150 - 12 = 138 would start at -102, outside the window, so
        // the overlap is accepted.
        QTest::newRow("no room for 240 above it: as it was")
            << QPointF(400, 122) << QSizeF(980, 300) << QRectF(766, 150, 192, 130) << QRectF(630, 16, 333.2, 268);
    }
    void cardFrameKeepsTheLegendClear()
    {
        QFETCH(QPointF, anchor);
        QFETCH(QSizeF, size);
        QFETCH(QRectF, legend);
        QFETCH(QRectF, expected);
        const QRectF frame = mindMapHover::hoverCardFrame(placed(1, anchor.x(), anchor.y()), viewport(0, 0, 1), size, legend);
        QCOMPARE(frame, expected);
        // Only a card below its normal height, 460 or the window less both margins, must miss the
        // legend. The last row keeps its full 268 and overlaps, so an unconditional check would
        // fail there.
        if (frame.height() < std::min(460.0, size.height() - 32))
            QVERIFY(!frame.intersects(legend));
    }

    void corridor_data()
    {
        QTest::addColumn<QRectF>("node");
        QTest::addColumn<QRectF>("card");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QRectF>("expected");
        // The strip fills the gap from the node's right edge, 294, to the card at 314. It reaches
        // 12 above and below the node: 84 - 12 = 72, and 76 + 24 = 100 high.
        QTest::newRow("card on the right")
            << QRectF(84, 84, 210, 76) << QRectF(314, 58, 380, 460) << true << QRectF(294, 72, 20, 100);
        QTest::newRow("card on the left")
            << QRectF(900, 84, 210, 76) << QRectF(500, 58, 380, 460) << true << QRectF(880, 72, 20, 100);
        // The node ends at x 460 and the card starts at 384, so there is no gap to bridge.
        QTest::newRow("card over the node") << QRectF(250, 84, 210, 76) << QRectF(384, 58, 300, 460) << false << QRectF();
    }
    void corridor()
    {
        QFETCH(QRectF, node);
        QFETCH(QRectF, card);
        QFETCH(bool, exists);
        QFETCH(QRectF, expected);
        const auto strip = mindMapHover::corridor(node, card);
        QCOMPARE(strip.has_value(), exists);
        // A failed QCOMPARE leaves the slot, so the optional is dereferenced only when it holds a
        // strip.
        if (exists)
            QCOMPARE(*strip, expected);
    }

    void keepsCard_data()
    {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<bool>("keeps");
        // The worked case: node (84, 84, 210, 76), card (314, 58, 380, 460), corridor (294, 72, 20, 100).
        QTest::newRow("crossing the gap") << QPointF(304, 122) << true;
        QTest::newRow("the corridor's extension above the node") << QPointF(304, 72) << true;
        QTest::newRow("just above the corridor") << QPointF(304, 71.5) << false;
        QTest::newRow("the corridor's lower edge") << QPointF(304, 172) << false;
        QTest::newRow("inside the card") << QPointF(500, 400) << true;
        QTest::newRow("the card's right edge") << QPointF(694, 400) << false;
        // The node spans x 84 to 294, outside both corridor and card. A caller that wants the card
        // to stay over its node has to ask nodeID as well.
        QTest::newRow("on the node itself (the node hit test decides)") << QPointF(200, 122) << false;
    }
    void keepsCard()
    {
        QFETCH(QPointF, point);
        QFETCH(bool, keeps);
        QCOMPARE(mindMapHover::keepsCard(point, QRectF(84, 84, 210, 76), QRectF(314, 58, 380, 460)), keeps);
    }
};

// The class has Q_OBJECT inside a .cpp, so its moc output must be included after the definition,
// as below.
TOVAN_TEST(tst_MindMapHoverGeometry)
#include "tst_MindMapHoverGeometry.moc"
