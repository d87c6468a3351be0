#pragma once

#include "canvas/model/CanvasMagneticSwitcherState.h"
#include "ui-kit/TovanPalette.h"

#include <QWidget>

namespace tovan {

class CanvasMagneticModeSwitcher;

// The small frameless tool window that holds the floating switcher at a corner of the notebook
// window: transient for that window, never focused or activated, so a click on a stop leaves the
// notebook window's focus where it was. Its background is clear; only the track and its stops
// take the pointer, the rest of the square lets clicks through to the window beneath.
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

private:
    void refreshMask();

    CanvasMagneticModeSwitcher* m_switcher;
    ColorScheme m_scheme;
};

} // namespace tovan
