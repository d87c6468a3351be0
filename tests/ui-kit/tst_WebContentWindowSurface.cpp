#include "TestRegistry.h"

#include "ui-kit/WebContentWindowSurface.h"

#include <QTest>
#include <QWidget>
#include <QWindow>

using namespace tovan;

// The video player's web view makes Qt replace the window's native window; the window manager then
// sees a new window that is neither maximised nor where the old one stood. The window asks for both
// again, and what the window manager reports about the new window meanwhile is not taken as the
// learner's own choice.
class WebContentWindowSurfaceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aReplacedWindowIsMaximisedAgain()
    {
        QWidget window;
        webContentSurface::keepWindowState(&window);
        webContentSurface::keepWindowState(&window);
        QVERIFY(webContentSurface::keepsWindowState(&window));
        QCOMPARE(window.children().size(), 1);
        window.showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(window.windowHandle()->windowStates() & Qt::WindowMaximized);

        // The native window is replaced, and the new one comes up plain.
        QEvent replaced(QEvent::WinIdChange);
        QCoreApplication::sendEvent(&window, &replaced);
        window.windowHandle()->setWindowStates(Qt::WindowNoState);
        QTRY_VERIFY(window.windowHandle()->windowStates() & Qt::WindowMaximized);
    }

    void aReplacedWindowStaysWhereItWas()
    {
        QWidget window;
        webContentSurface::keepWindowState(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.setGeometry(120, 90, 700, 500); // where the learner puts it
        QCoreApplication::processEvents();
        const QRect placed = window.geometry();

        QEvent replaced(QEvent::WinIdChange);
        QCoreApplication::sendEvent(&window, &replaced);
        QVERIFY(webContentSurface::isSettling(&window));
        window.windowHandle()->setGeometry(QRect(0, 0, 640, 480));
        QCoreApplication::processEvents(); // the window manager's word arrives
        QTRY_COMPARE(window.geometry(), placed);

        // Once the new window has settled, a move is the learner's again.
        QTRY_VERIFY(!webContentSurface::isSettling(&window));
        window.setGeometry(200, 150, 700, 500);
        QCoreApplication::processEvents();
        QCOMPARE(window.geometry(), QRect(200, 150, 700, 500));
    }
};

TOVAN_TEST(WebContentWindowSurfaceTest)
#include "tst_WebContentWindowSurface.moc"
