/*
 * Shows a real notebook screen on a three-question canvas, opens the context menu of question 2
 * and drives it by keyboard down to the model, the composer, the fake repository and the delete
 * sheet. The helpers open the menu as the platform would, find items by their text and send
 * Return, while each test builds its own rig and reads the effect from the model or from the
 * repository's call log. Key order matters: a chosen item leaves Return held, so the delete test
 * can tell the key that opened the sheet from a new press that confirms it.
 */
#include "NotebookScreenRig.h"
#include "TestRegistry.h"

#include "canvas/view/card/CanvasCardStateStore.h"
#include "canvas/view/layer/CanvasCardActions.h"
#include "canvas/view/layer/NotebookCanvasLayer.h"
#include "ui-kit/DestructiveDeleteConfirmationView.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QTest>

namespace tst_notebookcanvascardmenu {

// 1 ─ 2 ─ 3 on one root; the menu is opened on question 2.
tovan::NotebookCanvasSnapshot cardMenuSnapshot()
{
    using tovan::CanvasAnswerStatus;
    // The last argument is the parent's number: 2 hangs from 1 and 3 from 2. The card under test
    // so has both a parent and a child, and deleting it leaves a child to remove, promote or
    // detach.
    return tovan::test::makeSnapshot({tovan::test::makeQuestion(1), tovan::test::makeQuestion(2, CanvasAnswerStatus::ready, 1),
                                      tovan::test::makeQuestion(3, CanvasAnswerStatus::ready, 2)});
}

// A secondary click on card `n` as the platform delivers it: to the deepest widget of the screen
// under the card's centre.
QMenu* cardMenuBySecondaryClick(tovan::NotebookCanvasView* view, int n)
{
    tovan::NotebookCanvasLayer* layer = view->canvasLayer();
    const QPointF centre = layer->state().viewport().viewPoint(layer->visibleNodes().value(tovan::test::uuidN(n)).center);
    // The card's centre is in the layer viewport's coordinates, but childAt() below searches the
    // whole view, so the point is mapped up to the view and afterwards down to the widget found
    // there.
    const QPoint inView = layer->viewport()->mapTo(view, centre.toPoint());
    // No widget at that point gives a null menu, which the callers check before they use it.
    QWidget* target = view->childAt(inView);
    if (!target)
        return nullptr;
    const QPoint local = target->mapFrom(view, inView);
    // sendEvent delivers before it returns, so the menu the card opens in answer can be read from
    // the card actions straight after it.
    QContextMenuEvent event(QContextMenuEvent::Mouse, local, target->mapToGlobal(local));
    QApplication::sendEvent(target, &event);
    return layer->cardActions().contextMenu();
}

// Separators become "|", so one list comparison checks the texts, their order and the grouping
// together.
QStringList cardMenuTitles(const QMenu* menu)
{
    QStringList titles;
    for (const QAction* action : menu->actions())
        titles << (action->isSeparator() ? QStringLiteral("|") : action->text());
    return titles;
}

// Looks through this menu only, by exact text. An item inside a submenu is found by calling it
// again on the submenu.
QAction* cardMenuAction(const QMenu* menu, const QString& title)
{
    for (QAction* action : menu->actions())
        if (action->text() == title)
            return action;
    return nullptr;
}

// Chooses `path` ("Tangent" under "Start branch" is {"Start branch", "Tangent"}) with the keyboard:
// each item made current, then Return pressed on its menu. The last press is left held (no release).
void chooseWithReturn(QMenu* menu, const QStringList& path)
{
    QMenu* current = menu;
    for (qsizetype i = 0; i < path.size(); ++i) {
        QAction* action = cardMenuAction(current, path.at(i));
        // A failed check here returns from this helper only, so a caller that must not go on asks
        // QTest::currentTestFailed() afterwards.
        QVERIFY2(action, qPrintable(path.at(i)));
        current->setActiveAction(action);
        QTest::keyPress(current, Qt::Key_Return);
        // For {"Start branch", "Tangent"}, round 0 presses and releases Return and moves on to the
        // submenu, while round 1 only presses. A release on the last item would spoil the held-key
        // test.
        if (i + 1 < path.size()) {
            QTest::keyRelease(current, Qt::Key_Return);
            QVERIFY(action->menu());
            // A submenu may take a moment to open, and keys sent to it before it shows would miss
            // it.
            QTRY_VERIFY(action->menu()->isVisible());
            current = action->menu();
        }
    }
}

// Where the window system sends the keys while the sheet is up.
QWidget* cardMenuKeyTarget(tovan::DestructiveDeleteConfirmationView* sheet)
{
    // Focus counts only when it lies on the sheet or inside it. Otherwise the sheet itself gets
    // the key, never a widget behind it.
    QWidget* focus = QApplication::focusWidget();
    return focus && (focus == sheet || sheet->isAncestorOf(focus)) ? focus : sheet;
}

void sendReturn(QWidget* target, QEvent::Type type, bool autoRepeat)
{
    // Built by hand because QTest::keyPress has no argument to mark a press as an auto-repeat,
    // which is the very thing the delete test depends on.
    QKeyEvent event(type, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), autoRepeat);
    QApplication::sendEvent(target, &event);
}

} // namespace tst_notebookcanvascardmenu

// The card's context menu in the running notebook screen: a secondary click on a card opens it,
// each item chosen with the keyboard reaches the model, and the Return that chose a delete item
// never confirms the sheet it opened.
class tst_NotebookCanvasCardMenu : public QObject {
    Q_OBJECT
private slots:
    void secondaryClickOnACardOpensItsMenu()
    {
        tovan::test::NotebookScreenRig rig;
        tovan::NotebookCanvasView* view = rig.show(tst_notebookcanvascardmenu::cardMenuSnapshot());
        QMenu* menu = tst_notebookcanvascardmenu::cardMenuBySecondaryClick(view, 2);
        QVERIFY(menu);
        QVERIFY(menu->isVisible());
        QCOMPARE(tst_notebookcanvascardmenu::cardMenuTitles(menu),
                 (QStringList{"Edit question", "Re-answer", "Start branch", "|", "Delete branch", "Promote children",
                              "Detach children"}));
        // Safe to follow without a null check, since the title comparison just above has already
        // proved that "Start branch" is there.
        QMenu* branch = tst_notebookcanvascardmenu::cardMenuAction(menu, QStringLiteral("Start branch"))->menu();
        QVERIFY(branch);
        QCOMPARE(tst_notebookcanvascardmenu::cardMenuTitles(branch), (QStringList{"Follow-up", "Tangent"}));
        for (const QAction* action : branch->actions())
            QVERIFY2(!action->icon().isNull(), qPrintable(action->text()));
        // Opening the menu selects nothing.
        QCOMPARE(rig.model().selectedQuestionID(), std::nullopt);
        menu->close();
    }

    void itemsReachTheModel_data()
    {
        QTest::addColumn<QStringList>("path");
        // The effect word is no text from the program: it selects which group of checks the test
        // runs for the row.
        QTest::addColumn<QString>("effect");
        QTest::newRow("edit question") << QStringList{"Edit question"} << "editing";
        QTest::newRow("re-answer") << QStringList{"Re-answer"} << "answer";
        QTest::newRow("follow-up") << QStringList{"Start branch", "Follow-up"} << "followup";
        QTest::newRow("tangent") << QStringList{"Start branch", "Tangent"} << "tangent";
    }
    void itemsReachTheModel()
    {
        QFETCH(QStringList, path);
        QFETCH(QString, effect);
        tovan::test::NotebookScreenRig rig;
        tovan::NotebookCanvasView* view = rig.show(tst_notebookcanvascardmenu::cardMenuSnapshot());
        // Queued before the item is chosen, so that a row that asks for an answer finds a stream
        // waiting.
        rig.repository->streams.push_back(tovan::test::StreamScript::open());
        // Drops what showing the notebook logged, so that the checks below count the menu's calls
        // alone.
        rig.repository->calls.clear();
        const QUuid id = tovan::test::uuidN(2);
        QMenu* menu = tst_notebookcanvascardmenu::cardMenuBySecondaryClick(view, 2);
        QVERIFY(menu);
        // Taken before the choice, because the test checks that the request number rises by
        // exactly one.
        const int focusRequests = rig.model().composerFocusRequest();
        tst_notebookcanvascardmenu::chooseWithReturn(menu, path);
        if (QTest::currentTestFailed())
            return;
        tovan::test::spin();
        if (effect == "editing") {
            QCOMPARE(rig.model().selectedQuestionID(), std::optional(id));
            QCOMPARE(rig.model().expandedQuestionID(), std::optional(id));
            const tovan::CanvasCardState state = view->canvasLayer()->cardStates().state(id);
            QVERIFY(state.editing);
            QCOMPARE(state.editText, QStringLiteral("Question 2"));
        } else if (effect == "answer") {
            QCOMPARE(rig.calls(QStringLiteral("answer:%1:0").arg(tovan::test::uuidTextN(2))), 1);
        } else {
            QCOMPARE(rig.model().composerParentID(), std::optional(id));
            QCOMPARE(rig.model().composerEdgeType(),
                     effect == "tangent" ? tovan::CanvasEdgeType::tangent : tovan::CanvasEdgeType::followup);
            QCOMPARE(rig.model().composerFocusRequest(), focusRequests + 1);
            // Starting a branch only prepares the composer with a parent and an edge type. Nothing
            // is sent until the learner submits.
            QVERIFY(rig.repository->calls.isEmpty());
        }
    }

    void heldReturnFromTheMenuNeverConfirms_data()
    {
        QTest::addColumn<tovan::CanvasDeleteMode>("mode");
        QTest::newRow("branch") << tovan::CanvasDeleteMode::subtree;
        QTest::newRow("promote") << tovan::CanvasDeleteMode::promote;
        QTest::newRow("detach") << tovan::CanvasDeleteMode::detach;
    }
    void heldReturnFromTheMenuNeverConfirms()
    {
        QFETCH(tovan::CanvasDeleteMode, mode);
        tovan::test::NotebookScreenRig rig;
        tovan::NotebookCanvasView* view = rig.show(tst_notebookcanvascardmenu::cardMenuSnapshot());
        rig.repository->calls.clear();
        const QUuid id = tovan::test::uuidN(2);
        QMenu* menu = tst_notebookcanvascardmenu::cardMenuBySecondaryClick(view, 2);
        QVERIFY(menu);
        tovan::CanvasCardActions& actions = view->canvasLayer()->cardActions();
        // Return pressed on the delete item, and held.
        tst_notebookcanvascardmenu::chooseWithReturn(menu, {tovan::questionCardActions::deleteTitle(mode)});
        // The sheet is already up while Return is still down, which is the moment when a held key
        // could confirm by mistake.
        tovan::DestructiveDeleteConfirmationView* sheet = actions.deleteConfirmation()->sheet();
        QVERIFY(sheet);
        QVERIFY(sheet->isVisible());
        QCOMPARE(sheet->title(), tovan::questionCardActions::deleteTitle(mode));
        QCOMPARE(view->canvasLayer()->cardStates().state(id).deleteMode, std::optional(mode));
        // The key repeats into the sheet, then is let go: nothing is deleted and the sheet stays.
        for (int i = 0; i < 5; ++i)
            tst_notebookcanvascardmenu::sendReturn(tst_notebookcanvascardmenu::cardMenuKeyTarget(sheet), QEvent::KeyPress, true);
        // Letting go of the key that chose the menu item is not a confirmation either: the press
        // belonged to the menu.
        tst_notebookcanvascardmenu::sendReturn(tst_notebookcanvascardmenu::cardMenuKeyTarget(sheet), QEvent::KeyRelease, false);
        tovan::test::spin();
        QVERIFY(sheet->isVisible());
        QCOMPARE(rig.calls(QStringLiteral("delete:%1:%2").arg(tovan::test::uuidTextN(2)).arg(int(mode))), 0);
        // A new press made on the sheet confirms, once, in the mode shown.
        tst_notebookcanvascardmenu::sendReturn(tst_notebookcanvascardmenu::cardMenuKeyTarget(sheet), QEvent::KeyPress, false);
        // Press and release both arrive at the sheet this time, and the press is no repeat, so the
        // log goes from 0 to 1 delete call.
        tst_notebookcanvascardmenu::sendReturn(tst_notebookcanvascardmenu::cardMenuKeyTarget(sheet), QEvent::KeyRelease, false);
        tovan::test::spin();
        QCOMPARE(rig.calls(QStringLiteral("delete:%1:%2").arg(tovan::test::uuidTextN(2)).arg(int(mode))), 1);
        QCOMPARE(view->canvasLayer()->cardStates().state(id).deleteMode, std::nullopt);
        // Asked for anew instead of through the pointer kept above, which may dangle once the
        // confirmation has closed.
        QVERIFY(!actions.deleteConfirmation()->sheet());
    }
};

// The moc include has to follow the class, since a Q_OBJECT class defined in a source file gets
// its meta-object code from there.
TOVAN_TEST(tst_NotebookCanvasCardMenu)
#include "tst_NotebookCanvasCardMenu.moc"
