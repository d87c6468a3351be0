#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QImage;
class QKeyEvent;

namespace tovan {

// Keyboard focus made visible across the application, for controls that paint themselves: a ring
// around the widget that took focus by Tab, Shift+Tab or a shortcut (never after a click), drawn
// over the window by one masked widget, so it takes no clicks and covers nothing inside. Its colour
// is the accent, lifted to 3:1 against what the ring is drawn over (the window, a toolbar, a card),
// read from the window's own picture under the ring. Text fields are ringed too (the caret alone is
// hard to find). A widget whose own look shows its focus opts out with the property
// `drawsOwnFocus` set to true. Return and Enter press a focused button as Space does. Focus that
// comes back to the ringed widget after its window was left for a while (a sheet, a menu, another
// window) shows the ring again; each window keeps its own such widget, so a sheet opened by
// keyboard rings its first control and the window under it still rings its own when the sheet
// goes.
class KeyboardFocusRing : public QObject {
    Q_OBJECT
public:
    // Installs the one ring on the application (idempotent).
    static KeyboardFocusRing& install();

    static constexpr const char* ownFocusProperty = "drawsOwnFocus";
    // Points between the widget's edge and the ring's inner edge, and the ring's width.
    static constexpr int gap = 1;
    static constexpr int width = 2;

    // The widget the ring is drawn around now, null when none.
    QWidget* ringedWidget() const;
    // Whether `widget` holds focus the keyboard gave it: ringed now, or when its window was left.
    bool hasKeyboardFocus(const QWidget* widget) const;
    // Whether the learner's last press was on the keyboard rather than the pointer: focus that a
    // screen moves on its own then shows the ring too.
    bool isKeyboardInUse() const { return m_keyboardInUse; }
    // Gives `widget` focus as the keyboard does, with the ring; in a window that is not active now,
    // the ring shows when the window comes back.
    static void giveKeyboardFocus(QWidget* widget);
    // Focus that a screen moves on its own (the page it stood on went): given as the learner's last
    // press would, with the ring after a key, plainly after a click.
    static void giveFocusAsLastPressed(QWidget* widget);
    // The ring's colour in the current scheme: the accent, lifted to 3:1 against the window.
    static QColor ringColor();
    // The ring's colour over these backdrops: the accent, lifted to 3:1 against each of them.
    static QColor ringColorOver(const QList<QColor>& backdrops);
    // The colours that cover a fair share of `where` in `picture`: what a ring drawn there sits on
    // (a glyph or a hairline that crosses it is left out).
    static QList<QColor> backdropColors(const QImage& picture, const QRegion& where);
    // Whether focus that arrives for this reason shows the ring.
    static bool showsRingFor(Qt::FocusReason reason);
    // Whether `widget` gets the ring when it has keyboard focus.
    static bool wantsRing(const QWidget* widget);
    // The keys that open the focused control's menu: the menu key, or Shift+F10.
    static bool isMenuKey(const QKeyEvent& key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    KeyboardFocusRing();
    void follow(QWidget* widget);
    void drop();
    void place();
    void scheduleSample();
    void sampleBackdrop();
    bool pressFocusedButton(QObject* target, const QKeyEvent& key);
    // The widget each window rings when focus comes back to it.
    void awaitReturn(QWidget* widget);
    bool awaitsReturn(const QWidget* widget) const;
    void stopAwaiting(const QWidget* window);

    QPointer<QWidget> m_target;
    QList<QPointer<QWidget>> m_resume; // one a window: ringed when that window lost focus
    QPointer<QWidget> m_ring;
    bool m_keyboardInUse = false;
    bool m_sampleQueued = false;
    QList<QPointer<QWidget>> m_watched; // the target and its ancestors up to its window
};

} // namespace tovan
