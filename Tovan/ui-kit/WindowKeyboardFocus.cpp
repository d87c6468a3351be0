#include "ui-kit/WindowKeyboardFocus.h"

#include <QApplication>
#include <QEvent>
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

bool WindowKeyboardFocus::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::Show && type != QEvent::Hide && type != QEvent::WinIdChange)
        return false;
    auto* window = qobject_cast<QWidget*>(watched);
    if (!window || !window->isWindow() || !takesFocusWhenShown(*window))
        return false;
    if (type == QEvent::Hide) {
        // A window going away hands the keyboard back to the window it stood over, as a window
        // manager does; without one the keyboard would go nowhere.
        QWidget* under = window->parentWidget() ? window->parentWidget()->window() : nullptr;
        const QWidget* active = QApplication::activeWindow();
        if (under && under->isVisible() && (!active || active == window))
            under->activateWindow();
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
