/*
 * Floating switcher panels are offered only off Wayland, and only where translucent popups are
 * available for their clear background.
 */
#include "canvas/view/modes/CanvasMagneticSwitcherPanelCoordinator.h"

#include "ui-kit/TranslucentPopup.h"

#include <QGuiApplication>

namespace tovan {

bool canvasSwitcherPanelsSupported()
{
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return false;
    return TranslucentPopup::translucencyAvailable();
}

} // namespace tovan
