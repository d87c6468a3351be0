/*
 * Checks the zoom arithmetic of the canvas and the queries that walk its tree of questions. The
 * zoom cases run CanvasViewport::zoomBy against a table and test the mapping from world to view
 * points. The tree cases build short lists of questions in which a small integer stands for an id,
 * then compare what CanvasLayoutAlgorithm returns: as a list where order counts, as a set where it
 * does not. Each slot builds its own data, so none relies on another having run. Cycles, absent
 * parents and unknown ids are ordinary inputs here with fixed results.
 */
#include "CanvasFixtures.h"
#include "TestRegistry.h"

#include "canvas/model/CanvasLayoutAlgorithm.h"
#include "canvas/model/CanvasViewport.h"

#include <QTest>
#include <cmath>
#include <limits>

using namespace tovan;
using namespace tovan::test;

namespace {

using Edge = CanvasEdgeType;
using L = CanvasLayoutAlgorithm;

// The value t serves as the creation time by which the tests expect siblings to be ordered. A
// parent may be given without an edge type, and such a question still counts as a child: see
// question 6 under question 2 in childrenListTangentsFirst.
CanvasQuestion canvasTreeQueriesQ(int n, qint64 t, std::optional<int> parent = std::nullopt, std::optional<Edge> edge = std::nullopt)
{
    return makeQuestion(n, t, parent, edge);
}

// For queries whose result has no order; idList is the counterpart that also pins down order and
// repeats.
QSet<QUuid> idSet(std::initializer_list<int> ns)
{
    QSet<QUuid> out;
    for (int n : ns)
        out.insert(uuidN(n));
    return out;
}

QList<QUuid> idsOf(const QList<CanvasQuestion>& questions)
{
    QList<QUuid> out;
    for (const auto& question : questions)
        out << question.id;
    return out;
}

QList<QUuid> idList(std::initializer_list<int> ns)
{
    QList<QUuid> out;
    for (int n : ns)
        out << uuidN(n);
    return out;
}

} // namespace

// Qt Test runs the private slots. A slot ending in _data fills the table for the slot of the same
// name, which then runs once per row, and the names and types in QFETCH must match those in
// addColumn or the row fails.
class CanvasTreeQueriesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void zoom_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QPointF>("offset");
        QTest::addColumn<double>("factor");
        QTest::addColumn<QPointF>("anchor");
        QTest::addColumn<double>("expectedZoom");
        QTest::addColumn<QPointF>("expectedOffset");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        // The product of zoom and factor is held between 0.3 and 2.2: here 1.0 * 10 = 10 becomes
        // 2.2, and in the next row 0.01 becomes 0.3.
        QTest::newRow("clamped high") << 1.0 << QPointF(0, 0) << 10.0 << QPointF(0, 0) << 2.2 << QPointF(0, 0);
        QTest::newRow("clamped low") << 1.0 << QPointF(0, 0) << 0.01 << QPointF(0, 0) << 0.3 << QPointF(0, 0);
        // The offset must follow the zoom actually reached, not the factor asked for. 2.2 * 1.5 is
        // cut back to 2.2, the ratio is 1, and the view stays put although the anchor is far away.
        QTest::newRow("at the top already") << 2.2 << QPointF(5, 7) << 1.5 << QPointF(100, 100) << 2.2 << QPointF(5, 7);
        // The new offset is anchor - (anchor - offset) * newZoom / oldZoom, so x is 100 - 100 * 2
        // = -100 and y is 50 - 50 * 2 = -50. The next row is the exact way back.
        QTest::newRow("about an anchor") << 1.0 << QPointF(0, 0) << 2.0 << QPointF(100, 50) << 2.0 << QPointF(-100, -50);
        QTest::newRow("out about an anchor") << 2.0 << QPointF(-100, -50) << 0.5 << QPointF(100, 50) << 1.0
                                             << QPointF(0, 0);
        // A product that is NaN falls to the lower limit, and the offset still follows the anchor:
        // 110 - (110 - 10) * 0.3 = 80.
        QTest::newRow("NaN factor") << 1.0 << QPointF(10, 10) << nan << QPointF(110, 10) << 0.3 << QPointF(80, 10);
        QTest::newRow("infinite factor") << 1.0 << QPointF(0, 0) << inf << QPointF(0, 0) << 2.2 << QPointF(0, 0);
        // Zero times infinity is NaN, which again ends at 0.3. With an old zoom of 0 or NaN there
        // is no usable ratio, so this row and the two after it keep the offset as it was.
        QTest::newRow("zero times infinity") << 0.0 << QPointF(3, 4) << inf << QPointF(0, 0) << 0.3 << QPointF(3, 4);
        QTest::newRow("NaN zoom") << nan << QPointF(3, 4) << 2.0 << QPointF(50, 50) << 0.3 << QPointF(3, 4);
        QTest::newRow("zero zoom") << 0.0 << QPointF(3, 4) << 2.0 << QPointF(50, 50) << 0.3 << QPointF(3, 4);
    }
    void zoom()
    {
        QFETCH(double, zoom);
        QFETCH(QPointF, offset);
        QFETCH(double, factor);
        QFETCH(QPointF, anchor);
        QFETCH(double, expectedZoom);
        QFETCH(QPointF, expectedOffset);
        CanvasViewport v{{offset.x(), offset.y()}, zoom};
        v.zoomBy(factor, anchor);
        QCOMPARE(v.zoom, expectedZoom);
        // QCOMPARE allows doubles a relative error only, so the rows that expect 0 need an exact
        // zero.
        QCOMPARE(v.offset.x, expectedOffset.x());
        QCOMPARE(v.offset.y, expectedOffset.y());
        QVERIFY(std::isfinite(v.offset.x) && std::isfinite(v.offset.y));
    }

    void zoomKeepsTheAnchoredWorldPoint()
    {
        CanvasViewport v;
        v.zoomBy(2, QPointF(100, 50));
        // Starting from the default viewport, the anchor is the world point (100, 50) as well as
        // the view point, so it must still map to itself after the zoom.
        QCOMPARE(v.viewPoint({100, 50}), QPointF(100, 50));
        v.zoomBy(0.7, QPointF(-30, 12));
        // Undoes view = world * zoom + offset by hand, so viewPoint has to be exactly that mapping
        // for the point to come back.
        const QPointF again = v.viewPoint({(-30 - v.offset.x) / v.zoom, (12 - v.offset.y) / v.zoom});
        QCOMPARE(again, QPointF(-30, 12));
    }

    void childrenListTangentsFirst()
    {
        const QList<CanvasQuestion> list{canvasTreeQueriesQ(1, 0), canvasTreeQueriesQ(2, 1, 1, Edge::followup), canvasTreeQueriesQ(3, 2, 1, Edge::tangent),
                                         canvasTreeQueriesQ(4, 3, 1, Edge::tangent), canvasTreeQueriesQ(5, 0, 1, Edge::followup), canvasTreeQueriesQ(6, 9, 2)};
        // Tangents 3 and 4 lead, although follow-up 5 was created before both. Within each group
        // creation time decides, which puts 5 (time 0) ahead of 2 (time 1).
        QCOMPARE(idsOf(L::children(uuidN(1), list)), idList({3, 4, 5, 2}));
        QCOMPARE(idsOf(L::children(uuidN(2), list)), idList({6}));
        QVERIFY(L::children(uuidN(99), list).isEmpty());
        // Equal times by id text.
        QCOMPARE(idsOf(L::children(uuidN(1), {canvasTreeQueriesQ(8, 1, 1, Edge::followup), canvasTreeQueriesQ(7, 1, 1, Edge::followup)})), idList({7, 8}));
    }

    void dependentQuestions()
    {
        // R; F follow-up; T tangent; T2 tangent under T; F2 follow-up under T2.
        const QList<CanvasQuestion> list{canvasTreeQueriesQ(1, 0), canvasTreeQueriesQ(2, 1, 1, Edge::followup), canvasTreeQueriesQ(3, 2, 1, Edge::tangent),
                                         canvasTreeQueriesQ(4, 3, 3, Edge::tangent), canvasTreeQueriesQ(5, 4, 4, Edge::followup)};
        // Direct children count whatever their edge, but deeper down only follow-ups do. Tangent 4
        // is therefore left out, yet the walk still passes through it and finds follow-up 5.
        QCOMPARE(L::descendantIDs(uuidN(1), list), idSet({2, 3, 5}));
        QCOMPARE(L::descendantIDs(uuidN(3), list), idSet({4, 5}));
        QVERIFY(L::descendantIDs(uuidN(99), list).isEmpty());
        // A raw cycle ends the walk.
        const QList<CanvasQuestion> cycle{canvasTreeQueriesQ(1, 0, 2, Edge::followup), canvasTreeQueriesQ(2, 1, 1, Edge::followup)};
        // The starting question is not its own descendant, even when the cycle leads back to it.
        QCOMPARE(L::descendantIDs(uuidN(1), cycle), idSet({2}));
    }

    void ancestorPaths()
    {
        const QList<CanvasQuestion> list{canvasTreeQueriesQ(1, 0), canvasTreeQueriesQ(2, 1, 1, Edge::followup), canvasTreeQueriesQ(3, 2, 2, Edge::tangent), canvasTreeQueriesQ(4, 3, 77)};
        QCOMPARE(idsOf(L::ancestorPath(uuidN(1), list)), idList({1}));
        QCOMPARE(idsOf(L::ancestorPath(uuidN(3), list)), idList({1, 2, 3}));
        // Parent 77 is not in the list, so the path starts at the question itself. Paths run from
        // the top down and include the question asked about.
        QCOMPARE(idsOf(L::ancestorPath(uuidN(4), list)), idList({4}));
        QVERIFY(L::ancestorPath(uuidN(99), list).isEmpty());
        const QList<CanvasQuestion> mutual{canvasTreeQueriesQ(1, 0, 2, Edge::followup), canvasTreeQueriesQ(2, 1, 1, Edge::followup)};
        // The walk up from 1 reaches 2, meets 1 again and stops, so each question appears once.
        QCOMPARE(idsOf(L::ancestorPath(uuidN(1), mutual)), idList({2, 1}));
    }

    void subtrees()
    {
        const QList<CanvasQuestion> list{canvasTreeQueriesQ(1, 0), canvasTreeQueriesQ(2, 1, 1, Edge::followup), canvasTreeQueriesQ(3, 2, 1, Edge::tangent),
                                         canvasTreeQueriesQ(4, 3, 2, Edge::followup), canvasTreeQueriesQ(5, 4)};
        QCOMPARE(L::subtreeIDs(list, idSet({1})), idSet({2, 3, 4}));
        // A given id is in the result only if it lies below another given id: 2 is there because
        // of 1, while 1 is not. Unlike descendantIDs, tangents count at any depth.
        QCOMPARE(L::subtreeIDs(list, idSet({1, 2})), idSet({2, 3, 4}));
        QCOMPARE(L::subtreeIDs(list, idSet({2, 5})), idSet({4}));
        QVERIFY(L::subtreeIDs(list, idSet({99})).isEmpty());
        QVERIFY(L::subtreeIDs(list, {}).isEmpty());
        QVERIFY(L::subtreeIDs({}, idSet({1})).isEmpty());
        // Over the effective map: a cycle hangs below its earliest member.
        const QList<CanvasQuestion> cycle{canvasTreeQueriesQ(1, 0, 2, Edge::followup), canvasTreeQueriesQ(2, 1, 1, Edge::followup)};
        // Question 1 was created first, so it acts as the root and 2 hangs below it; asking from 2
        // therefore finds nothing.
        QCOMPARE(L::subtreeIDs(cycle, idSet({1})), idSet({2}));
        QVERIFY(L::subtreeIDs(cycle, idSet({2})).isEmpty());
    }

    void starsAndChains_data()
    {
        QTest::addColumn<bool>("star");
        QTest::addColumn<int>("count");
        QTest::newRow("star of 2000") << true << 2000;
        QTest::newRow("chain of 2000") << false << 2000;
    }
    void starsAndChains()
    {
        QFETCH(bool, star);
        QFETCH(int, count);
        QList<CanvasQuestion> list{canvasTreeQueriesQ(1, 0)};
        for (int i = 2; i <= count; ++i)
            list << canvasTreeQueriesQ(i, i, star ? 1 : i - 1, i % 2 ? Edge::tangent : Edge::followup);
        QCOMPARE(L::subtreeIDs(list, idSet({1})).size(), count - 1);
        const auto children = L::children(uuidN(1), list);
        QCOMPARE(children.size(), star ? count - 1 : 1);
        if (star) {
            // All tangents (odd ids) first, then the follow-ups, each in creation order.
            QCOMPARE(children.first().id, uuidN(3));
            // The odd ids from 3 to 1999 are 999 tangents at indices 0 to 998, so the first
            // follow-up, 2, is at index 2000 / 2 - 1 = 999.
            QCOMPARE(children[count / 2 - 1].id, uuidN(2));
            QCOMPARE(children.last().id, uuidN(count));
            QCOMPARE(L::descendantIDs(uuidN(1), list).size(), count - 1);
            QCOMPARE(L::ancestorPath(uuidN(count), list).size(), 2);
        } else {
            // Below the first link only follow-ups count: the even ids from 2.
            QCOMPARE(L::descendantIDs(uuidN(1), list).size(), count / 2);
            // In the chain the last question lies 1999 links below the root, so the path holds all
            // 2000 questions.
            QCOMPARE(L::ancestorPath(uuidN(count), list).size(), count);
        }
        const auto a = L::arrange(list);
        QCOMPARE(a.nodes.size(), count);
        QCOMPARE(a.roots.size(), 1);
    }

    void nextRoot()
    {
        const QList<QUuid> roots = idList({1, 2, 3});
        // The step wraps from the last root to the first. An unknown or absent current root also
        // gives the first, and only an empty list gives no root.
        QCOMPARE(L::nextRoot(roots, uuidN(3)), std::optional(uuidN(1)));
        QCOMPARE(L::nextRoot(roots, uuidN(1)), std::optional(uuidN(2)));
        QCOMPARE(L::nextRoot(roots, uuidN(99)), std::optional(uuidN(1)));
        QCOMPARE(L::nextRoot(roots, std::nullopt), std::optional(uuidN(1)));
        QCOMPARE(L::nextRoot({}, uuidN(1)), std::nullopt);
    }
};

// The moc file has to be included after the class, since a Q_OBJECT class declared in a .cpp file
// gets its meta-object code from there.
TOVAN_TEST(CanvasTreeQueriesTest)
#include "tst_CanvasTreeQueries.moc"
