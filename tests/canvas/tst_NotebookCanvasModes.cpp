/*
 * Exercises how the notebook canvas screen changes workspace mode and where its mode switcher
 * sits, docked on the composer or floating in its own panel. The test functions build their own
 * screen rig, drive the view through clicks, keys or direct calls, and read the result back from
 * the view, its model and the switcher's widgets. The mode table goes through applyStart(), which
 * writes a ModeStart into the model, and checks the screen against a ModeOutcome. The motion
 * preference and the palette are shared between tests, so a test that changes them must put them
 * back.
 */
#include "CanvasModePrinting.h"
#include "NotebookScreenRig.h"
#include "TestRegistry.h"

#include "canvas/view/composer/NotebookCanvasComposer.h"
#include "canvas/view/modes/CanvasCompactModeBall.h"
#include "canvas/view/modes/CanvasComposerMenuTargets.h"
#include "canvas/view/modes/CanvasComposerModeControl.h"
#include "canvas/view/modes/CanvasMagneticModeSwitcher.h"
#include "canvas/view/modes/CanvasMagneticStopTarget.h"
#include "canvas/view/modes/CanvasMagneticSwitcherPanelHost.h"
#include "canvas/view/modes/CanvasSwitcherPanel.h"
#include "ui-kit/FadingPicture.h"
#include "ui-kit/KeyboardFocusRing.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanSpring.h"

#include "AnimationDriving.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

using namespace tovan;

namespace tst_notebookcanvasmodes {

// Sources by number: 401 and 402 (402 linked to the notebook); questions 1 (from 401), 2 (from
// 402) and 3 (from none). 0 stands for none throughout.
struct ModeStart {
    // Rows name just the fields that differ from a plain canvas. Designated initialisers must
    // follow the declaration order, so moving a field here breaks rows that name it.
    int companion = 0;
    // Whether the source is shown in a window of its own; selecting a mode must leave this as it
    // was.
    bool detached = false;
    bool insights = false;
    bool principlesPage = false;
    bool mindMap = false;
    bool citation = false;
    int selectedQuestion = 0;
    // Set before the companion source in applyStart(), because opening a companion makes it the
    // composer's source. A row with companion 401 and nothing here therefore still ends with 401
    // in the composer.
    int composerSource = 0;
    bool sourcesAvailable = true;
};

// Several rows fill this by position: ModeOutcome{M::notes, 0, true, true} means notes shown, no
// companion, learning record open, principles page. Inserting a field in the middle would silently
// shift those values.
struct ModeOutcome {
    CanvasWorkspaceMode mode = CanvasWorkspaceMode::canvas;
    int companion = 0;
    bool insights = false;
    // Compared only while insights is true, as the page is of no interest once the learning record
    // is closed.
    bool principlesPage = false;
    bool mindMap = false;
    bool citation = false;
    int composerSource = 0;
    // Compared only when companion is set; with no source open the row's value is ignored.
    int sourceQuestion = 0;
    bool upload = false;
};

// Maps the table's 0 to an empty optional and other numbers to the test UUID made from them, so
// 402 here and 402 in the snapshot name the same source.
std::optional<QUuid> idOf(int n) { return n ? std::optional(test::uuidN(n)) : std::nullopt; }

NotebookCanvasSnapshot modesSnapshot()
{
    // Question 1 matches source 401 and question 2 matches 402, which lets a row choose a selected
    // question that does or does not belong to the source being opened.
    return test::makeSnapshot({test::questionFromSource(1, 401), test::questionFromSource(2, 402),
                               test::questionFromSource(3, std::nullopt)});
}

void applyStart(test::NotebookScreenRig& rig, const ModeStart& start)
{
    // The order of the setters matters. Sources are known before anything selects one, and the
    // composer's source is written before the companion: the other way round, a row without a
    // composer source would wipe the one that opening the companion had just set.
    NotebookCanvasModel& model = rig.model();
    model.setSources({test::sourceSummary(401, start.sourcesAvailable), test::sourceSummary(402, start.sourcesAvailable)});
    // Linking only 402, the second in the list, lets the table tell "the linked source" from "the
    // first source".
    model.setLinkedSourceIDs({test::uuidN(402)});
    rig.detached.setDetached(start.detached);
    model.setComposerSourceID(idOf(start.composerSource));
    model.setSelectedQuestionID(idOf(start.selectedQuestion));
    model.setSelectedCompanionSourceID(idOf(start.companion));
    if (start.citation)
        model.setSelectedCitation(test::makeCitation(1, 1, 401));
    // The page is chosen before the record is shown, so it opens on the right page at once instead
    // of turning afterwards.
    model.setInsightMode(start.principlesPage ? NotebookCanvasModel::InsightMode::principles
                                              : NotebookCanvasModel::InsightMode::notes);
    model.setInsightsVisible(start.insights);
    model.setMindMapVisible(start.mindMap);
}

} // namespace tst_notebookcanvasmodes

// QTest::addColumn and QFETCH carry these structs through QVariant, which needs them declared as
// metatypes. The macro has to stand at global scope, after the structs are complete and before the
// data functions use them.
Q_DECLARE_METATYPE(tst_notebookcanvasmodes::ModeStart)
Q_DECLARE_METATYPE(tst_notebookcanvasmodes::ModeOutcome)

class tst_NotebookCanvasModes : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before each data row as well as each plain test. With reduce motion on, a
    // change is at its end state when the call returns, so most checks can follow without waiting;
    // tests about movement turn it off themselves.
    void init() { TovanMotionPreference::shared().setOverride(true); }
    // Runs after a failed test too, so an override set in the middle of a test does not reach the
    // next one.
    void cleanup() { TovanMotionPreference::shared().setOverride(std::nullopt); }

    void selectingAMode_data();
    void selectingAMode();
    void uploadSheetWhenNothingCanBeRead();
    void theFoldedFanLeavesNothingOnTheCanvas_data();
    void theFoldedFanLeavesNothingOnTheCanvas();
    void shortcuts_data();
    void shortcuts();
    void dockedMenuDrivesTheScreen();
    void menuClosesWhenModeOrDockingChanges_data();
    void menuClosesWhenModeOrDockingChanges();
    void restoringAndDocking();
    void fullScreenDocksWithoutRestore();
    void placementIsStored_data();
    void placementIsStored();
    void floatingPanelFollowsTheScreen();
    void theKeyboardReachesEitherSwitcher();
    void switchingMoves_data();
    void switchingMoves();
};

void tst_NotebookCanvasModes::selectingAMode_data()
{
    using namespace tst_notebookcanvasmodes;
    QTest::addColumn<ModeStart>("start");
    QTest::addColumn<CanvasWorkspaceMode>("chosen");
    QTest::addColumn<ModeOutcome>("outcome");
    using M = CanvasWorkspaceMode;

    // Read by position: mode notes, companion 0, insights true; the remaining fields keep their
    // defaults.
    QTest::newRow("notes from the canvas") << ModeStart{} << M::notes << ModeOutcome{M::notes, 0, true};
    QTest::newRow("notes again returns to the canvas")
        << ModeStart{.insights = true} << M::notes << ModeOutcome{M::canvas};
    // Principles are a page of the learning record, not a mode the view reports.
    // currentWorkspaceMode() gives notes and only the model's insight mode tells the two apart.
    QTest::newRow("principles read back as notes")
        << ModeStart{} << M::principles << ModeOutcome{M::notes, 0, true, true};
    // Choosing notes closes the record even from its principles page, instead of turning back to
    // the notes page. The trailing true is not compared, because insights is false here.
    QTest::newRow("notes after principles return to the canvas")
        << ModeStart{.insights = true, .principlesPage = true} << M::notes << ModeOutcome{M::canvas, 0, false, true};
    // Unlike notes, sources and the mind map, principles do not toggle: a second choice leaves the
    // record open on the same page.
    QTest::newRow("principles again change nothing")
        << ModeStart{.insights = true, .principlesPage = true} << M::principles
        << ModeOutcome{M::notes, 0, true, true};
    QTest::newRow("principles over notes turn the page")
        << ModeStart{.insights = true} << M::principles << ModeOutcome{M::notes, 0, true, true};
    // The mind map and the learning record exclude each other, so opening one has to clear the
    // other's flag.
    QTest::newRow("mind map closes the learning record")
        << ModeStart{.insights = true} << M::mindMap << ModeOutcome{M::mindMap, 0, false, false, true};
    QTest::newRow("mind map again returns to the canvas")
        << ModeStart{.mindMap = true} << M::mindMap << ModeOutcome{M::canvas};
    // Opening the source made it the composer's source (no draft).
    QTest::newRow("canvas closes the source and its citation")
        << ModeStart{.companion = 401, .citation = true} << M::canvas
        << ModeOutcome{.mode = M::canvas, .composerSource = 401};
    // Same outcome as choosing the canvas: the companion and its citation go, while the composer
    // keeps 401 as its source.
    QTest::newRow("sources again returns to the canvas")
        << ModeStart{.companion = 401, .citation = true} << M::sources
        << ModeOutcome{.mode = M::canvas, .composerSource = 401};
    QTest::newRow("notes close the source")
        << ModeStart{.companion = 401, .citation = true} << M::notes
        << ModeOutcome{.mode = M::notes, .insights = true, .composerSource = 401};
    // With no source in the composer the linked one is opened, 402, although 401 comes first in
    // the list. Opening it also makes it the composer's source.
    QTest::newRow("sources open the linked source")
        << ModeStart{} << M::sources
        << ModeOutcome{.mode = M::sources, .companion = 402, .composerSource = 402};
    // The composer's source wins over the linked one: 401 opens although 402 is linked. The
    // selected question 1 comes from 401, so it becomes the source's question as well.
    QTest::newRow("sources open the composer's source with its question")
        << ModeStart{.selectedQuestion = 1, .composerSource = 401} << M::sources
        << ModeOutcome{.mode = M::sources, .companion = 401, .composerSource = 401, .sourceQuestion = 1};
    // Question 2 comes from 402 while 401 is opened, so the source's question stays empty (0).
    QTest::newRow("a question from another source is not the source's question")
        << ModeStart{.selectedQuestion = 2, .composerSource = 401} << M::sources
        << ModeOutcome{.mode = M::sources, .companion = 401, .composerSource = 401};
    // The citation outlives this switch, whereas leaving the open source for the canvas or notes
    // drops it.
    QTest::newRow("sources close the learning record and keep the citation")
        << ModeStart{.insights = true, .citation = true} << M::sources
        << ModeOutcome{.mode = M::sources, .companion = 402, .citation = true, .composerSource = 402};
    // The companion stays 401 but the view reports canvas, since the source is read in its own
    // window and not beside the canvas. The learning record still closes.
    QTest::newRow("a detached source stays in its window")
        << ModeStart{.companion = 401, .detached = true, .insights = true} << M::sources
        << ModeOutcome{.mode = M::canvas, .companion = 401, .composerSource = 401};
    // With neither source available nothing is opened and the composer gets no source. The record
    // is closed all the same, so the upload sheet comes up over the plain canvas.
    QTest::newRow("nothing to read asks for a source")
        << ModeStart{.insights = true, .sourcesAvailable = false} << M::sources
        << ModeOutcome{.mode = M::canvas, .upload = true};
    QTest::newRow("nothing to read, from the mind map")
        << ModeStart{.mindMap = true, .sourcesAvailable = false} << M::sources
        << ModeOutcome{.mode = M::canvas, .upload = true};
}

void tst_NotebookCanvasModes::selectingAMode()
{
    using namespace tst_notebookcanvasmodes;
    QFETCH(ModeStart, start);
    QFETCH(CanvasWorkspaceMode, chosen);
    QFETCH(ModeOutcome, outcome);
    test::NotebookScreenRig rig;
    NotebookCanvasView* view = rig.show(modesSnapshot());
    // Applied after the view is shown, so the view follows these changes through the model just as
    // it would during use.
    applyStart(rig, start);

    view->selectWorkspaceMode(chosen);
    const NotebookCanvasModel& model = rig.model();
    QCOMPARE(view->currentWorkspaceMode(), outcome.mode);
    QCOMPARE(model.selectedCompanionSourceID(), idOf(outcome.companion));
    QCOMPARE(model.insightsVisible(), outcome.insights);
    // The record's page survives closing, so it is checked only while the record is visible.
    if (outcome.insights)
        QCOMPARE(model.insightMode(), outcome.principlesPage ? NotebookCanvasModel::InsightMode::principles
                                                             : NotebookCanvasModel::InsightMode::notes);
    QCOMPARE(model.mindMapVisible(), outcome.mindMap);
    QCOMPARE(model.selectedCitation().has_value(), outcome.citation);
    QCOMPARE(model.composerSourceID(), idOf(outcome.composerSource));
    if (outcome.companion)
        QCOMPARE(model.selectedSourceQuestionID(), idOf(outcome.sourceQuestion));
    QCOMPARE(view->sourceUploadPresented(), outcome.upload);
    // The sheet pointer may be null when nothing is presented, so it is tested first. The
    // presented flag and the actual widget have to agree.
    QCOMPARE(view->sourceUploadSheet() && view->sourceUploadSheet()->isVisible(), outcome.upload);
    QCOMPARE(rig.detached.isDetached(), start.detached);
}

// A mode that is already set is stored again without a word: nothing redraws for it.
void tst_NotebookCanvasModes::uploadSheetWhenNothingCanBeRead()
{
    using namespace tst_notebookcanvasmodes;
    test::NotebookScreenRig rig;
    NotebookCanvasView* view = rig.show(modesSnapshot());
    applyStart(rig, ModeStart{.sourcesAvailable = false});
    // The spies are attached after the start has been applied, so the signals caused by the setup
    // are not counted.
    QSignalSpy companion(&rig.model(), &NotebookCanvasModel::selectedCompanionSourceIDChanged);
    QSignalSpy insights(&rig.model(), &NotebookCanvasModel::insightsVisibleChanged);
    QSignalSpy mindMap(&rig.model(), &NotebookCanvasModel::mindMapVisibleChanged);
    view->selectWorkspaceMode(CanvasWorkspaceMode::sources);
    QVERIFY(view->sourceUploadSheet() && view->sourceUploadSheet()->isVisible());
    QCOMPARE(companion.count(), 0);
    QCOMPARE(insights.count(), 0);
    QCOMPARE(mindMap.count(), 0);
    // Asking for a source must not leave one chosen in the composer.
    QCOMPARE(rig.model().composerSourceID(), std::nullopt);

    // The sheet's way out leaves the plain canvas.
    view->setSourceUploadPresented(false);
    // Checked without waiting: once the sheet is withdrawn the view no longer hands out a pointer
    // to it, not even a hidden one.
    QVERIFY(!view->sourceUploadSheet());
    QCOMPARE(view->currentWorkspaceMode(), CanvasWorkspaceMode::canvas);
}

void tst_NotebookCanvasModes::theFoldedFanLeavesNothingOnTheCanvas_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

// In a new notebook with nothing to read, Sources from the open fan folds it at once and opens the
// upload sheet: what the window shows where the fan stood (its targets and their shadows) is the
// canvas again, as it was before the fan opened, and the fan's targets are gone, not just faded.
void tst_NotebookCanvasModes::theFoldedFanLeavesNothingOnTheCanvas()
{
    QFETCH(bool, dark);
    // Applied before the rig exists, so the screen is built in the scheme under test and does not
    // switch to it while pictures are being compared.
    TovanPalette::apply(dark ? ColorScheme::dark : ColorScheme::light);
    // Restores the shared palette also when a failed check returns early. Declared before the rig,
    // it runs after the rig has been destroyed.
    const auto light = qScopeGuard([] { TovanPalette::apply(ColorScheme::light); });
    // Reverses init(): with real motion on, the fan would have time to leave traces, and folding
    // it "at once" means something.
    TovanMotionPreference::shared().setOverride(false);
    test::NotebookScreenRig rig;
    NotebookCanvasView* view = rig.show(test::makeSnapshot({}));
    // Window contents can be grabbed meaningfully only after the window has been exposed.
    QVERIFY(QTest::qWaitForWindowExposed(view));
    CanvasComposerModeControl* control = view->composerModeControl();
    CanvasComposerModeMenu* menu = control->menu();
    // What the window really shows (its backing store), not a fresh rendering of it.
    const QRect reach(control->mapTo(view, QPoint(0, 0)), control->size());
    // Delivers queued events and lets repaints happen before grabbing. RGB32 takes transparency
    // out of the comparison, so two pictures differ only where their colours do.
    const auto shown = [view, reach] {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        return view->screen()->grabWindow(view->winId()).toImage().copy(reach).convertToFormat(QImage::Format_RGB32);
    };
    // Asked until two pictures in a row agree: the window has painted what is pending.
    const auto settled = [&shown] {
        QImage last = shown();
        // Each round compares a new picture with the previous one and then keeps the new one. The
        // comparison has to come before the move, which empties next.
        const bool still = QTest::qWaitFor(
            [&] {
                QImage next = shown();
                const bool same = next == last;
                last = std::move(next);
                return same;
            },
            test::tryPatienceMs);
        // QVERIFY would return from the lambda without a value, which does not compile here. qFail
        // records the failure, and the lambda still hands back the last picture.
        if (!still)
            QTest::qFail("the window never stopped painting", __FILE__, __LINE__);
        return last;
    };
    // The reference picture, taken with the fan still folded; the final comparison is against this
    // one.
    const QImage before = settled();

    menu->ball()->click();
    QTRY_VERIFY(!menu->isExpansionMoving());
    // Proves that the opened fan is visible inside the compared area. Without this, an area that
    // missed the fan would give zero stale pixels and the test would pass for nothing.
    QVERIFY(settled() != before);
    CanvasComposerModeTarget* sources = menu->modeTarget(CanvasWorkspaceMode::sources);
    // A real mouse press and release at the target's centre, so the event takes the path it takes
    // for a learner, unlike click().
    QTest::mouseClick(sources, Qt::LeftButton, {}, sources->rect().center());
    QVERIFY(view->sourceUploadSheet() && view->sourceUploadSheet()->isVisible());
    // No waiting here on purpose: the fan must be folded when the click returns, even with motion
    // on.
    QVERIFY(!view->compactSwitcherExpanded());
    // The ball is one of the mode circles found below the menu and is the one that must remain
    // visible. The cast gives both pointers the same type for the comparison.
    for (CanvasModeCircleButton* target : menu->findChildren<CanvasModeCircleButton*>())
        QCOMPARE(target->isVisible(), target == static_cast<CanvasModeCircleButton*>(menu->ball()));
    const QImage after = settled();
    // Counts differing pixels instead of comparing whole images, so a failure reports how much was
    // left behind.
    int stale = 0;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x)
            stale += after.pixel(x, y) != before.pixel(x, y);
    QCOMPARE(stale, 0);
}

void tst_NotebookCanvasModes::shortcuts_data()
{
    // The keys are pressed one after another, each with Ctrl+Alt added by the test, so a list of
    // two describes a sequence and not a chord.
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<CanvasWorkspaceMode>("mode");
    QTest::addColumn<bool>("inComposer");
    using M = CanvasWorkspaceMode;
    QTest::newRow("Ctrl+Alt+2 opens sources") << QList<int>{Qt::Key_2} << M::sources << false;
    QTest::newRow("Ctrl+Alt+3 opens notes") << QList<int>{Qt::Key_3} << M::notes << false;
    QTest::newRow("Ctrl+Alt+4 opens the mind map") << QList<int>{Qt::Key_4} << M::mindMap << false;
    // The first press opens notes and the second toggles them off, the same rule as choosing the
    // shown mode from the menu.
    QTest::newRow("Ctrl+Alt+3 twice returns to the canvas") << QList<int>{Qt::Key_3, Qt::Key_3} << M::canvas << false;
    QTest::newRow("Ctrl+Alt+1 returns to the canvas") << QList<int>{Qt::Key_4, Qt::Key_1} << M::canvas << false;
    QTest::newRow("also while typing a question") << QList<int>{Qt::Key_3} << M::notes << true;
}

void tst_NotebookCanvasModes::shortcuts()
{
    using namespace tst_notebookcanvasmodes;
    QFETCH(QList<int>, keys);
    QFETCH(CanvasWorkspaceMode, mode);
    QFETCH(bool, inComposer);
    test::NotebookScreenRig rig;
    NotebookCanvasView* view = rig.show(modesSnapshot());
    applyStart(rig, ModeStart{});
    // Qt gives keyboard focus and matches window shortcuts in the active window only, so the keys
    // must wait for activation.
    view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(view));
    QWidget* target = view;
    if (inComposer) {
        QWidget* field = view->composer()->card()->textField();
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        // Plain typing first, so that the field holds text that a shortcut could disturb.
        QTest::keyClicks(field, QStringLiteral("why"));
        target = field;
    }
    for (int key : keys)
        QTest::keyClick(target, Qt::Key(key), Qt::ControlModifier | Qt::AltModifier);
    QCOMPARE(view->currentWorkspaceMode(), mode);
    // The composer still holds exactly "why": the shortcut changed the mode without its digit
    // being typed and without losing the draft.
    if (inComposer)
        QCOMPARE(rig.model().composerText(), QStringLiteral("why"));

    // Title and shortcut are joined into one string so that text, key and order are checked
    // together. PortableText keeps the form "Ctrl+Alt+1" whatever the platform or language.
    // Principles have no command of their own.
    QStringList titles;
    for (QAction* action : view->workspaceModeCommands())
        titles << action->text() + u' ' + action->shortcut().toString(QKeySequence::PortableText);
    QCOMPARE(titles, (QStringList{QStringLiteral("Return to canvas Ctrl+Alt+1"), QStringLiteral("Open sources Ctrl+Alt+2"),
                                  QStringLiteral("Open notes Ctrl+Alt+3"), QStringLiteral("Open mind map Ctrl+Alt+4")}));
}

void tst_NotebookCanvasModes::dockedMenuDrivesTheScreen()
{
    using namespace tst_notebookcanvasmodes;
    test::NotebookScreenRig rig;
    NotebookCanvasView* view = rig.show(modesSnapshot());
    CanvasQuestion saved = test::questionFromSource(3, std::nullopt);
    saved.savedAsFlashcard = true;
    // Question 3 is already in the snapshot, so this updates it as a saved flashcard.
    rig.model().upsertQuestion(saved);
    CanvasNoteBlock note;
    note.id = test::uuidN(500);
    // Two blocks with the same id and the one saved question make the 3 expected below: 2 + 1. The
    // count thus covers notes and flashcards, and a repeated id is still counted.
    rig.model().setNotes({note, note});

    CanvasComposerModeControl* control = view->composerModeControl();
    QVERIFY(control);
    // Held above the composer, so that its fan may open past the composer's edges.
    QVERIFY(control->parentWidget() && control->parentWidget()->isAncestorOf(view->composer()));
    QVERIFY(control->isVisible());
    // A new screen keeps the switcher docked and offers to float it.
    QVERIFY(view->modeSwitcherDocked());
    QVERIFY(control->isDocked());
    QVERIFY(control->menu()->isVisible());
    QVERIFY(!control->dockButton()->isVisible());
    QVERIFY(bool(control->menu()->inputs().restoreExternal));
    QCOMPARE(control->menu()->inputs().notesCount, 3);
    QCOMPARE(view->notesModeCount(), 3);
    // The pivot sits on the card's top-leading corner.
    const QPoint pivot = control->pos() + CanvasComposerModeMenu::pivotInWidget().toPoint();
    QCOMPARE(pivot, view->composer()->card()->mapTo(control->parentWidget(), QPoint(0, 0)));

    control->menu()->ball()->click();
    // The view owns the expanded state and passes it to the menu's inputs, so both are checked
    // after the click.
    QVERIFY(view->compactSwitcherExpanded());
    QVERIFY(control->menu()->inputs().expanded);
    control->menu()->modeTarget(CanvasWorkspaceMode::notes)->click();
    QVERIFY(!view->compactSwitcherExpanded());
    QCOMPARE(view->currentWorkspaceMode(), CanvasWorkspaceMode::notes);
    QCOMPARE(control->menu()->displayedMode(), CanvasWorkspaceMode::notes);
    QCOMPARE(control->menu()->ball()->badge(), std::optional(3));

    // The target of the mode shown returns to the canvas.
    control->menu()->ball()->click();
    control->menu()->modeTarget(CanvasWorkspaceMode::notes)->click();
    QCOMPARE(view->currentWorkspaceMode(), CanvasWorkspaceMode::canvas);

    control->menu()->ball()->click();
    // The close button folds the fan and leaves the mode as it is.
    control->menu()->closeButton()->click();
    QVERIFY(!view->compactSwitcherExpanded());

    // Over the mind map the control is not shown.
    rig.model().setMindMapVisible(true);
    QVERIFY(!control->isVisible());
    rig.model().setMindMapVisible(false);
    QVERIFY(control->isVisible());
}

void tst_NotebookCanvasModes::menuClosesWhenModeOrDockingChanges_data()
{
    // An index into the switch in the test body; the numbers here and the case labels must be kept
    // in step.
    QTest::addColumn<int>("change");
    QTest::addColumn<bool>("staysOpen");
    QTest::newRow("the learning record opens") << 0 << false;
    QTest::newRow("a source opens beside the canvas") << 1 << false;
    QTest::newRow("the switcher floats") << 2 << false;
    // Turning the page keeps the mode at notes, so an open fan has no reason to close.
    QTest::newRow("the learning record turns its page") << 3 << true;
    QTest::newRow("the panel reports what it already reported") << 4 << true;
}

void tst_NotebookCanvasModes::menuClosesWhenModeOrDockingChanges()
{
    using namespace tst_notebookcanvasmodes;
    QFETCH(int, change);
    QFETCH(bool, staysOpen);
    test::NotebookScreenRig rig;
    NotebookCanvasView* view = rig.show(modesSnapshot());
    applyStart(rig, ModeStart{});
    NotebookCanvasModel& model = rig.model();
    if (change == 2)
        view->restoreExternalModeSwitcher(); // still docked: the panel has not shown yet
    // The record has to be open before the fan is: opening it afterwards would close the fan, as
    // the first row shows, and hide what the page turn does.
    if (change == 3)
        model.setInsightsVisible(true);
    view->setCompactSwitcherExpanded(true);
    // Makes sure the fan is open before the change; otherwise the rows that expect it closed would
    // prove nothing.
    QVERIFY(view->composerModeControl()->menu()->inputs().expanded);

    switch (change) {
    case 0: model.setInsightsVisible(true); break;
    case 1: model.setSelectedCompanionSourceID(test::uuidN(401)); break;
    case 2: view->setExternalSwitcherUnavailable(false); break;
    case 3: model.setInsightMode(NotebookCanvasModel::InsightMode::principles); break;
    // Repeats the state the view already has, so docking does not change and the fan stays open.
    case 4: view->setExternalSwitcherUnavailable(true); break;
    }
    QCOMPARE(view->compactSwitcherExpanded(), staysOpen);
    QCOMPARE(view->composerModeControl()->menu()->inputs().expanded, staysOpen);
}

void tst_NotebookCanvasModes::restoringAndDocking()
{
    test::NotebookScreenRig rig;
    NotebookCanvasView* view = rig.show(tst_notebookcanvasmodes::modesSnapshot());
    CanvasComposerModeControl* control = view->composerModeControl();
    view->setCompactSwitcherExpanded(true);
    control->menu()->restoreTarget()->click();
    QVERIFY(!view->compactSwitcherExpanded());
    // Undocking only clears the learner's own choice to dock. Whether the switcher floats also
    // depends on the panel's report, which follows.
    QVERIFY(!view->modeSwitcherManuallyDocked());
    // Docked until the panel says it can show; the entry stays while it cannot.
    view->setExternalSwitcherUnavailable(true);
    QVERIFY(view->modeSwitcherDocked());
    QVERIFY(bool(control->menu()->inputs().restoreExternal));

    view->setExternalSwitcherUnavailable(false);
    QVERIFY(!view->modeSwitcherDocked());
    QVERIFY(!control->isDocked());
    QVERIFY(control->dockButton()->isVisible());
    QVERIFY(!control->menu()->isVisible());
    // The button replaces the ball on the same spot. QRectF gives the true centre: for a 44 pixel
    // square at 0 it is 22, where QRect::center() would round to 21.
    QCOMPARE(QRectF(control->dockButton()->geometry()).center(), CanvasComposerModeMenu::pivotInWidget());

    control->dockButton()->click();
    // Docking by the button is recorded as the learner's choice, so the switcher is docked here
    // although the panel can show.
    QVERIFY(view->modeSwitcherManuallyDocked());
    QVERIFY(view->modeSwitcherDocked());
    QVERIFY(control->menu()->isVisible());
    QVERIFY(bool(control->menu()->inputs().restoreExternal));
}

void tst_NotebookCanvasModes::fullScreenDocksWithoutRestore()
{
    test::NotebookScreenRig rig;
    NotebookCanvasView* view = rig.show(tst_notebookcanvasmodes::modesSnapshot());
    // Two conditions are needed to float: the learner has undocked the switcher and the panel has
    // reported that it can show. Either one alone leaves it docked.
    view->restoreExternalModeSwitcher();
    view->setExternalSwitcherUnavailable(false);
    QVERIFY(!view->modeSwitcherDocked());

    view->showFullScreen();
    // The window system may change the window state later than the call, so this is polled.
    QTRY_VERIFY(view->windowIsFullScreen());
    QVERIFY(view->modeSwitcherDocked());
    // Full screen docks the switcher without recording it as the learner's choice, which is why it
    // can float again afterwards. Undocking is not offered meanwhile, unlike when the panel merely
    // reports that it cannot show.
    QVERIFY(!view->modeSwitcherManuallyDocked());
    QVERIFY(!view->composerModeControl()->menu()->inputs().restoreExternal);

    // Leaving full screen floats it again: the learner had brought it out. The panel may report
    // again meanwhile; this desktop's answer decides.
    view->showNormal();
    QTRY_VERIFY(!view->windowIsFullScreen());
    view->setExternalSwitcherUnavailable(false);
    QVERIFY(!view->modeSwitcherDocked());
}

void tst_NotebookCanvasModes::placementIsStored_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<CanvasModeRailPlacement>("shown");
    QTest::newRow("a corner") << QStringLiteral("bottomRight") << CanvasModeRailPlacement::bottomRight;
    // Names are matched by exact letter case; one that does not match falls back to the top left
    // corner.
    QTest::newRow("another letter case") << QStringLiteral("BottomRight") << CanvasModeRailPlacement::topLeft;
    QTest::newRow("empty") << QString() << CanvasModeRailPlacement::topLeft;
}

void tst_NotebookCanvasModes::placementIsStored()
{
    QFETCH(QString, stored);
    QFETCH(CanvasModeRailPlacement, shown);
    test::NotebookScreenRig rig;
    // Set before show(), so the view already starts from this value.
    rig.placementRaw = stored;
    NotebookCanvasView* view = rig.show(tst_notebookcanvasmodes::modesSnapshot());
    QCOMPARE(view->modeRailPlacement(), shown);
    // Reading never rewrites what is stored.
    QVERIFY(!rig.defaults.contains(QString::fromLatin1(canvasModeRailPlacement::storageKey)));

    // A move goes to three places that must agree: the placement in use, its raw text and the
    // stored default.
    view->moveModeSwitcher(CanvasModeRailPlacement::bottomLeft);
    QCOMPARE(view->modeRailPlacement(), CanvasModeRailPlacement::bottomLeft);
    QCOMPARE(view->modeRailPlacementRaw(), QStringLiteral("bottomLeft"));
    QCOMPARE(rig.defaults.string(QString::fromLatin1(canvasModeRailPlacement::storageKey)), QStringLiteral("bottomLeft"));
}

// Through the real host: brought out of the composer, the switcher floats once its panel shows,
// and the panel follows the mode and the colour scheme.
void tst_NotebookCanvasModes::floatingPanelFollowsTheScreen()
{
    test::NotebookScreenRig rig;
    NotebookCanvasView* view = rig.show(tst_notebookcanvasmodes::modesSnapshot());
    // Room on the screen around the window's corners.
    view->setGeometry(200, 150, 420, 320);
    CanvasMagneticSwitcherPanelCoordinator& coordinator = view->modeSwitcherPanelHost()->coordinator();
    // Disabled while the learner keeps the switcher docked.
    QVERIFY(!coordinator.panel() || !coordinator.panel()->isVisible());
    view->restoreExternalModeSwitcher();
    // Here the real host reports that its panel shows, in its own time, so the check polls; other
    // tests make that report themselves through setExternalSwitcherUnavailable().
    QTRY_VERIFY(!view->modeSwitcherDocked());
    CanvasSwitcherPanel* panel = coordinator.panel();
    QVERIFY(panel && panel->isVisible());
    QVERIFY(view->composerModeControl()->dockButton()->isVisible());

    rig.model().setInsightsVisible(true);
    QCOMPARE(panel->switcher()->state().inputs().selectedMode, CanvasWorkspaceMode::notes);
    const ColorScheme before = TovanPalette::currentScheme();
    // Picks the opposite of the current scheme, so the switch is a real change whichever scheme
    // the test starts in.
    const ColorScheme other = before == ColorScheme::dark ? ColorScheme::light : ColorScheme::dark;
    TovanPalette::apply(other);
    QTRY_COMPARE(panel->scheme(), other);
    TovanPalette::apply(before);

    // Docking again hides it.
    view->dockModeSwitcher();
    QVERIFY(!panel->isVisible());
}

// By the keyboard alone: the ball opens the fan with the keyboard on the mode shown (not on the
// first card); "Undock" floats the switcher with the keyboard on the button left in its place. Tab
// from there goes on to the floating switcher's stops in their own window, on the shown mode, read
// as checked; Tab goes along them, and past the last one back to the notebook window, on to the
// stop after that button; Escape comes back to the button.
void tst_NotebookCanvasModes::theKeyboardReachesEitherSwitcher()
{
    test::NotebookScreenRig rig;
    NotebookCanvasView* view = rig.show(tst_notebookcanvasmodes::modesSnapshot());
    // Room on the screen around the window's corners.
    view->setGeometry(200, 150, 420, 320);
    QApplication::setActiveWindow(view);
    QVERIFY(QTest::qWaitForWindowActive(view));
    CanvasComposerModeControl* control = view->composerModeControl();
    CanvasCompactModeBall* ball = control->menu()->ball();
    // Focus given as if by the keyboard; the following keys then continue from the ball.
    KeyboardFocusRing::giveKeyboardFocus(ball);
    QTest::keyClick(ball, Qt::Key_Space);
    QVERIFY(view->compactSwitcherExpanded());
    QCOMPARE(QApplication::focusWidget(), control->menu()->modeTarget(CanvasWorkspaceMode::canvas));

    // Tab along the fan to "Undock".
    for (int press = 0; press < 4; ++press)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), control->menu()->restoreTarget());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QTRY_VERIFY(!view->modeSwitcherDocked());
    CanvasSwitcherPanel* panel = view->modeSwitcherPanelHost()->coordinator().panel();
    QVERIFY(panel && panel->isVisible());
    // The offscreen platform activates every window it shows; a desktop leaves this one inactive.
    QApplication::setActiveWindow(view);
    QVERIFY(QTest::qWaitForWindowActive(view));
    QCOMPARE(QApplication::focusWidget(), control->dockButton());
    // While the keyboard is in the notebook window the floating stops refuse focus, so the panel
    // does not draw it away just by appearing.
    QVERIFY(panel->switcher()->stopTarget(CanvasWorkspaceMode::canvas)->focusPolicy() == Qt::NoFocus);
    // Not in the keyboard's hands yet, every stop still reads as one that takes focus: Tab is how
    // it is reached.
    for (CanvasMagneticStopTarget* stop : panel->switcher()->keyboardOrder())
        QVERIFY2(QAccessible::queryAccessibleInterface(stop)->state().focusable, qPrintable(stop->title()));

    QTest::keyClick(control->dockButton(), Qt::Key_Tab);
    const QList<CanvasMagneticStopTarget*> stops = panel->switcher()->keyboardOrder();
    // Four stops for modes, read as radio buttons, and a last one that is an ordinary button.
    QCOMPARE(stops.size(), 5);
    // Polled, because the focus crosses into another window and activation may take a moment.
    QTRY_COMPARE(QApplication::focusWidget(), stops.first());
    QVERIFY(panel->hasKeyboard());
    for (CanvasMagneticStopTarget* stop : stops.mid(0, 4)) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(stop);
        QCOMPARE(face->role(), QAccessible::RadioButton);
        QVERIFY(face->state().checkable);
        // The accessible state's flags are bit-fields; the cast to bool gives both sides of the
        // comparison one type.
        QCOMPARE(bool(face->state().checked), stop == stops.first());
        QCOMPARE(bool(face->state().focused), stop == stops.first());
    }
    QCOMPARE(QAccessible::queryAccessibleInterface(stops.last())->role(), QAccessible::Button);
    // Starts at 1 because the first stop already has the focus: four presses walk through the
    // stops at 1 to 4.
    for (int at = 1; at < stops.size(); ++at) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), stops.at(at));
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // While activation passes between windows the focus widget can be null, so it is tested before
    // being used, and all three conditions have to hold at one moment.
    QTRY_VERIFY(view->isActiveWindow() && QApplication::focusWidget() && view->isAncestorOf(QApplication::focusWidget()));
    // Landing on the button again would trap the keyboard, as the next Tab would enter the panel
    // once more.
    QVERIFY(QApplication::focusWidget() != control->dockButton());
    QVERIFY(!panel->hasKeyboard());
    QVERIFY(panel->isVisible());

    KeyboardFocusRing::giveKeyboardFocus(control->dockButton());
    QTest::keyClick(control->dockButton(), Qt::Key_Tab);
    // Entering again starts on the stop of the shown mode; walking along the stops earlier did not
    // choose a mode.
    QTRY_COMPARE(QApplication::focusWidget(), stops.first());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_COMPARE(QApplication::focusWidget(), control->dockButton());
    QVERIFY(!panel->hasKeyboard());
    QVERIFY(panel->isVisible());
}

void tst_NotebookCanvasModes::switchingMoves_data()
{
    QTest::addColumn<bool>("reduceMotion");
    QTest::newRow("motion") << false;
    QTest::newRow("reduce motion") << true;
}

// The docked menu opens on a spring of 0.34 s / 0.76 and closes on one of 0.3 s / 0.84; a chosen
// mode eases in over 0.18 s (a picture of the screen before it fading out, ease-out) and a target
// of the menu collapses it at once; docking the switcher fades the dock button into the menu on a
// spring of 0.3 s / 0.84, floating it again is immediate. Under reduce motion all of it is at once,
// and at rest nothing moves.
void tst_NotebookCanvasModes::switchingMoves()
{
    using namespace tst_notebookcanvasmodes;
    using namespace tovan::test;
    QFETCH(bool, reduceMotion);
    test::NotebookScreenRig rig;
    NotebookCanvasView* view = rig.show(modesSnapshot());
    applyStart(rig, ModeStart{});
    // Set after the start has been applied. The setup ran under the reduced motion from init(), so
    // it leaves no pictures for the counts below.
    TovanMotionPreference::shared().setOverride(reduceMotion);
    CanvasComposerModeControl* control = view->composerModeControl();
    CanvasComposerModeMenu* menu = control->menu();
    // Lists the pictures not yet marked as seen. An earlier fade may still be running at the next
    // step, and the mark keeps it out of that step's count. A picture without the property reads
    // as false, hence as new.
    const auto fades = [view] {
        QList<FadingPicture*> pictures;
        for (FadingPicture* picture : view->findChildren<FadingPicture*>(Qt::FindDirectChildrenOnly))
            if (!picture->property("seen").toBool())
                pictures << picture;
        return pictures;
    };
    const auto markSeen = [view] {
        for (FadingPicture* picture : view->findChildren<FadingPicture*>(Qt::FindDirectChildrenOnly))
            picture->setProperty("seen", true);
    };

    menu->ball()->click();
    QCOMPARE(menu->isExpansionMoving(), !reduceMotion);
    if (!reduceMotion) {
        QCOMPARE(menu->expansionSpring(), (TovanSpring{0.34, 0.76}));
        // Checked right after the click, when the spring has barely left 0; on closing, the mirror
        // check expects it to be still near 1.
        QVERIFY(menu->expansion() < 0.5);
        QTRY_VERIFY(!menu->isExpansionMoving());
    }
    QCOMPARE(menu->expansion(), 1.0);
    menu->closeButton()->click();
    QCOMPARE(menu->isExpansionMoving(), !reduceMotion);
    if (!reduceMotion) {
        QCOMPARE(menu->expansionSpring(), (TovanSpring{0.3, 0.84}));
        QVERIFY(menu->expansion() > 0.5);
        QTRY_VERIFY(!menu->isExpansionMoving());
    }
    // QCOMPARE's tolerance for doubles is relative, so against 0.0 only an exact zero passes: the
    // spring has to finish on its target and not merely near it.
    QCOMPARE(menu->expansion(), 0.0);

    // A mode chosen from the fan: the fan goes at once, the screen eases into the mode.
    view->setCompactSwitcherExpanded(true);
    QTRY_VERIFY(!menu->isExpansionMoving());
    menu->modeTarget(CanvasWorkspaceMode::notes)->click();
    QCOMPARE(view->currentWorkspaceMode(), CanvasWorkspaceMode::notes);
    QVERIFY(!menu->isExpansionMoving());
    QCOMPARE(menu->expansion(), 0.0);
    QCOMPARE(fades().size(), reduceMotion ? 0 : 1);
    if (!reduceMotion) {
        FadingPicture* fade = fades().first();
        QCOMPARE(fade->geometry(), view->rect());
        // The picture covers the whole view, so it must let the mouse through or the new mode
        // could not be used until the fade ends.
        QVERIFY(fade->testAttribute(Qt::WA_TransparentForMouseEvents));
        const QList<QVariantAnimation*> easing = runningAnimations(fade);
        QCOMPARE(easing.size(), 1);
        // 180 ms is the 0.18 s named above.
        QCOMPARE(easing.first()->duration(), 180);
        QCOMPARE(easing.first()->easingCurve().type(), QEasingCurve::OutCubic);
    }
    markSeen();
    // Principles over notes turn the page: that eases too. Choosing them again changes nothing,
    // and nothing moves for it.
    view->selectWorkspaceMode(CanvasWorkspaceMode::principles);
    // The reported mode is notes before and after, so a fade here shows that the page counts as a
    // change too.
    QCOMPARE(fades().size(), reduceMotion ? 0 : 1);
    markSeen();
    view->selectWorkspaceMode(CanvasWorkspaceMode::principles);
    // Zero in both rows: the choice repeats what is shown, so not even normal motion may start a
    // fade.
    QCOMPARE(fades().size(), 0);
    // The mind map comes in under the mode's one fade, not a second of its own.
    view->selectWorkspaceMode(CanvasWorkspaceMode::mindMap);
    QCOMPARE(fades().size(), reduceMotion ? 0 : 1);
    markSeen();
    view->selectWorkspaceMode(CanvasWorkspaceMode::mindMap);
    QCOMPARE(view->currentWorkspaceMode(), CanvasWorkspaceMode::canvas);
    QCOMPARE(fades().size(), reduceMotion ? 0 : 1);

    // Floating again is immediate; docking fades one form into the other.
    view->restoreExternalModeSwitcher();
    view->setExternalSwitcherUnavailable(false);
    QVERIFY(!control->isDocked());
    QVERIFY(!control->isDockingMoving());
    QVERIFY(control->dockButton()->isVisible());
    QVERIFY(!menu->isVisible());
    // By the keyboard: the slot keeps the focus, on the ball that replaces the button.
    view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(view));
    control->dockButton()->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(control->dockButton()->hasFocus());
    QTest::keyClick(control->dockButton(), Qt::Key_Space);
    // The docked state flips at once; only the look of it follows on the spring.
    QVERIFY(control->isDocked());
    QCOMPARE(control->isDockingMoving(), !reduceMotion);
    if (!reduceMotion) {
        QCOMPARE(control->dockingSpring(), (TovanSpring{0.3, 0.84}));
        // Presence runs from 0, floating, to 1, docked, and has only just started.
        QVERIFY(control->dockedPresence() < 0.5);
        QVERIFY(control->dockButton()->isVisible()); // still fading out
        // The fading button no longer takes the mouse, so it cannot be clicked again while the
        // menu takes its place.
        QVERIFY(control->dockButton()->testAttribute(Qt::WA_TransparentForMouseEvents));
        QTRY_VERIFY(menu->isVisible() && control->dockButton()->isVisible()); // crossing
        QTRY_VERIFY(!control->isDockingMoving());
    }
    QCOMPARE(control->dockedPresence(), 1.0);
    QVERIFY(!control->dockButton()->isVisible());
    QVERIFY(menu->isVisible());
    QCOMPARE(menu->presence(), 1.0);
    // The button that had the focus is now hidden; without handing the focus on, a keyboard user
    // would lose their place.
    QVERIFY(menu->ball()->hasFocus());

    // At rest: no spring runs and every picture is gone.
    QTRY_VERIFY(view->findChildren<FadingPicture*>().isEmpty());
    QVERIFY(!menu->isExpansionMoving());
    QVERIFY(!control->isDockingMoving());
}

// The class is declared in a source file with Q_OBJECT, so the .moc include after this has to
// stay, or its meta-object code would not be built in.
TOVAN_TEST(tst_NotebookCanvasModes)
#include "tst_NotebookCanvasModes.moc"
