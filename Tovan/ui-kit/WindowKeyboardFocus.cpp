#include "ui-kit/WindowKeyboardFocus.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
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
        if (under && under->isVisible() && (!active || active == window)) {
            under->activateWindow();
            // Once the hide is over, again: a popup of this window may have outlived it (the file
            // dialog's name completer, left open by the Return that closed the dialog) and held
            // the keyboard, so that keys went nowhere. A popup open while no window is active
            // belongs to none that is shown: it goes.
            QTimer::singleShot(0, under, [under = QPointer<QWidget>(under)] {
                if (!under || !under->isVisible() || QApplication::activeWindow() || !QApplication::activePopupWidget())
                    return;
                for (int i = 0; i < 8 && QApplication::activePopupWidget(); ++i)
                    QApplication::activePopupWidget()->close();
                under->activateWindow();
                QApplication::setActiveWindow(under);
            });
        }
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
