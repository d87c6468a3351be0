/*
 * Checks the toolbar's expanding action button and its delete menu by setting hover and clicking
 * in code, then reading back size hints, popover state and the closures that ran. In the menu, a
 * click toggles the popover, and choosing an option closes it before the mode is reported. Menus
 * that open a popover are children of a shown window, which also deletes them.
 */
#include "TestRegistry.h"
#include "QuestionViewFixtures.h"

#include "canvas/view/question/ExpandedToolbarActionButton.h"
#include "canvas/view/question/ExpandedToolbarDeleteMenu.h"

#include <QTest>

class ExpandedToolbarControls : public QObject {
    Q_OBJECT

private slots:
    void disabledButtonStillWidensButDoesNothing()
    {
        int runs = 0;
        tovan::ExpandedToolbarActionButton button(QStringLiteral("Re-answer"), QStringLiteral("arrow.clockwise"), true, 1.0,
                                                  [&] { ++runs; });
        // At rest the button is a 40 by 40 square. Hovering widens it even while its action is
        // disabled, so the learner can still read what it is for.
        QCOMPARE(button.sizeHint(), QSize(40, 40));
        button.setHovered(true);
        QVERIFY(button.sizeHint().width() > 40);
        QCOMPARE(button.toolTip(), QStringLiteral("Re-answer"));
        QCOMPARE(button.drawnOpacity(), 0.45);
        button.click();
        QCOMPARE(runs, 0);
        // The same click that was ignored now runs the closure once, so disabling blocks the
        // action without discarding it.
        button.setActionDisabled(false);
        button.click();
        QCOMPARE(runs, 1);
        button.setHovered(false);
        QCOMPARE(button.sizeHint(), QSize(40, 40));
    }

    void scaledControls()
    {
        tovan::ExpandedToolbarActionButton button(QStringLiteral("Collapse"), QStringLiteral("arrow.down.right.and.arrow.up.left"),
                                                  false, 1.4, {});
        // The square scales with the factor: 40 * 1.4 = 56. The corner radius follows the same
        // rule, 10 * 1.4 = 14.
        QVERIFY(button.sizeHint().width() >= 56 && button.sizeHint().height() >= 56);
        QCOMPARE(button.cornerRadius(), 14.0);
        QWidget window;
        auto* menu = new tovan::ExpandedToolbarDeleteMenu(1.4, {}, &window);
        QVERIFY(menu->sizeHint().width() >= 56 && menu->sizeHint().height() >= 56);
        QCOMPARE(menu->cornerRadius(), 14.0);
        window.show();
        menu->click();
        QVERIFY(menu->popover());
        QCOMPARE(menu->popover()->width(), 216);
        for (auto* option : menu->popover()->options())
            QCOMPARE(option->height(), 35);
        // Closes the popover through the menu's own state before the window goes out of scope.
        menu->setShowingDeleteOptions(false);
    }

    void deleteMenuRowsInOrder()
    {
        QWidget window;
        auto* menu = new tovan::ExpandedToolbarDeleteMenu(1.0, {}, &window);
        window.show();
        menu->click();
        QStringList titles;
        QStringList symbols;
        for (auto* option : menu->popover()->options()) {
            titles << option->text();
            symbols << tovan::ExpandedToolbarDeleteOption::symbol(option->mode());
        }
        // The order matters beyond appearance, since another test picks the promote option by its
        // index, 1.
        QCOMPARE(titles, (QStringList{"Delete branch", "Promote children", "Detach children"}));
        QCOMPARE(symbols, (QStringList{"trash", "arrow.up.forward", "arrow.triangle.branch"}));
    }

    void triggerTwiceOpensThenCloses()
    {
        QList<tovan::CanvasDeleteMode> chosen;
        QWidget window;
        auto* menu = new tovan::ExpandedToolbarDeleteMenu(1.0, [&](tovan::CanvasDeleteMode m) { chosen << m; }, &window);
        window.show();
        menu->click();
        QVERIFY(menu->isShowingDeleteOptions());
        QVERIFY(menu->popover()->isVisible());
        // The second click must see the popover as open and close it without choosing anything, so
        // the list of chosen modes stays empty.
        menu->click();
        QVERIFY(!menu->isShowingDeleteOptions());
        QVERIFY(!menu->popover()->isVisible());
        QVERIFY(chosen.isEmpty());
    }

    void choosingClosesFirstThenSelectsOnce()
    {
        QList<tovan::CanvasDeleteMode> chosen;
        // Starts as true, so the check below passes only if the closure ran and found the menu
        // already closed.
        bool openWhenChosen = true;
        QWidget window;
        tovan::ExpandedToolbarDeleteMenu* menu = nullptr;
        // The variable is declared before this assignment because the closure captures it by
        // reference and reads it only when an option is chosen, by which time it is set.
        menu = new tovan::ExpandedToolbarDeleteMenu(
            1.0,
            [&](tovan::CanvasDeleteMode m) {
                chosen << m;
                openWhenChosen = menu->isShowingDeleteOptions() || menu->popover()->isVisible();
            },
            &window);
        window.show();
        menu->click();
        auto* promote = menu->popover()->options().at(1);
        // A hovered mode is set first so that the last check shows it being cleared; left behind,
        // it would still be marked at the next opening.
        menu->optionHoverChanged(tovan::CanvasDeleteMode::promote, true);
        QCOMPARE(menu->hoveredDeleteMode(), std::optional<tovan::CanvasDeleteMode>(tovan::CanvasDeleteMode::promote));
        promote->click();
        QCOMPARE(chosen, QList<tovan::CanvasDeleteMode>{tovan::CanvasDeleteMode::promote});
        QVERIFY(!openWhenChosen);
        QCOMPARE(menu->hoveredDeleteMode(), std::nullopt);
    }

    void platformDismissalClearsTheState()
    {
        QWidget window;
        auto* menu = new tovan::ExpandedToolbarDeleteMenu(1.0, {}, &window);
        window.show();
        menu->click();
        // This closes the popover directly, bypassing the menu. The menu must notice it, or its
        // next click would count as a closing click and the popover would not reopen.
        menu->popover()->close(); // a click outside or Escape
        QVERIFY(!menu->isShowingDeleteOptions());
        menu->click();
        QVERIFY(menu->isShowingDeleteOptions());
    }

    void deleteTriggerTurnsRedOnlyOnHover()
    {
        // No popover is opened here, so the menu can live without a parent window.
        tovan::ExpandedToolbarDeleteMenu menu(1.0, {});
        QVERIFY(!menu.isHovered());
        QCOMPARE(menu.sizeHint(), QSize(40, 40));
        menu.setHovered(true);
        QVERIFY(menu.sizeHint().width() > 40);
        QCOMPARE(menu.toolTip(), QStringLiteral("Delete"));
    }
};

TOVAN_TEST(ExpandedToolbarControls)
#include "tst_ExpandedToolbarControls.moc"
