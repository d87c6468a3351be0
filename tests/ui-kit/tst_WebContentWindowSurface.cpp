#include "TestRegistry.h"

#include "ui-kit/WebContentWindowSurface.h"

#include <QTest>
#include <QWidget>
#include <QWindow>

using namespace tovan;

// A window that may host the video player starts with the OpenGL surface its web view needs, so
// adding the view later does not replace the window's native window (and lose its maximised state).
class WebContentWindowSurfaceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aPreparedWindowStartsWithTheOpenGLSurface()
    {
        QWidget plain;
        plain.winId();
        QCOMPARE(plain.windowHandle()->surfaceType(), QSurface::RasterSurface);

        QWidget window;
        webContentSurface::prepare(&window, true);
        webContentSurface::prepare(&window, true);
        QVERIFY(webContentSurface::isPrepared(&window));
        QCOMPARE(window.findChildren<QWidget*>().size(), 1);
        QVERIFY(window.findChildren<QWidget*>().first()->isHidden());
        window.winId(); // created, never shown: the headless platform cannot draw through GL
        QCOMPARE(window.windowHandle()->surfaceType(), QSurface::OpenGLSurface);
    }

    void withoutOpenGLNothingIsAdded()
    {
        QWidget window;
        webContentSurface::prepare(&window, false);
        QVERIFY(!webContentSurface::isPrepared(&window));
        // The headless test platform composes without GL.
        QVERIFY(!webContentSurface::platformComposesWithOpenGL());
        webContentSurface::prepare(&window);
        QVERIFY(!webContentSurface::isPrepared(&window));
    }
};

TOVAN_TEST(WebContentWindowSurfaceTest)
#include "tst_WebContentWindowSurface.moc"
