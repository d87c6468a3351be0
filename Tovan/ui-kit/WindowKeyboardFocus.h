#pragma once

#include <QObject>

class QWidget;

namespace tovan {

// Every window Tovan shows takes the keyboard when it appears. A window manager gives a new window
// the focus; a desktop without one gives it none, so the main window took no keys until clicked
// and a sheet in a window of its own (an export sheet) left Tab and Escape to the window behind.
// The same holds when a window's native window is replaced while it is shown (the video player's
// web view does that): a window that had the keyboard takes it back; a window that goes away
// hands the keyboard back to the window it stood over, and its popups go with it; and once no
// popup is open, the window the window system gave the keyboard to is the active one.
class WindowKeyboardFocus : public QObject {
    Q_OBJECT
public:
    // Installs the one filter on the application (idempotent).
    static WindowKeyboardFocus& install();

    // Whether `window`, a top-level widget being shown, asks for the keyboard: not a menu, tooltip
    // or splash, and not one made to show without taking focus (floating panels and menus).
    static bool takesFocusWhenShown(const QWidget& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WindowKeyboardFocus() = default;
    void followTheWindowSystem();
};

} // namespace tovan
