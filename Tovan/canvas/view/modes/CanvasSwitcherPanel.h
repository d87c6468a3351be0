#pragma once

#include "canvas/model/CanvasMagneticSwitcherState.h"
#include "ui-kit/TovanPalette.h"

#include <QWidget>

#include <optional>

namespace tovan {

class CanvasMagneticModeSwitcher;

// The small frameless tool window that holds the floating switcher at a corner of the notebook
// window: transient for that window, and not focused or activated by the pointer, so a click on a
// stop leaves the notebook window's focus where it was. Its background is clear; only the track and
// its stops take the pointer, the rest of the square lets clicks through to the window beneath.
//
// The keyboard reaches it from the notebook window (takeKeyboard): only then does it take the focus,
// on the stop of the mode shown; Tab and Shift+Tab go along its stops, and past either end, or
// with Escape, it gives the focus back (keyboardLeft) and takes none again.
class CanvasSwitcherPanel : public QWidget {
    Q_OBJECT
public:
    CanvasSwitcherPanel(CanvasMagneticSwitcherInputs inputs, ColorScheme scheme, ContinuousClock& clock);

    CanvasMagneticModeSwitcher* switcher() const { return m_switcher; }
    // New values from the owner; the switcher keeps its drag and pending choice.
    void setContent(CanvasMagneticSwitcherInputs inputs, ColorScheme scheme);
    ColorScheme scheme() const { return m_scheme; }
    // Makes the panel a child window of `window` (none: of no window), hidden.
    void attachTo(QWidget* window);

    // Activates the shown panel with the focus on the stop of the mode shown; false when hidden.
    bool takeKeyboard();
    bool hasKeyboard() const { return m_keyboard; }

Q_SIGNALS:
    // The keyboard left the panel: forward by Tab past its last stop, back by Shift+Tab before its
    // first or by Escape. The owner puts the focus where that leads in the notebook window.
    void keyboardLeft(bool forward);

protected:
    bool event(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refreshMask();
    // Whether the window may be focused at all (only while the keyboard works in it).
    void setTakesFocus(bool takes);
    void giveKeyboardBack(std::optional<bool> forward);

    CanvasMagneticModeSwitcher* m_switcher;
    ColorScheme m_scheme;
    bool m_keyboard = false;
};

} // namespace tovan
