#include "TestRegistry.h"

#include "AccessibleEventRecorder.h"
#include "CanvasLayerWindowRig.h"
#include "CanvasModelFixtures.h"
#include "FakeCanvasRepository.h"
#include "FocusIndicatorContrast.h"
#include "canvas/view/card/CanvasNodeCard.h"
#include "canvas/view/layer/CanvasBranchJunctionItem.h"
#include "canvas/view/layer/CanvasCardActions.h"
#include "canvas/view/layer/NotebookCanvasCards.h"
#include "canvas/view/layer/NotebookCanvasLayer.h"
#include "ui-kit/AccessibleFocusNews.h"
#include "ui-kit/CanvasCardFocusRing.h"
#include "ui-kit/CanvasCardKeyboard.h"
#include "ui-kit/KeyboardFocusRing.h"
#include "ui-kit/TovanPalette.h"

#include <QAccessible>
#include <QApplication>
#include <QFocusEvent>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

using namespace tovan;
using namespace tovan::test;

namespace tst_canvascardkeyboard {

// 1 ─ 2 ─ 3 and 1 ─ 4 on one root; 5 a second root. 3 is still answering, 4 failed, 5 pending.
QList<CanvasQuestion> questions()
{
    return {makeQuestion(1), makeQuestion(2, CanvasAnswerStatus::ready, 1),
            makeQuestion(3, CanvasAnswerStatus::streaming, 2), makeQuestion(4, CanvasAnswerStatus::error, 1),
            makeQuestion(5, CanvasAnswerStatus::pending)};
}

struct Canvas : CanvasLayerWindowRig {
    explicit Canvas(QList<CanvasQuestion> list = questions()) : CanvasLayerWindowRig(makeSnapshot(std::move(list))) {}
    QAccessibleInterface* face() const { return QAccessible::queryAccessibleInterface(layer); }
    QAccessibleInterface* card(int n) const { return keys().cardInterface(uuidN(n)); }
    void tabIn() const { QTest::keyClick(before, Qt::Key_Tab); }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) const { QTest::keyClick(layer, key, modifiers); }
    std::optional<int> focused() const
    {
        const std::optional<QUuid> id = keys().currentCard();
        for (int n = 1; n <= 5; ++n)
            if (id == uuidN(n))
                return n;
        return std::nullopt;
    }
    // A card's frame in the viewport.
    QRectF shown(int n) const { return layer->cards().cardViewRect(uuidN(n)); }
    // The card's branch junction as a screen reader meets it: the card's child.
    QAccessibleInterface* junction(int n) const
    {
        QAccessibleInterface* c = card(n);
        return c && c->childCount() == 1 ? c->child(0) : nullptr;
    }
    // Where the junction is drawn, in global points.
    QPoint junctionCentre(int n) const
    {
        const CanvasBranchJunctionItem* item = layer->junctionItem(uuidN(n));
        return item ? layer->viewport()->mapToGlobal(layer->viewportTransform().map(item->pos()).toPoint()) : QPoint();
    }
    bool collapsed(int n) const { return state.collapsedBranchIDs().contains(uuidN(n)); }
    bool ringedOnJunction(int n) const
    {
        return keys().showsRing() && layer->junctionItem(uuidN(n))
               && keys().ring()->parentItem() == layer->junctionItem(uuidN(n));
    }
};

} // namespace tst_canvascardkeyboard

using namespace tst_canvascardkeyboard;

class tst_CanvasCardKeyboard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every card is a list item of the canvas, named by its question and described by its answer's
    // state, as a screen reader reads them.
    void cardsAreInTheAccessibleTree_data()
    {
        QTest::addColumn<int>("question");
        QTest::addColumn<QString>("description");
        QTest::newRow("answered") << 1 << QStringLiteral("Answered");
        QTest::newRow("answered child") << 2 << QStringLiteral("Answered");
        QTest::newRow("answering") << 3 << QStringLiteral("Answering");
        QTest::newRow("failed") << 4 << QStringLiteral("Answer failed");
        QTest::newRow("pending") << 5 << QStringLiteral("pending");
    }
    void cardsAreInTheAccessibleTree()
    {
        QFETCH(int, question);
        QFETCH(QString, description);
        Canvas canvas;
        canvas.model.setSelectedQuestionID(uuidN(2));
        QAccessibleInterface* list = canvas.face();
        QCOMPARE(list->role(), QAccessible::List);
        // The view's own widgets stay in the tree, the cards come after them in reading order.
        const int widgets = list->childCount() - 5;
        QVERIFY(widgets >= 1);
        bool viewportKept = false;
        for (int i = 0; i < widgets; ++i)
            viewportKept = viewportKept || list->child(i)->object() == canvas.layer->viewport();
        QVERIFY(viewportKept);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(list->child(widgets + i), canvas.keys().cardInterface(canvas.keys().order().at(i)));
        QAccessibleInterface* card = canvas.card(question);
        QVERIFY(card);
        QCOMPARE(list->indexOfChild(card) >= 0, true);
        QCOMPARE(list->child(list->indexOfChild(card)), card);
        QCOMPARE(card->parent(), list);
        QCOMPARE(card->text(QAccessible::Name), QStringLiteral("Question %1").arg(question).prepend(QStringLiteral("Question: ")));
        QCOMPARE(card->text(QAccessible::Description), description);
        QCOMPARE(card->role(), QAccessible::ListItem);
        QVERIFY(card->state().focusable);
        QVERIFY(card->state().selectable);
        QCOMPARE(bool(card->state().selected), question == 2);
        QVERIFY(!card->state().focused);
        const QRect global = card->rect();
        QCOMPARE(global.size(), canvas.shown(question).toAlignedRect().size());
        QCOMPARE(list->childAt(global.center().x(), global.center().y()), card);
        QAccessibleActionInterface* actions = card->actionInterface();
        QVERIFY(actions);
        QCOMPARE(actions->actionNames(),
                 (QStringList{QAccessibleActionInterface::pressAction(), QAccessibleActionInterface::setFocusAction(),
                              QAccessibleActionInterface::showMenuAction()}));
    }

    // Tab into the canvas lands on the selected card, or on the first in reading order; the ring
    // shows round it and a screen reader is told.
    void tabLandsOnTheSelectedOrFirstCard_data()
    {
        QTest::addColumn<int>("selected"); // 0: none
        QTest::newRow("nothing selected") << 0;
        QTest::newRow("a child selected") << 4;
    }
    void tabLandsOnTheSelectedOrFirstCard()
    {
        QFETCH(int, selected);
        Canvas canvas;
        if (selected)
            canvas.model.setSelectedQuestionID(uuidN(selected));
        QSignalSpy told(&AccessibleFocusNews::shared(), &AccessibleFocusNews::told);
        canvas.tabIn();
        QCOMPARE(QApplication::focusWidget(), canvas.layer);
        const QUuid expected = selected ? uuidN(selected) : canvas.keys().order().first();
        QCOMPARE(canvas.keys().currentCard(), std::optional(expected));
        QAccessibleInterface* card = canvas.keys().cardInterface(expected);
        QVERIFY(card->state().focused);
        QCOMPARE(canvas.face()->focusChild(), card);
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.first().first().value<QAccessibleInterface*>(), card);
        QVERIFY(canvas.keys().showsRing());
        QCOMPARE(canvas.keys().ring()->parentItem(), canvas.layer->cardItem(expected));
        // The canvas itself draws no ring round the whole view while a card has it.
        QCOMPARE(KeyboardFocusRing::install().ringedWidget(), nullptr);
        // A click on a card takes the ring away: the pointer's focus shows as the selection does.
        QTest::mouseClick(canvas.layer->viewport(), Qt::LeftButton, {}, canvas.shown(5).center().toPoint());
        QVERIFY(!canvas.keys().showsRing());
    }

    // The reading order runs top to bottom, then left to right.
    void readingOrderFollowsTheCardsPlaces()
    {
        Canvas canvas;
        const QList<QUuid>& order = canvas.keys().order();
        QCOMPARE(order.size(), 5);
        for (qsizetype i = 1; i < order.size(); ++i) {
            const QRectF a = canvas.layer->cards().cardViewRect(order[i - 1]);
            const QRectF b = canvas.layer->cards().cardViewRect(order[i]);
            QVERIFY(a.center().y() < b.center().y() || (a.center().y() == b.center().y() && a.center().x() < b.center().x()));
        }
    }

    // Arrows go to the nearest card that way; where none lies, focus stays.
    void arrowsMoveToTheNearestCardThatWay_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("to");
        // The root 1 with 2 over 4 in the column to its right and 3 right of 2; the root 5 left of 1.
        QTest::newRow("along the branch") << 2 << int(Qt::Key_Right) << 3;
        QTest::newRow("back along the branch") << 3 << int(Qt::Key_Left) << 2;
        QTest::newRow("down the column") << 2 << int(Qt::Key_Down) << 4;
        QTest::newRow("up the column") << 4 << int(Qt::Key_Up) << 2;
        QTest::newRow("to the parent, a little aside") << 4 << int(Qt::Key_Left) << 1;
        QTest::newRow("across the notebook to the other root") << 1 << int(Qt::Key_Left) << 5;
        QTest::newRow("and back") << 5 << int(Qt::Key_Right) << 1;
        QTest::newRow("up: the nearest card above") << 1 << int(Qt::Key_Up) << 2;
        QTest::newRow("down: the nearest card below") << 1 << int(Qt::Key_Down) << 4;
        QTest::newRow("nothing above") << 3 << int(Qt::Key_Up) << 3;
        QTest::newRow("nothing to the right") << 3 << int(Qt::Key_Right) << 3;
        QTest::newRow("nothing to the left") << 5 << int(Qt::Key_Left) << 5;
    }
    void arrowsMoveToTheNearestCardThatWay()
    {
        QFETCH(int, from);
        QFETCH(int, key);
        QFETCH(int, to);
        Canvas canvas;
        canvas.model.setSelectedQuestionID(uuidN(from));
        canvas.tabIn();
        QCOMPARE(canvas.focused(), std::optional(from));
        QSignalSpy told(&AccessibleFocusNews::shared(), &AccessibleFocusNews::told);
        canvas.key(Qt::Key(key));
        QCOMPARE(canvas.focused(), std::optional(to));
        QVERIFY(canvas.card(to)->state().focused);
        if (to != from) {
            QCOMPARE(told.size(), 1);
            QCOMPARE(told.first().first().value<QAccessibleInterface*>(), canvas.card(to));
        }
        // Moving focus is not choosing: the selection stays where it was.
        QCOMPARE(canvas.model.selectedQuestionID(), std::optional(uuidN(from)));
        QCOMPARE(canvas.model.expandedQuestionID(), std::nullopt);
    }

    // Return and Space act as a click does: the card is selected and opened, and the ring goes round
    // the opened card; the screen reader's press does the same.
    void returnSpaceAndPressOpenTheCard_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Return") << QStringLiteral("Return");
        QTest::newRow("Enter") << QStringLiteral("Enter");
        QTest::newRow("Space") << QStringLiteral("Space");
        QTest::newRow("press action") << QStringLiteral("press");
    }
    void returnSpaceAndPressOpenTheCard()
    {
        QFETCH(QString, how);
        Canvas canvas;
        canvas.tabIn();
        canvas.key(Qt::Key_Down);
        const QUuid id = *canvas.keys().currentCard();
        if (how == u"Return")
            canvas.key(Qt::Key_Return);
        else if (how == u"Enter")
            canvas.key(Qt::Key_Enter, Qt::KeypadModifier);
        else if (how == u"Space")
            canvas.key(Qt::Key_Space);
        else
            canvas.keys().cardInterface(id)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(canvas.model.selectedQuestionID(), std::optional(id));
        QCOMPARE(canvas.model.expandedQuestionID(), std::optional(id));
        // Only the opened card is shown now, and it keeps the keyboard.
        QCOMPARE(canvas.keys().order(), QList<QUuid>{id});
        QCOMPARE(canvas.keys().currentCard(), std::optional(id));
        if (how != u"press") {
            QVERIFY(canvas.keys().showsRing());
            QCOMPARE(canvas.keys().ring()->frame(), canvas.layer->cardItem(id)->frameRect());
        }
    }

    // The menu key and Shift+F10 open the card's menu, as a secondary click does.
    void theMenuKeyOpensTheCardsMenu_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("menu key") << int(Qt::Key_Menu) << int(Qt::NoModifier);
        QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
    }
    void theMenuKeyOpensTheCardsMenu()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        Canvas canvas;
        canvas.tabIn();
        QVERIFY(!canvas.layer->cardActions().contextMenu());
        canvas.key(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QMenu* menu = canvas.layer->cardActions().contextMenu();
        QVERIFY(menu);
        QVERIFY(menu->isVisible());
        menu->close();
        // Focus coming back from the menu stays on its card, not on the selected one.
        canvas.key(Qt::Key_Down);
        const std::optional<QUuid> moved = canvas.keys().currentCard();
        canvas.model.setSelectedQuestionID(uuidN(5));
        QFocusEvent back(QEvent::FocusIn, Qt::PopupFocusReason);
        QApplication::sendEvent(canvas.layer, &back);
        QCOMPARE(canvas.keys().currentCard(), moved);
        QVERIFY(canvas.keys().showsRing());
    }

    // A card out of view comes into view when the keyboard moves onto it.
    void theFocusedCardIsBroughtIntoView()
    {
        Canvas canvas;
        canvas.tabIn();
        const QUuid first = *canvas.keys().currentCard();
        // Move the view so the focused card lies far to the right, out of sight.
        CanvasViewport v = canvas.state.viewport();
        v.offset.x += 3000;
        canvas.state.setViewport(v);
        QVERIFY(!canvas.layer->viewport()->rect().intersects(canvas.shown(1).toAlignedRect()));
        canvas.keys().focusCard(first, true);
        const QRectF room = QRectF(canvas.layer->viewport()->rect())
                                .adjusted(CanvasCardKeyboard::viewMargin - 1, CanvasCardKeyboard::viewMargin - 1,
                                          1 - CanvasCardKeyboard::viewMargin, 1 - CanvasCardKeyboard::viewMargin);
        QVERIFY2(room.contains(canvas.layer->cards().cardViewRect(first)),
                 qPrintable(QStringLiteral("%1").arg(canvas.layer->cards().cardViewRect(first).left())));
    }

    // A deleted focused card hands focus to another card instead of to nothing.
    void focusSurvivesTheFocusedCardGoing()
    {
        Canvas canvas;
        canvas.model.setSelectedQuestionID(uuidN(5));
        canvas.tabIn();
        QCOMPARE(canvas.focused(), std::optional(5));
        canvas.model.setSelectedQuestionID(std::nullopt);
        QList<CanvasQuestion> fewer = questions();
        fewer.removeLast();
        canvas.model.applySnapshot(makeSnapshot(fewer));
        QVERIFY(canvas.focused().has_value());
        QVERIFY(canvas.focused() != std::optional(5));
        QVERIFY(canvas.keys().showsRing());
    }

    // A card with children carries its branch junction as its child: a button named by what it does
    // to whose branch, told open or closed in its state, where it is drawn.
    void junctionsAreButtonsOfTheirCards_data()
    {
        QTest::addColumn<int>("question");
        QTest::addColumn<bool>("collapsedFirst");
        QTest::addColumn<QString>("name"); // empty: the card has no junction
        QTest::addColumn<QString>("description");
        QTest::newRow("a root's branch") << 1 << false << QStringLiteral("Collapse children of Question 1")
                                         << QStringLiteral("Collapse child branches");
        QTest::newRow("an inner branch") << 2 << false << QStringLiteral("Collapse children of Question 2")
                                         << QStringLiteral("Collapse child branches");
        QTest::newRow("a collapsed branch") << 2 << true << QStringLiteral("Expand children of Question 2")
                                            << QStringLiteral("Expand child branches");
        QTest::newRow("a leaf") << 3 << false << QString() << QString();
        QTest::newRow("a root alone") << 5 << false << QString() << QString();
    }
    void junctionsAreButtonsOfTheirCards()
    {
        QFETCH(int, question);
        QFETCH(bool, collapsedFirst);
        QFETCH(QString, name);
        QFETCH(QString, description);
        Canvas canvas;
        if (collapsedFirst)
            canvas.state.toggleBranchCollapse(uuidN(question), false);
        // Its card in view, where a pointer can meet the junction.
        canvas.keys().focusCard(uuidN(question), false);
        QAccessibleInterface* card = canvas.card(question);
        QVERIFY(card);
        if (name.isEmpty()) {
            QCOMPARE(card->childCount(), 0);
            QVERIFY(!canvas.layer->junctionItem(uuidN(question)));
            return;
        }
        QCOMPARE(card->childCount(), 1);
        QAccessibleInterface* junction = canvas.junction(question);
        QVERIFY(junction);
        QCOMPARE(junction->parent(), card);
        QCOMPARE(card->indexOfChild(junction), 0);
        QCOMPARE(junction->role(), QAccessible::Button);
        QCOMPARE(junction->text(QAccessible::Name), name);
        QCOMPARE(junction->text(QAccessible::Description), description);
        const QAccessible::State state = junction->state();
        QVERIFY(state.focusable);
        QVERIFY(!state.focused);
        QVERIFY(!state.offscreen);
        QVERIFY(state.expandable);
        QCOMPARE(bool(state.expanded), !collapsedFirst);
        QCOMPARE(bool(state.collapsed), collapsedFirst);
        // Where it is drawn, 20 points round: a reader's pointer finds it through its card, also on
        // the half that lies outside the card.
        const QPoint centre = canvas.junctionCentre(question);
        QCOMPARE(junction->rect().size(), QSize(20, 20));
        QVERIFY(junction->rect().contains(centre));
        for (const QPoint& at : {centre, centre + QPoint(7, 0), centre - QPoint(7, 0)}) {
            QCOMPARE(canvas.face()->childAt(at.x(), at.y()), card);
            QCOMPARE(card->childAt(at.x(), at.y()), junction);
        }
        QAccessibleActionInterface* actions = junction->actionInterface();
        QVERIFY(actions);
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    }

    // The junction is the keyboard's stop after its card: Tab goes onto it (ringed, told to a
    // screen reader), Tab again leaves the canvas, Shift+Tab comes back in on it and goes back to
    // its card; an arrow goes on as from its card. A card without children has no such stop.
    void theJunctionIsTheStopAfterItsCard()
    {
        Canvas canvas;
        canvas.model.setSelectedQuestionID(uuidN(1));
        canvas.tabIn();
        QCOMPARE(canvas.focused(), std::optional(1));
        QSignalSpy told(&AccessibleFocusNews::shared(), &AccessibleFocusNews::told);
        canvas.key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), canvas.layer);
        QAccessibleInterface* junction = canvas.junction(1);
        QVERIFY(junction);
        QVERIFY(junction->state().focused);
        QVERIFY(!canvas.card(1)->state().focused);
        QCOMPARE(canvas.face()->focusChild(), junction);
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.first().first().value<QAccessibleInterface*>(), junction);
        QVERIFY(canvas.ringedOnJunction(1));
        QCOMPARE(canvas.keys().ring()->frame(), QRectF(-10, -10, 20, 20));

        canvas.key(Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != canvas.layer);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), canvas.layer);
        QVERIFY(canvas.junction(1)->state().focused);
        QVERIFY(canvas.ringedOnJunction(1));
        canvas.key(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), canvas.layer);
        QCOMPARE(canvas.focused(), std::optional(1));
        QVERIFY(canvas.card(1)->state().focused);
        QCOMPARE(canvas.keys().ring()->parentItem(), canvas.layer->cardItem(uuidN(1)));

        // Down from the junction is Down from its card.
        canvas.key(Qt::Key_Tab);
        QVERIFY(canvas.junction(1)->state().focused);
        canvas.key(Qt::Key_Down);
        QCOMPARE(canvas.focused(), std::optional(4));
        QVERIFY(canvas.card(4)->state().focused);
        QVERIFY(!canvas.junction(1)->state().focused);

        // A leaf's card: Tab goes straight on out.
        canvas.model.setSelectedQuestionID(uuidN(3));
        canvas.before->setFocus(Qt::OtherFocusReason);
        canvas.tabIn();
        QCOMPARE(canvas.focused(), std::optional(3));
        canvas.key(Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != canvas.layer);
    }

    // Return, Enter, Space on the junction and a screen reader's press collapse the branch as a
    // click on it does, and again bring it back; the name and state follow, and are told.
    void pressingTheJunctionTogglesItsBranch_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Space") << QStringLiteral("Space");
        QTest::newRow("Return") << QStringLiteral("Return");
        QTest::newRow("Enter") << QStringLiteral("Enter");
        QTest::newRow("press action") << QStringLiteral("press");
    }
    void pressingTheJunctionTogglesItsBranch()
    {
        QFETCH(QString, how);
        Canvas canvas;
        canvas.model.setSelectedQuestionID(uuidN(1));
        const bool byKeys = how != u"press";
        if (byKeys) {
            canvas.tabIn();
            canvas.key(Qt::Key_Tab);
        }
        QAccessibleInterface* junction = canvas.junction(1);
        QVERIFY(junction);
        QVERIFY(AccessibleEventRecorder::isListening());
        AccessibleEventRecorder events;
        const auto press = [&] {
            if (how == u"Space")
                canvas.key(Qt::Key_Space);
            else if (how == u"Return")
                canvas.key(Qt::Key_Return);
            else if (how == u"Enter")
                canvas.key(Qt::Key_Enter, Qt::KeypadModifier);
            else
                canvas.junction(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        };
        press();
        QVERIFY(canvas.collapsed(1));
        // Its descendants are gone from the cards, the card and its junction stay.
        QCOMPARE(canvas.keys().order().size(), 2);
        QVERIFY(canvas.keys().order().contains(uuidN(1)) && canvas.keys().order().contains(uuidN(5)));
        QCOMPARE(canvas.junction(1), junction);
        QCOMPARE(junction->text(QAccessible::Name), QStringLiteral("Expand children of Question 1"));
        QCOMPARE(junction->text(QAccessible::Description), QStringLiteral("Expand child branches"));
        QVERIFY(junction->state().collapsed && !junction->state().expanded);
        QCOMPARE(events.count(QAccessible::StateChanged, junction), 1);
        QCOMPARE(events.count(QAccessible::NameChanged, junction), 1);
        QVERIFY(canvas.layer->junctionItem(uuidN(1))->isCollapsed());
        if (byKeys) {
            // Focus stays on the junction, ringed, and the selection where it was.
            QVERIFY(junction->state().focused);
            QCOMPARE(canvas.face()->focusChild(), junction);
            QVERIFY(canvas.ringedOnJunction(1));
        }
        QCOMPARE(canvas.model.selectedQuestionID(), std::optional(uuidN(1)));
        QCOMPARE(canvas.model.expandedQuestionID(), std::nullopt);

        press();
        QVERIFY(!canvas.collapsed(1));
        QCOMPARE(canvas.keys().order().size(), 5);
        QCOMPARE(junction->text(QAccessible::Name), QStringLiteral("Collapse children of Question 1"));
        QVERIFY(junction->state().expanded && !junction->state().collapsed);
        QCOMPARE(events.count(QAccessible::StateChanged, junction), 2);
        QCOMPARE(events.count(QAccessible::NameChanged, junction), 2);
        if (byKeys)
            QVERIFY(canvas.ringedOnJunction(1));
    }

    // When the focused junction goes, focus stays on a card, ringed: its own card when that stays
    // (opened, its last child deleted), another one when a collapse took its card away.
    void focusLeavesAJunctionThatGoesForACard_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("landsOn"); // 0: some other card
        QTest::newRow("its card opened") << QStringLiteral("open") << 2;
        QTest::newRow("its last child deleted") << QStringLiteral("delete") << 2;
        QTest::newRow("an outer branch collapsed") << QStringLiteral("collapse") << 1;
    }
    void focusLeavesAJunctionThatGoesForACard()
    {
        QFETCH(QString, change);
        QFETCH(int, landsOn);
        Canvas canvas;
        canvas.model.setSelectedQuestionID(uuidN(2));
        canvas.tabIn();
        canvas.key(Qt::Key_Tab);
        QVERIFY(canvas.junction(2) && canvas.junction(2)->state().focused);
        if (change == u"open") {
            canvas.model.setExpandedQuestionID(uuidN(2));
        } else if (change == u"delete") {
            QList<CanvasQuestion> fewer = questions();
            fewer.removeAt(2); // 3, 2's only child
            canvas.model.applySnapshot(makeSnapshot(fewer));
        } else {
            canvas.model.setSelectedQuestionID(std::nullopt);
            canvas.state.toggleBranchCollapse(uuidN(1), false);
        }
        QCOMPARE(QApplication::focusWidget(), canvas.layer);
        QVERIFY(canvas.focused().has_value());
        if (landsOn)
            QCOMPARE(canvas.focused(), std::optional(landsOn));
        else
            QVERIFY(canvas.focused() != std::optional(2));
        QAccessibleInterface* card = canvas.card(*canvas.focused());
        QVERIFY(card->state().focused);
        QCOMPARE(canvas.face()->focusChild(), card);
        QVERIFY(canvas.keys().showsRing());
        QCOMPARE(canvas.keys().ring()->parentItem(), canvas.layer->cardItem(uuidN(*canvas.focused())));
    }

    // Collapsing an outer branch (by the pointer, the keyboard elsewhere) while focus is on a card
    // inside it: focus goes to the card whose branch folded, brought into view, ringed, named.
    void collapsingAnOuterBranchFocusesTheCardThatFolded_data()
    {
        QTest::addColumn<int>("focusedOn");
        QTest::addColumn<int>("folding");
        QTest::newRow("a grandchild, its root folds") << 3 << 1;
        QTest::newRow("a grandchild, its parent folds") << 3 << 2;
        QTest::newRow("a child, its root folds") << 4 << 1;
    }
    void collapsingAnOuterBranchFocusesTheCardThatFolded()
    {
        QFETCH(int, focusedOn);
        QFETCH(int, folding);
        Canvas canvas;
        canvas.model.setSelectedQuestionID(uuidN(focusedOn));
        canvas.tabIn();
        QCOMPARE(canvas.focused(), std::optional(focusedOn));
        // The folding card far out of sight, as in a large notebook.
        CanvasViewport v = canvas.state.viewport();
        v.offset.x -= 4000;
        canvas.state.setViewport(v);
        QVERIFY(!canvas.layer->viewport()->rect().intersects(canvas.shown(folding).toAlignedRect()));
        canvas.model.setSelectedQuestionID(std::nullopt);
        canvas.state.toggleBranchCollapse(uuidN(folding), false);
        QVERIFY(canvas.collapsed(folding));
        QCOMPARE(QApplication::focusWidget(), canvas.layer);
        QCOMPARE(canvas.focused(), std::optional(folding));
        QAccessibleInterface* card = canvas.card(folding);
        QVERIFY(card && card->state().focused);
        QVERIFY(!card->text(QAccessible::Name).isEmpty());
        QVERIFY2(canvas.layer->viewport()->rect().contains(canvas.shown(folding).toAlignedRect()),
                 qPrintable(QStringLiteral("the card is at x %1").arg(canvas.shown(folding).left())));
        QVERIFY(canvas.keys().showsRing());
        QCOMPARE(canvas.keys().ring()->parentItem(), canvas.layer->cardItem(uuidN(folding)));
    }

    // The ring keeps 3:1 against what it is drawn over, read from the canvas's picture, in both
    // schemes: around a card alone on the canvas, around the selected card, whose own outline
    // it crosses, and around a branch junction.
    void theRingStandsOutInBothSchemes_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("junction");
        QTest::newRow("light") << false << false << false;
        QTest::newRow("dark") << true << false << false;
        QTest::newRow("light, the selected card") << false << true << false;
        QTest::newRow("dark, the selected card") << true << true << false;
        QTest::newRow("light, a junction") << false << true << true;
        QTest::newRow("dark, a junction") << true << true << true;
    }
    void theRingStandsOutInBothSchemes()
    {
        QFETCH(bool, dark);
        QFETCH(bool, selected);
        QFETCH(bool, junction);
        TovanPalette::apply(dark ? ColorScheme::dark : ColorScheme::light);
        const auto light = qScopeGuard([] { TovanPalette::apply(ColorScheme::light); });
        Canvas canvas;
        canvas.model.setSelectedQuestionID(selected ? std::optional(uuidN(1)) : std::nullopt);
        canvas.tabIn();
        if (junction) {
            canvas.key(Qt::Key_Tab);
            QVERIFY(canvas.ringedOnJunction(1));
        }
        QVERIFY(canvas.keys().showsRing());
        QCOMPARE(canvas.focused().has_value(), true);
        const FocusContrast contrast = focusIndicatorContrast(canvas.layer);
        QVERIFY2(contrast.standsOut(), qPrintable(contrast.describe()));
    }
};

TOVAN_TEST(tst_CanvasCardKeyboard)
#include "tst_CanvasCardKeyboard.moc"
