/*
 * Drives the docked mode menu, the docking flags behind it and the dock button with simulated
 * clicks, keys and hovers, then checks what they show, where they stand and which callback they
 * fire. ModeMenuRig plays the owner: it builds the inputs and logs each callback, but leaves the
 * menu as it is until a test hands new inputs to setInputs. A control therefore only asks, and the
 * fan opens or folds when the expanded flag comes back. The menu tests share one process-wide
 * motion override, which decides whether the fan jumps or springs.
 */
#include "CanvasModePrinting.h"
#include "TestRegistry.h"

#include "canvas/model/CanvasModeSwitcherDocking.h"
#include "canvas/view/modes/CanvasCompactModeBall.h"
#include "canvas/view/modes/CanvasComposerMenuTargets.h"
#include "canvas/view/modes/CanvasComposerModeMenu.h"
#include "canvas/view/modes/CanvasModeHoverLabel.h"
#include "ui-kit/TovanMotionPreference.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>

using namespace tovan;


namespace {

using MenuMode = CanvasWorkspaceMode;

// A docked menu whose actions are recorded; reduce motion is on so it stands still at once.
struct ModeMenuRig {
    QStringList calls;
    // Owns the menu: it is built as a child of stage and goes with it, so the plain pointer below
    // must not be deleted by hand.
    QWidget stage;
    CanvasComposerModeMenu* menu = nullptr;

    ModeMenuRig(bool expanded, bool restore, MenuMode mode = MenuMode::canvas, int notes = 0)
    {
        // Set before the menu exists, so it is built with motion already off. The override is
        // shared by the whole process, which is why the destructor puts it back to nullopt for the
        // next test.
        TovanMotionPreference::shared().setOverride(true);
        stage.resize(400, 300);
        menu = new CanvasComposerModeMenu(inputs(expanded, restore, mode, notes), &stage);
        menu->placePivotAt(QPoint(150, 250));
        stage.show();
    }
    ~ModeMenuRig() { TovanMotionPreference::shared().setOverride(std::nullopt); }

    CanvasComposerModeMenu::Inputs inputs(bool expanded, bool restore, MenuMode mode, int notes)
    {
        CanvasComposerModeMenu::Inputs in;
        in.selectedMode = mode;
        in.activeMode = mode;
        in.notesCount = notes;
        in.expanded = expanded;
        // The lambdas hold the rig's address, so a menu using these inputs must not outlive the
        // rig. They only log: nothing here flips expanded, which lets a test see the request and
        // the change as two separate steps.
        in.expand = [this] { calls << QStringLiteral("expand"); };
        in.close = [this] { calls << QStringLiteral("close"); };
        in.selectMode = [this](MenuMode m) { calls << QStringLiteral("select ") + canvasWorkspaceMode::rawValue(m); };
        // An unset callback is how the menu learns that there is nothing to restore, and the
        // "Undock" item then drops out of the fan.
        if (restore)
            in.restoreExternal = [this] { calls << QStringLiteral("restore"); };
        return in;
    }
    static void click(QAbstractButton* button)
    {
        // The centre is taken in fractions and then rounded: for a 48-point button it is 24, where
        // the integer QRect::center() would give 23.
        QTest::mouseClick(button, Qt::LeftButton, {}, QRectF(button->rect()).center().toPoint());
    }
    // Centre of a control in the menu's own frame (224 by 146, y down).
    QPointF frameCentre(QWidget* control) const
    {
        // Geometry counts from the widget's own corner, which lies overflow points outside the
        // frame on both axes. Taking that off gives frame numbers, in which the pivot is at 112,
        // 112.
        return QRectF(control->geometry()).center() - QPointF(CanvasComposerModeMenu::overflow, CanvasComposerModeMenu::overflow);
    }
};

// Widget geometry is in whole pixels while the fan's centres are fractions, hence the slack. It is
// the sum of both offsets, not a distance: 181.6, 104.3 against 182, 104 is 0.4 + 0.3 = 0.7 and
// passes, while 0.6 off on both axes fails.
bool modeMenuNear(QPointF a, QPointF b) { return (a - b).manhattanLength() <= 1.0; }

} // namespace

class tst_CanvasModeMenu : public QObject {
    Q_OBJECT

private slots:
    void dockingFlags_data();
    void dockingFlags();
    void collapsedShowsOnlyTheBall();
    void expandedFansOutTheOfferedItems_data();
    void expandedFansOutTheOfferedItems();
    void eachControlCallsItsAction();
    void badges_data();
    void badges();
    void hoverLabelsSitAboveTheirTargets();
    void collapseBringsTheItemsBackToThePivot();
    void dockButtonBringsTheSwitcherInside();
    void theKeyboardGoesWithTheFan_data();
    void theKeyboardGoesWithTheFan();
};

void tst_CanvasModeMenu::dockingFlags_data()
{
    QTest::addColumn<bool>("fullScreen");
    QTest::addColumn<bool>("unavailable");
    QTest::addColumn<bool>("manuallyDocked");
    QTest::addColumn<CanvasModeSwitcherPresentation>("presentation");
    QTest::addColumn<bool>("restore");
    QTest::addColumn<bool>("panelEnabled");
    using P = CanvasModeSwitcherPresentation;
    // The rows follow three rules. One flag of the three is enough for compact; restore is offered
    // when compact but not in full screen; the panel is enabled when neither full screen nor
    // manuallyDocked is set. Here unavailable and manuallyDocked are both set, so the result is
    // compact, with restore and without a panel.
    QTest::newRow("a new screen") << false << true << true << P::compact << true << false;
    // The one row where the switcher is compact and the panel is enabled together. An unavailable
    // panel must stay enabled, or it could not come up and report itself available.
    QTest::newRow("brought out, panel not yet shown") << false << true << false << P::compact << true << true;
    QTest::newRow("floating") << false << false << false << P::external << false << true;
    QTest::newRow("docked by the learner") << false << false << true << P::compact << true << false;
    QTest::newRow("full screen") << true << false << false << P::compact << false << false;
    QTest::newRow("full screen, docked") << true << true << true << P::compact << false << false;
}

void tst_CanvasModeMenu::dockingFlags()
{
    QFETCH(bool, fullScreen);
    QFETCH(bool, unavailable);
    QFETCH(bool, manuallyDocked);
    QFETCH(CanvasModeSwitcherPresentation, presentation);
    QFETCH(bool, restore);
    QFETCH(bool, panelEnabled);
    const CanvasModeSwitcherDocking docking{fullScreen, unavailable, manuallyDocked};
    QCOMPARE(docking.presentation(), presentation);
    QCOMPARE(docking.offersRestore(), restore);
    QCOMPARE(docking.panelEnabled(true), panelEnabled);
    // The argument is a second condition beside the flags: false turns the panel off in each row,
    // whatever the flags say.
    QVERIFY(!docking.panelEnabled(false));
    // Flags left at their defaults count as docked, so a screen starts with the menu inside.
    QCOMPARE(CanvasModeSwitcherDocking{}.docked(), true);

    // The docked menu built from these flags offers its restore target exactly then.
    if (docking.docked()) {
        // The floating row builds no menu, since it is the one row that is not docked.
        ModeMenuRig rig(true, docking.offersRestore());
        // Four modes, plus the restore item when it is offered.
        QCOMPARE(rig.menu->fanTargets().size(), restore ? 5 : 4);
        QCOMPARE(rig.menu->restoreTarget()->isVisible(), restore);
    }
}

void tst_CanvasModeMenu::collapsedShowsOnlyTheBall()
{
    ModeMenuRig rig(false, true, MenuMode::sources);
    QVERIFY(rig.menu->ball()->isVisible());
    // The list is empty because nothing is on offer, not because the targets are gone: badges()
    // reads them through modeTarget() while the menu is folded.
    QVERIFY(rig.menu->fanTargets().isEmpty());
    QVERIFY(!rig.menu->closeButton()->isVisible());
    QCOMPARE(rig.menu->ball()->symbol(), QStringLiteral("doc.text"));
    QCOMPARE(rig.menu->ball()->toolTip(), QStringLiteral("Open notebook modes"));
    QCOMPARE(rig.menu->ball()->accessibleName(), QStringLiteral("Open notebook modes"));
    QVERIFY(modeMenuNear(rig.frameCentre(rig.menu->ball()), QPointF(112, 112)));
    // The pivot has to come back to the stage point given to placePivotAt, which shows that the
    // overflow room around the frame does not shift it.
    QVERIFY(modeMenuNear(rig.menu->mapTo(&rig.stage, CanvasComposerModeMenu::pivotInWidget().toPoint()), QPointF(150, 250)));
    // Only the ball takes the pointer: the rest of the frame lets clicks through.
    QVERIFY(rig.menu->mask().contains(rig.menu->ball()->geometry().center()));
    // A point 20 in from the frame's top left corner, well clear of the ball at 112, 112.
    QVERIFY(!rig.menu->mask().contains(QPoint(CanvasComposerModeMenu::overflow + 20, CanvasComposerModeMenu::overflow + 20)));
    ModeMenuRig::click(rig.menu->ball());
    QCOMPARE(rig.calls, QStringList{"expand"});
}

void tst_CanvasModeMenu::expandedFansOutTheOfferedItems_data()
{
    QTest::addColumn<bool>("restore");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<QPointF>>("centres");
    // The items lie on a circle of radius 70 round the pivot at 112, 112, about 42 degrees apart
    // and mirrored about the vertical. With five, the third stands straight above at 112, 42; the
    // first is 69.6 right and 7.7 up, about 6 degrees above the horizontal.
    QTest::newRow("restore offered") << true << QStringList{"Undock", "Mind Map", "Notes", "Sources", "Canvas"}
                                     << QList<QPointF>{{181.6, 104.3}, {158.7, 59.9}, {112.0, 42.0}, {65.3, 59.9}, {42.4, 104.3}};
    // Four items keep the same radius and step, so the middle falls between two of them: 137.0 and
    // 87.0 are each 25 from the pivot's 112, at one height.
    QTest::newRow("floating available") << false << QStringList{"Mind Map", "Notes", "Sources", "Canvas"}
                                        << QList<QPointF>{{174.2, 80.0}, {137.0, 46.6}, {87.0, 46.6}, {49.8, 80.0}};
}

void tst_CanvasModeMenu::expandedFansOutTheOfferedItems()
{
    QFETCH(bool, restore);
    QFETCH(QStringList, names);
    QFETCH(QList<QPointF>, centres);
    ModeMenuRig rig(true, restore, MenuMode::notes);
    QVERIFY(!rig.menu->ball()->isVisible());
    // The list runs from right to left, starting with the restore item when there is one. Tab
    // crosses the fan the other way, as theKeyboardGoesWithTheFan checks.
    const QList<CanvasModeCircleButton*> targets = rig.menu->fanTargets();
    QStringList actual;
    for (int i = 0; i < targets.size(); ++i) {
        actual << targets[i]->accessibleName();
        QVERIFY2(modeMenuNear(rig.frameCentre(targets[i]), centres[i]), qPrintable(targets[i]->accessibleName()));
    }
    QCOMPARE(actual, names);
    QVERIFY(rig.menu->closeButton()->isVisible());
    QVERIFY(modeMenuNear(rig.frameCentre(rig.menu->closeButton()), QPointF(112, 112)));
    QCOMPARE(rig.menu->closeButton()->accessibleName(), QStringLiteral("Close notebook modes"));
    QVERIFY(rig.menu->modeTarget(MenuMode::notes)->isSelected());
    QVERIFY(!rig.menu->modeTarget(MenuMode::canvas)->isSelected());
    // A mode the menu does not offer has no target, so modeTarget() can return null and a caller
    // with an arbitrary mode has to check.
    QVERIFY(!rig.menu->modeTarget(MenuMode::principles));
    if (restore)
        QCOMPARE(static_cast<CanvasComposerMenuTarget*>(targets.first())->symbol(),
                 QStringLiteral("arrow.up.left.and.arrow.down.right"));
}

void tst_CanvasModeMenu::eachControlCallsItsAction()
{
    ModeMenuRig rig(true, true, MenuMode::sources);
    ModeMenuRig::click(rig.menu->modeTarget(MenuMode::mindMap));
    ModeMenuRig::click(rig.menu->modeTarget(MenuMode::sources)); // the current one: the owner returns to the canvas
    ModeMenuRig::click(rig.menu->restoreTarget());
    ModeMenuRig::click(rig.menu->closeButton());
    // The extra parentheses keep the commas inside the braces from being read as further macro
    // arguments.
    QCOMPARE(rig.calls, (QStringList{"select mindMap", "select sources", "restore", "close"}));
    // The views never collapse themselves: the owner's flag decides.
    QVERIFY(rig.menu->closeButton()->isVisible());
    // The owner's answer. With reduce motion on the fold is complete when setInputs returns, so
    // the checks below need no waiting.
    rig.menu->setInputs(rig.inputs(false, true, MenuMode::sources, 0));
    QVERIFY(rig.menu->ball()->isVisible());
    QVERIFY(rig.menu->fanTargets().isEmpty());
}

void tst_CanvasModeMenu::badges_data()
{
    QTest::addColumn<MenuMode>("mode");
    QTest::addColumn<int>("notes");
    QTest::addColumn<std::optional<int>>("ballBadge");
    QTest::addColumn<std::optional<int>>("notesBadge");
    QTest::newRow("no notes") << MenuMode::notes << 0 << std::optional<int>() << std::optional<int>();
    QTest::newRow("3, showing notes") << MenuMode::notes << 3 << std::optional(3) << std::optional(3);
    // The ball carries the count just when it stands for notes, while the notes target has it
    // whatever mode is shown. Zero gives no badge at all rather than a 0.
    QTest::newRow("3, showing sources") << MenuMode::sources << 3 << std::optional<int>() << std::optional(3);
    // The badge value stays the true count; at this level 150 is not capped.
    QTest::newRow("150, showing notes") << MenuMode::notes << 150 << std::optional(150) << std::optional(150);
}

void tst_CanvasModeMenu::badges()
{
    QFETCH(MenuMode, mode);
    QFETCH(int, notes);
    QFETCH(std::optional<int>, ballBadge);
    QFETCH(std::optional<int>, notesBadge);
    ModeMenuRig rig(false, false, mode, notes);
    QCOMPARE(rig.menu->ball()->badge(), ballBadge);
    QCOMPARE(rig.menu->modeTarget(MenuMode::notes)->badge(), notesBadge);
    for (MenuMode other : {MenuMode::canvas, MenuMode::sources, MenuMode::mindMap})
        QCOMPARE(rig.menu->modeTarget(other)->badge(), std::nullopt);
}

void tst_CanvasModeMenu::hoverLabelsSitAboveTheirTargets()
{
    ModeMenuRig rig(true, true, MenuMode::canvas);
    CanvasComposerModeTarget* notes = rig.menu->modeTarget(MenuMode::notes);
    notes->setHovered(true);
    CanvasModeHoverLabel* label = notes->hoverLabel();
    QVERIFY(label && label->isVisible());
    QCOMPARE(label->title(), QStringLiteral("Notes"));
    QCOMPARE(label->parentWidget(), rig.menu);
    // Its top is 30 points above the top of the target's 48-point frame.
    const QPointF centre = QRectF(notes->geometry()).center();
    // The label's widget is larger than what it draws by shadowMargin, so its visible top is y()
    // plus that margin. Of five items notes is centred 42 down the frame, so the label starts at
    // 42 - 24 - 30 = -12: above the frame, in the overflow room.
    QCOMPARE(label->y() + CanvasModeHoverLabel::shadowMargin, int(std::lround(centre.y() - 24 - 30)));
    QVERIFY(std::abs(QRectF(label->geometry()).center().x() - centre.x()) <= 1);
    // The mask bounds what is painted as well as what takes the pointer, so it has to grow to take
    // in the label.
    QVERIFY(rig.menu->mask().contains(label->geometry().center()));
    notes->setHovered(false);
    QVERIFY(!label->isVisible());

    rig.menu->closeButton()->setHovered(true);
    QCOMPARE(rig.menu->closeButton()->hoverLabel()->title(), QStringLiteral("Close"));
    rig.menu->restoreTarget()->setHovered(true);
    QCOMPARE(rig.menu->restoreTarget()->hoverLabel()->title(), QStringLiteral("Undock"));
    // The ball and the dock button carry tooltips instead.
    QVERIFY(!rig.menu->ball()->hoverLabel());
}

void tst_CanvasModeMenu::collapseBringsTheItemsBackToThePivot()
{
    // Motion has to be on for this test, so it builds its own menu instead of using the rig, which
    // turns motion off.
    TovanMotionPreference::shared().setOverride(false);
    QWidget stage;
    CanvasComposerModeMenu::Inputs in;
    in.expanded = false;
    auto* menu = new CanvasComposerModeMenu(in, &stage);
    stage.show();
    in.expanded = true;
    menu->setInputs(in);
    // The spring has just started: the fan is still at the pivot, small and faint.
    QVERIFY(menu->expansion() < 0.5);
    QTRY_COMPARE(menu->expansion(), 1.0);
    QVERIFY(!menu->ball()->isVisible());
    in.expanded = false;
    menu->setInputs(in);
    // QCOMPARE's fuzzy match leaves no slack beside zero, so the spring has to land on exactly
    // 0.0. The fan empties and the ball returns at that end state.
    QTRY_COMPARE(menu->expansion(), 0.0);
    QVERIFY(menu->fanTargets().isEmpty());
    QVERIFY(menu->ball()->isVisible());
    TovanMotionPreference::shared().setOverride(std::nullopt);
}

void tst_CanvasModeMenu::dockButtonBringsTheSwitcherInside()
{
    int pressed = 0;
    CanvasComposerDockButton button([&pressed] { ++pressed; });
    button.show();
    QCOMPARE(button.symbol(), QStringLiteral("arrow.down.right.and.arrow.up.left"));
    QCOMPARE(button.toolTip(), QStringLiteral("Bring notebook modes inside"));
    QCOMPARE(button.accessibleName(), QStringLiteral("Bring notebook modes inside"));
    // Tab reaches it; a click leaves focus where it was.
    QCOMPARE(button.focusPolicy(), Qt::TabFocus);
    // Only the ball answers, not the room left for its shadow.
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(2, 2));
    QCOMPARE(pressed, 0);
    QTest::mouseClick(&button, Qt::LeftButton, {}, button.rect().center());
    QCOMPARE(pressed, 1);
}

void tst_CanvasModeMenu::theKeyboardGoesWithTheFan_data()
{
    QTest::addColumn<bool>("reduceMotion");
    QTest::newRow("motion") << false;
    QTest::newRow("reduce motion") << true;
}

// Opened from the ball by the keyboard, the fan takes the keyboard on the mode shown, which reads
// as the checked one of the modes; Tab crosses the fan left to right, on to "Undock" and the close
// button; Escape folds it, the keyboard back on the ball (so does a choice).
void tst_CanvasModeMenu::theKeyboardGoesWithTheFan()
{
    QFETCH(bool, reduceMotion);
    ModeMenuRig rig(false, true, MenuMode::notes);
    // Replaces the value the rig set while building; the rig's destructor clears this one too.
    TovanMotionPreference::shared().setOverride(reduceMotion);
    QApplication::setActiveWindow(&rig.stage);
    // Keyboard focus exists only in the active window; without this wait focusWidget() could still
    // be null below.
    QVERIFY(QTest::qWaitForWindowActive(&rig.stage));
    rig.menu->ball()->setFocus(Qt::TabFocusReason);
    // The owner answers "expand" by passing the flag back.
    QTest::keyClick(rig.menu->ball(), Qt::Key_Space);
    QCOMPARE(rig.calls, QStringList{"expand"});
    rig.menu->setInputs(rig.inputs(true, true, MenuMode::notes, 0));
    // Checked without waiting: focus moves inside setInputs, even when the fan is still springing
    // open.
    QCOMPARE(QApplication::focusWidget(), rig.menu->modeTarget(MenuMode::notes));

    for (MenuMode mode : {MenuMode::canvas, MenuMode::sources, MenuMode::notes, MenuMode::mindMap}) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(rig.menu->modeTarget(mode));
        QVERIFY(face);
        QCOMPARE(face->role(), QAccessible::RadioButton);
        QVERIFY(face->state().checkable);
        // The state is a bit-field, so it is cast to give both sides the type bool.
        QCOMPARE(bool(face->state().checked), mode == MenuMode::notes);
    }
    QCOMPARE(QAccessible::queryAccessibleInterface(rig.menu->restoreTarget())->text(QAccessible::Name),
             QStringLiteral("Undock"));

    // Sends the key to whatever has focus now and returns what has it afterwards, so each call
    // goes on from the last one. Backtab is the key Qt reports for Shift+Tab.
    const auto tab = [](bool back = false) {
        QTest::keyClick(QApplication::focusWidget(), back ? Qt::Key_Backtab : Qt::Key_Tab);
        return QApplication::focusWidget();
    };
    QCOMPARE(tab(), rig.menu->modeTarget(MenuMode::mindMap));
    QCOMPARE(tab(), rig.menu->restoreTarget());
    QCOMPARE(tab(), rig.menu->closeButton());
    // Back over the same stops and on to the left end, which shows that the order is the same both
    // ways.
    QCOMPARE(tab(true), rig.menu->restoreTarget());
    QCOMPARE(tab(true), rig.menu->modeTarget(MenuMode::mindMap));
    QCOMPARE(tab(true), rig.menu->modeTarget(MenuMode::notes));
    QCOMPARE(tab(true), rig.menu->modeTarget(MenuMode::sources));
    QCOMPARE(tab(true), rig.menu->modeTarget(MenuMode::canvas));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(rig.calls, (QStringList{"expand", "close"}));
    rig.menu->setInputs(rig.inputs(false, true, MenuMode::notes, 0));
    // Checked twice: at once, while with motion the fan is still folding, and again when it is
    // empty, since hiding the targets must not carry the focus off.
    QCOMPARE(QApplication::focusWidget(), rig.menu->ball());
    QTRY_VERIFY(rig.menu->fanTargets().isEmpty());
    QCOMPARE(QApplication::focusWidget(), rig.menu->ball());

    // Chosen by Space, a mode folds the fan too, and the keyboard is back on the ball.
    QTest::keyClick(rig.menu->ball(), Qt::Key_Space);
    rig.menu->setInputs(rig.inputs(true, true, MenuMode::notes, 0));
    QCOMPARE(QApplication::focusWidget(), rig.menu->modeTarget(MenuMode::notes));
    // One Tab from notes lands on Mind Map, and Space then presses it as a click would.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(rig.calls.last(), QStringLiteral("select mindMap"));
    rig.menu->setInputs(rig.inputs(false, true, MenuMode::mindMap, 0));
    QCOMPARE(QApplication::focusWidget(), rig.menu->ball());
    QVERIFY(rig.menu->ball()->isEnabled());
}

TOVAN_TEST(tst_CanvasModeMenu)
#include "tst_CanvasModeMenu.moc"
