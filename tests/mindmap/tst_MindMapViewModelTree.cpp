/*
 * Checks the view model's operations on the tree and on the view: child order, collapsing,
 * focusing, revealing, fitting and searching. A test builds a map from short topic specs, calls an
 * operation and compares the presentation, the layout and the viewport that result. The three
 * depend on each other: the presentation decides which nodes the layout holds, and centring needs
 * a node's place in that layout. A viewport maps a map point to the screen as offset + point *
 * zoom, which is how the expected offsets are worked out.
 */
#include "MindMapViewModelRig.h"
#include "TestRegistry.h"

#include "mindmap/model/MindMapFit.h"
#include "mindmap/model/MindMapHoverGeometry.h"

#include <QSignalSpy>
#include <QTest>

using namespace tovan;
using namespace tovan::test;
using namespace tovan::test::mindmap;

namespace tst_mindmapviewmodeltree {

// Turns ids back into the small numbers of the topic specs, in the same order, so that expected
// lists can be written as plain integers.
QList<int> numbers(const QList<QUuid>& list)
{
    QList<int> out;
    for (const QUuid& id : list)
        out.append(numberOf(id));
    return out;
}

// The same for whole principles, for checks on lists that hold the records and not just their ids.
QList<int> numbers(const QList<CanvasPrinciple>& list)
{
    QList<int> out;
    for (const CanvasPrinciple& p : list)
        out.append(numberOf(p.id));
    return out;
}

// Specs for roots without children, with positions counting from 0: roots(3) gives "1:0", "2:1"
// and "3:2".
QStringList roots(int count)
{
    QStringList out;
    for (int i = 1; i <= count; ++i)
        out << QStringLiteral("%1:%2").arg(i).arg(i - 1);
    return out;
}

} // namespace tst_mindmapviewmodeltree

using namespace tst_mindmapviewmodeltree;

// The view size is an argument of the calls that move the map. Tests in which the zoom beforehand
// matters set it with setViewport first.
class tst_MindMapViewModelTree : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void childrenInPlainStringOrder()
    {
        MindMapRig rig;
        // A spec reads id<parent:position title. Position decides first, so 2 comes last. Titles
        // then compare by character code, which puts capitals first: Alpha, Alpha, Zebra, alpha,
        // zeta. 4 and 6 are equal in both and come out as 4, 6.
        auto& model = rig.make(QStringList{"1", "2<1:1 b", "3<1:0 zeta", "4<1:0 Alpha", "5<1:0 alpha", "6<1:0 Alpha",
                                           "7<1:0 Zebra", "8"});
        QCOMPARE(numbers(model.children(pid(1))), (QList<int>{4, 6, 7, 5, 3, 2}));
        QVERIFY(model.children(pid(8)).isEmpty());
        QVERIFY(model.hasChildren(pid(1)));
        QVERIFY(!model.hasChildren(pid(8)));
    }

    void hiddenDescendants()
    {
        MindMapRig rig;
        // Below 1 lie 2 and its children 3 and 4, three in all. The hidden count stays 0 until 1
        // is collapsed, whereas descendantCount does not depend on that.
        auto& model = rig.make(QStringList{"1", "2<1", "3<2", "4<2", "5"});
        QCOMPARE(model.hiddenDescendantCount(pid(1)), 0);
        QCOMPARE(model.descendantCount(pid(1)), 3);
        model.toggleCollapsed(pid(1), false);
        QCOMPARE(model.hiddenDescendantCount(pid(1)), 3);
        QCOMPARE(model.hiddenDescendantCount(pid(5)), 0);
        QVERIFY(model.isPresentationSavePending());
    }

    void toggleWithAndWithoutTheSubtree()
    {
        MindMapRig rig;
        MindMapPresentationState stored;
        stored.collapsedNodeIDs = ids({3});
        rig.storePresentation(stored);
        auto& model = rig.make(QStringList{"1", "2<1", "3<2", "4<3"});
        // 1 is open, so the toggle collapses it and everything below it, the leaf 4 included. The
        // direction comes from 1 alone and not from 3, which was collapsed already.
        model.toggleCollapsed(pid(1), true);
        QCOMPARE(model.presentation().collapsedNodeIDs, ids({1, 2, 3, 4}));
        // Without the subtree only 1 leaves the set, so its descendants keep their own state and 2
        // shows up still collapsed.
        model.toggleCollapsed(pid(1), false);
        QCOMPARE(model.presentation().collapsedNodeIDs, ids({2, 3, 4}));
        // Puts 1 back, so that the next toggle finds it collapsed and opens the whole subtree.
        model.toggleCollapsed(pid(1), false);
        model.toggleCollapsed(pid(1), true);
        QVERIFY(model.presentation().collapsedNodeIDs.isEmpty());
        QCOMPARE(model.layout().points.size(), 4);
    }

    void collapseAndExpandAll()
    {
        MindMapRig rig;
        MindMapPresentationState stored;
        stored.selectedNodeID = pid(3);
        stored.focusedBranchID = pid(1);
        rig.storePresentation(stored);
        auto& model = rig.make(QStringList{"1", "2<1", "3<2", "4"});
        QVERIFY(!model.allBranchesCollapsed());
        model.collapseAll();
        // Only nodes with children are entered: 1 and 2, but not the leaves 3 and 4.
        QCOMPARE(model.presentation().collapsedNodeIDs, ids({1, 2}));
        QVERIFY(model.allBranchesCollapsed());
        // Selection and focus survive even though node 3 is now hidden under its collapsed
        // ancestors.
        QCOMPARE(model.presentation().selectedNodeID, pid(3));
        QCOMPARE(model.presentation().focusedBranchID, pid(1));
        model.expandAll();
        QVERIFY(model.presentation().collapsedNodeIDs.isEmpty());
        QVERIFY(!model.allBranchesCollapsed());
    }

    // A search result revealed deep in a branch moves the root off screen; "Collapse all" then
    // brings the root back to the view (without selecting it), and leaves a root in view alone.
    void collapseAllKeepsTheRootInView()
    {
        MindMapRig rig;
        // A chain of seven levels puts 7 far from its root 1, and 8 is a second root without
        // children.
        auto& model = rig.make(QStringList{"1", "2<1", "3<2", "4<3", "5<4", "6<5", "7<6", "8"});
        const QSizeF view(800, 600);
        // Reads the layout and the viewport anew on each call, so it can be asked again after
        // every step.
        const auto rootInView = [&] {
            const QPointF at = model.viewport().viewPoint(model.layout().points.value(pid(1)).anchor);
            return QRectF(QPointF(0, 0), view).contains(at);
        };
        model.fit(view);
        QVERIFY(rootInView());
        const CanvasViewport fitted = model.viewport();
        model.collapseAll(view);
        QCOMPARE(model.viewport(), fitted); // in view already: nothing moves
        // Opens the chain again, so that the reveal below starts from a full layout and has to
        // travel to its deep end.
        model.expandAll();

        model.reveal(pid(7), view);
        QVERIFY(!rootInView());
        model.collapseAll(view);
        QCOMPARE(model.layout().points.size(), 2); // the two roots
        QVERIFY(rootInView());
        // Node 7 stays selected although it is no longer drawn; bringing the root into view does
        // not select the root.
        QCOMPARE(model.presentation().selectedNodeID, pid(7));
    }

    void collapseAllOnAFlatMapCollapsesNothing()
    {
        MindMapRig rig;
        // 3 names a parent that is not in the map, so none of the three nodes has children.
        auto& model = rig.make(QStringList{"1", "2", "3<9"});
        model.collapseAll();
        QVERIFY(model.presentation().collapsedNodeIDs.isEmpty());
        // With no branches at all the answer is false, not a "yes" for want of a counterexample.
        QVERIFY(!model.allBranchesCollapsed());
    }

    void focusingALeafChangesNothing()
    {
        MindMapRig rig;
        auto& model = rig.make(QStringList{"1", "2<1"});
        QSignalSpy presentation(&model, &FirstPrinciplesMindMapViewModel::presentationChanged);
        model.focusBranch(pid(2), {1000, 600});
        // Node 2 has no children, so the call returns without a signal and without scheduling a
        // save.
        QCOMPARE(presentation.size(), 0);
        QVERIFY(!model.isPresentationSavePending());
    }

    void focusingABranch_data()
    {
        QTest::addColumn<double>("zoomBefore");
        QTest::addColumn<double>("zoom");
        QTest::newRow("zoom 1 stays") << 1.0 << 1.0;
        QTest::newRow("a smaller zoom becomes 0.7") << 0.5 << 0.7;
    }
    void focusingABranch()
    {
        QFETCH(double, zoomBefore);
        QFETCH(double, zoom);
        MindMapRig rig;
        auto& model = rig.make(QStringList{"1", "2<1", "3<2", "4"});
        CanvasViewport v;
        v.zoom = zoomBefore;
        model.setViewport(v);
        model.focusBranch(pid(2), {1000, 600});
        QCOMPARE(model.presentation().focusedBranchID, pid(2));
        QCOMPARE(model.presentation().selectedNodeID, pid(2));
        // The focused branch holds 2 and its child 3; root 1 and root 4 are left out.
        QCOMPARE(model.layout().points.size(), 2);
        QCOMPARE(model.viewport().zoom, zoom);
        // In the focused layout node 2 has its anchor at (84, 122), and that point goes to the
        // middle of the view, (500, 300). At zoom 1 the offset is (416, 178), at zoom 0.7 it is
        // (441.2, 214.6).
        QCOMPARE(model.viewport().offset, (CanvasWorldPoint{500 - 84 * zoom, 300 - 122 * zoom}));
        QVERIFY(model.isPresentationSavePending());

        // Brings all four nodes back, but keeps the selection and the zoom the focus had set.
        model.clearFocus();
        QCOMPARE(model.presentation().focusedBranchID, std::nullopt);
        QCOMPARE(model.presentation().selectedNodeID, pid(2));
        QCOMPARE(model.viewport().zoom, zoom);
        QCOMPARE(model.layout().points.size(), 4);
    }

    void revealExpandsTheWayToANode()
    {
        MindMapRig rig;
        MindMapPresentationState stored;
        stored.collapsedNodeIDs = ids({1, 2, 3});
        rig.storePresentation(stored);
        auto& model = rig.make(QStringList{"1", "2<1", "3<2", "4<3", "5"});
        // Opens the ancestors 1 and 2, which is enough to draw 3.
        model.reveal(pid(3), {1000, 600});
        QCOMPARE(model.presentation().collapsedNodeIDs, ids({3})); // its own collapse stays
        model.reveal(pid(4), {1000, 600});
        QVERIFY(model.presentation().collapsedNodeIDs.isEmpty());
        QCOMPARE(model.presentation().selectedNodeID, pid(4));
        QVERIFY(model.layout().points.contains(pid(4)));
        QSignalSpy presentation(&model, &FirstPrinciplesMindMapViewModel::presentationChanged);
        // An id that is not in the map is ignored: no signal and no change of the selection.
        model.reveal(pid(99), {1000, 600});
        QCOMPARE(presentation.size(), 0);
    }

    void revealAndTheFocus_data()
    {
        QTest::addColumn<int>("revealed");
        QTest::addColumn<int>("focusAfter"); // 0: none
        QTest::newRow("a node inside the focused branch keeps it") << 4 << 2;
        QTest::newRow("the focused node itself keeps it") << 2 << 2;
        QTest::newRow("a node outside clears it") << 5 << 0;
        QTest::newRow("an ancestor of the focus clears it") << 1 << 0;
    }
    void revealAndTheFocus()
    {
        QFETCH(int, revealed);
        QFETCH(int, focusAfter);
        MindMapRig rig;
        auto& model = rig.make(QStringList{"1", "2<1", "3<2", "4<3", "5"});
        // The branch holds 2, 3 and 4. A node outside it has no point in the focused layout, so
        // revealing 5 or the ancestor 1 must clear the focus first.
        model.focusBranch(pid(2), {1000, 600});
        model.reveal(pid(revealed), {1000, 600});
        QCOMPARE(model.presentation().focusedBranchID,
                 focusAfter ? std::optional<QUuid>(pid(focusAfter)) : std::nullopt);
        QCOMPARE(model.presentation().selectedNodeID, pid(revealed));
        QVERIFY(model.layout().points.contains(pid(revealed)));
    }

    void revealCentres_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("zoomBefore");
        QTest::addColumn<double>("x"); // where the anchor lands
        QTest::addColumn<double>("zoom");
        QTest::newRow("759 wide: in the middle") << 759.0 << 1.0 << 759 * 0.5 << 1.0;
        // From a width of 760 the node goes to 38 percent of it: 760 * 0.38 = 288.8, while at 759
        // it goes to the middle, 379.5.
        QTest::newRow("760 wide: left of the middle") << 760.0 << 1.0 << 760 * 0.38 << 1.0;
        QTest::newRow("a small zoom becomes 0.82") << 1200.0 << 0.4 << 1200 * 0.38 << 0.82;
        QTest::newRow("a larger zoom stays") << 1200.0 << 1.5 << 1200 * 0.38 << 1.5;
    }
    void revealCentres()
    {
        QFETCH(double, width);
        QFETCH(double, zoomBefore);
        QFETCH(double, x);
        QFETCH(double, zoom);
        MindMapRig rig;
        auto& model = rig.make(QStringList{"1", "2<1", "3<1"});
        CanvasViewport v;
        v.zoom = zoomBefore;
        model.setViewport(v);
        model.reveal(pid(3), {width, 500});
        // Looked up after the reveal, since the anchor has to come from the layout the viewport
        // was centred on.
        const MindMapLayoutPoint point = model.layout().points.value(pid(3));
        QCOMPARE(model.viewport().zoom, zoom);
        QCOMPARE(model.viewport().viewPoint(point.anchor), QPointF(x, 250));
    }

    void centringWaitsForABackgroundLayoutAndYieldsToALaterOne()
    {
        MindMapRig rig;
        // 200 principles are enough for rebuilds to run on a worker, so the layout is not ready
        // when reveal returns.
        QStringList list{"1", "2"};
        for (int i = 3; i <= 200; ++i)
            list << QStringLiteral("%1<%2").arg(i).arg(1 + i % 2);
        MindMapPresentationState stored;
        stored.collapsedNodeIDs = ids({2}); // 3 is under 2, 4 under 1
        rig.storePresentation(stored);
        auto& model = rig.make(list);
        QSignalSpy layouts(&model, &FirstPrinciplesMindMapViewModel::layoutChanged);
        const CanvasViewport before = model.viewport();

        model.reveal(pid(3), {1000, 600});
        QCOMPARE(model.viewport(), before); // not until the layout is there
        QTRY_COMPARE(layouts.size(), 1);
        const MindMapLayoutPoint point = model.layout().points.value(pid(3));
        // 1000 * 0.38 = 380 across and half of 600 down, the same rule as in revealCentres, but
        // applied once the layout has arrived.
        QCOMPARE(model.viewport().viewPoint(point.anchor), QPointF(380, 300));

        const CanvasViewport centred = model.viewport();
        model.reveal(pid(4), {1000, 600});
        model.toggleCollapsed(pid(2), false); // supersedes the reveal's layout
        QTRY_COMPARE(layouts.size(), 2);
        QTest::qWait(50);
        QCOMPARE(layouts.size(), 2);
        // The centring belonged to the layout that was superseded and went with it. The selection
        // was set before that and stays on 4.
        QCOMPARE(model.viewport(), centred);
        QCOMPARE(model.presentation().selectedNodeID, pid(4));
    }

    void fit_data()
    {
        QTest::addColumn<QStringList>("topics");
        QTest::addColumn<QSizeF>("view");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QRectF>("content");
        // One root gives a content height of 244, and each further root adds 168: 3 roots make
        // 580, 12 make 2092 and 40 make 6796.
        QTest::newRow("a small map keeps zoom 1, centred")
            << QStringList{"1"} << QSizeF(800, 600) << 1.0 << QRectF(0, 0, 378, 244);
        // Height decides here: 400 less two margins of 54 leaves 292 for 580 of content, a zoom of
        // about 0.5. In width, 380 is left for 378, which would fit at zoom 1.
        QTest::newRow("500 x 400 has margins 60 and 54")
            << roots(3) << QSizeF(500, 400) << 292.0 / 580.0 << QRectF(0, 0, 378, 580);
        // 1500 less two margins of 130 leaves 1240 for 2092 of content, a zoom of about 0.59.
        QTest::newRow("2000 x 1500 has margins 150 and 130")
            << roots(12) << QSizeF(2000, 1500) << 1240.0 / 2092.0 << QRectF(0, 0, 378, 2092);
        QTest::newRow("a very large map stops at 0.35")
            << roots(40) << QSizeF(800, 600) << 0.35 << QRectF(0, 0, 378, 6796);
    }
    void fit()
    {
        QFETCH(QStringList, topics);
        QFETCH(QSizeF, view);
        QFETCH(double, zoom);
        QFETCH(QRectF, content);
        MindMapRig rig;
        auto& model = rig.make(topics);
        QCOMPARE(model.layout().contentBounds, content);
        model.fit(view);
        QCOMPARE(model.viewport().zoom, zoom);
        // The middle of the content lands in the middle of the view, even at 0.35, where the map
        // is larger than the view.
        QCOMPARE(model.viewport().viewPoint({content.center().x(), content.center().y()}),
                 QPointF(view.width() / 2, view.height() / 2));
        QVERIFY(model.isPresentationSavePending());
    }

    // What floats over the map: where the plain fit puts a concept under a piece, the map moves, and
    // shrinks only as far as it must, to lie inside the view with every concept clear of them all;
    // otherwise the plain fit stands.
    void fitClearOfFloatingPieces_data()
    {
        QTest::addColumn<QStringList>("topics");
        QTest::addColumn<QList<QRectF>>("pieces");
        QTest::addColumn<bool>("plain");
        QTest::addColumn<double>("lowestZoom");
        QTest::addColumn<double>("highestZoom");
        // The plain zoom for three roots in a view 600 high: two margins of 72 leave 456 for 580
        // of content, about 0.79.
        const double plainZoom = 456.0 / 580.0;
        QTest::newRow("no pieces") << roots(3) << QList<QRectF>{} << true << plainZoom << plainZoom;
        QTest::newRow("a piece in an empty corner")
            << roots(3) << QList<QRectF>{{0, 0, 40, 40}} << true << plainZoom << plainZoom;
        // The lowest root's card runs under it: moved aside, the map keeps its zoom.
        QTest::newRow("a legend over the lowest concept")
            << roots(3) << QList<QRectF>{{440, 400, 360, 200}} << false << plainZoom << plainZoom;
        QTest::newRow("a header and a legend")
            << roots(3) << QList<QRectF>{{16, 9, 390, 90}, {440, 400, 360, 200}} << false << plainZoom << plainZoom;
        // Only 272 points of height stay clear below it: the map shrinks to fit them, no further.
        QTest::newRow("a bar over the upper half")
            << roots(3) << QList<QRectF>{{0, 0, 800, 300}} << false << 0.6 << 0.67;
        // At 0.35 the 40 roots are still about 2379 points high. They cannot lie inside 600 points
        // wherever the map is moved, so the plain fit stands.
        QTest::newRow("a map past the smallest zoom stays as it is")
            << roots(40) << QList<QRectF>{{440, 400, 360, 200}} << true << 0.35 << 0.35;
        QTest::newRow("no part of the view is clear")
            << roots(3) << QList<QRectF>{{0, 0, 800, 600}} << true << plainZoom << plainZoom;
    }
    void fitClearOfFloatingPieces()
    {
        QFETCH(QStringList, topics);
        QFETCH(QList<QRectF>, pieces);
        QFETCH(bool, plain);
        QFETCH(double, lowestZoom);
        QFETCH(double, highestZoom);
        MindMapRig rig;
        auto& model = rig.make(topics);
        const QSizeF view(800, 600);
        // The fit without pieces serves as the reference: some rows must end up exactly there, the
        // others must leave it.
        model.fit(view);
        const CanvasViewport plainFit = model.viewport();
        model.fit(view, pieces);
        const double zoom = model.viewport().zoom;
        // The small tolerance absorbs rounding in the computed zoom, as several rows give the same
        // value for both bounds.
        QVERIFY2(zoom >= lowestZoom - 1e-9 && zoom <= highestZoom + 1e-9, qPrintable(QString::number(zoom)));
        if (plain) {
            QCOMPARE(model.viewport(), plainFit);
            return;
        }
        // Makes sure that the row tests something: the plain fit has to put a concept under a
        // piece before moving clear of it means anything.
        QVERIFY(mindMapFit::covers(model.layout(), plainFit, pieces));
        QVERIFY(!mindMapFit::covers(model.layout(), model.viewport(), pieces));
        // Being clear of the pieces is not enough, since a map pushed out of the view would be
        // clear too. Each node's frame must lie wholly inside the view.
        for (const MindMapLayoutPoint& point : model.layout().points)
            QVERIFY(QRectF(QPointF(), view).contains(mindMapHover::nodeScreenFrame(point, model.viewport())));
    }

    void fittingAnEmptyMap()
    {
        MindMapRig rig;
        auto& model = rig.make();
        model.fit({800, 600});
        // With no content to measure, the map's origin goes to the middle of the view, half of 800
        // and half of 600, at zoom 1.
        QCOMPARE(model.viewport(), (CanvasViewport{{400, 300}, 1}));
        QVERIFY(model.isPresentationSavePending());
    }

    void resetView()
    {
        MindMapRig rig;
        auto& empty = rig.make();
        empty.resetView({800, 600});
        QCOMPARE(empty.viewport(), (CanvasViewport{{400, 300}, 1}));
        // On an empty map the reset sets the viewport but schedules no save, unlike fit in the
        // test above.
        QVERIFY(!empty.isPresentationSavePending());

        auto& model = rig.make(QStringList{"1:0", "2:1"});
        CanvasViewport v;
        v.zoom = 2;
        model.setViewport(v);
        // The zoom goes from 2 back to 1. The offset then follows from the target: 32 + 84 = 116
        // across, and 10 + 290 = 300, half the view's height.
        model.resetView({800, 600});
        // The first drawn node, root 2 at (84, 290), lands at x 116 in the middle.
        QCOMPARE(model.viewport(), (CanvasViewport{{32, 10}, 1}));
        QVERIFY(model.isPresentationSavePending());
    }

    void search_data()
    {
        QTest::addColumn<QStringList>("topics"); // "head title|reason"
        QTest::addColumn<QString>("query");
        QTest::addColumn<QList<int>>("expected");
        // Once trimmed the query is empty, and an empty query finds nothing rather than
        // everything.
        QTest::newRow("spaces only find nothing") << QStringList{"1 Cell"} << "  \n " << QList<int>{};
        // The spaces around the query are dropped. 2 and 3 are equal to it and follow their
        // positions; 1 only begins with it and comes last despite position 0.
        QTest::newRow("an exact title ignoring case and accents comes first")
            << QStringList{"1:0 Café basics", "2:1 café", "3:2 CAFE"} << " cafe " << QList<int>{2, 3, 1};
        // "Watershed" begins with the query, "Salt water" only contains it, and this rank counts
        // before the position.
        QTest::newRow("a prefix before a containment")
            << QStringList{"1:0 Salt water", "2:1 Watershed"} << "water" << QList<int>{2, 1};
        QTest::newRow("a match in the reason only comes last")
            << QStringList{"1:0 Osmosis|water moves across", "2:1 Sea water|"} << "water" << QList<int>{2, 1};
        // 2 and 3 share position 0, where the title decides and digits compare as numbers: 9 comes
        // before 10. Item 1 stands at position 1 and so comes last.
        QTest::newRow("equal ranks by position, then title as the locale orders it")
            << QStringList{"1:1 Item 1 x", "2:0 Item 10 x", "3:0 Item 9 x"} << "x" << QList<int>{3, 2, 1};
        QTest::newRow("no match") << QStringList{"1 Cell"} << "membrane" << QList<int>{};
    }
    void search()
    {
        QFETCH(QStringList, topics);
        QFETCH(QString, query);
        QFETCH(QList<int>, expected);
        MindMapRig rig;
        MindMapRig::Data data;
        for (const QString& t : topics) {
            // The text before the first bar is the topic spec, the rest is the reason. A bar at
            // the very end sets an empty reason; without a bar the reason stays as principle made
            // it.
            CanvasPrinciple p = principle(t.section(u'|', 0, 0));
            if (t.contains(u'|'))
                p.reason = t.section(u'|', 1);
            data.topics.append(p);
        }
        auto& model = rig.make(data);
        model.setSearchText(query);
        QCOMPARE(numbers(model.searchResultIDs()), expected);
        // A new query finds results without stepping to one, so the cursor stays at -1.
        QCOMPARE(model.searchCursor(), -1);
    }

    void searchFollowsNewPrinciples()
    {
        MindMapRig rig;
        auto& model = rig.make(QStringList{"1 Cell"});
        QSignalSpy text(&model, &FirstPrinciplesMindMapViewModel::searchTextChanged);
        model.setSearchText(QStringLiteral("cell"));
        // Setting the same text again must not signal a change, hence the count of one.
        model.setSearchText(QStringLiteral("cell"));
        QCOMPARE(text.size(), 1);
        QCOMPARE(numbers(model.searchResultIDs()), QList<int>{1});
        rig.repository.principles.push(reply({"2 Cell wall", "3 Nucleus"}));
        rig.start(model.refresh(false));
        // The results follow the new topics without the text being set again: 1 is gone, and "Cell
        // wall" matches in its place.
        QCOMPARE(numbers(model.searchResultIDs()), QList<int>{2});
        // As many principles, other titles: the search reads the new ones, not those it read before.
        rig.repository.principles.push(reply({"2 Nucleus", "3 Cell membrane"}));
        rig.start(model.refresh(false));
        QCOMPARE(numbers(model.searchResultIDs()), QList<int>{3});
    }
};

TOVAN_TEST(tst_MindMapViewModelTree)
#include "tst_MindMapViewModelTree.moc"
