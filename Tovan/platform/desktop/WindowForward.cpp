#include "platform/desktop/WindowForward.h"

#include <QWidget>

namespace tovan {

void bringWindowForward(QWidget* window)
{
    if (!window)
        return;
    // Un-minimised as it was before (maximised stays maximised); the window system maps it again.
    if (window->windowState() & Qt::WindowMinimized)
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace tovan
