/*
 * Checks the hub geometry as plain values, with no scene or widget: how the canvas is zoomed and
 * centred, which root comes next when browsing, how curves run from hub to cards, and which titles
 * are shown. The hub sits at the world origin, so many expected numbers are half a canvas or half
 * a hub. Small builders turn a root number or a count into ids, nodes and an arrangement, and
 * tests remove entries from it to produce gaps. In the data tables for browsing, 0 stands for
 * "none" and becomes an empty optional before the call.
 */
#include "TestRegistry.h"

#include "canvas/view/hub/NotebookCanvasHubGeometry.h"

#include <QTest>

using namespace tovan;

namespace tst_canvashubgeometry {

// Pads n to twelve decimal digits so that the text is a well-formed UUID: 7 ends in 000000000007.
// Equal numbers give equal ids, so a test can rebuild the id it expects instead of storing it.
QUuid rootN(int n) { return QUuid(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'))); }

// The point is the centre of the card, not its corner. The curve tests depend on this: a 335 wide
// card at x = 500 has its left edge at 332.5.
CanvasNodeLayout node(int n, double x, double y)
{
    return CanvasNodeLayout{rootN(n), CanvasWorldPoint{x, y}, QSizeF(335, 130), 0};
}

// Roots 1…count, alternately right and left of the hub.
CanvasLayoutAlgorithm::Arrangement arrangementOf(int count)
{
    CanvasLayoutAlgorithm::Arrangement a;
    a.notebookSize = QSizeF(260, 260);
    for (int n = 1; n <= count; ++n) {
        // Odd roots go right and even ones left, so root 2 has its node at (-500, 400) and its
        // anchor at (-130, 20).
        const double side = n % 2 ? 1 : -1;
        a.roots.append(rootN(n));
        a.nodes.insert(rootN(n), node(n, side * 500, 200.0 * n));
        a.directions.insert(rootN(n), side);
        // 130 is half the notebook width of 260, which puts the anchor on the hub's vertical edge.
        a.rootAnchors.insert(rootN(n), CanvasWorldPoint{side * 130, 10.0 * n});
    }
    return a;
}

} // namespace tst_canvashubgeometry

class CanvasHubGeometryTest : public QObject {
    Q_OBJECT
private slots:
    // The worked rows below use zx = (canvas width - 120) / (hub width + 910) and zy = (canvas
    // height - 240) / (hub height + 130). The smaller of the two is then held between 0.3 and 0.7.
    void overview_data()
    {
        QTest::addColumn<QSizeF>("canvas");
        QTest::addColumn<QSizeF>("hub");
        QTest::addColumn<double>("zoom");
        QTest::newRow("roomy canvas stops at 0.7") << QSizeF(1000, 700) << QSizeF(260, 260) << 0.7;
        // Here zx = 280 / 1170 ≈ 0.239 and zy = 60 / 390 ≈ 0.154, both under the lower bound.
        QTest::newRow("small canvas stops at 0.3") << QSizeF(400, 300) << QSizeF(260, 260) << 0.3;
        // zx = 880 / 1170 ≈ 0.752, zy = 360 / 390 ≈ 0.923.
        QTest::newRow("both limits above 0.7") << QSizeF(1000, 600) << QSizeF(260, 260) << 0.7;
        // zx = 680 / 1170 ≈ 0.581, zy = 660 / 390: between the bounds.
        QTest::newRow("between the bounds") << QSizeF(800, 900) << QSizeF(260, 260) << 680.0 / 1170.0;
        // zy = 310 / 430 ≈ 0.721 > 0.7 but zx = 1180 / 1310 ≈ 0.9: 0.7.
        QTest::newRow("tall hub") << QSizeF(1300, 550) << QSizeF(400, 300) << 0.7;
        // zy = 260 / 430 ≈ 0.605.
        QTest::newRow("height limits") << QSizeF(1300, 500) << QSizeF(400, 300) << 260.0 / 430.0;
        // A canvas without a size makes both quotients negative, and the lower bound still yields
        // a usable positive zoom.
        QTest::newRow("no canvas yet") << QSizeF(0, 0) << QSizeF(260, 260) << 0.3;
    }
    void overview()
    {
        QFETCH(QSizeF, canvas);
        QFETCH(QSizeF, hub);
        QFETCH(double, zoom);
        // QCOMPARE compares doubles with a relative tolerance, so quotients such as 680 / 1170
        // need not match to the last bit.
        QCOMPARE(canvashub::overviewZoom(canvas, hub), zoom);
        const CanvasViewport viewport = canvashub::notebookOverview(canvas, hub);
        QCOMPARE(viewport.zoom, zoom);
        // Half the canvas as offset puts the world origin, and with it the hub's centre, in the
        // middle of the canvas at whatever zoom was chosen.
        QCOMPARE(viewport.offset.x, canvas.width() / 2);
        QCOMPARE(viewport.offset.y, canvas.height() / 2);
    }

    // A zoom that is asked for may go up to 2.2, well past the 0.7 at which the overview stops;
    // the lower bound of 0.3 is the same.
    void centeringClampsTheZoom_data()
    {
        QTest::addColumn<double>("asked");
        QTest::addColumn<double>("zoom");
        QTest::newRow("inside") << 1.4 << 1.4;
        QTest::newRow("below") << 0.1 << 0.3;
        QTest::newRow("above") << 3.0 << 2.2;
    }
    void centeringClampsTheZoom()
    {
        QFETCH(double, asked);
        QFETCH(double, zoom);
        const CanvasViewport viewport = canvashub::centeredOnNotebook(QSizeF(1000, 700), asked);
        QCOMPARE(viewport.zoom, zoom);
        // The origin maps to the offset alone, so clamping the zoom must not move the hub away
        // from the canvas centre.
        QCOMPARE(viewport.viewPoint(CanvasWorldPoint{0, 0}), QPointF(500, 350));
    }

    void nodeCentredAtZoomOne()
    {
        using namespace tst_canvashubgeometry;
        // The offset is half the canvas minus the node's centre times the zoom: 500 - 520 = -20
        // and 350 + 140 = 490.
        const CanvasViewport viewport = canvashub::centeredOnNode(node(1, 520, -140), QSizeF(1000, 700));
        QCOMPARE(viewport.zoom, 1.0);
        QCOMPARE(viewport.offset.x, -20.0);
        QCOMPARE(viewport.offset.y, 490.0);
        QCOMPARE(viewport.viewPoint(CanvasWorldPoint{520, -140}), QPointF(500, 350));
    }

    void nextRoot_data()
    {
        QTest::addColumn<int>("roots");
        QTest::addColumn<int>("browsed"); // 0: none
        QTest::addColumn<int>("next");    // 0: none
        QTest::newRow("nothing browsed: first") << 3 << 0 << 1;
        QTest::newRow("first to second") << 3 << 1 << 2;
        QTest::newRow("last wraps to first") << 3 << 3 << 1;
        // Root 9 is not among the three, as after a browsed root has been removed, so browsing
        // starts over instead of stopping.
        QTest::newRow("no longer a root: first") << 3 << 9 << 1;
        QTest::newRow("one root stays") << 1 << 1 << 1;
        QTest::newRow("no roots") << 0 << 0 << 0;
    }
    void nextRoot()
    {
        using namespace tst_canvashubgeometry;
        QFETCH(int, roots);
        QFETCH(int, browsed);
        QFETCH(int, next);
        // Both arms of the conditional need a common type: std::optional(rootN(browsed)) deduces
        // an optional of QUuid, to which nullopt converts.
        const auto found =
            canvashub::nextBrowsedRoot(arrangementOf(roots), browsed ? std::optional(rootN(browsed)) : std::nullopt);
        QCOMPARE(found, next ? std::optional(rootN(next)) : std::nullopt);
    }

    void nextRootWithoutLayoutGoesNowhere()
    {
        using namespace tst_canvashubgeometry;
        auto arrangement = arrangementOf(3);
        // Root 2 stays in the root list and loses only its node. The expected answer is none:
        // browsing does not jump on to root 3.
        arrangement.nodes.remove(rootN(2));
        QCOMPARE(canvashub::nextBrowsedRoot(arrangement, rootN(1)), std::nullopt);
    }

    void browserTitle_data()
    {
        QTest::addColumn<int>("roots");
        QTest::addColumn<int>("browsed");
        QTest::addColumn<QString>("title");
        QTest::newRow("nothing browsed") << 3 << 0 << QStringLiteral("Browse roots");
        QTest::newRow("second of five") << 5 << 2 << QStringLiteral("Root 2 of 5");
        QTest::newRow("first of three") << 3 << 1 << QStringLiteral("Root 1 of 3");
        QTest::newRow("no longer a root") << 3 << 7 << QStringLiteral("Browse roots");
        QTest::newRow("no roots") << 0 << 0 << QStringLiteral("Browse roots");
    }
    void browserTitle()
    {
        using namespace tst_canvashubgeometry;
        QFETCH(int, roots);
        QFETCH(int, browsed);
        QFETCH(QString, title);
        // The title takes just the root list, so its number is the place in that list counted from
        // one, whether or not the root has a node.
        QCOMPARE(canvashub::rootBrowserTitle(arrangementOf(roots).roots,
                                             browsed ? std::optional(rootN(browsed)) : std::nullopt),
                 title);
    }

    void threePressesWrapAround()
    {
        using namespace tst_canvashubgeometry;
        const auto arrangement = arrangementOf(3);
        std::optional<QUuid> browsed;
        QStringList titles;
        // Each answer is fed back as the browsed root, as repeated presses would do. Starting from
        // none, the fourth press is the one that returns to root 1.
        for (int press = 0; press < 4; ++press) {
            browsed = canvashub::nextBrowsedRoot(arrangement, browsed);
            titles.append(canvashub::rootBrowserTitle(arrangement.roots, browsed));
        }
        QCOMPARE(titles, (QStringList{"Root 1 of 3", "Root 2 of 3", "Root 3 of 3", "Root 1 of 3"}));
    }

    void curves_data()
    {
        QTest::addColumn<double>("anchorX");
        QTest::addColumn<QPointF>("end");
        // A card centred at (±500, 200), 335 wide: a right-side root is entered at its left edge.
        QTest::newRow("right side") << 130.0 << QPointF(500 - 167.5, 200);
        QTest::newRow("left side") << -130.0 << QPointF(-500 + 167.5, 200);
        // The card stands at x = 500, yet the curve must enter at its right edge, 667.5. So the
        // sign of the anchor's x picks the edge, not the card's position, and zero falls on the
        // left side.
        QTest::newRow("anchor on the axis counts as left") << 0.0 << QPointF(500 + 167.5, 200);
    }
    void curves()
    {
        using namespace tst_canvashubgeometry;
        QFETCH(double, anchorX);
        QFETCH(QPointF, end);
        const double cardX = anchorX > 0 ? 500 : (anchorX < 0 ? -500 : 500);
        const auto curve = canvashub::rootCurve(rootN(1), CanvasWorldPoint{anchorX, 20}, node(1, cardX, 200));
        QCOMPARE(curve.start, QPointF(anchorX, 20));
        QCOMPARE(curve.end, end);
        // Both control points share the x halfway between the ends, one at the start's height and
        // one at the end's, so the curve leaves and arrives horizontally. On the right side that
        // is (130 + 332.5) / 2 = 231.25.
        const double middle = (anchorX + end.x()) / 2;
        QCOMPARE(curve.control1, QPointF(middle, 20));
        QCOMPARE(curve.control2, QPointF(middle, 200));
    }

    void curvesFollowRootOrderAndSkipMissing()
    {
        using namespace tst_canvashubgeometry;
        auto arrangement = arrangementOf(4);
        // A curve needs both an anchor and a node. Root 2 loses the one and root 3 the other,
        // while both remain in the root list, which sets the order of the result.
        arrangement.rootAnchors.remove(rootN(2));
        arrangement.nodes.remove(rootN(3));
        const auto curves = canvashub::rootCurves(arrangement);
        QCOMPARE(curves.size(), 2);
        QCOMPARE(curves[0].rootID, rootN(1));
        QCOMPARE(curves[1].rootID, rootN(4));
        QVERIFY(canvashub::rootCurves(arrangementOf(0)).isEmpty());
    }

    void curvesMapIntoViewPoints()
    {
        using namespace tst_canvashubgeometry;
        CanvasViewport viewport;
        viewport.offset = CanvasWorldPoint{500, 350};
        viewport.zoom = 0.5;
        const auto curve = canvashub::mapped(
            canvashub::rootCurve(rootN(1), CanvasWorldPoint{130, 20}, node(1, 500, 200)), viewport);
        // Mapping multiplies by the zoom and adds the offset: 130 * 0.5 + 500 = 565 and 20 * 0.5 +
        // 350 = 360.
        QCOMPARE(curve.start, QPointF(565, 360));
        QCOMPARE(curve.end, QPointF(500 + 332.5 * 0.5, 450));
        // Uniform scaling and a shift keep midpoints and equal heights, so the mapped curve has
        // the same shape as the world one.
        QCOMPARE(curve.control1.x(), (curve.start.x() + curve.end.x()) / 2);
        QCOMPARE(curve.control2.y(), curve.end.y());
    }

    void hubTitle()
    {
        QCOMPARE(canvashub::hubTitle(std::nullopt), QStringLiteral("Notebook"));
        QCOMPARE(canvashub::hubTitle(QStringLiteral("Optics")), QStringLiteral("Optics"));
    }
};

// The .moc include has to come after the class: with Q_OBJECT in a .cpp file, the generated
// meta-object code needs the full class definition in the same translation unit.
TOVAN_TEST(CanvasHubGeometryTest)
#include "tst_CanvasHubGeometry.moc"
