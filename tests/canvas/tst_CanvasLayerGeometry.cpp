/*
 * Checks the arithmetic that places cards, edges and buttons on the canvas, without building a
 * widget or a scene. The tests make questions and node layouts by hand, pass them with a viewport
 * to functions that return plain values, and compare these with numbers worked out in the rows and
 * comments. World coordinates become screen coordinates through the viewport's offset and zoom, so
 * the expected values are mostly offset + zoom × world position, plus or minus half a card. Slots
 * ending in _data fill a table, and Qt Test runs the slot of the same name once for each row.
 */
#include "TestRegistry.h"

#include "CanvasModelFixtures.h"
#include "canvas/model/CanvasFocusLayout.h"
#include "canvas/view/layer/CanvasControlPlacement.h"
#include "canvas/view/layer/CanvasEdgeGeometry.h"
#include "canvas/view/layer/CanvasLayerPlacement.h"

#include <QLineF>
#include <QTest>

using namespace tovan;
using namespace tovan::test;

namespace tst_canvaslayergeometry {

// The two sizes are what the expected numbers rest on: an ordinary card is 335 × 130 and an
// expanded one 1200 × 710. The position is the card's centre, so edges lie half a size away: an
// ordinary card at (500, 100) spans x 332.5 to 667.5 and y 35 to 165.
CanvasNodeLayout layerGeometryNode(int n, double x, double y, bool focused = false)
{
    CanvasNodeLayout node;
    node.questionID = uuidN(n);
    node.center = {x, y};
    node.size = focused ? QSizeF(1200, 710) : QSizeF(335, 130);
    return node;
}

// A world point p lands on the screen at offset + zoom × p. With offset (10, 20) and zoom 0.5, the
// world point (100, 50) lands at (60, 45).
CanvasViewport layerGeometryViewport(double x, double y, double zoom)
{
    CanvasViewport v;
    v.offset = {x, y};
    v.zoom = zoom;
    return v;
}

// The tolerance is absolute, while QCOMPARE on doubles allows a relative difference. It suits sums
// such as 364.796 that pick up rounding on the way, and it also works when one side is zero.
bool layerGeometryClose(double a, double b)
{
    return std::abs(a - b) < 1e-9;
}

} // namespace tst_canvaslayergeometry

using namespace tst_canvaslayergeometry;

// The slots share no fixture or member state, so they can run alone or in another order. Where a
// test passes a struct of pointers, the lists and maps behind it are locals of that test and have
// to outlive the call.
class CanvasLayerGeometryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // In the worked example the scale is the smaller of 816 / 1200 = 0.68 and 537 / 710 = 0.756.
    // The gap of 34.804 is 0.22 of the rest of 158.2. The centre is 800 − 34.804 − 99 − 60 − 241.4
    // = 364.796, where 241.4 is half the scaled card height. The composer is 0.82 of the card's
    // width: 0.82 × 816 = 669.12. In the second row 0.22 of the rest, 93.9, would be 20.658, so
    // the expected gap is the floor of 24; the large canvas meets the ceiling of 48.
    void focusedLayout_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("centerY");
        QTest::addColumn<double>("composerWidth");
        QTest::addColumn<double>("gap");
        // 1200 × 800: b 60, t 80, u 816, v 537; card 816 × 482.8, rest 158.2, gap 34.804.
        QTest::newRow("worked example") << QSizeF(1200, 800) << 0.68 << 364.796 << 669.12 << 34.804;
        // 900 × 600: b 45, t 60, u 612, v 372; height-bound 0.51 (612/1200) vs 372/710 = 0.5239.
        QTest::newRow("gap floor") << QSizeF(900, 600) << 0.51 << 250.95 << 0.82 * 612 << 24.0;
        // A large canvas never enlarges the card: scale 1, card 1200 × 710, rest 2000 − 710 − 60 − 99.
        QTest::newRow("large canvas caps at 1") << QSizeF(3000, 2000) << 1.0 << 2000 - 48 - 99 - 60 - 355.0 << 984.0
                                                << 48.0;
        // 400 × 200: b 36, t 48, v = 200 − 99 − 36 − 48 − 24 = −7 → max(v, 1) / 710; rest negative → 24.
        QTest::newRow("tiny canvas stays positive")
            << QSizeF(400, 200) << 1.0 / 710 << 200 - 24 - 99 - 36 - 0.5 << 0.82 * 1200 / 710 << 24.0;
    }
    // The four results depend on each other: the scale fixes the card's height, the height fixes
    // the gap, and both fix the centre. A wrong scale therefore fails first, and the later checks
    // of that row do not run.
    void focusedLayout()
    {
        // QFETCH finds a column by the variable's name and type, so these declarations have to
        // match the addColumn calls exactly.
        QFETCH(QSizeF, size);
        QFETCH(double, scale);
        QFETCH(double, centerY);
        QFETCH(double, composerWidth);
        QFETCH(double, gap);
        const FocusedQuestionLayout layout = CanvasFocusLayout::forViewportSize(size);
        // The message prints the value that was computed to 12 digits, because a bare QVERIFY on
        // the comparison would only report that it was false.
        QVERIFY2(layerGeometryClose(layout.scale, scale), qPrintable(QString::number(layout.scale, 'g', 12)));
        QVERIFY2(layerGeometryClose(layout.centerY, centerY), qPrintable(QString::number(layout.centerY, 'g', 12)));
        QVERIFY2(layerGeometryClose(layout.composerWidth, composerWidth),
                 qPrintable(QString::number(layout.composerWidth, 'g', 12)));
        // The gap between card and composer is returned as the composer's bottom inset, so the
        // column named gap is compared with that field.
        QVERIFY2(layerGeometryClose(layout.composerBottomInset, gap),
                 qPrintable(QString::number(layout.composerBottomInset, 'g', 12)));
    }

    // Ties the viewport to the layout of the same 1200 × 800 canvas as the worked example: zoom is
    // its scale, and the offset is the wanted screen point minus the scaled world centre.
    void focusedViewportCentresTheCard()
    {
        const CanvasViewport v = canvasLayerPlacement::focusedViewport(layerGeometryNode(1, 500, -200, true), {1200, 800});
        QCOMPARE(v.zoom, 0.68);
        // Offset x is 600 − 340 = 260. For y the world centre is negative, so the subtraction
        // turns into 364.796 + 136 = 500.796.
        QVERIFY(layerGeometryClose(v.offset.x, 600 - 500 * 0.68));
        QVERIFY(layerGeometryClose(v.offset.y, 364.796 + 200 * 0.68));
        // The card's centre lands at (W / 2, centerY).
        QVERIFY(layerGeometryClose(v.viewPoint({500, -200}).x(), 600));
        // Maps the centre back through the viewport, which catches an offset and a zoom that are
        // each plausible but do not belong together: 500.796 − 200 × 0.68 = 364.796.
        QVERIFY(layerGeometryClose(v.viewPoint({500, -200}).y(), 364.796));
    }

    // The frame's corner is the mapped centre minus half the scaled size.
    void screenFrame()
    {
        const QRectF frame =
            canvasLayerPlacement::screenFrame(layerGeometryNode(1, 100, 50), layerGeometryViewport(10, 20, 0.5));
        // In numbers the frame is (−23.75, 12.5) with size 167.5 × 65. Both position and size
        // shrink with the zoom; the offset does not.
        QCOMPARE(frame, QRectF(10 + 0.5 * 100 - 0.5 * 167.5, 20 + 25 - 32.5, 167.5, 65));
    }

    // The rows go down the order of choice: the selected question if it has a node, then the
    // browsed root if it is still among the roots, then the first root, then the hub at (0, 0). A
    // choice made from the roots also has to be written back as the browsed root, while a selected
    // question leaves that value alone.
    void initialPlacement_data()
    {
        // Empty values are written as std::optional<int>() in the rows, since the streamed type
        // has to equal the column's type and std::nullopt has a type of its own.
        QTest::addColumn<std::optional<int>>("selected");
        QTest::addColumn<QList<int>>("roots");
        QTest::addColumn<std::optional<int>>("browsed");
        QTest::addColumn<QPointF>("centre");
        QTest::addColumn<bool>("writesBrowsed");
        QTest::addColumn<std::optional<int>>("browsedAfter");
        // Nodes: 1 at (500, 0), 2 at (-500, 100), 3 at (900, 300) (a child of 1).
        QTest::newRow("selected question") << std::optional(3) << QList<int>{1, 2} << std::optional(2)
                                           << QPointF(900, 300) << false << std::optional(2);
        // Question 77 has no node. The selection is then treated as absent, not as a reason to go
        // to the hub.
        QTest::newRow("selected without node falls to the browsed root")
            << std::optional(77) << QList<int>{1, 2} << std::optional(2) << QPointF(-500, 100) << true
            << std::optional(2);
        QTest::newRow("browsed root") << std::optional<int>() << QList<int>{1, 2} << std::optional(2)
                                      << QPointF(-500, 100) << true << std::optional(2);
        // Question 3 has a node but is a child, so having a node is not enough to stay the browsed
        // root; it must be in the list of roots.
        QTest::newRow("browsed no longer a root: first root")
            << std::optional<int>() << QList<int>{1, 2} << std::optional(3) << QPointF(500, 0) << true
            << std::optional(1);
        QTest::newRow("first root") << std::optional<int>() << QList<int>{1, 2} << std::optional<int>()
                                    << QPointF(500, 0) << true << std::optional(1);
        // With no roots the browsed root is written as empty, so a stale 2 does not survive the
        // loss of its question.
        QTest::newRow("no roots: the hub, browsed cleared") << std::optional<int>() << QList<int>{}
                                                            << std::optional(2) << QPointF(0, 0) << true
                                                            << std::optional<int>();
        // Root 55 is still recorded as browsed although it has no node to centre on. The choice of
        // the root and the choice of the centre are thus separate steps.
        QTest::newRow("root without node: the hub") << std::optional<int>() << QList<int>{55} << std::optional<int>()
                                                    << QPointF(0, 0) << true << std::optional(55);
    }
    // No hub size is passed, so the chosen point is centred plainly on a 1000 × 600 canvas.
    void initialPlacement()
    {
        QFETCH(std::optional<int>, selected);
        QFETCH(QList<int>, roots);
        QFETCH(std::optional<int>, browsed);
        QFETCH(QPointF, centre);
        QFETCH(bool, writesBrowsed);
        QFETCH(std::optional<int>, browsedAfter);
        canvasLayerPlacement::NodeMap nodes;
        for (const auto& n : {layerGeometryNode(1, 500, 0), layerGeometryNode(2, -500, 100), layerGeometryNode(3, 900, 300)})
            nodes.insert(n.questionID, n);
        QList<QUuid> rootIDs;
        for (int r : roots)
            rootIDs.append(uuidN(r));
        // Turns a row's number into the fixture's ID and keeps an empty value empty.
        const auto toID = [](std::optional<int> n) { return n ? std::optional(uuidN(*n)) : std::nullopt; };
        const auto placement =
            canvasLayerPlacement::initialPlacement(nodes, toID(selected), rootIDs, toID(browsed), QSizeF(1000, 600));
        QCOMPARE(placement.viewport.zoom, 1.0);
        // For the selected question at (900, 300) the offset is (500 − 900, 300 − 300) = (−400,
        // 0), as zoom is 1.
        QCOMPARE(placement.viewport.offset.x, 500 - centre.x());
        QCOMPARE(placement.viewport.offset.y, 300 - centre.y());
        QCOMPARE(placement.writesBrowsedRoot, writesBrowsed);
        // Where nothing is to be written back, the row's last column has no meaning for the
        // result, so it is not compared.
        if (writesBrowsed)
            QCOMPARE(placement.browsedRootID, toID(browsedAfter));
    }

    // The first root centred at zoom 1 left the hub, with the notebook's title, cut at the canvas's
    // left edge in the small and the default window. The view moves toward the hub as far as the
    // root stays whole; where both fit they show whole, and a wide canvas keeps the root centred.
    void initialPlacementKeepsTheHubInView_data()
    {
        QTest::addColumn<QSizeF>("canvas");
        QTest::addColumn<int>("side");
        QTest::addColumn<bool>("bothFit");
        QTest::addColumn<bool>("centred");
        QTest::newRow("800 window, root right") << QSizeF(800, 578) << 1 << true << false;
        QTest::newRow("980 window, root right") << QSizeF(980, 659) << 1 << true << false;
        QTest::newRow("800 window, root left") << QSizeF(800, 578) << -1 << true << false;
        QTest::newRow("1600 window") << QSizeF(1600, 979) << 1 << true << true;
        QTest::newRow("too narrow for both: the root whole") << QSizeF(520, 578) << 1 << false << false;
    }
    void initialPlacementKeepsTheHubInView()
    {
        QFETCH(QSizeF, canvas);
        QFETCH(int, side);
        QFETCH(bool, bothFit);
        QFETCH(bool, centred);
        const QSizeF hub(260, 260);
        // The root's centre lies half a hub (130), a gap of 70 and half a card (167.5) from the
        // hub's centre: 367.5, to the right or left by the sign of side.
        const CanvasNodeLayout root = layerGeometryNode(1, side * (130 + 70 + 335 / 2.0), 0);
        canvasLayerPlacement::NodeMap nodes{{root.questionID, root}};
        const auto placement = canvasLayerPlacement::initialPlacement(nodes, std::nullopt, {root.questionID},
                                                                      std::nullopt, canvas, hub);
        const CanvasViewport& v = placement.viewport;
        QCOMPARE(v.zoom, 1.0);
        QCOMPARE(v.offset.y, canvas.height() / 2);
        const QRectF card = canvasLayerPlacement::screenFrame(root, v);
        // The hub's centre is the world origin, so at zoom 1 its screen centre is the viewport's
        // offset itself.
        const QRectF hubFrame(v.offset.x - 130, v.offset.y - 130, 260, 260);
        const double m = canvasLayerPlacement::hubRootMargin;
        // The root always whole, the hub whole where both fit.
        QVERIFY2(card.left() >= m - 1e-9 && card.right() <= canvas.width() - m + 1e-9,
                 qPrintable(QStringLiteral("root %1 to %2").arg(card.left()).arg(card.right())));
        if (bothFit)
            QVERIFY2(hubFrame.left() >= m - 1e-9 && hubFrame.right() <= canvas.width() - m + 1e-9,
                     qPrintable(QStringLiteral("hub %1 to %2").arg(hubFrame.left()).arg(hubFrame.right())));
        // Compares with the row in both directions: the wide canvas must leave the root centred,
        // and the narrow ones must really have moved it.
        QCOMPARE(qFuzzyCompare(card.center().x(), canvas.width() / 2), centred);
        // Without a hub size, the plain centring.
        const auto plain = canvasLayerPlacement::initialPlacement(nodes, std::nullopt, {root.questionID}, std::nullopt, canvas);
        // The same canvas and root give the centred position once the hub size is left out, so the
        // shift depends on that argument.
        QCOMPARE(canvasLayerPlacement::screenFrame(root, plain.viewport).center().x(), canvas.width() / 2);
    }

    // Collapsing hides the descendants of a question, not the question itself: with 2 collapsed,
    // only 3 goes and four nodes are left.
    void visibleNodesDropDescendantsOfCollapsed()
    {
        // 1 ─ 2 ─ 3, 1 ─ 4; 5 alone.
        const QList<CanvasQuestion> qs{makeQuestion(1), makeQuestion(2, CanvasAnswerStatus::ready, 1),
                                       makeQuestion(3, CanvasAnswerStatus::ready, 2),
                                       makeQuestion(4, CanvasAnswerStatus::ready, 1), makeQuestion(5)};
        const auto arrangement = CanvasLayoutAlgorithm::arrange(qs);
        const auto visible = canvasLayerPlacement::visibleNodes(arrangement.nodes, qs, {uuidN(2)});
        QCOMPARE(visible.size(), 4);
        QVERIFY(!visible.contains(uuidN(3)));
        // The filter works on a finished arrangement and hands the remaining nodes on unchanged.
        // Laying out again after a collapse would make the other cards jump.
        QCOMPARE(visible.value(uuidN(2)), arrangement.nodes.value(uuidN(2))); // nothing moves
        // Collapsed inside a collapsed branch: hidden too.
        const auto nested = canvasLayerPlacement::visibleNodes(arrangement.nodes, qs, {uuidN(1), uuidN(2)});
        // The nodes come from a hash without a fixed order, so the keys are compared as sets.
        // Collapsing 1 hides 2, 3 and 4, whether or not 2 is collapsed as well.
        QCOMPARE(QSet<QUuid>(nested.keyBegin(), nested.keyEnd()), (QSet<QUuid>{uuidN(1), uuidN(5)}));
    }

    // The edge leaves the parent on the side its tree grows to and enters the child on the side
    // facing back. On the left that gives −167.5 for the parent and 500 + 167.5 = 667.5 for the
    // child, even though this child stands to the right: the direction decides, not the positions.
    void edgeEndsAndSides_data()
    {
        QTest::addColumn<double>("direction"); // of the parent; 0 = no entry
        QTest::addColumn<bool>("emptyMap");
        QTest::addColumn<QPointF>("start");
        QTest::addColumn<QPointF>("end");
        // Parent 1 at (0, 0), child 2 at (500, 100), zoom 1, no offset. Frames: P x −167.5…167.5,
        // C x 332.5…667.5; mid-heights 0 and 100.
        QTest::newRow("right") << 1.0 << false << QPointF(167.5, 0) << QPointF(332.5, 100);
        QTest::newRow("left") << -1.0 << false << QPointF(-167.5, 0) << QPointF(667.5, 100);
        QTest::newRow("no entry: right") << 0.0 << false << QPointF(167.5, 0) << QPointF(332.5, 100);
        // The direction of −1 in this row is not entered in the map, so the expected result is the
        // one for the right.
        QTest::newRow("empty map: right") << -1.0 << true << QPointF(167.5, 0) << QPointF(332.5, 100);
    }
    void edgeEndsAndSides()
    {
        QFETCH(double, direction);
        QFETCH(bool, emptyMap);
        QFETCH(QPointF, start);
        QFETCH(QPointF, end);
        const QList<CanvasQuestion> qs{makeQuestion(1), makeQuestion(2, CanvasAnswerStatus::ready, 1)};
        const auto parents = CanvasLayoutAlgorithm::parentMap(qs);
        QHash<QUuid, CanvasNodeLayout> nodes{{uuidN(1), layerGeometryNode(1, 0, 0)},
                                             {uuidN(2), layerGeometryNode(2, 500, 100)}};
        QHash<QUuid, double> directions;
        // An entry for the unrelated 99 keeps the map from being empty. Without it the row for a
        // missing entry would test the same thing as the row for an empty map.
        if (!emptyMap)
            directions.insert(uuidN(99), 1.0);
        if (!emptyMap && direction != 0)
            directions.insert(uuidN(1), direction);
        // Inputs holds pointers to the model's list and maps, then the viewport, the selected
        // question and the expanded question. Nothing is selected or expanded here.
        canvasEdgeGeometry::Inputs in{&qs, &parents, &nodes, &directions, layerGeometryViewport(0, 0, 1), {}, {}};
        const auto strokes = canvasEdgeGeometry::strokes(in);
        QCOMPARE(strokes.size(), 1);
        QCOMPARE(strokes[0].start, start);
        QCOMPARE(strokes[0].end, end);
        // Both control points share the x halfway between the ends, each at the height of its own
        // end, so the curve leaves and arrives horizontally. From 167.5 to 332.5 that x is 250.
        const double m = start.x() + (end.x() - start.x()) / 2;
        QCOMPARE(strokes[0].firstControl(), QPointF(m, start.y()));
        QCOMPARE(strokes[0].secondControl(), QPointF(m, end.y()));
    }

    // Question 2 is selected, so the edges touching it, 1 ─ 2 and 2 ─ 4, are drawn wider and more
    // opaque than the others.
    void edgeStylesAndHighlight()
    {
        // 1 ─ 2 (follow-up), 1 ┄ 3 (tangent), 2 ─ 4; 5's parent is not loaded; 6 has no edge type.
        QList<CanvasQuestion> qs{makeQuestion(1), makeQuestion(2, CanvasAnswerStatus::ready, 1),
                                 makeQuestion(3, CanvasAnswerStatus::ready, 1, CanvasEdgeType::tangent),
                                 makeQuestion(4, CanvasAnswerStatus::ready, 2),
                                 makeQuestion(5, CanvasAnswerStatus::ready, 77),
                                 makeQuestion(6, CanvasAnswerStatus::ready, 1)};
        // Index 5 is question 6. An edge without a type must still be drawn, which the last checks
        // on strokes[3] look at.
        qs[5].edgeType.reset();
        const auto parents = CanvasLayoutAlgorithm::parentMap(qs);
        const auto arrangement = CanvasLayoutAlgorithm::arrange(qs);
        canvasEdgeGeometry::Inputs in{&qs, &parents, &arrangement.nodes, &arrangement.directions,
                                      layerGeometryViewport(0, 0, 1), uuidN(2), {}};
        const auto strokes = canvasEdgeGeometry::strokes(in);
        QList<QUuid> children;
        for (const auto& s : strokes)
            children.append(s.childID);
        // Question 1 has no parent and the parent of 5 is not in the list, so neither gives a
        // stroke. The indexes used below depend on this order.
        QCOMPARE(children, (QList<QUuid>{uuidN(2), uuidN(3), uuidN(4), uuidN(6)})); // the model's order
        QVERIFY(strokes[0].highlighted); // into the selected
        QVERIFY(!strokes[1].highlighted);
        QVERIFY(strokes[2].highlighted); // out of the selected
        QCOMPARE(strokes[0].lineWidth(), 3.4);
        QCOMPARE(strokes[0].strokeOpacity(), 0.92);
        QCOMPARE(strokes[1].lineWidth(), 2.4);
        QCOMPARE(strokes[1].strokeOpacity(), 0.72);
        QVERIFY(strokes[1].tangent);
        QCOMPARE(strokes[1].color(), QColor::fromRgbF(0.67f, 0.27f, 0.2f));
        QVERIFY(!strokes[3].tangent); // no edge type draws as a follow-up
        QCOMPARE(strokes[3].color(), QColor::fromRgbF(0.12f, 0.46f, 0.92f));
        // A collapsed 2 hides 4 and so the edge into it; 2 keeps its incoming edge.
        auto visible = canvasLayerPlacement::visibleNodes(arrangement.nodes, qs, {uuidN(2)});
        // The struct holds a pointer, so the next call reads the filtered nodes without building
        // new inputs. Edges into 2, 3 and 6 remain.
        in.nodes = &visible;
        QCOMPARE(canvasEdgeGeometry::strokes(in).size(), 3);
    }

    // Large notebooks are worked out in runs side by side: the curves must come out as one pass
    // would make them, in the questions' order, none lost or doubled at a run's edge.
    void edgesOfManyQuestionsComeInTheirOrder_data()
    {
        QTest::addColumn<int>("questions");
        QTest::newRow("one run") << 16383;
        QTest::newRow("two runs") << 16384;
        QTest::newRow("uneven runs") << 50001;
    }
    void edgesOfManyQuestionsComeInTheirOrder()
    {
        QFETCH(int, questions);
        QList<CanvasQuestion> qs;
        qs.reserve(questions);
        for (int n = 1; n <= questions; ++n) {
            // Trees of three children each; every 97th points at a question not loaded (no curve).
            std::optional<int> parent;
            // Without the exceptions, the children of p are 3p − 1, 3p and 3p + 1: 5, 6 and 7 all
            // give 2. A parent's number is smaller than its child's, so no cycle arises. Every n
            // with n % 50 = 1 is a root, and questions + n lies beyond the last question, so it
            // cannot be found.
            if (n % 50 != 1)
                parent = n % 97 == 0 ? questions + n : (n + 1) / 3;
            qs.append(makeQuestion(n, CanvasAnswerStatus::ready, parent,
                                   n % 5 == 0 ? CanvasEdgeType::tangent : CanvasEdgeType::followup));
        }
        const auto parents = CanvasLayoutAlgorithm::parentMap(qs);
        const auto arrangement = CanvasLayoutAlgorithm::arrange(qs);
        canvasEdgeGeometry::Inputs in{&qs, &parents, &arrangement.nodes, &arrangement.directions,
                                      layerGeometryViewport(0, 0, 1), uuidN(3), {}};
        QList<CanvasEdgeStroke> oneByOne;
        // The single-question function gives the reference result, one question after another in
        // list order; it returns nothing for roots and for parents that are not loaded.
        for (const CanvasQuestion& q : std::as_const(qs))
            if (const auto stroke = canvasEdgeGeometry::stroke(in, q))
                oneByOne.append(*stroke);
        // Makes sure that questions were really skipped, or the merge would be tested without
        // gaps. For 16383 questions there are 328 roots, so at most 16055 strokes, under the limit
        // of 16383 − 273 = 16110.
        QVERIFY(oneByOne.size() < questions - questions / 60);
        const QList<CanvasEdgeStroke> all = canvasEdgeGeometry::strokes(in);
        // The sizes have to agree before the loop, which indexes both lists by the same position.
        // A lost or doubled stroke would shift those after it.
        QCOMPARE(all.size(), oneByOne.size());
        for (qsizetype i = 0; i < all.size(); ++i) {
            QCOMPARE(all[i].childID, oneByOne[i].childID);
            QCOMPARE(all[i].start, oneByOne[i].start);
            QCOMPARE(all[i].end, oneByOne[i].end);
            QCOMPARE(all[i].tangent, oneByOne[i].tangent);
            QCOMPARE(all[i].highlighted, oneByOne[i].highlighted);
        }
    }

    // A card at x 400 would span 116.25 to 283.75 on screen, inside the expanded card that reaches
    // to 300, so its end is moved out to 480, 180 points from the expanded edge. At x 2000 its
    // near edge is at 916.25, already beyond 480, and stays. The left tree mirrors this.
    void edgesInFocusKeepClear_data()
    {
        QTest::addColumn<int>("expanded");
        QTest::addColumn<double>("direction");
        QTest::addColumn<double>("otherX"); // the other end's card centre, canvas units
        QTest::addColumn<QPointF>("start");
        QTest::addColumn<QPointF>("end");
        // zoom 0.5, offset 0. Expanded card 1200 × 710 at (0, 0): screen x −300…300, mid-height 0.
        // The other card 335 × 130 → 167.5 × 65 on screen, mid-height = 0.5 × its y (here 40 → 20).
        QTest::newRow("parent expanded, child too close moves out")
            << 1 << 1.0 << 400.0 << QPointF(300, 0) << QPointF(480, 20);
        QTest::newRow("parent expanded, child far keeps its place")
            << 1 << 1.0 << 2000.0 << QPointF(300, 0) << QPointF(1000 - 83.75, 20);
        QTest::newRow("child expanded, parent too close moves out")
            << 2 << 1.0 << -400.0 << QPointF(-480, 20) << QPointF(-300, 0);
        QTest::newRow("left tree, parent expanded") << 1 << -1.0 << -400.0 << QPointF(-300, 0) << QPointF(-480, 20);
        QTest::newRow("left tree, child expanded") << 2 << -1.0 << 400.0 << QPointF(480, 20) << QPointF(300, 0);
    }
    void edgesInFocusKeepClear()
    {
        QFETCH(int, expanded);
        QFETCH(double, direction);
        QFETCH(double, otherX);
        QFETCH(QPointF, start);
        QFETCH(QPointF, end);
        const QList<CanvasQuestion> qs{makeQuestion(1), makeQuestion(2, CanvasAnswerStatus::ready, 1),
                                       makeQuestion(3, CanvasAnswerStatus::ready, 1)};
        const auto parents = CanvasLayoutAlgorithm::parentMap(qs);
        // The expanded question sits at the origin in both cases; the other one of the pair takes
        // the row's x.
        const int other = expanded == 1 ? 2 : 1;
        QHash<QUuid, CanvasNodeLayout> nodes{{uuidN(expanded), layerGeometryNode(expanded, 0, 0, true)},
                                             {uuidN(other), layerGeometryNode(other, otherX, 40)},
                                             {uuidN(3), layerGeometryNode(3, 0, 900)}};
        QHash<QUuid, double> directions{{uuidN(1), direction}, {uuidN(2), direction}, {uuidN(3), direction}};
        // The last field names the expanded question, which turns on both the filtering of pairs
        // and the moving of ends.
        canvasEdgeGeometry::Inputs in{&qs, &parents, &nodes, &directions, layerGeometryViewport(0, 0, 0.5), {},
                                      uuidN(expanded)};
        const auto strokes = canvasEdgeGeometry::strokes(in);
        // Only the pairs that contain the expanded question: with 2 expanded, 1 ─ 3 is not drawn.
        QCOMPARE(strokes.size(), expanded == 1 ? 2 : 1);
        // The stroke between 1 and 2 comes first because 2 precedes 3 in the list. When 1 is
        // expanded, the second stroke is the one to 3 and its ends are not compared.
        QCOMPARE(strokes[0].start, start);
        QCOMPARE(strokes[0].end, end);
    }

    // The curve is the cubic from start to end with both control points at the middle x. A
    // position on it is a parameter from 0 to 1, not a share of its length, and visibleSpan
    // returns the range of that parameter inside a rectangle.
    void curvePiecesCoverWhatIsExposed()
    {
        using namespace canvasEdgeGeometry;
        const QPointF start(0, 0), end(100, 1000);
        // The part above y = 100 of a curve that runs down a thousand points.
        const auto span = visibleSpan(start, end, QRectF(-10, -10, 200, 110));
        QVERIFY(span);
        QCOMPARE(span->from, 0.0);
        QVERIFY(qAbs(curvePoint(start, end, span->to).y() - 100) < 1e-6);
        // A piece is the same curve: its own midpoint lies on the whole curve.
        const auto piece = curvePiece(start, end, 0.2, 0.7);
        QVERIFY(QLineF(piece[0], curvePoint(start, end, 0.2)).length() < 1e-9);
        QVERIFY(QLineF(piece[3], curvePoint(start, end, 0.7)).length() < 1e-9);
        // This is the cubic's value at its own parameter 0.5. For the piece from 0.2 to 0.7, that
        // corresponds to 0.45 on the whole curve.
        const QPointF mid = (piece[0] + 3 * piece[1] + 3 * piece[2] + piece[3]) / 8;
        QVERIFY(QLineF(mid, curvePoint(start, end, 0.45)).length() < 1e-9);
        // Its ends match the drawn cubic's.
        CanvasEdgeStroke stroke;
        stroke.start = start;
        stroke.end = end;
        // The piece from 0 to 1 must give back the control points of the stroke, so that exposed
        // pieces and the full drawing follow one line.
        const auto whole = curvePiece(start, end, 0, 1);
        QVERIFY(QLineF(whole[1], stroke.firstControl()).length() < 1e-9);
        QVERIFY(QLineF(whole[2], stroke.secondControl()).length() < 1e-9);
        // Upward and leftward curves too; a rectangle beside the curve shows none of it.
        const auto back = visibleSpan({100, 1000}, {0, 0}, QRectF(-10, -10, 200, 110));
        QVERIFY(back && qAbs(back->to - 1) < 1e-12);
        // One rectangle lies to the right of the curve and the other below its end at y = 1000;
        // both give an empty result, not a span of zero length.
        QVERIFY(!visibleSpan(start, end, QRectF(500, 0, 50, 50)));
        QVERIFY(!visibleSpan(start, end, QRectF(-10, 1100, 200, 50)));
        // Between ends of equal height the curve is a straight horizontal run, so its length is
        // the distance of 100.
        QVERIFY(qAbs(curveLength({0, 0}, {100, 0}, 1) - 100) < 1e-9);
    }

    // A junction belongs to a question that has children, and stands at the middle of the card's
    // outer edge. Questions 3 and 5 are leaves, and naming itself as parent does not give 6 a
    // child.
    void junctionAnchors()
    {
        // 1 ─ 2 ─ 3 on the right; 4 ─ 5 on the left; 6 names itself as parent.
        QList<CanvasQuestion> qs{makeQuestion(1), makeQuestion(2, CanvasAnswerStatus::ready, 1),
                                 makeQuestion(3, CanvasAnswerStatus::ready, 2), makeQuestion(4),
                                 makeQuestion(5, CanvasAnswerStatus::ready, 4), makeQuestion(6, CanvasAnswerStatus::ready, 6)};
        QHash<QUuid, CanvasNodeLayout> nodes;
        for (int n = 1; n <= 6; ++n)
            nodes.insert(uuidN(n), layerGeometryNode(n, n * 100, n * 10));
        QHash<QUuid, double> directions{{uuidN(1), 1}, {uuidN(2), 1}, {uuidN(4), -1}, {uuidN(5), -1}};
        const auto js = canvasControlPlacement::junctions(qs, nodes, directions, {uuidN(2)});
        QCOMPARE(js.size(), 3);
        // The last value tells whether the branch is collapsed. Anchors are in world units: 100 +
        // 167.5 = 267.5 on the right, and 400 − 167.5 = 232.5 on the left.
        QCOMPARE(js[0], (canvasControlPlacement::Junction{uuidN(1), {100 + 167.5, 10}, false}));
        QCOMPARE(js[1], (canvasControlPlacement::Junction{uuidN(2), {200 + 167.5, 20}, true}));
        QCOMPARE(js[2], (canvasControlPlacement::Junction{uuidN(4), {400 - 167.5, 40}, false}));
        // An empty map puts every junction on the right; a hidden question gets none.
        nodes.remove(uuidN(2));
        const auto right = canvasControlPlacement::junctions(qs, nodes, {}, {});
        QCOMPARE(right.size(), 2);
        QCOMPARE(right[1].anchor.x, 400 + 167.5);
        QCOMPARE(canvasControlPlacement::junctionHelpText(true), QStringLiteral("Expand child branches"));
        QCOMPARE(canvasControlPlacement::junctionHelpText(false), QStringLiteral("Collapse child branches"));
        // The text names the action a press would perform, not the present state: a collapsed
        // branch reads Expand.
        QCOMPARE(canvasControlPlacement::junctionAccessibilityLabel(true, "Why?"), QStringLiteral("Expand children of Why?"));
        QCOMPARE(canvasControlPlacement::junctionSymbol(true), QStringLiteral("plus"));
        QCOMPARE(canvasControlPlacement::junctionSymbol(false), QStringLiteral("minus"));
    }

    // The parent button stands on the side toward the parent, the child control on the side the
    // tree grows to, and the arrows point outward. Each is 322 from the card's centre, so a left
    // tree swaps both places and symbols.
    void navigationPlacement_data()
    {
        QTest::addColumn<double>("direction");
        QTest::addColumn<QPointF>("parentCenter");
        QTest::addColumn<QPointF>("childCenter");
        QTest::addColumn<QString>("parentSymbol");
        QTest::addColumn<QString>("childSymbol");
        // Node at (100, 50), zoom 0.5, offset (10, 20): centre (60, 45); reach 1200 × 0.5 / 2 + 22 = 322.
        QTest::newRow("right tree") << 1.0 << QPointF(60 - 322, 45) << QPointF(60 + 322, 45) << "arrow.left"
                                    << "arrow.right";
        QTest::newRow("left tree") << -1.0 << QPointF(60 + 322, 45) << QPointF(60 - 322, 45) << "arrow.right"
                                   << "arrow.left";
    }
    void navigationPlacement()
    {
        QFETCH(double, direction);
        QFETCH(QPointF, parentCenter);
        QFETCH(QPointF, childCenter);
        QFETCH(QString, parentSymbol);
        QFETCH(QString, childSymbol);
        const QList<CanvasQuestion> qs{makeQuestion(1), makeQuestion(2, CanvasAnswerStatus::ready, 1),
                                       makeQuestion(3, CanvasAnswerStatus::ready, 2)};
        // Only the expanded question has a node, as in focus. Parent and child are still found,
        // because they come from the list of questions.
        const QHash<QUuid, CanvasNodeLayout> nodes{{uuidN(2), layerGeometryNode(2, 100, 50, true)}};
        const auto nav = canvasControlPlacement::navigation(qs, nodes, {{uuidN(2), direction}}, uuidN(2),
                                                            layerGeometryViewport(10, 20, 0.5));
        QVERIFY(nav);
        QCOMPARE(nav->parentCenter, parentCenter);
        QCOMPARE(nav->childCenter, childCenter);
        QCOMPARE(nav->parentSymbol(), parentSymbol);
        QCOMPARE(nav->childSymbol(), childSymbol);
        QCOMPARE(nav->parent->id, uuidN(1));
        QCOMPARE(nav->parentHelpText(), QStringLiteral("Back to parent: Question 1"));
        QCOMPARE(nav->childHelpText(), QStringLiteral("Open child: Question 3"));
        // The menu is aligned by side as well, so the direction reaches the menu's configuration
        // and not just the button's position.
        QCOMPARE(nav->childMenu().menuAlignment,
                 direction > 0 ? TovanDropdownMenuAlignment::trailing : TovanDropdownMenuAlignment::leading);
    }

    // No result at all means that there is no expanded card to stand beside. A result with an
    // empty parent or without children means that the card is there but lacks that control.
    void navigationPresence()
    {
        const QList<CanvasQuestion> qs{makeQuestion(1), makeQuestion(2, CanvasAnswerStatus::ready, 77)};
        QHash<QUuid, CanvasNodeLayout> nodes{{uuidN(1), layerGeometryNode(1, 0, 0, true)},
                                             {uuidN(2), layerGeometryNode(2, 0, 0, true)}};
        const CanvasViewport v = layerGeometryViewport(0, 0, 1);
        QVERIFY(!canvasControlPlacement::navigation(qs, nodes, {}, std::nullopt, v)); // nothing expanded
        QVERIFY(!canvasControlPlacement::navigation(qs, {}, {}, uuidN(1), v));        // no visible node
        const auto root = canvasControlPlacement::navigation(qs, nodes, {}, uuidN(1), v);
        QVERIFY(root && !root->parent && root->children.isEmpty()); // a root without children: neither
        const auto orphan = canvasControlPlacement::navigation(qs, nodes, {}, uuidN(2), v);
        QVERIFY(orphan && !orphan->parent); // its parent is not loaded
        // With no direction known, the side falls back to 1, the right, as it does for edges and
        // junctions.
        QCOMPARE(orphan->side, 1.0);        // empty map: a tree on the right
    }

    // The tangent comes before the follow-ups although it was created last; within the follow-ups,
    // 3 stays before 4.
    void navigationOptions()
    {
        // A tangent and two follow-ups (one without edge type), created 3, 4, 5 after the parent.
        QList<CanvasQuestion> qs{makeQuestion(1), makeQuestion(3, CanvasAnswerStatus::ready, 1),
                                 makeQuestion(4, CanvasAnswerStatus::ready, 1),
                                 makeQuestion(5, CanvasAnswerStatus::ready, 1, CanvasEdgeType::tangent)};
        // Index 2 is question 4. Without an edge type it has to be listed and coloured as a
        // follow-up.
        qs[2].edgeType.reset();
        const QHash<QUuid, CanvasNodeLayout> nodes{{uuidN(1), layerGeometryNode(1, 0, 0, true)}};
        const auto nav = canvasControlPlacement::navigation(qs, nodes, {}, uuidN(1), layerGeometryViewport(0, 0, 1));
        QVERIFY(nav);
        // With several children the text gives their number; with a single child it names the
        // question instead.
        QCOMPARE(nav->childHelpText(), QStringLiteral("Open a child question (3)"));
        const TovanDropdownMenuConfiguration menu = nav->childMenu();
        QCOMPARE(menu.options.size(), 3);
        // An option's ID is the question's ID as text, which is how a choice in the menu is led
        // back to a question.
        QCOMPARE(menu.options[0].id, uuidTextN(5));
        QCOMPARE(menu.options[0].symbol, QStringLiteral("arrow.triangle.branch"));
        QCOMPARE(menu.options[0].accent, TovanDropdownAccent::red);
        QCOMPARE(menu.options[1].id, uuidTextN(3));
        QCOMPARE(menu.options[1].symbol, QStringLiteral("arrow.turn.down.right"));
        QCOMPARE(menu.options[1].accent, TovanDropdownAccent::blue);
        QCOMPARE(menu.options[2].title, QStringLiteral("Question 4"));
        QCOMPARE(menu.options[2].accent, TovanDropdownAccent::blue);
        QVERIFY(!menu.options[0].detail);
        QVERIFY(menu.options[0].isEnabled);
        QCOMPARE(menu.title, QString());
        QCOMPARE(menu.triggerSymbol, QStringLiteral("arrow.right"));
        // The menu performs an action and holds no choice: nothing is marked as selected, there is
        // nothing to clear, and it closes once an option is taken.
        QVERIFY(menu.selectedIDs.isEmpty());
        QVERIFY(!menu.clearOption);
        QVERIFY(!menu.allowsMultipleSelection);
        QVERIFY(menu.closesOnSelection);
        QCOMPARE(menu.maximumVisibleRows, 8);
        QCOMPARE(menu.triggerAppearance, TovanDropdownTriggerAppearance::symbolOnly());
        QCOMPARE(menu.preferredMenuWidth, 320.0);
        QCOMPARE(menu.preferredRowHeight, 40.0);
        QCOMPARE(menu.menuOuterPadding, 4.0);
        QCOMPARE(menu.menuPlacement, TovanDropdownMenuPlacement::automatic);
        QCOMPARE(menu.accessibilityLabel, QStringLiteral("Open child question"));

        // The reverse of the option ID. QUuid itself also reads the form with braces, so the
        // rejection below shows that the function accepts the exact option text and not whatever
        // QUuid can parse.
        QCOMPARE(canvasControlPlacement::childOptionQuestion(uuidTextN(3)), std::optional(uuidN(3)));
        QCOMPARE(canvasControlPlacement::childOptionQuestion(std::nullopt), std::nullopt);
        QCOMPARE(canvasControlPlacement::childOptionQuestion(QStringLiteral("{") + uuidTextN(3) + "}"), std::nullopt);
        QCOMPARE(canvasControlPlacement::childOptionQuestion(QStringLiteral("three")), std::nullopt);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included after
// the class, as the next line does.
TOVAN_TEST(CanvasLayerGeometryTest)
#include "tst_CanvasLayerGeometry.moc"
