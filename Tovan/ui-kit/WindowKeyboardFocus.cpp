#include "ui-kit/WindowKeyboardFocus.h"

#include <QApplication>
#include <QGuiApplication>
#include <QEvent>
#include <QWindow>
#include <QWidget>

namespace tovan {

WindowKeyboardFocus& WindowKeyboardFocus::install()
{
    static WindowKeyboardFocus* filter = [] {
        auto* f = new WindowKeyboardFocus;
        f->setParent(qApp);
        qApp->installEventFilter(f);
        return f;
    }();
    return *filter;
}

bool WindowKeyboardFocus::takesFocusWhenShown(const QWidget& window)
{
    if (!window.isWindow() || window.testAttribute(Qt::WA_ShowWithoutActivating) || window.testAttribute(Qt::WA_DontShowOnScreen))
        return false;
    const Qt::WindowFlags flags = window.windowFlags();
    if (flags & (Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint))
        return false;
    switch (window.windowType()) {
    case Qt::Popup:       // takes the keyboard by its own grab
    case Qt::ToolTip:
    case Qt::SplashScreen:
    case Qt::Desktop:
    case Qt::SubWindow:
    case Qt::ForeignWindow: return false;
    default: return true;
    }
}

namespace {

// Whether `popup` belongs to a window that is no longer shown (a file dialog's name completer left
// open by the Return that closed the dialog).
bool isStray(const QWidget* popup)
{
    const QWidget* owner = popup->parentWidget() ? popup->parentWidget()->window() : nullptr;
    return owner && !owner->isVisible();
}

} // namespace

// Qt takes no activation while one of its popups is open (it takes it for the popup's own), and
// does not look again when the popup closes: a window the window system gave the keyboard to
// meanwhile (the sheet a file dialog closed over, its completer still open) stayed inactive, its
// focus unseen by a screen reader and Tab moving nothing. Once no popup is open, the window the
// window system has the keyboard on is made Qt's active one.
void WindowKeyboardFocus::followTheWindowSystem()
{
    if (QApplication::activePopupWidget())
        return;
    const QWindow* focused = QGuiApplication::focusWindow();
    if (!focused)
        return;
    const QList<QWidget*> windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (window->windowHandle() != focused)
            continue;
        if (window->isVisible() && QApplication::activeWindow() != window)
            QApplication::setActiveWindow(window);
        return;
    }
}

bool WindowKeyboardFocus::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::Show && type != QEvent::Hide && type != QEvent::WinIdChange)
        return false;
    auto* window = qobject_cast<QWidget*>(watched);
    if (!window || !window->isWindow())
        return false;
    if (type == QEvent::Hide && window->windowType() == Qt::Popup) {
        // Qt has let go of the popup by now; what else happens in this hide comes first.
        if (!QApplication::activePopupWidget())
            QMetaObject::invokeMethod(this, &WindowKeyboardFocus::followTheWindowSystem, Qt::QueuedConnection);
        return false;
    }
    if (!takesFocusWhenShown(*window))
        return false;
    if (type == QEvent::Hide) {
        // A window going away hands the keyboard back to the window it stood over, as a window
        // manager does; without one the keyboard would go nowhere.
        QWidget* under = window->parentWidget() ? window->parentWidget()->window() : nullptr;
        const QWidget* active = QApplication::activeWindow();
        if (under && under->isVisible() && (!active || active == window))
            under->activateWindow();
        // Its popups go with it once the hide is over: one left open would hold the keyboard.
        QMetaObject::invokeMethod(this, [] {
            for (int i = 0; i < 8 && QApplication::activePopupWidget() && isStray(QApplication::activePopupWidget()); ++i)
                QApplication::activePopupWidget()->close();
            // Also when none was open: the hand-off may have come while another popup was.
            QMetaObject::invokeMethod(&WindowKeyboardFocus::install(), &WindowKeyboardFocus::followTheWindowSystem,
                                      Qt::QueuedConnection);
        }, Qt::QueuedConnection);
        return false;
    }
    if (type == QEvent::Show) {
        // Asked before the native window is mapped; the platform hands the focus over once it is.
        window->activateWindow();
        return false;
    }
    // A new native window under a window that is shown: the keyboard stayed with the old one.
    // Taken back only when no other window of Tovan has it.
    const QWidget* active = QApplication::activeWindow();
    if (window->isVisible() && (!active || active == window))
        window->activateWindow();
    return false;
}

} // namespace tovan
