/*
 * Tests the canvas card layout by comparing arrangements with hand-worked coordinates and by
 * comparing arrangements with one another. Small builders turn number, time and parent triples
 * into questions, the algorithm lays them out, and the verify helpers compare centres, sides,
 * colours, roots and anchors. Where no numbers are worked out by hand, one layout serves as the
 * reference for another: shuffled input against the original order, or a card moved in a kept
 * arrangement against a fresh layout of the changed questions. Random forests use fixed seeds, and
 * a very long chain covers depth.
 */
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

// The number n becomes the id through uuidN, so tables can name cards by small integers. Without a
// parent and edge the question is a root.
CanvasQuestion q(int n, qint64 t, std::optional<int> parent = std::nullopt, std::optional<Edge> edge = std::nullopt)
{
    return makeQuestion(n, t, parent, edge);
}

// Takes the question by value, so the caller's copy stays as it was. Either coordinate may be
// empty, which lets rows build half-saved cards that the layout has to ignore.
CanvasQuestion saved(CanvasQuestion question, std::optional<double> x, std::optional<double> y)
{
    question.layoutX = x;
    question.layoutY = y;
    return question;
}

struct Expected {
    int n;
    // Centre of the card, whereas saved positions give its top-left corner. A card saved at (0, 0)
    // is therefore expected at (167.5, 65), half of 335 by 130.
    double x, y;
    // 1 for a branch growing right, -1 for one growing left. It follows the root's side and not
    // the final position: a saved card of a left-hand root can sit at x 217.5 and still have -1.
    double direction;
    // Colour number from 0 to 7; the ninth new colour starts again at 0.
    int branch;
};

// Point where a root's link meets the notebook. Its x is half the notebook's width, negative on
// the left, so a 276 wide notebook gives 138 or -138.
struct Anchor {
    int n;
    double x, y;
};

void verifyNodes(const L::Arrangement& a, const QList<Expected>& expected)
{
    // Equal sizes together with the lookups below rule out extra cards, as long as a row lists
    // each id once. The order of the expected entries does not matter.
    QCOMPARE(a.nodes.size(), expected.size());
    QCOMPARE(a.directions.size(), expected.size());
    for (const auto& e : expected) {
        const QUuid id = uuidN(e.n);
        QVERIFY2(a.nodes.contains(id), qPrintable(QString::number(e.n)));
        const auto& node = a.nodes[id];
        QCOMPARE(node.questionID, id);
        QCOMPARE(node.center.x, e.x);
        QCOMPARE(node.center.y, e.y);
        QCOMPARE(a.directions.value(id), e.direction);
        QCOMPARE(node.branchIndex, e.branch);
        // Holds for ordinary cards only. A focused card has another size, so arrangements with a
        // focus cannot go through this helper.
        QCOMPARE(node.size, QSizeF(335, 130));
    }
}

void verifyAnchors(const L::Arrangement& a, const QList<Anchor>& expected)
{
    QCOMPARE(a.rootAnchors.size(), expected.size());
    for (const auto& e : expected)
        QCOMPARE(a.rootAnchors.value(uuidN(e.n)), (CanvasWorldPoint{e.x, e.y}));
}

// Turns card numbers into ids, keeping the order given.
QList<QUuid> ids(std::initializer_list<int> ns)
{
    QList<QUuid> out;
    for (int n : ns)
        out << uuidN(n);
    return out;
}

// Compares the public result field by field and leaves out whatever a kept arrangement holds for
// later moves. That is why a kept arrangement can be checked against one made without the keep
// flag.
void verifySame(const L::Arrangement& a, const L::Arrangement& b)
{
    QCOMPARE(a.nodes, b.nodes);
    QCOMPARE(a.roots, b.roots);
    QCOMPARE(a.notebookSize, b.notebookSize);
    QCOMPARE(a.directions, b.directions);
    QCOMPARE(a.rootAnchors, b.rootAnchors);
}

// Builds questions 1 to count with unique ids, so the layout must return exactly count cards. Four
// in five questions after the first get a parent, and a third of those links are tangents. Draws
// come from one generator in sequence, so adding or reordering a draw changes the questions that
// follow for the same seed.
QList<CanvasQuestion> randomForest(int count, quint32 seed, int savedPercent)
{
    QRandomGenerator rng(seed);
    QList<CanvasQuestion> out;
    for (int i = 1; i <= count; ++i) {
        // Few distinct times, so equal creation times are common.
        const qint64 t = rng.bounded(count / 4 + 1);
        // Question 1 never gets a parent, which guarantees at least one root. Parents are drawn
        // from 1 to count, so they may be unsuitable but never point at an id outside the list.
        std::optional<int> parent;
        if (i > 1 && rng.bounded(5) != 0)
            parent = 1 + int(rng.bounded(count)); // may point forward, at itself, or form cycles
        const std::optional<Edge> edge = parent ? std::optional(rng.bounded(3) == 0 ? Edge::tangent : Edge::followup)
                                                : std::nullopt;
        auto question = q(i, t, parent, edge);
        // With 10 as the percentage, about one card in ten is saved on both axes, at whole
        // coordinates from -1000 to 999.
        if (int(rng.bounded(100)) < savedPercent)
            question = saved(question, rng.bounded(2000) - 1000.0, rng.bounded(2000) - 1000.0);
        out << question;
    }
    return out;
}

} // namespace

// Lets these lists pass through the data tables with addColumn and QFETCH. The macro specialises a
// template at global scope, so it has to stay outside the unnamed namespace.
Q_DECLARE_METATYPE(QList<tovan::CanvasQuestion>)
Q_DECLARE_METATYPE(QList<Expected>)
Q_DECLARE_METATYPE(QList<Anchor>)

class CanvasLayoutAlgorithmTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Hand-worked arrangements, one group of rows per step of the layout. Cards are 335 x 130; a
    // root's centre sits notebook width / 2 + 72 + 167.5 out, each column 407 further; slots stack
    // with 24 between siblings and 44 between roots.
    void arrange_data()
    {
        // Worked example for the arc row: the notebook is 292 wide, so roots start at 146 + 72 +
        // 167.5 = 385.5. The right side holds 1, 3 and 5 at t = -0.5, 0 and 0.5, with arc offsets
        // 0, 240 and 0 and stagger 0, 48 and 96. That gives 385.5, 673.5 and 481.5. Two roots on a
        // side sit at both ends of the arc, so only the stagger moves them.
        QTest::addColumn<QList<CanvasQuestion>>("questions");
        // Vertical places come from slots. In the nested row X takes 130 + 24 + 130 = 284 and R
        // takes 284 + 24 + 130 = 438, running from -219 to 219. X fills -219 to 65 and is centred
        // at -77, and Y fills 89 to 219 and is centred at 154.
        QTest::addColumn<QList<Expected>>("nodes");
        // Depends on the number of roots alone: 260 square for none or one, then 8 wider and 18
        // higher for each further root, so three roots give 276 by 296.
        QTest::addColumn<QSizeF>("notebook");
        // A single root on a side is anchored at height 0. Several are spread evenly up to 32
        // short of the notebook's corners: 296 / 2 - 32 = 116 for three roots, 332 / 2 - 32 = 134
        // for five.
        QTest::addColumn<QList<Anchor>>("anchors");
        // Root numbers in creation order across both sides, not grouped by side.
        QTest::addColumn<QList<int>>("roots");

        // The forest: creation order, one question per id, effective parents, cycles broken.
        QTest::newRow("forest: no questions") << QList<CanvasQuestion>{} << QList<Expected>{} << QSizeF(260, 260)
                                              << QList<Anchor>{} << QList<int>{};
        // The base case for the horizontal sums: 260 / 2 + 72 + 167.5 = 369.5. A child stands 407
        // further out, at 776.5, and a grandchild at 1183.5.
        QTest::newRow("forest: one root")
            << QList<CanvasQuestion>{q(1, 0)} << QList<Expected>{{1, 369.5, 0, 1, 0}} << QSizeF(260, 260)
            << QList<Anchor>{{1, 130, 0}} << QList<int>{1};
        // Question 1 is earlier, so it loses its parent link and 2 stays its child. Were both
        // links kept, no root would lead to either card.
        QTest::newRow("forest: mutual parents become root and child")
            << QList<CanvasQuestion>{q(1, 0, 2, Edge::followup), q(2, 1, 1, Edge::followup)}
            << QList<Expected>{{1, 369.5, 0, 1, 0}, {2, 776.5, 0, 1, 0}} << QSizeF(260, 260)
            << QList<Anchor>{{1, 130, 0}} << QList<int>{1};
        // 1 -> 3 -> 2 -> 1 by parent links; 1 is the earliest, so the chain is 1, 2, 3.
        QTest::newRow("forest: three-cycle breaks at the earliest")
            << QList<CanvasQuestion>{q(3, 2, 2, Edge::followup), q(1, 0, 3, Edge::followup), q(2, 1, 1, Edge::followup)}
            << QList<Expected>{{1, 369.5, 0, 1, 0}, {2, 776.5, 0, 1, 0}, {3, 1183.5, 0, 1, 0}} << QSizeF(260, 260)
            << QList<Anchor>{{1, 130, 0}} << QList<int>{1};
        // A follow-up of nothing keeps colour 0; a tangent of itself starts a colour.
        QTest::newRow("forest: dangling and self parents are roots")
            << QList<CanvasQuestion>{q(1, 0), q(2, 1, 99, Edge::followup), q(3, 2, 3, Edge::tangent)}
            << QList<Expected>{{1, 377.5, -87, 1, 0}, {2, -377.5, 0, -1, 0}, {3, 425.5, 87, 1, 1}} << QSizeF(276, 296)
            << QList<Anchor>{{1, 138, -116}, {2, -138, 0}, {3, 138, 116}} << QList<int>{1, 2, 3};
        // The list starts with 3, yet the result equals that of three roots created one after
        // another. Root 1 goes right, 2 goes left because the right is now taller, and 3 goes
        // right again because the sides are level.
        QTest::newRow("forest: equal creation times in id order")
            << QList<CanvasQuestion>{q(3, 0), q(1, 0), q(2, 0)}
            << QList<Expected>{{1, 377.5, -87, 1, 0}, {2, -377.5, 0, -1, 1}, {3, 425.5, 87, 1, 2}} << QSizeF(276, 296)
            << QList<Anchor>{{1, 138, -116}, {2, -138, 0}, {3, 138, 116}} << QList<int>{1, 2, 3};
        // Two questions share id 2; the earlier one stands for it.
        QTest::newRow("forest: the earlier of two ids stands")
            << QList<CanvasQuestion>{q(1, 0), q(2, 1, 1, Edge::followup), q(2, 5), q(3, 2, 2, Edge::followup)}
            << QList<Expected>{{1, 369.5, 0, 1, 0}, {2, 776.5, 0, 1, 0}, {3, 1183.5, 0, 1, 0}} << QSizeF(260, 260)
            << QList<Anchor>{{1, 130, 0}} << QList<int>{1};

        // Slots and columns: children in creation order, a tangent among them, centred on the parent.
        QTest::newRow("slots: children in creation order, tangent included")
            << QList<CanvasQuestion>{q(1, 0), q(2, 1, 1, Edge::followup), q(3, 2, 1, Edge::followup),
                                     q(4, 3, 1, Edge::tangent)}
            << QList<Expected>{{1, 369.5, 0, 1, 0}, {2, 776.5, -154, 1, 0}, {3, 776.5, 0, 1, 0}, {4, 776.5, 154, 1, 1}}
            << QSizeF(260, 260) << QList<Anchor>{{1, 130, 0}} << QList<int>{1};
        // R; X (follow-up) and Y (tangent); X has X1 (follow-up) and X2 (tangent). Slots: X 284, R 438.
        QTest::newRow("slots: nested follow-ups and tangents")
            << QList<CanvasQuestion>{q(1, 0), q(2, 1, 1, Edge::followup), q(3, 2, 1, Edge::tangent),
                                     q(4, 3, 2, Edge::followup), q(5, 4, 2, Edge::tangent)}
            << QList<Expected>{{1, 369.5, 0, 1, 0}, {2, 776.5, -77, 1, 0}, {3, 776.5, 154, 1, 1},
                               {4, 1183.5, -154, 1, 0}, {5, 1183.5, 0, 1, 2}}
            << QSizeF(260, 260) << QList<Anchor>{{1, 130, 0}} << QList<int>{1};

        // Sides: a root goes left only while the right side is strictly taller.
        QTest::newRow("sides: three roots on both sides")
            << QList<CanvasQuestion>{q(1, 0), q(2, 1), q(3, 2)}
            << QList<Expected>{{1, 377.5, -87, 1, 0}, {2, -377.5, 0, -1, 1}, {3, 425.5, 87, 1, 2}} << QSizeF(276, 296)
            << QList<Anchor>{{1, 138, -116}, {2, -138, 0}, {3, 138, 116}} << QList<int>{1, 2, 3};
        // Roots 1, 2, 3; 1 has a follow-up 11 and a tangent 12 created after 3.
        QTest::newRow("sides: a tall right side sends later roots left")
            << QList<CanvasQuestion>{q(1, 0), q(2, 1), q(3, 2), q(11, 3, 1, Edge::followup), q(12, 4, 1, Edge::tangent)}
            << QList<Expected>{{1, 377.5, 0, 1, 0}, {11, 784.5, -77, 1, 0}, {12, 784.5, 77, 1, 3},
                               {2, -377.5, -87, -1, 1}, {3, -425.5, 87, -1, 2}}
            << QSizeF(276, 296) << QList<Anchor>{{1, 138, 0}, {2, -138, -116}, {3, -138, 116}} << QList<int>{1, 2, 3};

        // The arc: middle roots pushed out by 240 (1 - (2t)^2), staggered by 48 in threes.
        QTest::newRow("arc: five roots arc and stagger")
            << QList<CanvasQuestion>{q(1, 0), q(2, 1), q(3, 2), q(4, 3), q(5, 4)}
            << QList<Expected>{{1, 385.5, -174, 1, 0}, {3, 673.5, 0, 1, 2}, {5, 481.5, 174, 1, 4},
                               {2, -385.5, -87, -1, 1}, {4, -433.5, 87, -1, 3}}
            << QSizeF(292, 332)
            << QList<Anchor>{{1, 146, -134}, {3, 146, 0}, {5, 146, 134}, {2, -146, -134}, {4, -146, 134}}
            << QList<int>{1, 2, 3, 4, 5};

        // Saved positions: both coordinates (the card's top-left corner) place a card and carry its
        // subtree; one coordinate alone is ignored.
        QTest::newRow("saved: a saved card carries its subtree")
            << QList<CanvasQuestion>{q(1, 0), saved(q(2, 1, 1, Edge::followup), 0, 0), q(3, 2, 2, Edge::followup)}
            << QList<Expected>{{1, 369.5, 0, 1, 0}, {2, 167.5, 65, 1, 0}, {3, 574.5, 65, 1, 0}} << QSizeF(260, 260)
            << QList<Anchor>{{1, 130, 0}} << QList<int>{1};
        // Roots 1 (right) and 2 (left); 2 -> 3 -> 4. Notebook 268 wide. 2 is saved at (-1000, 100),
        // 4 at (50, 50): 3 moves by 2's displacement (-459, 165), 4 takes its own place.
        QTest::newRow("saved: on the left with a saved descendant")
            << QList<CanvasQuestion>{q(1, 0), saved(q(2, 1), -1000, 100), q(3, 2, 2, Edge::followup),
                                     saved(q(4, 3, 3, Edge::followup), 50, 50)}
            << QList<Expected>{{1, 373.5, 0, 1, 0}, {2, -832.5, 165, -1, 1}, {3, -1239.5, 165, -1, 1},
                               {4, 217.5, 115, -1, 1}}
            << QSizeF(268, 278) << QList<Anchor>{{1, 134, 0}, {2, -134, 0}} << QList<int>{1, 2};
        // The card keeps its column at 776.5; honouring x alone would have put its centre at
        // 177.5.
        QTest::newRow("saved: x alone is ignored")
            << QList<CanvasQuestion>{q(1, 0), saved(q(2, 1, 1, Edge::followup), 10, std::nullopt)}
            << QList<Expected>{{1, 369.5, 0, 1, 0}, {2, 776.5, 0, 1, 0}} << QSizeF(260, 260)
            << QList<Anchor>{{1, 130, 0}} << QList<int>{1};
        // The same rule for a root: its centre stays at height 0 instead of moving to 75.
        QTest::newRow("saved: y alone is ignored")
            << QList<CanvasQuestion>{saved(q(1, 0), std::nullopt, 10)} << QList<Expected>{{1, 369.5, 0, 1, 0}}
            << QSizeF(260, 260) << QList<Anchor>{{1, 130, 0}} << QList<int>{1};
    }
    void arrange()
    {
        QFETCH(QList<CanvasQuestion>, questions);
        QFETCH(QList<Expected>, nodes);
        QFETCH(QSizeF, notebook);
        QFETCH(QList<Anchor>, anchors);
        QFETCH(QList<int>, roots);
        // Neither a focus nor the keep flag is passed, so these rows cover the plain layout.
        const auto a = L::arrange(questions);
        verifyNodes(a, nodes);
        QCOMPARE(a.notebookSize, notebook);
        verifyAnchors(a, anchors);
        QList<QUuid> rootIDs;
        for (const int n : roots)
            rootIDs << uuidN(n);
        // List comparison, so the order of the roots counts as well as their membership.
        QCOMPARE(a.roots, rootIDs);
    }

    // Effective parents: dangling and self parents dropped, a cycle broken at its earliest member.
    void parentMap_data()
    {
        QTest::addColumn<QList<CanvasQuestion>>("questions");
        // Flat list of child then parent: {2, 1, 3, 2} means 2 hangs under 1 and 3 under 2.
        QTest::addColumn<QList<int>>("childParentPairs");
        QTest::newRow("mutual parents") << QList<CanvasQuestion>{q(1, 0, 2, Edge::followup), q(2, 1, 1, Edge::followup)}
                                        << QList<int>{2, 1};
        QTest::newRow("three-cycle")
            << QList<CanvasQuestion>{q(3, 2, 2, Edge::followup), q(1, 0, 3, Edge::followup), q(2, 1, 1, Edge::followup)}
            << QList<int>{2, 1, 3, 2};
        QTest::newRow("dangling and self parents")
            << QList<CanvasQuestion>{q(1, 0), q(2, 1, 99, Edge::followup), q(3, 2, 3, Edge::tangent)} << QList<int>{};
    }
    void parentMap()
    {
        QFETCH(QList<CanvasQuestion>, questions);
        QFETCH(QList<int>, childParentPairs);
        QHash<QUuid, QUuid> expected;
        for (qsizetype i = 0; i + 1 < childParentPairs.size(); i += 2)
            expected.insert(uuidN(childParentPairs[i]), uuidN(childParentPairs[i + 1]));
        // Compares the whole map, so a root must have no entry at all. An entry with a null parent
        // would fail the test.
        QCOMPARE(L::parentMap(questions), expected);
    }

    // A new colour for every root and tangent, inherited from an earlier parent, 0 otherwise.
    void branchIndexes_data()
    {
        QTest::addColumn<QList<CanvasQuestion>>("questions");
        // Flat list of question then colour. Only the questions named here are checked, which lets
        // the first row look just at the wrap.
        QTest::addColumn<QList<int>>("questionBranchPairs");
        QList<CanvasQuestion> ten;
        for (int i = 1; i <= 10; ++i)
            ten << q(i, i);
        // Ten roots take colours in creation order: the eighth gets 7, the ninth 0 and the tenth
        // 1.
        QTest::newRow("wrap at eight") << ten << QList<int>{8, 7, 9, 0, 10, 1};
        // Order of creation is 2, 3, 1. When 3 is coloured its parent has no colour yet, so it
        // falls back to 0, while 1 takes colour 1 afterwards.
        QTest::newRow("child created before its parent")
            << QList<CanvasQuestion>{q(1, 5), q(2, 0), q(3, 1, 1, Edge::followup)} << QList<int>{3, 0};
        QTest::newRow("follow-up of nothing, tangent of itself")
            << QList<CanvasQuestion>{q(1, 0), q(2, 1, 99, Edge::followup), q(3, 2, 3, Edge::tangent)}
            << QList<int>{1, 0, 2, 0, 3, 1};
    }
    void branchIndexes()
    {
        QFETCH(QList<CanvasQuestion>, questions);
        QFETCH(QList<int>, questionBranchPairs);
        const auto branches = L::branchIndexes(questions);
        // The default of -1 is no valid colour, so a question missing from the result cannot pass
        // where 0 is expected.
        for (qsizetype i = 0; i + 1 < questionBranchPairs.size(); i += 2)
            QCOMPARE(branches.value(uuidN(questionBranchPairs[i]), -1), questionBranchPairs[i + 1]);
    }

    void focusChangesOnlyItsSize()
    {
        // Card 2 has a parent and there is a second root, so a focused size leaking into slots or
        // columns would show up as a moved centre.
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

    // Width is 260 + 8 (n - 1) capped at 580, height 260 + 18 (n - 1) capped at 1000. Width
    // reaches its limit at 41 roots with exactly 580; height still grows to 998 at 42, and 43
    // would give 1016 but is held at 1000. The rows straddle both limits.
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
        // The id text order, not QUuid's own ordering: letters sort after digits.
        CanvasQuestion hexA = q(1, 0), digit = q(2, 0);
        hexA.id = QUuid(QStringLiteral("a0000000-0000-1000-8000-000000000000"));
        // The variant digits differ too, 8 against c. QUuid compares variants first and would put
        // hexA ahead, while by text 9 comes before a, so the two orders disagree on this pair.
        digit.id = QUuid(QStringLiteral("90000000-0000-4000-c000-000000000000"));
        QList<CanvasQuestion> mixed{hexA, digit};
        CanvasQuestion::sortByCreation(mixed);
        QCOMPARE(mixed[0].id, digit.id);
        QCOMPARE(L::arrange({hexA, digit}).roots, (QList<QUuid>{digit.id, hexA.id}));
    }

    void shuffledInputGivesTheSameArrangement()
    {
        // With 400 questions there are only 101 possible times, so many ties must be settled by
        // id. Without that tie-break the outcome would depend on input order.
        const auto list = randomForest(400, 7, 10);
        const auto reference = L::arrange(list, uuidN(5));
        QCOMPARE(reference.nodes.size(), 400);
        QCOMPARE(reference.directions.size(), 400);
        // Each round shuffles the previous round's order further, and the reference stays tied to
        // the original list.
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
        // Two questions share id 2 (the arrange rows show which stands); any input order gives the same.
        const QList<CanvasQuestion> list{q(1, 0), q(2, 1, 1, Edge::followup), q(2, 5), q(3, 2, 2, Edge::followup)};
        const auto a = L::arrange(list);
        auto reversed = list;
        std::reverse(reversed.begin(), reversed.end());
        verifySame(L::arrange(reversed), a);
        // Same id and time with different parents: still one node, chosen the same way each time.
        const QList<CanvasQuestion> twins{q(1, 0), q(4, 0), q(2, 1, 1, Edge::followup), q(2, 1, 4, Edge::tangent)};
        auto twinsReversed = twins;
        std::reverse(twinsReversed.begin(), twinsReversed.end());
        verifySame(L::arrange(twins), L::arrange(twinsReversed));
        // Four questions but three distinct ids: 1, 4 and 2.
        QCOMPARE(L::arrange(twins).nodes.size(), 3);
        QCOMPARE(L::subtreeIDs(twins, {uuidN(1)}), L::subtreeIDs(twinsReversed, {uuidN(1)}));
    }

    // A drag gives one card saved places many times a second: the kept arrangement moves that card
    // and what it carries, and comes out exactly as a new layout of the changed questions.
    void aMovedCardLandsWhereANewLayoutPutsIt_data()
    {
        QTest::addColumn<QList<CanvasQuestion>>("questions");
        QTest::addColumn<QUuid>("focused");
        QTest::addColumn<QList<int>>("movedCards");  // in turn
        QTest::addColumn<QList<QPointF>>("corners"); // the saved top-left corner each move gives
        // 1 ─ 2 ─ 3 ─ 4 with 1 ─ 5; 6 a root of its own.
        const QList<CanvasQuestion> tree{q(1, 0),
                                         q(2, 1, 1, Edge::followup),
                                         q(3, 2, 2, Edge::followup),
                                         q(4, 3, 3, Edge::tangent),
                                         q(5, 4, 1, Edge::followup),
                                         q(6, 5)};
        QList<CanvasQuestion> savedBelow = tree;
        // With card 3 saved, moving 1 takes 2 and 5 along but leaves 3 and its child 4 in place.
        // Moving 2 afterwards shifts 2 alone.
        savedBelow[2] = saved(savedBelow[2], 900, -300);
        QList<CanvasQuestion> savedBefore = tree;
        // Card 2 has its own place from the start, so moving 1 later takes only 5 with it.
        savedBefore[1] = saved(savedBefore[1], 100.25, 40.5);
        QList<CanvasQuestion> halfSaved = tree;
        // Counts as unsaved until the first move sets both coordinates.
        halfSaved[1] = saved(halfSaved[1], 100, std::nullopt);
        // The fractional corners and the far third step make rounding matter: repeated moves must
        // not drift away from what a fresh layout computes.
        const QList<QPointF> steps{{410.1, 33.7}, {415.7, 37.3}, {-2000.3, 5000.9}};
        QTest::newRow("a root carries its tree") << tree << QUuid() << QList<int>{1, 1, 1} << steps;
        QTest::newRow("a child carries its branch") << tree << QUuid() << QList<int>{2, 2, 2} << steps;
        QTest::newRow("a leaf moves alone") << tree << QUuid() << QList<int>{4, 4} << steps.first(2);
        QTest::newRow("a saved card below stays, and what it carries") << savedBelow << QUuid() << QList<int>{1, 2}
                                                                        << steps.first(2);
        QTest::newRow("a card saved before") << savedBefore << QUuid() << QList<int>{2, 1} << steps.first(2);
        QTest::newRow("a card saved on one axis only") << halfSaved << QUuid() << QList<int>{2, 2} << steps.first(2);
        // A move that changes nothing must still succeed, and it must report no moved cards.
        QTest::newRow("to where it is") << savedBefore << QUuid() << QList<int>{2} << QList<QPointF>{{100.25, 40.5}};
        QTest::newRow("the opened card's arrangement") << tree << uuidN(2) << QList<int>{1, 3} << steps.first(2);
        const QList<CanvasQuestion> forest = randomForest(300, 5, 10);
        QList<int> movedCards;
        QList<QPointF> corners;
        QRandomGenerator rng(9);
        // Twelve moves accumulate in one forest, and a card may be drawn more than once. The
        // opened variant repeats the same moves with card 7 focused.
        for (int i = 0; i < 12; ++i) {
            movedCards << 1 + int(rng.bounded(300));
            corners << QPointF(rng.bounded(4000) - 2000.0 + 0.37, rng.bounded(4000) - 2000.0 - 0.61);
        }
        QTest::newRow("a random forest with saved places and cycles") << forest << QUuid() << movedCards << corners;
        QTest::newRow("the same, a card opened") << forest << uuidN(7) << movedCards << corners;
    }
    void aMovedCardLandsWhereANewLayoutPutsIt()
    {
        QFETCH(QList<CanvasQuestion>, questions);
        QFETCH(QUuid, focused);
        QFETCH(QList<int>, movedCards);
        QFETCH(QList<QPointF>, corners);
        // A null id in the table stands for no focused card.
        const std::optional<QUuid> focus = focused.isNull() ? std::nullopt : std::optional(focused);
        // The third argument keeps what moveCard needs later; without it the move is refused. The
        // focus has to match that of the fresh layouts below, or the sizes would differ.
        L::Arrangement kept = L::arrange(questions, focus, true);
        const L::Arrangement copy = kept; // another holder of the same arrangement
        const L::Arrangement first = L::arrange(questions, focus);
        for (qsizetype step = 0; step < movedCards.size(); ++step) {
            const QUuid id = uuidN(movedCards[step]);
            const auto at = std::find_if(questions.begin(), questions.end(), [&](const CanvasQuestion& x) { return x.id == id; });
            QVERIFY(at != questions.end());
            // The questions change along with the kept arrangement, so each fresh layout contains
            // all earlier moves as well as this one.
            at->layoutX = corners[step].x();
            at->layoutY = corners[step].y();
            // Taken before the move, because the set of changed centres is worked out against it.
            const L::Arrangement before = kept;
            QList<QUuid> moved;
            QVERIFY(L::moveCard(kept, id, {corners[step].x(), corners[step].y()}, &moved));
            const L::Arrangement fresh = L::arrange(questions, focus);
            verifySame(kept, fresh);
            // Exactly the cards whose centre changed are told.
            QSet<QUuid> changed;
            for (auto it = fresh.nodes.cbegin(); it != fresh.nodes.cend(); ++it)
                if (!(before.nodes.value(it.key()).center == it.value().center))
                    changed.insert(it.key());
            QCOMPARE(QSet<QUuid>(moved.cbegin(), moved.cend()), changed);
            // The set above hides repeats, so equal counts prove that no card is reported twice.
            QCOMPARE(moved.size(), changed.size());
        }
        // A copy taken before the moves keeps the places it had.
        verifySame(copy, first);
    }

    void aMoveItCannotTellIsRefused()
    {
        // Three refusals follow: an arrangement made without the keep flag, an id that is not in
        // it, and one built from repeated ids. A refusal returns false and leaves the arrangement
        // unchanged.
        const QList<CanvasQuestion> list{q(1, 0), q(2, 1, 1, Edge::followup)};
        L::Arrangement notKept = L::arrange(list);
        QVERIFY(!L::moveCard(notKept, uuidN(2), {0, 0}));
        L::Arrangement kept = L::arrange(list, std::nullopt, true);
        QVERIFY(!L::moveCard(kept, uuidN(9), {0, 0}));
        verifySame(kept, L::arrange(list));
        // Where an id stands for two questions, which one moved is not known.
        const QList<CanvasQuestion> twins{q(1, 0), q(2, 1, 1, Edge::followup), q(2, 5)};
        L::Arrangement repeated = L::arrange(twins, std::nullopt, true);
        QVERIFY(!L::moveCard(repeated, uuidN(2), {0, 0}));
        // Card 1 has a unique id, yet its move is refused too: one repeated id rules out moves in
        // the whole arrangement.
        QVERIFY(!L::moveCard(repeated, uuidN(1), {0, 0}));
        verifySame(repeated, L::arrange(twins));
    }

    // One call per generation would nest 100000 deep and could exhaust the stack, so the layout
    // and the tree queries checked here must work with loops.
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
            // The number is a placeholder, replaced by a random id on the next line. The time i
            // makes creation order equal chain order, so id[0] is the earliest.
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
        // The last card is n - 1 columns beyond the root: 407 * 99999 + 369.5 = 40699962.5. A
        // double holds this exactly.
        QCOMPARE(a.nodes[id[n - 1]].center, (CanvasWorldPoint{407.0 * (n - 1) + 369.5, 0}));
        // The root has no parent entry, and the subtree and descendant queries leave out the card
        // they start from, hence n - 1. The ancestor path includes both ends and runs from the
        // root down, hence n.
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
