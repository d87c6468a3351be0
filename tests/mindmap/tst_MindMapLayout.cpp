/*
 * Checks the layout that MindMapLayout::build computes from a list of principles: where each point
 * lands, its depth, colour slot and parent, and the size of the whole map. The fixtures turn short
 * strings into principles and a finished layout back into a string, so one row of a data table
 * describes one map. A data function fills the table for the test that shares its name without
 * "_data". Two tests work without a table: one shuffles the input, the other builds a chain
 * 100,000 levels deep.
 */
#include "MindMapFixtures.h"
#include "TestRegistry.h"

#include "mindmap/model/MindMapLayout.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <random>

using namespace tovan;
using namespace tovan::test::mindmap;

class tst_MindMapLayout : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // An input reads "id<parent:position title", where everything after the id may be left out. An
    // expected point reads "id@x,y/depth/slot^parent", the slot being branchIndex:
    // "3@394,218/1/2^1" is node 3 at x 394 and y 218, one level down, in slot 2, under node 1.
    // Levels are 310 apart and neighbouring leaves 96.
    void goldenPoints_data()
    {
        QTest::addColumn<QStringList>("input");
        QTest::addColumn<QList<int>>("collapsed");
        QTest::addColumn<int>("focus"); // 0: none
        QTest::addColumn<QString>("expected");

        QTest::newRow("no principles") << QStringList{} << QList<int>{} << 0 << QString();
        QTest::newRow("one principle") << QStringList{"1"} << QList<int>{} << 0 << "1@84,122/0/0";
        // A root tree leaves a gap of 72 on top of the usual leaf step, so the second root sits at
        // 122 + 96 + 72 = 290.
        QTest::newRow("two roots, the later drawn first")
            << QStringList{"2:1", "1:0"} << QList<int>{} << 0 << "2@84,290/0/1 1@84,122/0/0";
        // The leaves take 122 and 218, and the parent sits midway at (122 + 218) / 2 = 170. With
        // several children, the one at index i takes the parent's slot + 1 + i, here 1 and 2.
        QTest::newRow("a root with two leaves")
            << QStringList{"1", "3<1:1", "2<1:0"} << QList<int>{} << 0
            << "1@84,170/0/0 3@394,218/1/2^1 2@394,122/1/1^1";
        // 3 and 4 name each other, as do 5 and 6, so no root leads to them. Each pair is entered
        // at its earlier member, which keeps its parent in the point (3 has ^4). 3 lands at 122 +
        // 96 = 218, then 5 at 218 + 96 + 72 = 386. The slot is that member's place in colour order
        // among all the principles: 3 comes third and gets slot 2.
        QTest::newRow("extra trees follow a root tree without a gap, each with one after")
            << QStringList{"1:0", "2<1:0", "3<4:1", "4<3:2", "5<6:3", "6<5:4"} << QList<int>{} << 0
            << "5@84,386/0/4^6 6@394,386/1/4^5 3@84,218/0/2^4 4@394,218/1/2^3 1@84,122/0/0 2@394,122/1/0^1";
        QTest::newRow("a missing parent makes a root without an edge")
            << QStringList{"1<9"} << QList<int>{} << 0 << "1@84,122/0/0";
        // 2 moves to depth 0 and loses its parent edge, and 1 and 5 drop out, but 2 keeps slot 1,
        // which it has as the first child of 1 in the whole map.
        QTest::newRow("a focus with ancestors is a root of its branch alone")
            << QStringList{"1:0", "2<1:0", "3<2:0", "4<2:1", "5<1:1"} << QList<int>{} << 2
            << "2@84,170/0/1 4@394,218/1/3^2 3@394,122/1/2^2";
        QTest::newRow("a focus that names no principle shows the whole map")
            << QStringList{"1", "2<1"} << QList<int>{} << 9 << "1@84,122/0/0 2@394,122/1/0^1";
        QTest::newRow("a collapsed node is a leaf and its descendants are not extra trees")
            << QStringList{"1:0", "2<1:0", "3<2:0", "4<1:1"} << QList<int>{2} << 0
            << "1@84,170/0/0 4@394,218/1/2^1 2@394,122/1/1^1";
        QTest::newRow("a collapsed focus is one point")
            << QStringList{"1:0", "2<1:0", "3<2:0", "4<1:1"} << QList<int>{2} << 2 << "2@84,122/0/1";
        QTest::newRow("collapsed ids that name no principle are ignored")
            << QStringList{"1", "2<1"} << QList<int>{9} << 0 << "1@84,122/0/0 2@394,122/1/0^1";
        QTest::newRow("a two-cycle is cut where it repeats")
            << QStringList{"2<1:1", "1<2:0"} << QList<int>{} << 0 << "1@84,122/0/0^2 2@394,122/1/0^1";
        // In a cycle 1 is its own descendant, so hiding what lies below 1 hides 1 too and nothing
        // is left to place.
        QTest::newRow("a collapsed two-cycle hides both") << QStringList{"2<1:1", "1<2:0"} << QList<int>{1} << 0
                                                          << QString();
        // The positions are equal, so the titles decide, and the two orders compare them
        // differently. Layout reads 9 and 10 as numbers, which puts node 1 on top at 122. Colour
        // order compares characters, where "1" comes before "9", so node 2 gets slot 0.
        QTest::newRow("Item 9 is laid out before Item 10 but coloured after it")
            << QStringList{"2:0 Item 10", "1:0 Item 9"} << QList<int>{} << 0 << "2@84,290/0/0 1@84,122/0/1";
        QTest::newRow("letters by the locale, colours by code unit")
            << QStringList{"2:0 Banana", "1:0 apple"} << QList<int>{} << 0 << "2@84,290/0/0 1@84,122/0/1";
        QTest::newRow("titles that differ in case only")
            << QStringList{"2:0 Item", "1:0 item"} << QList<int>{} << 0 << "2@84,290/0/0 1@84,122/0/1";
        // The entry at position 0 wins over the one at position 1. Had "second" stood, node 1
        // would come after node 3 and take 290 instead of 122.
        QTest::newRow("a repeated id: the entry first in layout order stands")
            << QStringList{"1:1 second", "3:0", "1:0 first", "2<1:0"} << QList<int>{} << 0
            << "3@84,290/0/0 1@84,122/0/1 2@394,122/1/1^1";
    }
    void goldenPoints()
    {
        QFETCH(QStringList, input);
        QFETCH(QList<int>, collapsed);
        QFETCH(int, focus);
        QFETCH(QString, expected);
        const MindMapLayout layout = MindMapLayout::build(principles(input), ids(collapsed),
                                                          focus ? std::optional<QUuid>(pid(focus)) : std::nullopt);
        QCOMPARE(describe(layout), expected);
        // points holds one entry per id, so equal sizes rule out a repeated id being listed twice
        // in orderedIDs.
        QCOMPARE(layout.points.size(), layout.orderedIDs.size());
        if (expected.isEmpty())
            QVERIFY(layout == MindMapLayout::empty());
    }

    void bounds_data()
    {
        // The content reaches 122 below the lowest leaf: with leaves down to 386 the height is 386
        // + 122 = 508. The canvas adds 84 to that, giving 592, but is never lower than 520, which
        // is why a height of 244 still gives 520. The width is 378 plus 310 for each further
        // level.
        QTest::addColumn<QStringList>("input");
        QTest::addColumn<QRectF>("contentBounds");
        QTest::addColumn<QSizeF>("canvasSize");
        QTest::newRow("one principle") << QStringList{"1"} << QRectF(0, 0, 378, 244) << QSizeF(378, 520);
        QTest::newRow("a root tree and two extra trees")
            << QStringList{"1:0", "2<1:0", "3<4:1", "4<3:2", "5<6:3", "6<5:4"} << QRectF(0, 0, 688, 508)
            << QSizeF(688, 592);
        QTest::newRow("a root two levels deep")
            << QStringList{"1", "2<1", "3<2"} << QRectF(0, 0, 998, 244) << QSizeF(998, 520);
    }
    void bounds()
    {
        QFETCH(QStringList, input);
        QFETCH(QRectF, contentBounds);
        QFETCH(QSizeF, canvasSize);
        const MindMapLayout layout = MindMapLayout::build(principles(input), {}, std::nullopt);
        QCOMPARE(layout.contentBounds, contentBounds);
        QCOMPARE(layout.canvasSize, canvasSize);
    }

    void branchColours_data()
    {
        QTest::addColumn<QStringList>("input");
        QTest::addColumn<QString>("expected"); // "id:branch" by id
        QStringList tenRoots;
        for (int i = 1; i <= 10; ++i)
            tenRoots << QStringLiteral("%1:%2").arg(i).arg(i - 1);
        // There are eight slots, so the ninth root starts again at 0.
        QTest::newRow("roots take the slots in turn") << tenRoots << "1:0 2:1 3:2 4:3 5:4 6:5 7:6 8:7 9:0 10:1";
        QStringList children;
        for (int i = 1; i <= 7; ++i)
            children << QStringLiteral("%1:%2").arg(i).arg(i - 1);
        children << "8<7:0" << "9<7:1" << "10<7:2" << "11<8:0";
        // Node 7 has slot 6, so its children get 7, 8 and 9 modulo 8, that is 7, 0 and 1.
        QTest::newRow("three children of slot 6, an only child keeps its parent's")
            << children << "1:0 2:1 3:2 4:3 5:4 6:5 7:6 8:7 9:0 10:1 11:7";
        QTest::newRow("a cycle takes the slot of its first entry in colour order")
            << QStringList{"1:0", "2<3:1", "3<2:2"} << "1:0 2:1 3:1";
        QTest::newRow("colours ignore focus and collapse") << QStringList{"1:0", "2<1:0", "3<1:1"} << "1:0 2:1 3:2";
    }
    void branchColours()
    {
        QFETCH(QStringList, input);
        QFETCH(QString, expected);
        const QList<CanvasPrinciple> list = principles(input);
        auto describeColours = [&](const MindMapLayout& layout) {
            QList<int> numbers;
            for (const QUuid& id : layout.points.keys())
                numbers.append(numberOf(id));
            // Sorted by number so that the string does not depend on the order in which keys()
            // returns the ids.
            std::sort(numbers.begin(), numbers.end());
            QStringList parts;
            for (int n : numbers)
                parts << QStringLiteral("%1:%2").arg(n).arg(layout.points.value(pid(n)).branchIndex);
            return parts.join(u' ');
        };
        QCOMPARE(describeColours(MindMapLayout::build(list, {}, std::nullopt)), expected);
        // A node keeps its colour when a branch is focused or collapsed.
        const MindMapLayout whole = MindMapLayout::build(list, {}, std::nullopt);
        for (const CanvasPrinciple& p : list)
            for (const MindMapLayout& part : {MindMapLayout::build(list, {}, p.id),
                                              MindMapLayout::build(list, {p.id}, std::nullopt)})
                for (const MindMapLayoutPoint& point : part.points)
                    QCOMPARE(point.branchIndex, whole.points.value(point.id).branchIndex);
    }

    void shuffledInputGivesTheSameLayout()
    {
        // The fixed seed gives the same list on each run, so a failure can be repeated.
        QRandomGenerator random(43);
        QList<CanvasPrinciple> list;
        for (int i = 1; i <= 300; ++i) {
            CanvasPrinciple p = principle(QString::number(i));
            // Four positions and forty titles for 300 entries force many ties in both. Those must
            // be settled by the entries themselves, since input order changes below.
            p.position = random.bounded(4);
            p.title = QStringLiteral("Concept %1").arg(random.bounded(40)); // many equal titles
            if (i > 1 && random.bounded(10) < 8)
                p.parentId = pid(1 + random.bounded(i - 1));
            else if (random.bounded(2))
                p.parentId = pid(1000 + i); // missing
            list.append(p);
        }
        // Parents drawn above have a smaller number than their child or are missing, so this is
        // the one cycle in the list.
        list[5].parentId = pid(7); // a cycle: 6 and 7 name each other
        list[6].parentId = pid(6);
        const QSet<QUuid> collapsed = ids({3, 17, 42});
        const MindMapLayout reference = MindMapLayout::build(list, collapsed, std::nullopt);
        const MindMapLayout focusReference = MindMapLayout::build(list, {}, pid(2));
        // Guards the comparison itself: if the collapsed nodes hid nearly everything, equal
        // layouts would prove little.
        QVERIFY(reference.points.size() > 100);
        for (int round = 0; round < 5; ++round) {
            std::shuffle(list.begin(), list.end(), std::mt19937(round));
            QCOMPARE(MindMapLayout::build(list, collapsed, std::nullopt), reference);
            QCOMPARE(MindMapLayout::build(list, {}, pid(2)), focusReference);
        }
    }

    void aVeryDeepChainIsLaidOutWithoutRecursion()
    {
        constexpr int depth = 100'000;
        QList<CanvasPrinciple> chain;
        chain.reserve(depth);
        for (int i = 1; i <= depth; ++i)
            chain.append(principle(i == 1 ? QStringLiteral("1") : QStringLiteral("%1<%2").arg(i).arg(i - 1)));
        const MindMapLayout layout = MindMapLayout::build(chain, {}, std::nullopt);
        QCOMPARE(layout.points.size(), depth);
        QCOMPARE(layout.orderedIDs.first(), pid(1));
        QCOMPARE(layout.orderedIDs.last(), pid(depth));
        const MindMapLayoutPoint leaf = layout.points.value(pid(depth));
        QCOMPARE(leaf.depth, depth - 1);
        // A chain has a single leaf and so a single row. Each parent is centred on its only child,
        // which keeps the root at 122 as well.
        QCOMPARE(leaf.anchor.y, 122.0);
        QCOMPARE(layout.points.value(pid(1)).anchor.y, 122.0);
        QCOMPARE(layout.canvasSize.width(), 378.0 + 310.0 * (depth - 1));
        // Collapsing every node with a child leaves the root alone.
        QSet<QUuid> everyParent;
        for (int i = 1; i < depth; ++i)
            everyParent.insert(pid(i));
        QCOMPARE(describe(MindMapLayout::build(chain, everyParent, std::nullopt)), QStringLiteral("1@84,122/0/0"));
        QCOMPARE(MindMapLayout::descendantIDs(pid(1), chain).size(), depth - 1);
    }

    void descendants_data()
    {
        QTest::addColumn<QStringList>("input");
        QTest::addColumn<int>("of");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("all levels below") << QStringList{"1", "2<1", "3<2", "4<1", "5"} << 1 << QList<int>{2, 3, 4};
        QTest::newRow("a leaf has none") << QStringList{"1", "2<1"} << 2 << QList<int>{};
        QTest::newRow("an id outside the list still has the children that name it")
            << QStringList{"2<9", "3<2"} << 9 << QList<int>{2, 3};
        QTest::newRow("a cycle leads back to the node itself") << QStringList{"1<2", "2<1"} << 1 << QList<int>{1, 2};
        QTest::newRow("a self-parent") << QStringList{"1<1"} << 1 << QList<int>{1};
    }
    void descendants()
    {
        QFETCH(QStringList, input);
        QFETCH(int, of);
        QFETCH(QList<int>, expected);
        // Compared as sets, so the order in which descendants are found does not matter.
        QCOMPARE(MindMapLayout::descendantIDs(pid(of), principles(input)), ids(expected));
    }
};

TOVAN_TEST(tst_MindMapLayout)
#include "tst_MindMapLayout.moc"
