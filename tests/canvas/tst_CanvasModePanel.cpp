/*
 * Checks the floating panel that holds the mode switcher at a corner of a window: where it stands,
 * when it hides, what it tells its owner and how its focus ring looks. ModePanelRig replaces the
 * desktop with a table of window states that the coordinator reads through a probe, so a test
 * edits the table and then sends the event or calls updatePanel. Reports and corner changes arrive
 * through the event loop, so takeReports runs it before looking. Two tests go through the host
 * widget, one of them with the real probe on real windows.
 */
#include "CanvasModePrinting.h"
#include "TestRegistry.h"

#include "canvas/model/CanvasSwitcherPanelGeometry.h"
#include "canvas/view/modes/CanvasMagneticModeSwitcher.h"
#include "canvas/view/modes/CanvasMagneticStopTarget.h"
#include "canvas/view/modes/CanvasMagneticSwitcherPanelCoordinator.h"
#include "canvas/view/modes/CanvasMagneticSwitcherPanelHost.h"
#include "canvas/view/modes/CanvasSwitcherPanel.h"
#include "ui-kit/KeyboardFocusRing.h"
#include "ui-kit/TovanPalette.h"

#include <QApplication>
#include <QImage>
#include <QMoveEvent>
#include <QTest>

#include <map>

using namespace tovan;

namespace {

using PanelCorner = CanvasModeRailPlacement;

// What the probe answers for each window: the tests move, resize and maximise windows by changing
// these (y down, on a 1440 by 875 screen) and then sending the window the event the desktop would.
struct ModePanelWindowState {
    // Nearly all positions in the tests follow from this frame. The panel is 136 square and
    // reaches 46 beyond the window on both sides of its corner, so its centre lies 22 inside.
    QRectF frame{300, 200, 800, 500};
    // Empty stands for a window that is on no screen, as in noScreenHidesIt.
    std::optional<QRectF> screen = QRectF(0, 0, 1440, 875);
    bool fullScreen = false;
    bool minimized = false;
    bool shown = true;
};

struct ModePanelRig {
    // Keyed by widget and read with at(), which throws for a widget without an entry. A window has
    // to be entered here before the coordinator asks about it.
    std::map<const QWidget*, ModePanelWindowState> windows;
    bool supported = true;
    QList<bool> reports;
    QList<PanelCorner> moves;
    QWidget first;
    QWidget second;
    // Declared last and so destroyed first, while the windows it watches and the table its probe
    // reads still exist.
    std::unique_ptr<CanvasMagneticSwitcherPanelCoordinator> coordinator;

    ModePanelRig()
    {
        // Indexing alone inserts an entry with the default state.
        windows[&first];
        windows[&second];
        CanvasSwitcherWindowProbe probe;
        // The probe's lambdas look the state up on each call, so an edit to the table counts from
        // the next question on. They hold the rig's address, so the rig has to stay where it is.
        probe.frame = [this](const QWidget* w) { return windows.at(w).frame; };
        probe.availableGeometry = [this](const QWidget* w) { return windows.at(w).screen; };
        probe.isFullScreen = [this](const QWidget* w) { return windows.at(w).fullScreen; };
        probe.isMinimized = [this](const QWidget* w) { return windows.at(w).minimized; };
        probe.isShown = [this](const QWidget* w) { return windows.at(w).shown; };
        probe.panelsSupported = [this] { return supported; };
        coordinator = std::make_unique<CanvasMagneticSwitcherPanelCoordinator>(probe);
    }
    CanvasSwitcherPanelHostInputs inputs(bool enabled, PanelCorner placement = PanelCorner::topLeft)
    {
        CanvasSwitcherPanelHostInputs in;
        in.enabled = enabled;
        in.placement = placement;
        in.selectedMode = CanvasWorkspaceMode::notes;
        in.activeMode = CanvasWorkspaceMode::notes;
        in.colorScheme = ColorScheme::dark;
        in.selectMode = [](CanvasWorkspaceMode) {};
        in.move = [this](PanelCorner c) { moves << c; };
        // The argument means unavailable: true says the panel cannot be shown, false that it is
        // up.
        in.externalPanelAvailabilityChanged = [this](bool unavailable) { reports << unavailable; };
        return in;
    }
    // apply + the window the anchor is in, as the host does on every update.
    void update(bool enabled, PanelCorner placement, QWidget* window)
    {
        // The order shows in the reports. On the first call apply finds no window yet and reports
        // unavailable, and windowChanged then brings the panel up, which gives true, false.
        coordinator->apply(inputs(enabled, placement));
        coordinator->windowChanged(window);
    }
    QList<bool> takeReports()
    {
        // Delivers the queued callbacks, then hands the list over and empties it, so each call
        // returns just what came since the last one.
        QCoreApplication::processEvents();
        return std::exchange(reports, {});
    }
    CanvasSwitcherPanel* panel() const { return coordinator->panel(); }
    bool panelShown() const { return panel() && panel()->isVisible(); }
    void windowMoved(QWidget& window, QRectF frame)
    {
        // The table changes before the event goes out, because the coordinator asks the probe for
        // the frame while handling it. sendEvent returns after delivery, so the panel can be
        // checked on the next line.
        windows[&window].frame = frame;
        QMoveEvent event(frame.topLeft().toPoint(), QPoint());
        QApplication::sendEvent(&window, &event);
    }
    void windowStateChanged(QWidget& window)
    {
        QEvent event(QEvent::WindowStateChange);
        QApplication::sendEvent(&window, &event);
    }
};

} // namespace

class tst_CanvasModePanel : public QObject {
    Q_OBJECT

private slots:
    void disabledReportsUnavailableOnce();
    void showsAtTheCornerAsAToolWindow();
    void reportsAreQueued();
    void movesToACornerThatFits();
    void noCornerFits();
    void followsTheWindow();
    void fullScreenAndMinimiseHideIt();
    void unsupportedDesktopKeepsItDocked();
    void noScreenHidesIt();
    void anotherWindowTakesThePanel();
    void losingTheWindowReportsEnabled();
    void removingReportsNothing();
    void hostFollowsItsAncestors();
    void desktopWindowsAndScreens();
    void theKeyboardsRingStaysOnThePanel_data();
    void theKeyboardsRingStaysOnThePanel();
};

void tst_CanvasModePanel::disabledReportsUnavailableOnce()
{
    ModePanelRig rig;
    rig.update(false, PanelCorner::topLeft, &rig.first);
    rig.update(false, PanelCorner::topLeft, &rig.first);
    // Three chances to report and one report: a value equal to the last one is not sent again.
    rig.coordinator->updatePanel();
    QCOMPARE(rig.takeReports(), QList<bool>{true});
    QVERIFY(!rig.panelShown());
    // With no window at all, too.
    ModePanelRig alone;
    alone.update(true, PanelCorner::topLeft, nullptr);
    QCOMPARE(alone.takeReports(), QList<bool>{true});
}

void tst_CanvasModePanel::showsAtTheCornerAsAToolWindow()
{
    ModePanelRig rig;
    rig.update(true, PanelCorner::topLeft, &rig.first);
    // The first update applies before it looks at the window: unavailable, then shown.
    QCOMPARE(rig.takeReports(), (QList<bool>{true, false}));
    QVERIFY(rig.panelShown());
    CanvasSwitcherPanel* panel = rig.panel();
    // Top left corner: 300 - 46 = 254 and 200 - 46 = 154.
    QCOMPARE(panel->geometry(), QRect(254, 154, 136, 136));
    // The tool flag keeps it a top-level window in spite of its parent, so its geometry is in
    // screen coordinates like the probe's frames.
    QCOMPARE(panel->parentWidget(), &rig.first);
    QVERIFY(panel->isWindow());
    QVERIFY(panel->windowFlags().testFlag(Qt::Tool));
    QVERIFY(panel->windowFlags().testFlag(Qt::FramelessWindowHint));
    // Together with WA_ShowWithoutActivating this keeps the notebook's window active when the
    // panel appears.
    QVERIFY(panel->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    QVERIFY(panel->testAttribute(Qt::WA_ShowWithoutActivating));
    QVERIFY(panel->testAttribute(Qt::WA_TranslucentBackground));
    QCOMPARE(panel->focusPolicy(), Qt::NoFocus);
    QCOMPARE(panel->windowTitle(), QStringLiteral("Notebook modes"));
    QCOMPARE(panel->scheme(), ColorScheme::dark);
    // The track bulges toward the window's corner.
    QCOMPARE(panel->switcher()->state().trackCorner(), PanelCorner::bottomRight);
    QCOMPARE(panel->switcher()->state().displayedMode(), CanvasWorkspaceMode::notes);
    rig.update(true, PanelCorner::bottomRight, &rig.first);
    // On the far sides the panel starts 136 - 46 = 90 before the edge: 1100 - 90 = 1010 and 700 -
    // 90 = 610. It is the same panel object, moved, so the pointer taken above still holds.
    QCOMPARE(panel->geometry(), QRect(1010, 610, 136, 136));
    QCOMPARE(panel->switcher()->state().trackCorner(), PanelCorner::topLeft);
    // A change of corner leaves the panel available, so there is nothing to report.
    QVERIFY(rig.takeReports().isEmpty());
}

void tst_CanvasModePanel::reportsAreQueued()
{
    ModePanelRig rig;
    rig.update(true, PanelCorner::topRight, &rig.first);
    // At this frame the top right corner no longer fits, so the update has a corner change to
    // announce as well. Neither list may fill before the event loop runs.
    rig.windows[&rig.first].frame = QRectF(600, 175, 800, 600);
    rig.coordinator->updatePanel();
    QVERIFY(rig.reports.isEmpty());
    QVERIFY(rig.moves.isEmpty());
    QCoreApplication::processEvents();
    QCOMPARE(rig.reports, (QList<bool>{true, false}));
}

void tst_CanvasModePanel::movesToACornerThatFits()
{
    ModePanelRig rig;
    rig.windows[&rig.first].frame = QRectF(600, 175, 800, 600);
    rig.update(true, PanelCorner::topRight, &rig.first);
    QCoreApplication::processEvents();
    // The window's right edge is at 1400 and the panel would reach 1446 on a screen 1440 wide,
    // which rules out both right corners. Both left ones fit, and the top one is taken.
    QCOMPARE(rig.moves, QList<PanelCorner>{PanelCorner::topLeft});
    QCOMPARE(rig.coordinator->placement(), PanelCorner::topLeft);
    QCOMPARE(rig.panel()->geometry(), QRect(554, 129, 136, 136));
    QCOMPARE(rig.panel()->switcher()->state().trackCorner(), PanelCorner::bottomRight);

    ModePanelRig low;
    // Right edge 1420 and bottom edge 875 rule out the other three corners: the panel would reach
    // 1466 across or 921 down. At the top left it fits, from 954, 529.
    low.windows[&low.first].frame = QRectF(1000, 575, 420, 300);
    low.update(true, PanelCorner::bottomRight, &low.first);
    QCoreApplication::processEvents();
    QCOMPARE(low.moves, QList<PanelCorner>{PanelCorner::topLeft});
    QCOMPARE(low.panel()->geometry(), QRect(954, 529, 136, 136));

    // Moving the window back keeps the corner the owner now stores.
    rig.windowMoved(rig.first, QRectF(300, 200, 800, 500));
    QCoreApplication::processEvents();
    QCOMPARE(rig.coordinator->placement(), PanelCorner::topLeft);
    QCOMPARE(rig.moves, QList<PanelCorner>{PanelCorner::topLeft});
}

void tst_CanvasModePanel::noCornerFits()
{
    ModePanelRig rig;
    // The window fills the screen, so at each corner the panel would stick out by 46.
    rig.windows[&rig.first].frame = QRectF(0, 0, 1440, 875);
    rig.update(true, PanelCorner::topLeft, &rig.first);
    rig.coordinator->updatePanel();
    rig.coordinator->updatePanel();
    // The one report comes from apply, before there was a window. The failed attempts after it
    // find the same state and stay silent.
    QCOMPARE(rig.takeReports(), QList<bool>{true});
    QVERIFY(!rig.panelShown());
    QVERIFY(rig.moves.isEmpty());
    // Room again: shown, reported once.
    rig.windowMoved(rig.first, QRectF(200, 150, 900, 600));
    QCOMPARE(rig.takeReports(), QList<bool>{false});
    QVERIFY(rig.panelShown());
}

void tst_CanvasModePanel::followsTheWindow()
{
    ModePanelRig rig;
    rig.update(true, PanelCorner::bottomLeft, &rig.first);
    rig.windowMoved(rig.first, QRectF(400, 250, 800, 500));
    // Left edge 400 - 46 = 354, bottom edge 750 - 90 = 660.
    QCOMPARE(rig.panel()->geometry(), QRect(354, 660, 136, 136));
    rig.windows[&rig.first].frame = QRectF(400, 250, 700, 400);
    QResizeEvent resize(QSize(700, 400), QSize(800, 500));
    QApplication::sendEvent(&rig.first, &resize);
    // The resize moves the bottom edge to 650, so the panel rises to 650 - 90 = 560 and keeps its
    // left.
    QCOMPARE(rig.panel()->geometry(), QRect(354, 560, 136, 136));
    QCOMPARE(rig.takeReports(), (QList<bool>{true, false}));
}

void tst_CanvasModePanel::fullScreenAndMinimiseHideIt()
{
    ModePanelRig rig;
    rig.update(true, PanelCorner::topLeft, &rig.first);
    QCOMPARE(rig.takeReports(), (QList<bool>{true, false}));
    rig.windows[&rig.first].fullScreen = true;
    rig.windowStateChanged(rig.first);
    // Sent twice on purpose: the second event finds the panel already hidden and must not add a
    // report.
    rig.windowStateChanged(rig.first);
    QVERIFY(!rig.panelShown());
    QCOMPARE(rig.takeReports(), QList<bool>{true});
    rig.windows[&rig.first].fullScreen = false;
    rig.windowStateChanged(rig.first);
    QVERIFY(rig.panelShown());
    QCOMPARE(rig.takeReports(), QList<bool>{false});
    rig.windows[&rig.first].minimized = true;
    rig.windowStateChanged(rig.first);
    QVERIFY(!rig.panelShown());
    rig.windows[&rig.first].minimized = false;
    rig.windowStateChanged(rig.first);
    QVERIFY(rig.panelShown());
    // Both changes were queued before the loop ran and both arrive, in order: reports are not
    // merged into the latest state.
    QCOMPARE(rig.takeReports(), (QList<bool>{true, false}));
}

void tst_CanvasModePanel::unsupportedDesktopKeepsItDocked()
{
    ModePanelRig rig;
    rig.supported = false;
    rig.update(true, PanelCorner::topLeft, &rig.first);
    QCOMPARE(rig.takeReports(), QList<bool>{true});
    QVERIFY(!rig.panelShown());
}

void tst_CanvasModePanel::noScreenHidesIt()
{
    ModePanelRig rig;
    rig.update(true, PanelCorner::topLeft, &rig.first);
    // No event is sent for this change, so updatePanel has to be called to make the coordinator
    // look again.
    rig.windows[&rig.first].screen.reset();
    rig.coordinator->updatePanel();
    QVERIFY(!rig.panelShown());
    QCOMPARE(rig.takeReports(), (QList<bool>{true, false, true}));
}

void tst_CanvasModePanel::anotherWindowTakesThePanel()
{
    ModePanelRig rig;
    rig.update(true, PanelCorner::topLeft, &rig.first);
    rig.windows[&rig.second].frame = QRectF(100, 100, 600, 400);
    rig.update(true, PanelCorner::topLeft, &rig.second);
    QCOMPARE(rig.coordinator->parentWindow(), &rig.second);
    QCOMPARE(rig.panel()->parentWidget(), &rig.second);
    // The second window's corner is at 100, 100, which gives 54, 54.
    QCOMPARE(rig.panel()->geometry(), QRect(54, 54, 136, 136));
    // The old window is no longer watched.
    rig.windowMoved(rig.first, QRectF(500, 300, 800, 500));
    QCOMPARE(rig.panel()->geometry(), QRect(54, 54, 136, 136));
    rig.windowMoved(rig.second, QRectF(120, 100, 600, 400));
    QCOMPARE(rig.panel()->geometry(), QRect(74, 54, 136, 136));
    // Changing windows makes no report, since the panel stays available throughout.
    QCOMPARE(rig.takeReports(), (QList<bool>{true, false}));
}

void tst_CanvasModePanel::losingTheWindowReportsEnabled()
{
    ModePanelRig rig;
    rig.update(true, PanelCorner::topLeft, &rig.first);
    rig.coordinator->windowChanged(nullptr);
    QVERIFY(!rig.panelShown());
    QCOMPARE(rig.coordinator->parentWindow(), nullptr);
    // With the window gone the value reported is the enabled flag itself. It is true here, and
    // false in the second half below, where the panel was disabled.
    QCOMPARE(rig.takeReports(), (QList<bool>{true, false, true}));
    rig.windowMoved(rig.first, QRectF(500, 300, 800, 500));
    QVERIFY(!rig.panelShown());

    ModePanelRig disabled;
    disabled.update(false, PanelCorner::topLeft, &disabled.first);
    disabled.coordinator->windowChanged(nullptr);
    // The true comes from the disabled update, the false from losing the window.
    QCOMPARE(disabled.takeReports(), (QList<bool>{true, false}));
}

void tst_CanvasModePanel::removingReportsNothing()
{
    ModePanelRig rig;
    rig.update(true, PanelCorner::topLeft, &rig.first);
    QCOMPARE(rig.takeReports(), (QList<bool>{true, false}));
    // A QPointer turns null when its object is destroyed, so the check below proves the panel
    // deleted and not just hidden.
    QPointer<CanvasSwitcherPanel> panel = rig.panel();
    rig.coordinator->remove();
    QVERIFY(!panel);
    QVERIFY(rig.takeReports().isEmpty());
}

void tst_CanvasModePanel::hostFollowsItsAncestors()
{
    ModePanelRig rig;
    // The host takes a probe and runs a coordinator of its own, so the rig's coordinator plays no
    // part here. The rig lends its windows, its table and its report list.
    CanvasSwitcherWindowProbe probe;
    probe.frame = [&rig](const QWidget* w) { return rig.windows.at(w).frame; };
    probe.availableGeometry = [&rig](const QWidget* w) { return rig.windows.at(w).screen; };
    probe.isFullScreen = [](const QWidget*) { return false; };
    probe.isMinimized = [](const QWidget*) { return false; };
    probe.isShown = [&rig](const QWidget* w) { return rig.windows.at(w).shown; };
    probe.panelsSupported = [] { return true; };
    auto* content = new QWidget(&rig.first);
    // Entered now because content becomes a window of its own later, and at() would throw without
    // an entry. It is marked as not shown, which is what hides the panel then.
    rig.windows[content].shown = false;
    auto* host = new CanvasMagneticSwitcherPanelHost(rig.inputs(true), content, probe);
    // The host takes no room in the layout; it is there to mark which window the canvas is in.
    QCOMPARE(host->size(), QSize(0, 0));
    QCOMPARE(host->anchorWindow(), &rig.first);
    QCOMPARE(host->coordinator().parentWindow(), &rig.first);
    QPointer<CanvasSwitcherPanel> panel = host->coordinator().panel();
    QVERIFY(panel && panel->isVisible());
    QCOMPARE(rig.takeReports(), (QList<bool>{true, false}));

    // The canvas moves into another window with its whole subtree.
    content->setParent(&rig.second);
    QCOMPARE(host->coordinator().parentWindow(), &rig.second);
    QCOMPARE(host->coordinator().panel()->parentWidget(), &rig.second);

    // Taken out of its windows, the subtree is a hidden window of its own: the panel hides.
    content->setParent(nullptr);
    QCOMPARE(host->coordinator().parentWindow(), content);
    QVERIFY(!host->coordinator().panel()->isVisible());
    QCOMPARE(rig.takeReports(), QList<bool>{true});

    // Going away hides and releases the panel without a report.
    panel = host->coordinator().panel();
    // Takes the host, its child, along with it, and the coordinator with the host.
    delete content;
    QVERIFY(!panel);
    QVERIFY(rig.takeReports().isEmpty());
}

void tst_CanvasModePanel::desktopWindowsAndScreens()
{
    // The real probe on this (offscreen) desktop: the window's own frame, screen and visibility.
    QList<bool> reports;
    QWidget window;
    window.setGeometry(200, 150, 400, 300);
    CanvasSwitcherPanelHostInputs inputs;
    inputs.enabled = true;
    inputs.placement = PanelCorner::bottomRight;
    inputs.externalPanelAvailabilityChanged = [&reports](bool unavailable) { reports << unavailable; };
    // No probe is passed, so the host uses its default one, which reads the real window.
    auto* host = new CanvasMagneticSwitcherPanelHost(inputs, &window);
    CanvasMagneticSwitcherPanelCoordinator& coordinator = host->coordinator();
    QCOMPARE(coordinator.parentWindow(), &window);
    // The window is not shown yet. Whether a panel object already exists at this point is left
    // open, as long as none is visible.
    QVERIFY(!coordinator.panel() || !coordinator.panel()->isVisible());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(coordinator.panel() && coordinator.panel()->isVisible());
    // The whole frame counts, title bar and borders included, and not just the window's contents.
    const QRect expected = canvasSwitcherPanel::panelFrame(PanelCorner::bottomRight, QRectF(window.frameGeometry())).toRect();
    QCOMPARE(coordinator.panel()->geometry(), expected);
    window.move(220, 150);
    // A lambda, because QTRY_COMPARE evaluates its arguments again on each try, so panel and
    // window are compared as they stand at that moment.
    const auto frameNow = [&window] {
        return canvasSwitcherPanel::panelFrame(PanelCorner::bottomRight, QRectF(window.frameGeometry())).toRect();
    };
    QTRY_COMPARE(window.frameGeometry().left(), 220);
    QTRY_COMPARE(coordinator.panel()->geometry(), frameNow());
    window.hide();
    // Hiding is immediate and checked without waiting; the report about it is queued and needs the
    // retry below.
    QVERIFY(!coordinator.panel()->isVisible());
    QTRY_COMPARE(reports.last(), true);
    window.show();
    QTRY_VERIFY(coordinator.panel()->isVisible());
    QTRY_COMPARE(reports.last(), false);
}


namespace {

// Pending events run first, so that repaints and focus changes are in the picture. One fixed
// format with alpha lets two pictures be compared pixel by pixel.
QImage panelPicture(QWidget* panel)
{
    QCoreApplication::processEvents();
    return panel->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// A pixel of the panel's picture as the learner sees it over a desktop of `desktop`.
QColor seenOver(QRgb pixel, const QColor& desktop)
{
    // fromRgba keeps the pixel's alpha, where QColor's plain constructor would make it opaque and
    // the desktop would not count.
    return TovanPalette::composited(QColor::fromRgba(pixel), desktop);
}

} // namespace

void tst_CanvasModePanel::theKeyboardsRingStaysOnThePanel_data()
{
    QTest::addColumn<ColorScheme>("scheme");
    QTest::addColumn<bool>("shownMode");
    QTest::newRow("light, the mode shown") << ColorScheme::light << true;
    QTest::newRow("light, another stop") << ColorScheme::light << false;
    QTest::newRow("dark, the mode shown") << ColorScheme::dark << true;
    QTest::newRow("dark, another stop") << ColorScheme::dark << false;
}

// The keyboard on a floating stop: its ring lies on what the panel paints itself, never on the
// clear rest of the square (where the desktop shows through), and changes a ring's worth of
// pixels by 3:1 whatever the desktop beneath, in either scheme, on the black stop of the mode
// shown and on a plain one.
void tst_CanvasModePanel::theKeyboardsRingStaysOnThePanel()
{
    QFETCH(ColorScheme, scheme);
    QFETCH(bool, shownMode);
    KeyboardFocusRing::install();
    ModePanelRig rig;
    rig.first.show();
    QApplication::setActiveWindow(&rig.first);
    QVERIFY(QTest::qWaitForWindowActive(&rig.first));
    CanvasSwitcherPanelHostInputs in = rig.inputs(true);
    in.colorScheme = scheme;
    // Called directly and not through rig.update(), which builds its own inputs and would put the
    // scheme back to dark.
    rig.coordinator->apply(in);
    rig.coordinator->windowChanged(&rig.first);
    CanvasSwitcherPanel* panel = rig.panel();
    QVERIFY(panel && panel->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(panel));
    // The offscreen platform activates every window it shows; a desktop leaves the notebook's active.
    QApplication::setActiveWindow(&rig.first);
    QVERIFY(QTest::qWaitForWindowActive(&rig.first));
    CanvasMagneticStopTarget* stop = panel->switcher()->stopTarget(shownMode ? CanvasWorkspaceMode::notes
                                                                              : CanvasWorkspaceMode::sources);
    // The picture before the keyboard arrives; what differs from it later is taken to be the ring.
    const QImage without = panelPicture(panel);
    QVERIFY(panel->takeKeyboard());
    // As a desktop does when the panel asks to be active.
    QApplication::setActiveWindow(panel);
    QVERIFY(QTest::qWaitForWindowActive(panel));
    // The keyboard enters on the stop of the mode shown, which is notes in the rig's inputs. The
    // row for another stop has to step back once to reach sources.
    QTRY_COMPARE(QApplication::focusWidget(), panel->switcher()->stopTarget(CanvasWorkspaceMode::notes));
    if (!shownMode) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), stop);
    }
    const QImage with = panelPicture(panel);
    QCOMPARE(with.size(), without.size());

    int changed = 0;
    int overTheDesktop = 0;
    int strong = 0;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x) {
            const QRgb a = with.pixel(x, y);
            const QRgb b = without.pixel(x, y);
            if (a == b)
                continue;
            ++changed;
            // Judged on the picture without the ring: less than half opaque there means the
            // desktop shows through at this spot, so nothing may be drawn on it.
            if (qAlpha(b) < 128)
                ++overTheDesktop;
            // The contrast is worked out over a black and a white desktop, the two extremes, and
            // the worse one counts. A pixel that stands out over just one of them is not strong.
            const double ratio = std::min(TovanPalette::contrastRatio(seenOver(a, Qt::black), seenOver(b, Qt::black)),
                                          TovanPalette::contrastRatio(seenOver(a, Qt::white), seenOver(b, Qt::white)));
            if (ratio >= 3.0)
                ++strong;
        }
    QVERIFY2(changed > 0, "no focus shown");
    QVERIFY2(overTheDesktop == 0, qPrintable(QStringLiteral("%1 of %2 pixels drawn over the desktop").arg(overTheDesktop).arg(changed)));
    // Four in five of a ring two points wide once round the stop's symbol, 12 points out.
    const int needed = int(0.8 * 2 * 3.14159 * 12 * 2);
    QVERIFY2(strong >= needed, qPrintable(QStringLiteral("%1 pixels at 3:1 of the %2 needed").arg(strong).arg(needed)));
}

TOVAN_TEST(tst_CanvasModePanel)
#include "tst_CanvasModePanel.moc"
