#pragma once

#include "canvas/view/modes/CanvasComposerModeMenu.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace tovan {

class CanvasComposerDockButton;

// The notebook-mode control the composer lays over its card's top-leading corner: the docked menu
// while the switcher is docked, else the button that docks the floating switcher, centred on the
// menu's pivot so that both forms take the same place. It keeps nothing: the owner passes its
// values and actions on every change. Only the shown control (and its labels) takes the pointer.
// A change of form that carries a spring fades one form out and the other in along it.
class CanvasComposerModeControl : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        bool docked = true;
        // How a change of `docked` moves: along this spring, or at once when none.
        std::optional<TovanSpring> dockingAnimation;
        CanvasComposerModeMenu::Inputs menu;
        std::function<void()> dock;
        // Tab on the dock button: the floating switcher takes the keyboard when it shows (true).
        std::function<bool()> keyboardToFloating;
    };

    explicit CanvasComposerModeControl(Inputs inputs, QWidget* parent = nullptr);

    void setInputs(Inputs inputs);
    bool isDocked() const { return m_docked; }
    // 0 the dock button … 1 the menu, as drawn; the spring it moves on while it moves.
    double dockedPresence() const;
    bool isDockingMoving() const;
    TovanSpring dockingSpring() const;
    CanvasComposerModeMenu* menu() const { return m_menu; }
    CanvasComposerDockButton* dockButton() const { return m_dock; }

    // Puts the pivot (the ball's centre, the dock button's centre) at a point of the parent.
    void placePivotAt(QPoint pointInParent);
    // What draws and takes the pointer, in this widget's coordinates.
    QRegion interactiveRegion() const;
    // What the shown control covers once opened (the whole fan with its labels, or the dock
    // button), relative to the pivot: the owner keeps this inside the window.
    QRect openedReach() const;
    // The keyboard comes back from the floating switcher: on to the window's stop after the dock
    // button (forward), or onto the dock button.
    void takeKeyboardBack(bool forward);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

Q_SIGNALS:
    void interactiveRegionChanged();

private:
    void refreshMask();
    void presentForms();

    bool m_docked = true;
    std::function<bool()> m_keyboardToFloating;
    bool m_passingTabOn = false;
    CanvasComposerModeMenu* m_menu;
    CanvasComposerDockButton* m_dock;
    TovanSpringAnimation* m_docking;
};

} // namespace tovan
