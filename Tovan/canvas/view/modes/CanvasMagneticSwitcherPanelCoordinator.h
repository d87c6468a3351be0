#pragma once

#include "canvas/model/CanvasModeRailPlacement.h"
#include "canvas/model/CanvasWorkspaceMode.h"
#include "foundation/ContinuousClock.h"
#include "ui-kit/TovanPalette.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QRectF>

#include <functional>
#include <optional>

namespace tovan {

class CanvasSwitcherPanel;

// What the owner hands the floating switcher's host.
struct CanvasSwitcherPanelHostInputs {
    bool enabled = false;
    CanvasModeRailPlacement placement = CanvasModeRailPlacement::topLeft;
    CanvasWorkspaceMode selectedMode = CanvasWorkspaceMode::canvas;
    std::optional<CanvasWorkspaceMode> activeMode;
    ColorScheme colorScheme = ColorScheme::light;
    std::function<void(CanvasWorkspaceMode)> selectMode;
    // Also called (queued) when the panel moves itself to a corner that fits the screen.
    std::function<void(CanvasModeRailPlacement)> move;
    // true: the panel cannot be shown (the switcher docks); false: it is shown. Queued, on change.
    std::function<void(bool)> externalPanelAvailabilityChanged;
};

// What the coordinator reads of the notebook window: its frame (global, y down, title bar included),
// its screen's available area, its state, and whether this desktop can show the panel at all.
struct CanvasSwitcherWindowProbe {
    std::function<QRectF(const QWidget*)> frame;
    std::function<std::optional<QRectF>(const QWidget*)> availableGeometry; // none without a screen
    std::function<bool(const QWidget*)> isFullScreen;
    std::function<bool(const QWidget*)> isMinimized;
    std::function<bool(const QWidget*)> isShown;
    std::function<bool()> panelsSupported;

    // The real windows and screens.
    static CanvasSwitcherWindowProbe desktop();
};

// Whether a floating tool window can sit at a window corner here: not on Wayland (a client cannot
// place its own windows), and not on X11 without a compositing manager (no translucent windows).
bool canvasSwitcherPanelsSupported();

// Keeps the floating switcher's panel at its corner of the notebook window: follows the window's
// moves, resizes, screen and state changes, moves to another corner when the chosen one does not
// fit on the screen, hides while it cannot show, and tells the owner whether it shows.
class CanvasMagneticSwitcherPanelCoordinator : public QObject {
    Q_OBJECT
public:
    explicit CanvasMagneticSwitcherPanelCoordinator(CanvasSwitcherWindowProbe probe = CanvasSwitcherWindowProbe::desktop(),
                                                    ContinuousClock& clock = ContinuousClock::system(),
                                                    QObject* parent = nullptr);
    ~CanvasMagneticSwitcherPanelCoordinator() override;

    void apply(const CanvasSwitcherPanelHostInputs& inputs);
    // The anchor is now in `window` (none: in no window).
    void windowChanged(QWidget* window);
    void updatePanel();
    // The host goes away: the panel is hidden and released, nothing is reported.
    void remove();

    QWidget* parentWindow() const { return m_parentWindow; }
    CanvasSwitcherPanel* panel() const;
    // The keyboard goes to the shown panel's stops; false when no panel shows.
    bool giveKeyboard();

Q_SIGNALS:
    // The keyboard left the panel (CanvasSwitcherPanel::keyboardLeft).
    void keyboardLeft(bool forward);

public:
    CanvasModeRailPlacement placement() const { return m_inputs.placement; }
    std::optional<bool> reportedUnavailable() const { return m_reportedUnavailable; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshRootView();
    void detach();
    void hidePanel();
    void reportUnavailable(bool unavailable);
    void observe(QWidget* window);
    void observeScreen();

    CanvasSwitcherWindowProbe m_probe;
    ContinuousClock& m_clock;
    CanvasSwitcherPanelHostInputs m_inputs;
    QPointer<QWidget> m_parentWindow;
    QPointer<CanvasSwitcherPanel> m_panel;
    QMetaObject::Connection m_screenConnection;
    std::optional<bool> m_reportedUnavailable;
};

} // namespace tovan
