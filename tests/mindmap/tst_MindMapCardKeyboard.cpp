#include "MindMapScreenRig.h"
#include "TestRegistry.h"

#include "mindmap/view/MindMapCanvasCards.h"
#include "mindmap/view/MindMapHomeButton.h"
#include "mindmap/view/MindMapInspector.h"
#include "ui-kit/AccessibleFocusNews.h"
#include "ui-kit/CanvasCardFocusRing.h"
#include "ui-kit/CanvasCardKeyboard.h"
#include "ui-kit/KeyboardFocusRing.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>

using namespace tovan;
using namespace tovan::test;
using namespace tovan::test::mindmap;

namespace tst_mindmapcardkeyboard {

// Energy with Work (Force, Power) and Heat; Matter a second root below.
const QStringList concepts{"1:0 Energy", "2<1:0 Work", "3<1:1 Heat", "4<2:0 Force", "5<2:1 Power", "6:1 Matter"};

struct Map {
    MindMapScreenRig rig;

    Map()
    {
        KeyboardFocusRing::install();
        CanvasPrinciplesResponse r = reply(concepts);
        r.gaps = {gapOf(3, 1, 60)};
        rig.repository.principles.push(r);
        rig.show();
    }
    FirstPrinciplesMindMapScreen& screen() const { return *rig.screen; }
    CanvasCardKeyboard& keys() const { return screen().canvasCards()->keyboard(); }
    QAccessibleInterface* face() const { return QAccessible::queryAccessibleInterface(screen().canvas()); }
    QAccessibleInterface* card(int n) const { return keys().cardInterface(pid(n)); }
    // Tab into the map's cards, as from the last of its controls.
    void tabIn() const
    {
        screen().homeButton()->setFocus(Qt::OtherFocusReason);
        screen().canvas()->setFocus(Qt::TabFocusReason);
    }
    void key(Qt::Key key) const { QTest::keyClick(QApplication::focusWidget(), key); }
    std::optional<int> focused() const
    {
        for (int n = 1; n <= concepts.size(); ++n)
            if (keys().currentCard() == pid(n))
                return n;
        return std::nullopt;
    }
};

} // namespace tst_mindmapcardkeyboard

using namespace tst_mindmapcardkeyboard;

class tst_MindMapCardKeyboard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The concepts are tree items of the map, read parent first and top to bottom, named by title
    // and learning state, with the expanded state where a concept has children.
    void conceptsAreInTheAccessibleTree_data()
    {
        QTest::addColumn<int>("node");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("expanded"); // -1: no children
        QTest::newRow("root") << 1 << QStringLiteral("Energy, Not encountered") << 1;
        QTest::newRow("branch") << 2 << QStringLiteral("Work, Not encountered") << 1;
        QTest::newRow("leaf with a gap") << 3 << QStringLiteral("Heat, Not encountered, active learning gap") << -1;
        QTest::newRow("leaf") << 4 << QStringLiteral("Force, Not encountered") << -1;
        QTest::newRow("second root") << 6 << QStringLiteral("Matter, Not encountered") << -1;
    }
    void conceptsAreInTheAccessibleTree()
    {
        QFETCH(int, node);
        QFETCH(QString, name);
        QFETCH(int, expanded);
        Map map;
        QAccessibleInterface* tree = map.face();
        QCOMPARE(tree->role(), QAccessible::Tree);
        const QList<QUuid> order{pid(1), pid(2), pid(4), pid(5), pid(3), pid(6)};
        QCOMPARE(map.keys().order(), order);
        const int widgets = tree->childCount() - int(order.size());
        QAccessibleInterface* card = map.card(node);
        QCOMPARE(tree->child(widgets + int(order.indexOf(pid(node)))), card);
        QCOMPARE(card->parent(), tree);
        QCOMPARE(card->text(QAccessible::Name), name);
        QCOMPARE(card->text(QAccessible::Description), QStringLiteral("Select to inspect this concept"));
        QCOMPARE(card->role(), QAccessible::TreeItem);
        QCOMPARE(bool(card->state().expandable), expanded >= 0);
        QCOMPARE(bool(card->state().expanded), expanded == 1);
        QVERIFY(card->state().focusable);
        QVERIFY(!card->state().selected);
        QCOMPARE(card->rect().size(), map.screen().canvas()->cardRect(pid(node)).toAlignedRect().size());
        QStringList actions{QAccessibleActionInterface::pressAction(), QAccessibleActionInterface::setFocusAction()};
        if (expanded >= 0)
            actions << QAccessibleActionInterface::toggleAction();
        QCOMPARE(card->actionInterface()->actionNames(), actions);
    }

    // Left and Right go along the tree, Up and Down between siblings (else to the nearest concept
    // that way); every move is told to a screen reader.
    void arrowsMoveAlongTheTree_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("to");
        QTest::newRow("root, right: first child") << 1 << int(Qt::Key_Right) << 2;
        QTest::newRow("child, down: sibling") << 2 << int(Qt::Key_Down) << 3;
        QTest::newRow("child, up: sibling") << 3 << int(Qt::Key_Up) << 2;
        QTest::newRow("branch, right: its first child") << 2 << int(Qt::Key_Right) << 4;
        QTest::newRow("grandchild, down: sibling") << 4 << int(Qt::Key_Down) << 5;
        QTest::newRow("grandchild, left: parent") << 5 << int(Qt::Key_Left) << 2;
        QTest::newRow("child, left: root") << 2 << int(Qt::Key_Left) << 1;
        QTest::newRow("root, left: nowhere") << 1 << int(Qt::Key_Left) << 1;
        QTest::newRow("leaf, right: nowhere") << 3 << int(Qt::Key_Right) << 3;
        QTest::newRow("root, down: next root") << 1 << int(Qt::Key_Down) << 6;
        QTest::newRow("root, up: root above") << 6 << int(Qt::Key_Up) << 1;
        QTest::newRow("last sibling, down: nearest below") << 3 << int(Qt::Key_Down) << 6;
        QTest::newRow("last grandchild, down: nearest below") << 5 << int(Qt::Key_Down) << 3;
    }
    void arrowsMoveAlongTheTree()
    {
        QFETCH(int, from);
        QFETCH(int, key);
        QFETCH(int, to);
        Map map;
        map.tabIn();
        map.keys().focusCard(pid(from), true);
        QSignalSpy told(&AccessibleFocusNews::shared(), &AccessibleFocusNews::told);
        map.key(Qt::Key(key));
        QCOMPARE(map.focused(), std::optional(to));
        QVERIFY(map.card(to)->state().focused);
        QCOMPARE(map.face()->focusChild(), map.card(to));
        QVERIFY(map.keys().showsRing());
        QCOMPARE(map.keys().ring()->parentItem(), map.screen().canvas()->card(pid(to)));
        if (to != from) {
            QCOMPARE(told.size(), 1);
            QCOMPARE(told.first().first().value<QAccessibleInterface*>(), map.card(to));
        }
        // Moving is not choosing: nothing is selected and no inspector opens.
        QCOMPARE(map.screen().model().presentation().selectedNodeID, std::nullopt);
        QCOMPARE(map.screen().hoveredNodeID(), std::nullopt);
    }

    // Right on a collapsed concept opens its branch first; the next Right goes in.
    void rightOpensACollapsedBranch()
    {
        Map map;
        map.screen().model().toggleCollapsed(pid(2), false);
        QVERIFY(!map.keys().order().contains(pid(4)));
        map.tabIn();
        map.keys().focusCard(pid(2), true);
        QVERIFY(map.card(2)->state().collapsed);
        map.key(Qt::Key_Right);
        QCOMPARE(map.focused(), std::optional(2));
        QVERIFY(map.card(2)->state().expanded);
        QVERIFY(map.keys().order().contains(pid(4)));
        map.key(Qt::Key_Right);
        QCOMPARE(map.focused(), std::optional(4));
    }

    // Tab into the map lands on the selected concept, else the first; the ring goes round it and
    // not round the whole map.
    void tabLandsOnTheSelectedOrFirstConcept_data()
    {
        QTest::addColumn<int>("selected"); // 0: none
        QTest::newRow("nothing selected") << 0;
        QTest::newRow("a grandchild selected") << 5;
    }
    void tabLandsOnTheSelectedOrFirstConcept()
    {
        QFETCH(int, selected);
        Map map;
        if (selected)
            map.screen().model().select(pid(selected));
        QSignalSpy told(&AccessibleFocusNews::shared(), &AccessibleFocusNews::told);
        map.tabIn();
        const int expected = selected ? selected : 1;
        QCOMPARE(map.focused(), std::optional(expected));
        QVERIFY(map.keys().showsRing());
        QCOMPARE(KeyboardFocusRing::install().ringedWidget(), nullptr);
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.first().first().value<QAccessibleInterface*>(), map.card(expected));
    }

    // Focus the keyboard brought to the map while it was still empty goes to the first concept,
    // ringed, once the concepts arrive; the ring round the whole map goes.
    void conceptsArrivingTakeTheKeyboardsFocus()
    {
        MindMapScreenRig rig;
        KeyboardFocusRing& ring = KeyboardFocusRing::install();
        rig.repository.principles.push(reply({}, QStringLiteral("processing")));
        rig.repository.principles.push(reply(concepts));
        FirstPrinciplesMindMapScreen& screen = rig.show();
        screen.homeButton()->setFocus(Qt::OtherFocusReason);
        screen.canvas()->setFocus(Qt::TabFocusReason);
        QCOMPARE(ring.ringedWidget(), screen.canvas());
        CanvasCardKeyboard& keys = screen.canvasCards()->keyboard();
        QCOMPARE(keys.currentCard(), std::nullopt);
        QSignalSpy told(&AccessibleFocusNews::shared(), &AccessibleFocusNews::told);
        rig.advance(std::chrono::milliseconds(2000));
        QCOMPARE(screen.model().topics().size(), concepts.size());
        QCOMPARE(keys.currentCard(), std::optional(pid(1)));
        QVERIFY(keys.showsRing());
        QCOMPARE(ring.ringedWidget(), nullptr);
        QCOMPARE(told.size(), 1);
    }

    // Return (and Space, and the screen reader's press) selects the concept and opens its
    // inspector; Tab goes into the inspector's buttons, and Escape closes it and gives focus back.
    void returnOpensTheInspector_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Return") << QStringLiteral("Return");
        QTest::newRow("Space") << QStringLiteral("Space");
        QTest::newRow("press action") << QStringLiteral("press");
    }
    void returnOpensTheInspector()
    {
        QFETCH(QString, how);
        Map map;
        FirstPrinciplesMindMapScreen& screen = map.screen();
        map.tabIn();
        map.keys().focusCard(pid(2), true);
        if (how == u"Return")
            map.key(Qt::Key_Return);
        else if (how == u"Space")
            map.key(Qt::Key_Space);
        else
            map.card(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(screen.model().presentation().selectedNodeID, std::optional(pid(2)));
        QCOMPARE(screen.hoveredNodeID(), std::optional(pid(2)));
        QVERIFY(screen.hoverCard()->isVisible());
        QVERIFY(map.card(2)->state().selected);

        // The inspector's controls come next in Tab order, each a button a keyboard can press.
        map.key(Qt::Key_Tab);
        QWidget* stop = QApplication::focusWidget();
        QVERIFY(screen.hoverCard()->isAncestorOf(stop));
        QStringList names;
        while (screen.hoverCard()->isAncestorOf(QApplication::focusWidget()) && names.size() < 12) {
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(QApplication::focusWidget());
            names << face->text(QAccessible::Name);
            QCOMPARE(face->role(), QAccessible::Button);
            map.key(Qt::Key_Tab);
        }
        QVERIFY2(names.contains(QStringLiteral("Focus on Work branch")), qPrintable(names.join(u'|')));

        map.screen().canvas()->setFocus(Qt::TabFocusReason);
        map.key(Qt::Key_Tab);
        QVERIFY(screen.hoverCard()->isAncestorOf(QApplication::focusWidget()));
        map.key(Qt::Key_Escape);
        QCOMPARE(screen.hoveredNodeID(), std::nullopt);
        QCOMPARE(screen.model().presentation().selectedNodeID, std::nullopt);
        QCOMPARE(QApplication::focusWidget(), screen.canvas());
        QCOMPARE(map.focused(), std::optional(2));
        QVERIFY(map.rig.exits.isEmpty());
    }

    // Moving on from a concept whose inspector Return opened closes that inspector.
    void movingOnClosesTheInspectorReturnOpened()
    {
        Map map;
        map.tabIn();
        map.keys().focusCard(pid(2), true);
        map.key(Qt::Key_Return);
        QCOMPARE(map.screen().hoveredNodeID(), std::optional(pid(2)));
        map.key(Qt::Key_Down);
        QCOMPARE(map.focused(), std::optional(3));
        QCOMPARE(map.screen().hoveredNodeID(), std::nullopt);
    }

    // A concept out of view comes into view when the keyboard moves onto it.
    void theFocusedConceptIsBroughtIntoView()
    {
        Map map;
        map.tabIn();
        CanvasViewport v = map.screen().model().viewport();
        v.offset.y -= 5000;
        map.screen().model().setViewport(v);
        QVERIFY(!map.screen().canvas()->viewport()->rect().intersects(
            map.screen().canvas()->cardRect(pid(6)).toAlignedRect()));
        map.keys().focusCard(pid(6), true);
        QVERIFY(QRectF(map.screen().canvas()->viewport()->rect()).contains(map.screen().canvas()->cardRect(pid(6))));
    }
};

TOVAN_TEST(tst_MindMapCardKeyboard)
#include "tst_MindMapCardKeyboard.moc"
