/*
 * Exercises the controller for a source reader shown in its own top-level window, together with
 * the placement arithmetic behind that window. Two data-driven tests feed screen and main-window
 * rectangles to the frame calculation and compare exact numbers. The others drive a controller,
 * mostly through a small rig that attaches notebook A, marks a source as detached and then
 * presents it, because presenting opens nothing unless the controller is already detached.
 * Ownership, a pending hand-over and the close closure are the shared state under test. Queued
 * calls and deferred deletions are flushed before checks that depend on them.
 */
#include "CanvasFixtures.h"
#include "GatedSourceRepository.h"
#include "TestPDF.h"
#include "TestRegistry.h"

#include "canvas/view/panels/DetachedReaderChrome.h"
#include "canvas/view/panels/DetachedSourceWindow.h"
#include "canvas/view/panels/DetachedSourceWindowFrame.h"
#include "canvas/view/panels/DetachedSourceWindowHost.h"
#include "foundation/UserDefaults.h"
#include "sources/model/PDFDocumentLoad.h"
#include "sources/model/SourceReaderSessionCache.h"
#include "sources/view/PDFReaderPositionCapture.h"
#include "sources/view/TovanPDFView.h"
#include "ui-kit/TovanWindowChrome.h"
#include "ui-kit/TovanWindowChromeMetrics.h"

#include <QLabel>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

namespace tovan::detachedsourcewindow_test {

// A owns the window in the rig, B is the notebook it is handed over to, and C is a third notebook
// that was promised nothing. Tests rely on the three being different.
const QUuid kNotebookA = test::uuidN(901);
const QUuid kNotebookB = test::uuidN(902);
const QUuid kNotebookC = test::uuidN(903);
const QUuid kSource = test::uuidN(31);
const QUuid kOtherSource = test::uuidN(32);

// The returned factory holds its own copy of the text and gives the label the parent passed in, so
// Qt's parent ownership deletes it. Different texts let a test tell whether a factory was run or
// the earlier content was kept.
DetachedSourceWindow::ContentFactory label(const QString& text)
{
    return [text](QWidget* parent) { return new QLabel(text, parent); };
}

// A controller bound to notebook A with a recording close closure; `detach` opens its window.
struct DetachedRig {
    // The capture function is passed in here, and it is what moves a live view's position into its
    // reader session. The controller in observedFieldsNotifyOnlyOnChange is built without one, as
    // that test has no readers.
    DetachedSourceWindow controller{capturePDFReaderPosition};
    int closes = 0;
    int otherCloses = 0;

    // The closure captures this rig's address, so a rig must stay where it was built; copying or
    // moving it would leave the closure counting in the old object.
    DetachedRig() { controller.attach(kNotebookA, [this] { ++closes; }); }
    void detach(const QUuid& source = kSource)
    {
        // The closure is set again on each call, because a close by the learner takes it out of
        // the controller. Setting the detached flag must come before presentWindow, which ignores
        // a controller that is not detached.
        controller.setOnClose([this] { ++closes; });
        controller.setSourceID(source);
        controller.captureReaderPositions();
        controller.setDetached(true);
        controller.presentWindow(source, label(QStringLiteral("reader")), QStringLiteral("Notebook source"));
    }
    QLabel* shownLabel() const
    {
        // Null when no window is hosted or when the content is not a label, so callers that
        // dereference it must have presented a label first.
        return controller.hosting() ? qobject_cast<QLabel*>(controller.hosting()->content()) : nullptr;
    }
};

void settleEvents()
{
    // Several passes are made because handling one posted event can post another, for example a
    // queued call that opens a window and triggers show events.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    // processEvents does not carry out deleteLater requests by itself, so deferred deletions are
    // sent explicitly. Without this, the checks that a QPointer has become null would fail
    // although the object was already scheduled for deletion.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace tovan::detachedsourcewindow_test

class DetachedSourceWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // ---- Frame -----------------------------------------------------------------------------

    void frameFromTheScreen_data()
    {
        QTest::addColumn<std::optional<QRectF>>("available");
        QTest::addColumn<QRectF>("frame");
        QTest::addColumn<QSizeF>("minimum");
        // Width is 0.51 of the screen and height 0.86: 1440 gives 734.4 and 875 gives 752.5. The
        // left margin is 16, and the window is centred vertically: 25 + (875 - 752.5) / 2 = 86.25.
        QTest::newRow("laptop below a menu bar")
            << std::optional<QRectF>(QRectF(0, 25, 1440, 875)) << QRectF(16, 86.25, 734.4, 752.5) << QSizeF(560, 600);
        // 0.51 of 1024 is 522.24, which is raised to 620. The height stays proportional at 602,
        // leaving (700 - 602) / 2 = 49 above.
        QTest::newRow("small screen: lower width bound")
            << std::optional<QRectF>(QRectF(0, 0, 1024, 700)) << QRectF(16, 49, 620, 602) << QSizeF(560, 600);
        // 0.51 of 2560 is 1305.6, which is cut to 880. The height has no such cap in this row:
        // 0.86 of 1415 is 1216.9.
        QTest::newRow("wide screen: upper width bound")
            << std::optional<QRectF>(QRectF(0, 0, 2560, 1415)) << QRectF(16, 707.5 - 1216.9 / 2, 880, 1216.9)
            << QSizeF(560, 600);
        // The screen wins over the lower bounds. Width is 600 - 2 * 16 = 568 and height 500 - 2 *
        // 20 = 460, and the minimum height drops from 600 to 460 so that it never exceeds the
        // frame.
        QTest::newRow("tiny screen: the screen less its margins")
            << std::optional<QRectF>(QRectF(0, 0, 600, 500)) << QRectF(16, 20, 568, 460) << QSizeF(560, 460);
        // With no screen the result equals that for a screen 800 high at the origin: 0.86 * 800 =
        // 688 and (800 - 688) / 2 = 56.
        QTest::newRow("no screen") << std::optional<QRectF>() << QRectF(16, 56, 620, 688) << QSizeF(560, 600);
        // The screen's own origin is added, so x is 1440 + 16 = 1456; the rest matches the
        // small-screen row.
        QTest::newRow("second screen to the right")
            << std::optional<QRectF>(QRectF(1440, 0, 1024, 700)) << QRectF(1456, 49, 620, 602) << QSizeF(560, 600);
    }
    void frameFromTheScreen()
    {
        QFETCH(std::optional<QRectF>, available);
        QFETCH(QRectF, frame);
        QFETCH(QSizeF, minimum);
        const auto placed = tovan::DetachedSourceWindowFrame::forAvailableGeometry(available);
        // Each edge is compared with a tolerance because the expected values come from fractional
        // products, and a failure prints the value that was actually computed.
        QVERIFY2(qAbs(placed.frame.x() - frame.x()) < 1e-6, qPrintable(QString::number(placed.frame.x())));
        QVERIFY2(qAbs(placed.frame.y() - frame.y()) < 1e-6, qPrintable(QString::number(placed.frame.y())));
        QVERIFY2(qAbs(placed.frame.width() - frame.width()) < 1e-6, qPrintable(QString::number(placed.frame.width())));
        QVERIFY2(qAbs(placed.frame.height() - frame.height()) < 1e-6,
                 qPrintable(QString::number(placed.frame.height())));
        QCOMPARE(placed.minimumSize, minimum);
    }

    // Beside the main window on the side with more room; on it, offset, only when neither side has room.
    void frameBesideTheMainWindow_data()
    {
        QTest::addColumn<QRectF>("available");
        QTest::addColumn<std::optional<QRectF>>("main");
        QTest::addColumn<QRectF>("frame");
        const QRectF screen(0, 0, 1920, 1080);
        // The gap is 16, so x is 1000 + 16 = 1016, and 1920 - 1016 = 904 leaves the full 880.
        // Centring on the main window would give 400 - 464.4 = -64.4, which is clamped to the top
        // of the screen.
        QTest::newRow("room on the right") << screen << std::optional<QRectF>(QRectF(0, 0, 1000, 800))
                                           << QRectF(1016, 0, 880, 928.8);
        // The left side offers 900 - 16 = 884, enough for 880, so x is 884 - 880 = 4. The vertical
        // centre follows the main window: 500 - 464.4 = 35.6.
        QTest::newRow("room on the left") << screen << std::optional<QRectF>(QRectF(900, 100, 1000, 800))
                                          << QRectF(4, 35.6, 880, 928.8);
        // Only 1920 - 1316 = 604 remains on the right. That is under the preferred 880 but above
        // the minimum width of 560, so the window shrinks instead of overlapping.
        QTest::newRow("narrower to fit beside") << screen << std::optional<QRectF>(QRectF(0, 0, 1300, 900))
                                                << QRectF(1316, 0, 604, 928.8);
        // Each side offers 460 - 16 = 444, less than the minimum of 560, so the window goes onto
        // the main one, shifted by 48 to x = 508. The same shift gives y = 188, which is pulled up
        // to 1080 - 928.8 = 151.2 to stay on the screen.
        QTest::newRow("no room: on the main window, offset") << screen << std::optional<QRectF>(QRectF(460, 140, 1000, 800))
                                                             << QRectF(508, 151.2, 880, 928.8);
        QTest::newRow("main window fills the screen") << screen << std::optional<QRectF>(screen)
                                                      << QRectF(48, 48, 880, 928.8);
        // Room is measured within the second screen: its right edge is 3840, and 3840 - 3016 =
        // 824. The left side has only 2000 - 1920 - 16 = 64.
        QTest::newRow("second screen") << QRectF(1920, 0, 1920, 1080)
                                       << std::optional<QRectF>(QRectF(2000, 100, 1000, 800))
                                       << QRectF(3016, 35.6, 824, 928.8);
        // Without a main window the placement falls back to the rule of the previous table: margin
        // 16 and y = (1080 - 928.8) / 2 = 75.6.
        QTest::newRow("no main window") << screen << std::optional<QRectF>() << QRectF(16, 75.6, 880, 928.8);
    }
    void frameBesideTheMainWindow()
    {
        QFETCH(QRectF, available);
        QFETCH(std::optional<QRectF>, main);
        QFETCH(QRectF, frame);
        const QRectF placed = tovan::DetachedSourceWindowFrame::forAvailableGeometry(available, main).frame;
        const auto near = [](double a, double b) { return qAbs(a - b) < 1e-6; };
        QVERIFY2(near(placed.x(), frame.x()) && near(placed.y(), frame.y()) && near(placed.width(), frame.width()) &&
                     near(placed.height(), frame.height()),
                 qPrintable(QStringLiteral("%1 %2 %3 %4").arg(placed.x()).arg(placed.y()).arg(placed.width()).arg(placed.height())));
        // Holds for each row, also where the frame touches an edge: in the narrowed row 1316 + 604
        // is exactly 1920, and QRectF counts the edge as contained.
        QVERIFY(available.contains(placed));
    }

    // ---- Observed fields ---------------------------------------------------------------------

    void observedFieldsNotifyOnlyOnChange()
    {
        using namespace tovan::detachedsourcewindow_test;
        tovan::DetachedSourceWindow controller;
        QSignalSpy detached(&controller, &tovan::DetachedSourceWindow::isDetachedChanged);
        QSignalSpy source(&controller, &tovan::DetachedSourceWindow::sourceIDChanged);
        // These are the initial values, so setting them must not signal. Observers can therefore
        // set a field from their own handlers without starting a loop of notifications.
        controller.setDetached(false);
        controller.setSourceID(std::nullopt);
        QCOMPARE(detached.count(), 0);
        QCOMPARE(source.count(), 0);
        controller.setDetached(true);
        controller.setDetached(true);
        controller.setSourceID(kSource);
        controller.setSourceID(kSource);
        QCOMPARE(detached.count(), 1);
        QCOMPARE(source.count(), 1);
        controller.setSourceID(kOtherSource);
        QCOMPARE(source.count(), 2);
    }

    // ---- Binding and hand-over ---------------------------------------------------------------

    void handOverInEitherClosingOrder_data()
    {
        // Both closing orders are needed because the window's fate is decided in different calls:
        // by notebookDidClose when the old canvas leaves first, and by attach when the new one
        // arrives first.
        QTest::addColumn<bool>("handOver");
        QTest::addColumn<bool>("oldLeavesFirst");
        QTest::addColumn<bool>("survives");
        QTest::newRow("hand-over, old canvas leaves first") << true << true << true;
        QTest::newRow("hand-over, new canvas arrives first") << true << false << true;
        QTest::newRow("no hand-over, old canvas leaves first") << false << true << false;
        QTest::newRow("no hand-over, new canvas arrives first") << false << false << false;
    }
    void handOverInEitherClosingOrder()
    {
        using namespace tovan::detachedsourcewindow_test;
        QFETCH(bool, handOver);
        QFETCH(bool, oldLeavesFirst);
        QFETCH(bool, survives);
        DetachedRig rig;
        rig.detach();
        QVERIFY(rig.controller.window());
        if (handOver)
            rig.controller.preserveForNotebook(kNotebookB);
        int newCloses = 0;
        if (oldLeavesFirst) {
            // With B pending, closing A leaves the window open for B to claim. With nothing
            // pending, the window is dropped here and the later attach finds nothing to keep.
            rig.controller.notebookDidClose(kNotebookA);
            rig.controller.attach(kNotebookB, [&] { ++newCloses; });
        } else {
            rig.controller.attach(kNotebookB, [&] { ++newCloses; });
            // A is no longer the owner by now, so its late close must not disturb what B has taken
            // over.
            rig.controller.notebookDidClose(kNotebookA);
        }
        QCOMPARE(rig.controller.ownerNotebookID(), std::optional<QUuid>(kNotebookB));
        // The pending id is used up by the attach in every row, whether or not a window survived.
        QVERIFY(!rig.controller.pendingNotebookID());
        QCOMPARE(rig.controller.isDetached(), survives);
        QCOMPARE(rig.controller.window() != nullptr, survives);
        QCOMPARE(rig.controller.sourceID().has_value(), survives);
        // Neither a hand-over nor a programmatic teardown counts as a close by the learner, so
        // notebook A's closure stays silent.
        QCOMPARE(rig.closes, 0);
        if (survives) {
            // The new canvas's closure is the one the learner's close now runs.
            rig.controller.window()->close();
            QCOMPARE(newCloses, 1);
            QCOMPARE(rig.closes, 0);
        }
    }

    void handOverToOneNotebookThenOpeningAnother()
    {
        using namespace tovan::detachedsourcewindow_test;
        DetachedRig rig;
        rig.detach();
        rig.controller.preserveForNotebook(kNotebookB);
        QCOMPARE(rig.controller.pendingNotebookID(), std::optional<QUuid>(kNotebookB));
        rig.controller.notebookDidClose(kNotebookA);
        QVERIFY(rig.controller.window()); // a hand-over is pending
        // C is not the notebook the window was kept for, so attaching it discards the window and
        // the pending id instead of passing the source on to the wrong notebook.
        rig.controller.attach(kNotebookC, [] {});
        QVERIFY(!rig.controller.window());
        QVERIFY(!rig.controller.isDetached());
        QCOMPARE(rig.controller.ownerNotebookID(), std::optional<QUuid>(kNotebookC));
        QVERIFY(!rig.controller.pendingNotebookID());
        QCOMPARE(rig.closes, 0);
    }

    void preserveNeedsADetachedSource()
    {
        using namespace tovan::detachedsourcewindow_test;
        DetachedRig rig;
        // Nothing is detached in a fresh rig, so there is nothing to hand over and the request
        // leaves no pending id behind.
        rig.controller.preserveForNotebook(kNotebookB);
        QVERIFY(!rig.controller.pendingNotebookID());
        rig.controller.notebookDidClose(kNotebookB); // not the owner: nothing
        QCOMPARE(rig.controller.ownerNotebookID(), std::optional<QUuid>(kNotebookA));
        rig.controller.notebookDidClose(kNotebookA);
        QVERIFY(!rig.controller.ownerNotebookID());
    }

    void resetForgetsEverything()
    {
        using namespace tovan::detachedsourcewindow_test;
        DetachedRig rig;
        tovan::test::GatedSourceRepository repository;
        tovan::SourceReaderSessionCache cache;
        auto made = rig.controller.readerFor(kSource, [&] {
            return tovan::DetachedSourceWindow::makeReaderModel(
                std::make_unique<tovan::SourceReaderModel>(kSource, repository, true, cache));
        });
        QVERIFY(made);
        // The same model on the next request: the pane and the window share it.
        QCOMPARE(rig.controller.readerFor(kSource, [] { return tovan::DetachedSourceWindow::ReaderModel(); }), made);
        rig.detach();
        rig.controller.preserveForNotebook(kNotebookB);
        // A reader, an open window and a pending hand-over are all in place at this point, so the
        // checks below cover state that was really set.
        rig.controller.reset();
        QVERIFY(!rig.controller.isDetached());
        QVERIFY(!rig.controller.window());
        QVERIFY(rig.controller.readers().isEmpty());
        QVERIFY(!rig.controller.sourceID());
        QVERIFY(!rig.controller.onClose());
        QVERIFY(!rig.controller.ownerNotebookID());
        QVERIFY(!rig.controller.pendingNotebookID());
        QCOMPARE(rig.closes, 0);
    }

    // ---- Which closes run onClose -----------------------------------------------------------

    void onlyTheLearnersCloseRunsOnClose_data()
    {
        // The first column selects the branch in the test body, and the second is the expected
        // number of runs of the closure. A literal changed in one place must be changed in the
        // other, since an unmatched one falls through to deleting the controller.
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("closes");
        QTest::newRow("the window's close") << QStringLiteral("close") << 1;
        QTest::newRow("closed twice") << QStringLiteral("close twice") << 1;
        QTest::newRow("reset") << QStringLiteral("reset") << 0;
        QTest::newRow("reattach") << QStringLiteral("reattach") << 0;
        QTest::newRow("notebook closed") << QStringLiteral("notebook closed") << 0;
        QTest::newRow("tear down") << QStringLiteral("tear down") << 0;
        QTest::newRow("controller deleted") << QStringLiteral("delete") << 0;
    }
    void onlyTheLearnersCloseRunsOnClose()
    {
        using namespace tovan::detachedsourcewindow_test;
        QFETCH(QString, how);
        QFETCH(int, closes);
        auto rig = std::make_unique<DetachedRig>();
        rig->detach();
        // A QPointer turns null when the widget is deleted, which lets the test both guard the
        // second close and check the release at the end.
        QPointer<QWidget> window = rig->controller.window();
        QVERIFY(window);
        int* counter = &rig->closes;
        int recorded = 0;
        if (how == QLatin1String("close")) {
            window->close();
        } else if (how == QLatin1String("close twice")) {
            window->close();
            if (window)
                window->close();
        } else if (how == QLatin1String("reset")) {
            rig->controller.reset();
        } else if (how == QLatin1String("reattach")) {
            rig->controller.reattach();
        } else if (how == QLatin1String("notebook closed")) {
            rig->controller.notebookDidClose(kNotebookA);
        } else if (how == QLatin1String("tear down")) {
            rig->controller.tearDownWindow();
        } else {
            // The counter is a member of the rig, so the comparison below reads a copy taken
            // before the rig is freed.
            recorded = *counter;
            rig.reset();
            counter = &recorded;
        }
        QCOMPARE(*counter, closes);
        if (rig) {
            // Tearing down only removes the window and makes no promise about the detached flag,
            // so that row is exempt; the other ways must clear the flag as well.
            QVERIFY(!rig->controller.isDetached() || how == QLatin1String("tear down"));
            QVERIFY(!rig->controller.window());
            if (how.startsWith(QLatin1String("close")))
                QVERIFY(!rig->controller.onClose()); // taken out: it runs once
        }
        // The window may be released through a deferred deletion, so the pointer is checked only
        // after those have been sent.
        settleEvents();
        QVERIFY(!window); // released
    }

    // ---- Presenting --------------------------------------------------------------------------

    void presentsOnlyWhileDetached()
    {
        using namespace tovan::detachedsourcewindow_test;
        DetachedRig rig;
        // The source and content are valid here and only the detached flag is missing, so the flag
        // alone must hold the window back.
        rig.controller.presentWindow(kSource, label(QStringLiteral("reader")), QStringLiteral("Notebook source"));
        QVERIFY(!rig.controller.window());
        rig.detach();
        QWidget* window = rig.controller.window();
        QVERIFY(window);
        QVERIFY(window->isWindow());
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("Notebook source"));
        QVERIFY(!(window->windowFlags() & Qt::FramelessWindowHint));
        QVERIFY(window->minimumWidth() == 560);
        QCOMPARE(rig.controller.presentedSourceID(), std::optional<QUuid>(kSource));
    }

    void opensBesideTheMainWindowWhenTheScreenHasRoom()
    {
        using namespace tovan::detachedsourcewindow_test;
        QWidget mainWindow;
        const QRect available = mainWindow.screen()->availableGeometry();
        // The main window starts 10 from the left and is 620 narrower than the screen, which
        // leaves 610 on the right. Less the gap of 16 that is 594, still above the minimum width
        // of 560, so the reader fits beside it.
        mainWindow.setGeometry(QRect(available.topLeft() + QPoint(10, 10), QSize(available.width() - 620, 300)));
        mainWindow.show();
        // Frame geometry includes the title bar and borders, which are known only once the window
        // system has shown the window.
        QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
        DetachedRig rig;
        rig.controller.setCanvasWindow(&mainWindow);
        rig.detach();
        QWidget* window = rig.controller.window();
        QVERIFY(window);
        QVERIFY(!window->frameGeometry().intersects(mainWindow.frameGeometry()));
        QVERIFY(available.contains(window->geometry()));
        QVERIFY(window->geometry().left() > mainWindow.frameGeometry().right());
    }

    void presentingAgainKeepsTheFrameAndTheContent()
    {
        using namespace tovan::detachedsourcewindow_test;
        DetachedRig rig;
        rig.detach();
        QWidget* window = rig.controller.window();
        window->setGeometry(QRect(40, 60, 700, 640));
        // The geometry is read back instead of reusing the requested rectangle, since the window
        // system may adjust what was asked for.
        const QRect moved = window->geometry();
        QPointer<QLabel> first = rig.shownLabel();
        QVERIFY(first);
        // The source is the same, so the label with the text "again" must not replace the first
        // one; only the title is updated. Replacing the content would lose the reader's state.
        rig.controller.presentWindow(kSource, label(QStringLiteral("again")), QStringLiteral("Renamed"));
        QCOMPARE(rig.controller.window(), window);
        QCOMPARE(window->geometry(), moved);
        QCOMPARE(rig.shownLabel(), first.data());
        QCOMPARE(window->windowTitle(), QStringLiteral("Renamed"));
        // Another source brings its own reader.
        rig.controller.setSourceID(kOtherSource);
        // A different source swaps the content inside the same window, so the place and size the
        // learner chose are kept.
        rig.controller.presentWindow(kOtherSource, label(QStringLiteral("other")), QStringLiteral("Notebook source"));
        QCOMPARE(rig.shownLabel()->text(), QStringLiteral("other"));
        QCOMPARE(window->geometry(), moved);
        settleEvents();
        QVERIFY(!first);
    }

    void theHostPresentsFromAQueuedCall()
    {
        using namespace tovan::detachedsourcewindow_test;
        DetachedRig rig;
        QWidget canvas;
        canvas.resize(800, 600);
        // The canvas is the host's parent, and that is how the controller learns which window
        // counts as the canvas window.
        auto* host = new tovan::DetachedSourceWindowHost(&rig.controller, &canvas);
        canvas.show();
        rig.controller.setSourceID(kSource);
        rig.controller.setDetached(true);
        host->update(kSource, label(QStringLiteral("reader")), QStringLiteral("Notebook source"));
        // Presenting is queued, so it happens on the next turn of the event loop and not in the
        // middle of the caller's update.
        QVERIFY(!rig.controller.window()); // not inside the update
        settleEvents();
        QVERIFY(rig.controller.window());
        QCOMPARE(rig.controller.canvasWindow(), &canvas);
        QCOMPARE(host->size(), QSize(0, 0));

        // A host in no window opens nothing.
        rig.controller.reattach();
        // reattach cleared the flag. Setting it again means that a controller which is not
        // detached cannot be the reason why no window opens below.
        rig.controller.setDetached(true);
        tovan::DetachedSourceWindowHost loose(&rig.controller);
        loose.update(kSource, label(QStringLiteral("reader")), QStringLiteral("Notebook source"));
        settleEvents();
        QVERIFY(!rig.controller.window());
        // A host deleted before its call runs opens nothing either.
        auto* gone = new tovan::DetachedSourceWindowHost(&rig.controller, &canvas);
        gone->update(kSource, label(QStringLiteral("reader")), QStringLiteral("Notebook source"));
        // The queued call must go away with its host; otherwise it would run against a deleted
        // object once events are processed.
        delete gone;
        settleEvents();
        QVERIFY(!rig.controller.window());
    }

    // ---- Chrome ------------------------------------------------------------------------------

    void theChromeHasItsOwnMetricsAndKeepsNoFrame()
    {
        using namespace tovan::detachedsourcewindow_test;
        // Any earlier value is removed first, so an empty entry at the end means that nothing was
        // written during the test.
        tovan::UserDefaults::standard().remove(tovan::TovanWindowChrome::kMainWindowFrameKey);
        QWidget mainWindow;
        tovan::TovanWindowChromeMetrics mainMetrics;
        mainMetrics.attach(&mainWindow);
        DetachedRig rig;
        rig.controller.setCanvasWindow(&mainWindow);
        rig.detach();
        auto* chrome = rig.controller.hosting();
        QVERIFY(chrome);
        // The detached window needs its own metrics, found by walking from its content; sharing
        // the main window's would give the reader the wrong title bar insets.
        QVERIFY(chrome->metrics() != &mainMetrics);
        QCOMPARE(tovan::TovanWindowChromeMetrics::forWidget(rig.shownLabel()), chrome->metrics());
        QVERIFY(chrome->chrome());
        settleEvents();
        // Native title bars: the window buttons take no room in the content.
        QCOMPARE(tovan::tovanTrafficLightLeadingEdge(rig.shownLabel()), 0.0);
        QCOMPARE(tovan::tovanTrafficLightTrailingEdge(rig.shownLabel()), 0.0);
        QCOMPARE(tovan::tovanWindowIsFullScreen(rig.shownLabel()), false);
        // Moving and resizing are the events that could lead to a stored frame, and the main
        // window's key must remain untouched by them.
        rig.controller.window()->move(120, 140);
        rig.controller.window()->resize(900, 700);
        settleEvents();
        QVERIFY(tovan::UserDefaults::standard().data(tovan::TovanWindowChrome::kMainWindowFrameKey).isEmpty());
    }

    // ---- Reader positions --------------------------------------------------------------------

    void capturesThePDFPositionAndSelection()
    {
        using namespace tovan::detachedsourcewindow_test;
        // Declared before the rig so that they are destroyed after it and after the reader models
        // it holds, which are built from them.
        tovan::test::GatedSourceRepository repository;
        tovan::SourceReaderSessionCache cache;
        DetachedRig rig;
        auto live = rig.controller.readerFor(kSource, [&] {
            return tovan::DetachedSourceWindow::makeReaderModel(
                std::make_unique<tovan::SourceReaderModel>(kSource, repository, true, cache));
        });
        auto idle = rig.controller.readerFor(kOtherSource, [&] {
            return tovan::DetachedSourceWindow::makeReaderModel(
                std::make_unique<tovan::SourceReaderModel>(kOtherSource, repository, true, cache));
        });
        const QList<QStringList> pages{{QStringLiteral("First page line")},
                                       {QStringLiteral("Second page text to select")},
                                       {QStringLiteral("Third page")}};
        auto loaded = tovan::pdfdocument::open(tovan::test::makePDF(pages, QSizeF(400, 300)));
        QVERIFY(loaded);
        tovan::TovanPDFView view;
        view.resize(420, 320);
        view.setDocument(loaded->document);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        settleEvents();
        view.goToDestination(tovan::PDFDestination{1, QPointF(0, 40)});
        // waitFor keeps the event loop running until the selection task finishes. The request is
        // start 7 with length 4, while the range checked below stores the end: 7 + 4 = 11.
        view.setCurrentSelection(QCoro::waitFor(view.selectionForRange(1, 7, 4)));
        // Only the live session gets a view. The idle one has just a stored destination, which
        // capturing must not overwrite with an empty position.
        live->pdfSession().view = &view;
        idle->pdfSession().destination = tovan::PDFDestination{2, QPointF(1, 2)};

        rig.controller.captureReaderPositions();
        QVERIFY(live->pdfSession().destination);
        QCOMPARE(live->pdfSession().destination->page, 1);
        QCOMPARE(live->pdfSession().destination, view.currentDestination());
        QCOMPARE(live->pdfSession().selection, std::optional<tovan::PDFSelectionRange>(tovan::PDFSelectionRange{1, 7, 11}));
        // No live view: left as it was.
        QCOMPARE(idle->pdfSession().destination, std::optional<tovan::PDFDestination>(tovan::PDFDestination{2, QPointF(1, 2)}));

        // Reattaching captures too; a cleared selection is stored as none.
        view.setCurrentSelection(std::nullopt);
        rig.detach();
        rig.controller.reattach();
        QVERIFY(!live->pdfSession().selection);
        QCOMPARE(live->pdfSession().destination->page, 1);
    }
};

// The moc output is included below because the Q_OBJECT class is declared in a .cpp file; without
// it the meta-object code would be missing at link time.
TOVAN_TEST(DetachedSourceWindowTest)
#include "tst_DetachedSourceWindow.moc"
