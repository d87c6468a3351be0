#include "CanvasFixtures.h"
#include "TestRegistry.h"

#include "canvas/model/CanvasLayoutAlgorithm.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>

using namespace tovan;
using namespace tovan::test;

namespace {

using Edge = CanvasEdgeType;
using L = CanvasLayoutAlgorithm;

CanvasQuestion q(int n, qint64 t, std::optional<int> parent = std::nullopt, std::optional<Edge> edge = std::nullopt)
{
    return makeQuestion(n, t, parent, edge);
}

CanvasQuestion saved(CanvasQuestion question, std::optional<double> x, std::optional<double> y)
{
    question.layoutX = x;
    question.layoutY = y;
    return question;
}

struct Expected {
    int n;
    double x, y;
    double direction;
    int branch;
};

void verifyNodes(const L::Arrangement& a, const QList<Expected>& expected)
{
    QCOMPARE(a.nodes.size(), expected.size());
    for (const auto& e : expected) {
        const QUuid id = uuidN(e.n);
        QVERIFY2(a.nodes.contains(id), qPrintable(QString::number(e.n)));
        const auto& node = a.nodes[id];
        QCOMPARE(node.questionID, id);
        QCOMPARE(node.center.x, e.x);
        QCOMPARE(node.center.y, e.y);
        QCOMPARE(a.directions.value(id), e.direction);
        QCOMPARE(node.branchIndex, e.branch);
        QCOMPARE(node.size, QSizeF(335, 130));
    }
}

QList<QUuid> ids(std::initializer_list<int> ns)
{
    QList<QUuid> out;
    for (int n : ns)
        out << uuidN(n);
    return out;
}

void verifySame(const L::Arrangement& a, const L::Arrangement& b)
{
    QCOMPARE(a.nodes, b.nodes);
    QCOMPARE(a.roots, b.roots);
    QCOMPARE(a.notebookSize, b.notebookSize);
    QCOMPARE(a.directions, b.directions);
    QCOMPARE(a.rootAnchors, b.rootAnchors);
}

QList<CanvasQuestion> randomForest(int count, quint32 seed, int savedPercent)
{
    QRandomGenerator rng(seed);
    QList<CanvasQuestion> out;
    for (int i = 1; i <= count; ++i) {
        // Few distinct times, so equal creation times are common.
        const qint64 t = rng.bounded(count / 4 + 1);
        std::optional<int> parent;
        if (i > 1 && rng.bounded(5) != 0)
            parent = 1 + int(rng.bounded(count)); // may point forward, at itself, or form cycles
        const std::optional<Edge> edge = parent ? std::optional(rng.bounded(3) == 0 ? Edge::tangent : Edge::followup)
                                                : std::nullopt;
        auto question = q(i, t, parent, edge);
        if (int(rng.bounded(100)) < savedPercent)
            question = saved(question, rng.bounded(2000) - 1000.0, rng.bounded(2000) - 1000.0);
        out << question;
    }
    return out;
}

} // namespace

class CanvasLayoutAlgorithmTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void emptyList()
    {
        const auto a = L::arrange({});
        QVERIFY(a.nodes.isEmpty() && a.roots.isEmpty() && a.directions.isEmpty() && a.rootAnchors.isEmpty());
        QCOMPARE(a.notebookSize, QSizeF(260, 260));
    }

    void oneRoot()
    {
        const auto a = L::arrange({q(1, 0)});
        QCOMPARE(a.notebookSize, QSizeF(260, 260));
        verifyNodes(a, {{1, 369.5, 0, 1, 0}});
        QCOMPARE(a.rootAnchors.value(uuidN(1)), (CanvasWorldPoint{130, 0}));
        QCOMPARE(a.roots, ids({1}));
    }

    void threeRootsOnBothSides()
    {
        const auto a = L::arrange({q(1, 0), q(2, 1), q(3, 2)});
        QCOMPARE(a.notebookSize, QSizeF(276, 296));
        verifyNodes(a, {{1, 377.5, -87, 1, 0}, {2, -377.5, 0, -1, 1}, {3, 425.5, 87, 1, 2}});
        QCOMPARE(a.rootAnchors.value(uuidN(1)), (CanvasWorldPoint{138, -116}));
        QCOMPARE(a.rootAnchors.value(uuidN(3)), (CanvasWorldPoint{138, 116}));
        QCOMPARE(a.rootAnchors.value(uuidN(2)), (CanvasWorldPoint{-138, 0}));
    }

    void childrenInCreationOrderTangentIncluded()
    {
        const auto a = L::arrange({q(1, 0), q(2, 1, 1, Edge::followup), q(3, 2, 1, Edge::followup), q(4, 3, 1, Edge::tangent)});
        verifyNodes(a, {{1, 369.5, 0, 1, 0}, {2, 776.5, -154, 1, 0}, {3, 776.5, 0, 1, 0}, {4, 776.5, 154, 1, 1}});
    }

    void fiveRootsArcAndStagger()
    {
        const auto a = L::arrange({q(1, 0), q(2, 1), q(3, 2), q(4, 3), q(5, 4)});
        QCOMPARE(a.notebookSize, QSizeF(292, 332));
        verifyNodes(a, {{1, 385.5, -174, 1, 0}, {3, 673.5, 0, 1, 2}, {5, 481.5, 174, 1, 4},
                        {2, -385.5, -87, -1, 1}, {4, -433.5, 87, -1, 3}});
        QCOMPARE(a.rootAnchors.value(uuidN(1)), (CanvasWorldPoint{146, -134}));
        QCOMPARE(a.rootAnchors.value(uuidN(3)), (CanvasWorldPoint{146, 0}));
        QCOMPARE(a.rootAnchors.value(uuidN(5)), (CanvasWorldPoint{146, 134}));
        QCOMPARE(a.rootAnchors.value(uuidN(2)), (CanvasWorldPoint{-146, -134}));
        QCOMPARE(a.rootAnchors.value(uuidN(4)), (CanvasWorldPoint{-146, 134}));
    }

    void tallRightSideSendsLaterRootsLeft()
    {
        // Roots 1, 2, 3; 1 has a follow-up 11 and a tangent 12 created after 3.
        const auto a = L::arrange({q(1, 0), q(2, 1), q(3, 2), q(11, 3, 1, Edge::followup), q(12, 4, 1, Edge::tangent)});
        verifyNodes(a, {{1, 377.5, 0, 1, 0}, {11, 784.5, -77, 1, 0}, {12, 784.5, 77, 1, 3},
                        {2, -377.5, -87, -1, 1}, {3, -425.5, 87, -1, 2}});
        QCOMPARE(a.roots, ids({1, 2, 3}));
    }

    void nestedFollowupsAndTangents()
    {
        // R; X (follow-up) and Y (tangent); X has X1 (follow-up) and X2 (tangent). Slots: X 284, R 438.
        const auto a = L::arrange({q(1, 0), q(2, 1, 1, Edge::followup), q(3, 2, 1, Edge::tangent),
                                   q(4, 3, 2, Edge::followup), q(5, 4, 2, Edge::tangent)});
        verifyNodes(a, {{1, 369.5, 0, 1, 0}, {2, 776.5, -77, 1, 0}, {3, 776.5, 154, 1, 1},
                        {4, 1183.5, -154, 1, 0}, {5, 1183.5, 0, 1, 2}});
    }

    void mutualParentsBecomeRootAndChild()
    {
        const auto a = L::arrange({q(1, 0, 2, Edge::followup), q(2, 1, 1, Edge::followup)});
        QCOMPARE(a.roots, ids({1}));
        verifyNodes(a, {{1, 369.5, 0, 1, 0}, {2, 776.5, 0, 1, 0}});
        QCOMPARE(L::parentMap({q(1, 0, 2, Edge::followup), q(2, 1, 1, Edge::followup)}),
                 (QHash<QUuid, QUuid>{{uuidN(2), uuidN(1)}}));
    }

    void threeCycleBreaksAtEarliest()
    {
        // 1 → 3 → 2 → 1 by parent links; 1 is the earliest, so the chain is 1, 2, 3.
        const QList<CanvasQuestion> list{q(3, 2, 2, Edge::followup), q(1, 0, 3, Edge::followup), q(2, 1, 1, Edge::followup)};
        const auto a = L::arrange(list);
        QCOMPARE(a.roots, ids({1}));
        QCOMPARE(a.notebookSize, QSizeF(260, 260));
        verifyNodes(a, {{1, 369.5, 0, 1, 0}, {2, 776.5, 0, 1, 0}, {3, 1183.5, 0, 1, 0}});
        QCOMPARE(L::parentMap(list), (QHash<QUuid, QUuid>{{uuidN(2), uuidN(1)}, {uuidN(3), uuidN(2)}}));
    }

    void danglingAndSelfParentsAreRoots()
    {
        const QList<CanvasQuestion> list{q(1, 0), q(2, 1, 99, Edge::followup), q(3, 2, 3, Edge::tangent)};
        QVERIFY(L::parentMap(list).isEmpty());
        const auto branches = L::branchIndexes(list);
        QCOMPARE(branches.value(uuidN(1)), 0);
        QCOMPARE(branches.value(uuidN(2)), 0); // follow-up of nothing: no new colour
        QCOMPARE(branches.value(uuidN(3)), 1);
        QCOMPARE(L::arrange(list).roots, ids({1, 2, 3}));
    }

    void branchIndexesWrapAtEight()
    {
        QList<CanvasQuestion> list;
        for (int i = 1; i <= 10; ++i)
            list << q(i, i);
        const auto branches = L::branchIndexes(list);
        QCOMPARE(branches.value(uuidN(8)), 7);
        QCOMPARE(branches.value(uuidN(9)), 0);
        QCOMPARE(branches.value(uuidN(10)), 1);
        // A child created before its parent gets 0.
        const auto early = L::branchIndexes({q(1, 5), q(2, 0), q(3, 1, 1, Edge::followup)});
        QCOMPARE(early.value(uuidN(3)), 0);
    }

    void savedPositionCarriesSubtree()
    {
        const auto a = L::arrange({q(1, 0), saved(q(2, 1, 1, Edge::followup), 0, 0), q(3, 2, 2, Edge::followup)});
        QCOMPARE(a.nodes[uuidN(2)].center, (CanvasWorldPoint{167.5, 65}));
        QCOMPARE(a.nodes[uuidN(3)].center, (CanvasWorldPoint{574.5, 65}));
        QCOMPARE(a.nodes[uuidN(1)].center, (CanvasWorldPoint{369.5, 0}));
    }

    void savedPositionOnTheLeftWithSavedDescendant()
    {
        // Roots 1 (right) and 2 (left); 2 → 3 → 4. Notebook 268 wide. 2 is saved at (-1000, 100),
        // 4 at (50, 50): 3 moves by 2's displacement (-459, 165), 4 takes its own place.
        const auto a = L::arrange({q(1, 0), saved(q(2, 1), -1000, 100), q(3, 2, 2, Edge::followup),
                                   saved(q(4, 3, 3, Edge::followup), 50, 50)});
        QCOMPARE(a.notebookSize, QSizeF(268, 278));
        verifyNodes(a, {{1, 373.5, 0, 1, 0}, {2, -832.5, 165, -1, 1}, {3, -1239.5, 165, -1, 1}, {4, 217.5, 115, -1, 1}});
        QCOMPARE(a.rootAnchors.value(uuidN(2)), (CanvasWorldPoint{-134, 0}));
    }

    void partialSavedPositionIsIgnored()
    {
        const auto a = L::arrange({q(1, 0), saved(q(2, 1, 1, Edge::followup), 10, std::nullopt)});
        QCOMPARE(a.nodes[uuidN(2)].center, (CanvasWorldPoint{776.5, 0}));
        const auto b = L::arrange({saved(q(1, 0), std::nullopt, 10)});
        QCOMPARE(b.nodes[uuidN(1)].center, (CanvasWorldPoint{369.5, 0}));
    }

    void focusChangesOnlyItsSize()
    {
        const QList<CanvasQuestion> list{q(1, 0), q(2, 1, 1, Edge::followup), q(3, 2)};
        const auto plain = L::arrange(list);
        const auto focused = L::arrange(list, uuidN(2));
        for (const auto& id : ids({1, 2, 3})) {
            QCOMPARE(focused.nodes[id].center, plain.nodes[id].center);
            QCOMPARE(focused.nodes[id].size, id == uuidN(2) ? QSizeF(1200, 710) : QSizeF(335, 130));
        }
        // A saved focused card converts with the ordinary half size.
        const auto savedFocus = L::arrange({saved(q(1, 0), 0, 0)}, uuidN(1));
        QCOMPARE(savedFocus.nodes[uuidN(1)].center, (CanvasWorldPoint{167.5, 65}));
    }

    void notebookSizeLimits_data()
    {
        QTest::addColumn<int>("roots");
        QTest::addColumn<QSizeF>("size");
        QTest::newRow("40") << 40 << QSizeF(572, 962);
        QTest::newRow("41") << 41 << QSizeF(580, 980);
        QTest::newRow("42") << 42 << QSizeF(580, 998);
        QTest::newRow("43") << 43 << QSizeF(580, 1000);
    }
    void notebookSizeLimits()
    {
        QFETCH(int, roots);
        QFETCH(QSizeF, size);
        QList<CanvasQuestion> list;
        for (int i = 1; i <= roots; ++i)
            list << q(i, i);
        QCOMPARE(L::arrange(list).notebookSize, size);
    }

    void equalCreationTimesOrderByIdText()
    {
        // Same time: ids 1, 2, 3 in id order whatever the input order.
        const auto a = L::arrange({q(3, 0), q(1, 0), q(2, 0)});
        verifyNodes(a, {{1, 377.5, -87, 1, 0}, {2, -377.5, 0, -1, 1}, {3, 425.5, 87, 1, 2}});
        // The id text order, not QUuid's own ordering: letters sort after digits.
        CanvasQuestion hexA = q(1, 0), digit = q(2, 0);
        hexA.id = QUuid(QStringLiteral("a0000000-0000-1000-8000-000000000000"));
        digit.id = QUuid(QStringLiteral("90000000-0000-4000-c000-000000000000"));
        QList<CanvasQuestion> mixed{hexA, digit};
        CanvasQuestion::sortByCreation(mixed);
        QCOMPARE(mixed[0].id, digit.id);
        QCOMPARE(L::arrange({hexA, digit}).roots, (QList<QUuid>{digit.id, hexA.id}));
    }

    void shuffledInputGivesTheSameArrangement()
    {
        const auto list = randomForest(400, 7, 10);
        const auto reference = L::arrange(list, uuidN(5));
        QCOMPARE(reference.nodes.size(), 400);
        QCOMPARE(reference.directions.size(), 400);
        auto shuffled = list;
        QRandomGenerator rng(11);
        for (int round = 0; round < 3; ++round) {
            std::shuffle(shuffled.begin(), shuffled.end(), rng);
            verifySame(L::arrange(shuffled, uuidN(5)), reference);
            QCOMPARE(L::parentMap(shuffled), L::parentMap(list));
            QCOMPARE(L::branchIndexes(shuffled), L::branchIndexes(list));
        }
    }

    void duplicateIdsAreTolerated()
    {
        // Two questions share id 2; the earlier one stands for it, in any input order.
        const QList<CanvasQuestion> list{q(1, 0), q(2, 1, 1, Edge::followup), q(2, 5), q(3, 2, 2, Edge::followup)};
        const auto a = L::arrange(list);
        QCOMPARE(a.nodes.size(), 3);
        verifyNodes(a, {{1, 369.5, 0, 1, 0}, {2, 776.5, 0, 1, 0}, {3, 1183.5, 0, 1, 0}});
        auto reversed = list;
        std::reverse(reversed.begin(), reversed.end());
        verifySame(L::arrange(reversed), a);
        // Same id and time with different parents: still one node, chosen the same way each time.
        const QList<CanvasQuestion> twins{q(1, 0), q(4, 0), q(2, 1, 1, Edge::followup), q(2, 1, 4, Edge::tangent)};
        auto twinsReversed = twins;
        std::reverse(twinsReversed.begin(), twinsReversed.end());
        verifySame(L::arrange(twins), L::arrange(twinsReversed));
        QCOMPARE(L::arrange(twins).nodes.size(), 3);
        QCOMPARE(L::subtreeIDs(twins, {uuidN(1)}), L::subtreeIDs(twinsReversed, {uuidN(1)}));
    }

    void deepChainIsIterative()
    {
        // Random ids as the backend makes them (QUuid's hash folds the bytes with XOR, so ids that
        // differ only in a few digits would crowd the hash tables).
        const int n = 100000;
        QList<QUuid> id;
        id.reserve(n);
        for (int i = 0; i < n; ++i)
            id << QUuid::createUuid();
        QList<CanvasQuestion> chain;
        chain.reserve(n);
        for (int i = 0; i < n; ++i) {
            CanvasQuestion question = q(1, i);
            question.id = id[i];
            if (i > 0) {
                question.parentId = id[i - 1];
                question.edgeType = Edge::followup;
            }
            chain << question;
        }
        const auto a = L::arrange(chain);
        QCOMPARE(a.nodes.size(), n);
        QCOMPARE(a.roots, QList<QUuid>{id[0]});
        QCOMPARE(a.nodes[id[n - 1]].center, (CanvasWorldPoint{407.0 * (n - 1) + 369.5, 0}));
        QCOMPARE(L::parentMap(chain).size(), n - 1);
        QCOMPARE(L::subtreeIDs(chain, {id[0]}).size(), n - 1);
        QCOMPARE(L::descendantIDs(id[0], chain).size(), n - 1);
        const auto path = L::ancestorPath(id[n - 1], chain);
        QCOMPARE(path.size(), n);
        QCOMPARE(path.first().id, id[0]);
        QCOMPARE(path.last().id, id[n - 1]);
        // The same chain closed into one cycle: broken at its earliest member.
        chain[0].parentId = id[n - 1];
        chain[0].edgeType = Edge::followup;
        const auto closed = L::arrange(chain);
        QCOMPARE(closed.roots, QList<QUuid>{id[0]});
        QCOMPARE(closed.nodes[id[n - 1]].center.x, 407.0 * (n - 1) + 369.5);
    }
};

TOVAN_TEST(CanvasLayoutAlgorithmTest)
#include "tst_CanvasLayoutAlgorithm.moc"
