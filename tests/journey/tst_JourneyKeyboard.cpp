#include "JourneyRig.h"

#include "canvas/view/NotebookCanvasView.h"
#include "ui-kit/KeyboardFocusRing.h"

#include <QApplication>

using namespace tovan;
using namespace tovan::journey;

namespace journeykeyboard {

const QString kArea = QStringLiteral("keyboard");

// Presses Tab until `target` has focus, at most `limit` times; each stop that shows the ring is
// drawn around the control that has focus.
bool tabTo(QWidget* target, int limit = 40)
{
    for (int i = 0; i < limit && !target->hasFocus(); ++i) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : target->window(), Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        QWidget* ringed = KeyboardFocusRing::install().ringedWidget();
        if (ringed && ringed != now)
            return false;
    }
    return target->hasFocus();
}

class JourneyKeyboardTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { TovanMotionPreference::shared().setOverride(true); }
    void cleanup() { TovanMotionPreference::shared().setOverride(std::nullopt); }

    // Welcome → Tab to "Continue", Return → Tab to "Sign in with Google", Return → the workspace
    // list; the ring marks every stop.
    void signInWithoutTheMouse()
    {
        Journey j{kArea};
        QVERIFY(j.start(QStringLiteral("sign-in")));
        QTRY_VERIFY_WITH_TIMEOUT(j.authentication() && j.authentication()->welcomeScreen(), 10000);
        j.app->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(j.app->window()));
        QAbstractButton* proceed = j.authentication()->welcomeScreen()->continueButton();
        QVERIFY(tabTo(proceed));
        QCOMPARE(KeyboardFocusRing::install().ringedWidget(), proceed);
        j.shot(QStringLiteral("welcome-continue-focused"));
        QTest::keyClick(proceed, Qt::Key_Return);
        QTRY_VERIFY(j.authentication()->signInScreen() && j.authentication()->showingSignIn());

        QAbstractButton* google = j.authentication()->signInScreen()->googleButton();
        QVERIFY(tabTo(google));
        QCOMPARE(KeyboardFocusRing::install().ringedWidget(), google);
        j.shot(QStringLiteral("sign-in-google-focused"));
        QTest::keyClick(google, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(j.workspaces() != nullptr, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(j.workspaces()->content(), WorkspaceListView::Content::loaded, 10000);
        QVERIFY(j.routeSettled());
        // Focus went with the sign-in screen: it lands on the new screen, not nowhere.
        QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget() != j.workspaces()
                    && j.workspaces()->isAncestorOf(QApplication::focusWidget()));
        j.shot(QStringLiteral("signed-in"));

        // A route change moves focus onto the screen it opens.
        QWidget* home = QApplication::focusWidget();
        j.openLink(notebookLink());
        NotebookCanvasView* canvas = j.waitForScreen<NotebookCanvasView>(
            [](NotebookCanvasView* c) { return c->content() == NotebookCanvasView::Content::loaded; });
        QVERIFY(canvas);
        QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget() != home
                    && canvas->isAncestorOf(QApplication::focusWidget()));
    }
};

TOVAN_TEST(JourneyKeyboardTest)

} // namespace journeykeyboard

#include "tst_JourneyKeyboard.moc"
