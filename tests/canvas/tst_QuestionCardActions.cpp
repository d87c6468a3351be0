/*
 * Tests the actions a question card offers: the delete wording for each mode, the context menu and
 * the confirmation sheet. Choosing a mode with setDeleteMode opens a sheet; confirming passes that
 * mode to the callback and clears it, while cancelling clears it without a call. ActionsRig gives
 * each sheet test a fresh window, confirmation and list of deleted modes, so the tests share no
 * state. The menu test works without the rig and writes its callbacks into a call log.
 */
#include "TestRegistry.h"
#include "QuestionViewFixtures.h"

#include "canvas/view/question/QuestionCardActions.h"
#include "ui-kit/DestructiveDeleteConfirmationView.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QMenu>
#include <QTest>

using tovan::CanvasDeleteMode;

class QuestionCardActions : public QObject {
    Q_OBJECT

    struct ActionsRig {
        // The window is shown because a child widget counts as visible only while its window is;
        // for a sheet inside a hidden window, a check that it has closed would prove nothing.
        QWidget window;
        QList<CanvasDeleteMode> deleted;
        tovan::QuestionDeleteConfirmation* confirmation = nullptr;
        ActionsRig()
        {
            window.resize(800, 600);
            window.show();
            // The callback keeps the rig's address, so a rig must stay where it was built. Its
            // QWidget member already rules out copying.
            confirmation = new tovan::QuestionDeleteConfirmation(&window, [this](CanvasDeleteMode m) { deleted << m; });
        }
    };

private slots:
    void deleteTexts_data()
    {
        QTest::addColumn<CanvasDeleteMode>("mode");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::newRow("subtree") << CanvasDeleteMode::subtree << "Delete branch"
                                 << "This question and its entire branch will be deleted, including their saved answers "
                                    "and citations. This cannot be undone.";
        QTest::newRow("promote") << CanvasDeleteMode::promote << "Promote children"
                                 << "This question, its saved answer, and citations will be deleted. Child questions will "
                                    "be kept and moved to its parent. This cannot be undone.";
        QTest::newRow("detach") << CanvasDeleteMode::detach << "Detach children"
                                << "This question, its saved answer, and citations will be deleted. Child questions will "
                                   "be kept and detached as roots. This cannot be undone.";
    }

    void deleteTexts()
    {
        QFETCH(CanvasDeleteMode, mode);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QCOMPARE(tovan::questionCardActions::deleteTitle(mode), title);
        QCOMPARE(tovan::questionCardActions::deleteMessage(mode), message);
        ActionsRig rig;
        // The sheet is asked for after the mode is set, since its title, message and button text
        // depend on that mode. The title doubles as the confirm button's text, so the button names
        // the action.
        rig.confirmation->setDeleteMode(mode);
        auto* sheet = rig.confirmation->sheet();
        QVERIFY(sheet);
        QCOMPARE(sheet->title(), title);
        QCOMPARE(sheet->messageText(), message);
        QCOMPARE(sheet->confirmTitle(), title);
        // One press is enough to confirm: no word has to be typed, and the sheet closes by itself
        // afterwards.
        QVERIFY(!sheet->requiresTypedConfirmation());
        QVERIFY(sheet->dismissesOnConfirm());
        QCOMPARE(sheet->closeButton()->accessibleName(), QStringLiteral("Close question delete confirmation"));
    }

    void contextMenuOrderAndCalls()
    {
        tovan::test::QuestionCallLog log;
        tovan::questionCardActions::MenuCallbacks callbacks;
        callbacks.editQuestion = log.record(QStringLiteral("edit"));
        callbacks.reanswer = log.record(QStringLiteral("reanswer"));
        // These callbacks hold the log by reference. The log is declared before the menu, so it is
        // destroyed after it.
        callbacks.branch = [&](tovan::CanvasEdgeType e) { log.calls << QStringLiteral("branch:") + tovan::canvasEdgeType::rawValue(e); };
        callbacks.chooseDelete = [&](CanvasDeleteMode m) { log.calls << QStringLiteral("delete:") + tovan::canvasDeleteMode::rawValue(m); };
        std::unique_ptr<QMenu> menu(tovan::questionCardActions::makeContextMenu(callbacks, nullptr));
        QStringList shown;
        for (QAction* a : menu->actions())
            shown << (a->isSeparator() ? QStringLiteral("—") : a->text());
        QCOMPARE(shown, (QStringList{"Edit question", "Re-answer", "Start branch", "—", "Delete branch",
                                      "Promote children", "Detach children"}));
        // Position 2 is "Start branch", which has a submenu instead of an action of its own. A new
        // entry above it would shift this index.
        QMenu* branch = menu->actions().at(2)->menu();
        QVERIFY(branch);
        QCOMPARE(branch->actions().at(0)->text(), QStringLiteral("Follow-up"));
        QCOMPARE(branch->actions().at(1)->text(), QStringLiteral("Tangent"));
        // Separators and the submenu entry are skipped, so this loop makes five calls in menu
        // order: edit, re-answer and the three delete modes. The two branch entries are triggered
        // below and make seven.
        for (QAction* a : menu->actions())
            if (!a->isSeparator() && !a->menu())
                a->trigger();
        branch->actions().at(0)->trigger();
        branch->actions().at(1)->trigger();
        QCOMPARE(log.calls, (QStringList{"edit", "reanswer", "delete:subtree", "delete:promote", "delete:detach",
                                          "branch:followup", "branch:tangent"}));
    }

    void confirmDeletesOnceInTheShownMode()
    {
        ActionsRig rig;
        rig.confirmation->setDeleteMode(CanvasDeleteMode::promote);
        auto* sheet = rig.confirmation->sheet();
        // The sheet pointer is used again after this click, so confirming may hide the sheet but
        // must not destroy it at once.
        sheet->confirmButton()->click();
        QCOMPARE(rig.deleted, QList<CanvasDeleteMode>{CanvasDeleteMode::promote});
        // An empty mode after confirming means no choice is pending, and the list above holds a
        // single entry, so one click deletes once.
        QCOMPARE(rig.confirmation->deleteMode(), std::nullopt);
        QVERIFY(!sheet->isVisible());
    }

    void cancelAndEscapeDeleteNothing()
    {
        ActionsRig rig;
        rig.confirmation->setDeleteMode(CanvasDeleteMode::subtree);
        rig.confirmation->sheet()->cancelButton()->click();
        QCOMPARE(rig.confirmation->deleteMode(), std::nullopt);
        // The same choice can be made again at once.
        rig.confirmation->setDeleteMode(CanvasDeleteMode::subtree);
        QVERIFY(rig.confirmation->sheet());
        QTest::keyClick(rig.confirmation->sheet(), Qt::Key_Escape);
        QCOMPARE(rig.confirmation->deleteMode(), std::nullopt);
        QVERIFY(rig.deleted.isEmpty());
    }

    // Picking a menu entry with Return can leave the key down while the sheet opens. The events
    // are sent in the order a held key gives: an auto-repeat press, the release, then a fresh
    // press, and the deletion may follow only from the last.
    void heldReturnFromTheMenuDoesNotConfirm()
    {
        ActionsRig rig;
        rig.confirmation->setDeleteMode(CanvasDeleteMode::detach);
        auto* sheet = rig.confirmation->sheet();
        // The final argument marks the press as auto-repeat, which is what sets it apart from the
        // fresh press further down.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(sheet, &repeat);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(sheet, &release);
        QVERIFY(rig.deleted.isEmpty());
        // The pending mode must survive the ignored keys; had the sheet been dismissed instead,
        // the empty list alone would not show it.
        QCOMPARE(rig.confirmation->deleteMode(), std::optional<CanvasDeleteMode>(CanvasDeleteMode::detach));
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(sheet, &press);
        QCOMPARE(rig.deleted, QList<CanvasDeleteMode>{CanvasDeleteMode::detach});
    }
};

TOVAN_TEST(QuestionCardActions)
#include "tst_QuestionCardActions.moc"
