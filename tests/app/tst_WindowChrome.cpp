/*
 * Checks how a window's chrome is measured, shared with the views inside it and remembered. A
 * TovanWindowChrome follows one window and writes its edge values and full-screen state into a
 * TovanWindowChromeMetrics, which child widgets reach through their window. It also gives the
 * window its background from the palette and, if its last argument is true, stores the window's
 * frame in UserDefaults and restores it. That stored frame and the palette outlive a test, so both
 * are put back between tests.
 */
#include "TestRegistry.h"

#include "ui-kit/TovanWindowChrome.h"
#include "ui-kit/TovanWindowChromeMetrics.h"
#include "foundation/UserDefaults.h"
#include "ui-kit/TovanPalette.h"

#include <QLabel>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTest>

using namespace tovan;

class WindowChromeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A frame left in the defaults would be restored by the next chrome built for a main window
    // and change its starting size.
    void init() { UserDefaults::standard().remove(TovanWindowChrome::kMainWindowFrameKey); }
    void cleanup()
    {
        UserDefaults::standard().remove(TovanWindowChrome::kMainWindowFrameKey);
        // One test switches the palette to dark, which holds for the whole process.
        TovanPalette::apply(ColorScheme::light);
    }

    void metricsStartWithTheDefaultsAndCaptureOnce()
    {
        TovanWindowChromeMetrics metrics;
        QCOMPARE(metrics.isFullScreen(), false);
        QCOMPARE(metrics.trafficLightLeadingEdge(), 9.0);
        QCOMPARE(metrics.trafficLightTrailingEdge(), 72.0);
        QVERIFY(!metrics.capturedTrafficLightPosition());
        QSignalSpy spy(&metrics, &TovanWindowChromeMetrics::changed);
        metrics.captureTrafficLightEdges(0, 0);
        QCOMPARE(spy.count(), 1);
        // Only the first capture counts: 5 and 50 are dropped, the edges stay 0, and no signal is
        // sent. The first one counted although its values were zero, so zero does not mean "not
        // captured".
        metrics.captureTrafficLightEdges(5, 50);
        QCOMPARE(metrics.trafficLightLeadingEdge(), 0.0);
        QCOMPARE(metrics.trafficLightTrailingEdge(), 0.0);
        metrics.setFullScreen(false);
        // Still one signal, which covers both the ignored second capture and a full-screen value
        // that was already false.
        QCOMPARE(spy.count(), 1);
        metrics.setFullScreen(true);
        QCOMPARE(spy.count(), 2);
    }

    void viewsReadTheValuesOfTheirWindow()
    {
        // A widget with no metrics attached above it gets the defaults, not zeros.
        QLabel lone;
        QCOMPARE(tovanTrafficLightLeadingEdge(&lone), 9.0);
        QCOMPARE(tovanTrafficLightTrailingEdge(&lone), 72.0);
        QCOMPARE(tovanWindowIsFullScreen(&lone), false);

        QWidget root;
        auto* child = new QLabel(&root);
        TovanWindowChromeMetrics metrics;
        metrics.attach(&root);
        metrics.captureTrafficLightEdges(0, 0);
        metrics.setFullScreen(true);
        // Only the root was attached; the child finds the metrics through it.
        QCOMPARE(TovanWindowChromeMetrics::forWidget(child), &metrics);
        QCOMPARE(tovanTrafficLightLeadingEdge(child), 0.0);
        QCOMPARE(tovanTrafficLightTrailingEdge(child), 0.0);
        QCOMPARE(tovanWindowIsFullScreen(child), true);
    }

    void chromeMeasuresZeroInsetsOnALaterTurn()
    {
        QMainWindow window;
        TovanWindowChromeMetrics metrics;
        new TovanWindowChrome(&window, &metrics, false);
        // Nothing is written while the window is configured.
        QVERIFY(!metrics.capturedTrafficLightPosition());
        window.show();
        // The measurement arrives from the event loop, so it is waited for. It then replaces the
        // defaults 9 and 72 with 0.
        QTRY_VERIFY(metrics.capturedTrafficLightPosition());
        QCOMPARE(metrics.trafficLightLeadingEdge(), 0.0);
        QCOMPARE(metrics.trafficLightTrailingEdge(), 0.0);
        window.resize(700, 500);
        QTest::qWait(0);
        QCOMPARE(metrics.trafficLightTrailingEdge(), 0.0);
    }

    void backgroundIsTheTextBackgroundAndASecondConfigurationWritesNothing()
    {
        QMainWindow window;
        TovanWindowChromeMetrics metrics;
        auto* chrome = new TovanWindowChrome(&window, &metrics, false);
        QCOMPARE(window.palette().color(QPalette::Window), TovanPalette::textBackground());
        // Lets work queued by the constructor finish before the count is taken; otherwise it would
        // be blamed on the second configuration.
        QCoreApplication::processEvents();
        const int writes = chrome->writeCount();
        chrome->configure();
        QCoreApplication::processEvents();
        QCOMPARE(chrome->writeCount(), writes);
        // The window has to follow the new scheme by itself, with no further call to configure().
        TovanPalette::apply(ColorScheme::dark);
        QCOMPARE(window.palette().color(QPalette::Window),
                 TovanPalette::color(SemanticColor::textBackground, ColorScheme::dark));
    }

    void fullScreenIsTracked()
    {
        QMainWindow window;
        TovanWindowChromeMetrics metrics;
        new TovanWindowChrome(&window, &metrics, false);
        window.show();
        window.setWindowState(Qt::WindowFullScreen);
        QTRY_VERIFY(metrics.isFullScreen());
        window.setWindowState(Qt::WindowNoState);
        QTRY_VERIFY(!metrics.isFullScreen());
    }

    void mainWindowFrameIsSavedAndRestored()
    {
        QRect saved;
        {
            QMainWindow window;
            window.resize(980, 680);
            TovanWindowChromeMetrics metrics;
            new TovanWindowChrome(&window, &metrics, true);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            window.setGeometry(120, 90, 760, 520);
            QTRY_COMPARE(window.size(), QSize(760, 520));
            // Reads back the frame the window really got, as the platform may not place it exactly
            // where it was asked to.
            saved = window.geometry();
            window.close();
        }
        QVERIFY(!UserDefaults::standard().data(TovanWindowChrome::kMainWindowFrameKey).isEmpty());

        QMainWindow next;
        next.resize(980, 680);
        TovanWindowChromeMetrics metrics;
        new TovanWindowChrome(&next, &metrics, true);
        // The size is restored in the constructor, before the window is shown, and replaces the
        // 980 by 680 set above. The position is compared only once the window is exposed.
        QCOMPARE(next.size(), saved.size());
        next.show();
        QVERIFY(QTest::qWaitForWindowExposed(&next));
        QCOMPARE(next.geometry(), saved);
    }

    void aDragWritesTheFrameOnceItSettles_data()
    {
        QTest::addColumn<bool>("closedWhileWaiting");
        QTest::newRow("settles") << false;
        QTest::newRow("closed while the frame waits") << true;
    }
    void aDragWritesTheFrameOnceItSettles()
    {
        QFETCH(bool, closedWhileWaiting);
        QMainWindow window;
        window.resize(980, 680);
        TovanWindowChromeMetrics metrics;
        new TovanWindowChrome(&window, &metrics, true);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
        const QByteArray before = UserDefaults::standard().data(TovanWindowChrome::kMainWindowFrameKey);
        // Each step of a drag: the stored frame waits, the window never waits on a disk write.
        for (int step = 1; step <= 20; ++step) {
            // Goes from 970 by 675 at step 1 down to 780 by 580 at step 20, so each step is a real
            // resize that could have caused a write.
            window.resize(980 - 10 * step, 680 - 5 * step);
            QCoreApplication::processEvents();
            QCOMPARE(UserDefaults::standard().data(TovanWindowChrome::kMainWindowFrameKey), before);
        }
        const QByteArray last = window.saveGeometry();
        if (closedWhileWaiting) {
            window.close();
            // Compared without waiting: closing must write the waiting frame at once, since no
            // later turn is sure to come. The other branch gives the delayed write time to happen.
            QCOMPARE(UserDefaults::standard().data(TovanWindowChrome::kMainWindowFrameKey), last);
        } else {
            QTRY_COMPARE(UserDefaults::standard().data(TovanWindowChrome::kMainWindowFrameKey), last);
        }
    }

    void onlyTheMainWindowSavesItsFrame()
    {
        QMainWindow window;
        TovanWindowChromeMetrics metrics;
        // With false as the last argument, showing, resizing and closing, which store a frame for
        // a main window, must leave the key absent.
        new TovanWindowChrome(&window, &metrics, false);
        window.show();
        window.resize(640, 480);
        window.close();
        QVERIFY(!UserDefaults::standard().contains(TovanWindowChrome::kMainWindowFrameKey));
    }
};

TOVAN_TEST(WindowChromeTest)
#include "tst_WindowChrome.moc"
