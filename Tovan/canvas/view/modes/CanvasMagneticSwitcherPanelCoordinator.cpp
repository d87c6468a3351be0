/*
 * Works out from the owner's inputs and the state of the notebook window whether the floating
 * panel shows, at which corner and with what content. New inputs, a new window, its events and
 * screen changes lead to updatePanel(), which reads the probe afresh instead of tracking
 * differences. The panel is created the first time it can show and then kept: hiding only detaches
 * it from the window, while remove() deletes it. The coordinator's own calls to the owner are
 * queued, so they never run inside an update.
 */
#include "canvas/view/modes/CanvasMagneticSwitcherPanelCoordinator.h"

#include "canvas/model/CanvasSwitcherPanelGeometry.h"
#include "canvas/view/modes/CanvasSwitcherPanel.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace tovan {

CanvasSwitcherWindowProbe CanvasSwitcherWindowProbe::desktop()
{
    CanvasSwitcherWindowProbe probe;
    probe.frame = [](const QWidget* window) { return QRectF(window->frameGeometry()); };
    probe.availableGeometry = [](const QWidget* window) -> std::optional<QRectF> {
        const QScreen* screen = window->screen();
        if (!screen)
            return std::nullopt;
        return QRectF(screen->availableGeometry());
    };
    probe.isFullScreen = [](const QWidget* window) { return window->isFullScreen(); };
    probe.isMinimized = [](const QWidget* window) { return window->isMinimized(); };
    probe.isShown = [](const QWidget* window) { return window->isVisible(); };
    probe.panelsSupported = [] { return canvasSwitcherPanelsSupported(); };
    return probe;
}

CanvasMagneticSwitcherPanelCoordinator::CanvasMagneticSwitcherPanelCoordinator(CanvasSwitcherWindowProbe probe,
                                                                               ContinuousClock& clock, QObject* parent)
    : QObject(parent)
    , m_probe(std::move(probe))
    , m_clock(clock)
{
}

CanvasMagneticSwitcherPanelCoordinator::~CanvasMagneticSwitcherPanelCoordinator()
{
    // The host calls remove() before this destructor runs; the second pass finds both pointers
    // null and changes nothing.
    remove();
}

CanvasSwitcherPanel* CanvasMagneticSwitcherPanelCoordinator::panel() const
{
    return m_panel;
}

bool CanvasMagneticSwitcherPanelCoordinator::giveKeyboard()
{
    return m_panel && m_panel->takeKeyboard();
}

void CanvasMagneticSwitcherPanelCoordinator::apply(const CanvasSwitcherPanelHostInputs& inputs)
{
    // Stored first, as both calls below read them. updatePanel() may then replace the placement
    // and refresh the content a second time.
    m_inputs = inputs;
    refreshRootView();
    updatePanel();
}

void CanvasMagneticSwitcherPanelCoordinator::refreshRootView()
{
    CanvasMagneticSwitcherInputs content{m_inputs.selectedMode,
                                         m_inputs.activeMode,
                                         m_inputs.placement,
                                         canvasModeRailPlacement::opposite(m_inputs.placement),
                                         m_inputs.selectMode,
                                         m_inputs.move};
    if (m_panel)
        m_panel->setContent(std::move(content), m_inputs.colorScheme);
}

void CanvasMagneticSwitcherPanelCoordinator::windowChanged(QWidget* window)
{
    QWidget* old = m_parentWindow;
    if (old && !window) {
        detach();
        reportUnavailable(m_inputs.enabled);
        return;
    }
    if (old == window) {
        updatePanel();
        return;
    }
    // The old window's filter and screen connection go before the new window is stored, because
    // detach() works on m_parentWindow.
    detach();
    m_parentWindow = window;
    observe(window);
    updatePanel();
}

void CanvasMagneticSwitcherPanelCoordinator::observe(QWidget* window)
{
    window->installEventFilter(this);
    observeScreen();
}

void CanvasMagneticSwitcherPanelCoordinator::observeScreen()
{
    // Runs again on each Show, so the former connection is dropped first; otherwise one screen
    // change would update the panel several times. While the window has no native handle, nothing
    // is connected.
    QObject::disconnect(m_screenConnection);
    if (!m_parentWindow)
        return;
    if (QWindow* handle = m_parentWindow->windowHandle())
        m_screenConnection = connect(handle, &QWindow::screenChanged, this, [this] { updatePanel(); });
}

bool CanvasMagneticSwitcherPanelCoordinator::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_parentWindow) {
        switch (event->type()) {
        case QEvent::Show:
            // The native window exists from the first show on; its screen can be watched now.
            observeScreen();
            updatePanel();
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowStateChange:
        case QEvent::Hide:
            updatePanel();
            break;
        default: break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void CanvasMagneticSwitcherPanelCoordinator::detach()
{
    if (m_parentWindow)
        m_parentWindow->removeEventFilter(this);
    QObject::disconnect(m_screenConnection);
    if (m_panel)
        m_panel->attachTo(nullptr);
    m_parentWindow = nullptr;
}

void CanvasMagneticSwitcherPanelCoordinator::hidePanel()
{
    if (m_panel)
        m_panel->attachTo(nullptr);
}

void CanvasMagneticSwitcherPanelCoordinator::remove()
{
    detach();
    delete m_panel.data();
    m_panel = nullptr;
}

void CanvasMagneticSwitcherPanelCoordinator::reportUnavailable(bool unavailable)
{
    // Empty until the first report, so the first call goes through whether it says true or false;
    // after that only a change does.
    if (m_reportedUnavailable == unavailable)
        return;
    m_reportedUnavailable = unavailable;
    // Never from inside an update: the owner's state changes on a later turn.
    const auto report = m_inputs.externalPanelAvailabilityChanged;
    // With `this` as context, a waiting report is dropped when the coordinator is destroyed. The
    // callback is a copy, so inputs applied in the meantime do not change which one runs.
    if (report)
        QTimer::singleShot(0, this, [report, unavailable] { report(unavailable); });
}

void CanvasMagneticSwitcherPanelCoordinator::updatePanel()
{
    QWidget* window = m_parentWindow;
    // The test for a window stands before the probe calls that are handed its pointer. A panel
    // that may not show and a window without a screen both leave `available` empty and take the
    // same exit.
    const bool showable = m_inputs.enabled && window && m_probe.panelsSupported() && m_probe.isShown(window)
                          && !m_probe.isFullScreen(window) && !m_probe.isMinimized(window);
    const std::optional<QRectF> available = showable ? m_probe.availableGeometry(window) : std::nullopt;
    if (!available) {
        hidePanel();
        reportUnavailable(true);
        return;
    }
    const QRectF windowFrame = m_probe.frame(window);
    const std::optional<CanvasModeRailPlacement> corner =
        canvasSwitcherPanel::fittedPlacement(m_inputs.placement, windowFrame, *available);
    if (!corner) {
        reportUnavailable(true);
        hidePanel();
        return;
    }
    if (*corner != m_inputs.placement) {
        // Stored before the refresh, so that the content gets the fitted corner and its opposite.
        // It also keeps the request from repeating: with topLeft chosen and another corner fitted,
        // the next window move compares against the fitted one and asks for nothing if that comes
        // out again.
        m_inputs.placement = *corner;
        refreshRootView();
        const auto move = m_inputs.move;
        const CanvasModeRailPlacement fitted = *corner;
        if (move)
            QTimer::singleShot(0, this, [move, fitted] { move(fitted); });
    }
    const QRectF frame = canvasSwitcherPanel::panelFrame(*corner, windowFrame);
    if (!m_panel) {
        // Built from the current inputs, because refreshRootView() has no effect while there is no
        // panel.
        m_panel = new CanvasSwitcherPanel({m_inputs.selectedMode, m_inputs.activeMode, m_inputs.placement,
                                           canvasModeRailPlacement::opposite(m_inputs.placement), m_inputs.selectMode,
                                           m_inputs.move},
                                          m_inputs.colorScheme, m_clock);
        connect(m_panel, &CanvasSwitcherPanel::keyboardLeft, this, &CanvasMagneticSwitcherPanelCoordinator::keyboardLeft);
    }
    if (m_panel->parentWidget() != window)
        m_panel->attachTo(window);
    // Rounds outward to whole pixels, so the panel is never smaller than its computed frame: x
    // 10.4 with width 20.2 becomes 10 to 31, width 21.
    m_panel->setGeometry(frame.toAlignedRect());
    m_panel->show();
    m_panel->raise();
    reportUnavailable(false);
}

} // namespace tovan
