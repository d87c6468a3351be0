/*
 * Ties a window's title to the visibility of one screen by filtering that screen's events. The
 * chrome is a child of the screen and is destroyed with it.
 */
#include "home/view/TovanRouteChrome.h"

#include <QEvent>
#include <QWidget>

namespace tovan {

TovanRouteChrome::TovanRouteChrome(QWidget* screen, QString title)
    : QObject(screen), m_screen(screen), m_title(std::move(title))
{
    screen->installEventFilter(this);
    // A screen that is already visible sends no Show event for the filter to catch.
    if (screen->isVisible())
        apply();
}

void TovanRouteChrome::setTitle(const QString& title)
{
    if (title == m_title)
        return;
    // Has to be worked out before m_title changes, since it compares the window's title with the
    // old one. If something else has titled the window meanwhile, that title is left alone.
    const bool shown = m_screen && m_screen->isVisible() && m_screen->window()
                       && m_screen->window()->windowTitle() == m_title;
    m_title = title;
    if (shown)
        apply();
}

TovanRouteChrome* TovanRouteChrome::of(const QWidget* screen)
{
    // Direct children only, so that the chrome of a screen nested inside this one is not returned.
    return screen ? screen->findChild<TovanRouteChrome*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void TovanRouteChrome::apply()
{
    if (m_screen && m_screen->window())
        m_screen->window()->setWindowTitle(m_title);
}

void TovanRouteChrome::leave()
{
    QWidget* window = m_screen ? m_screen->window() : nullptr;
    // The next screen may have set its title before this one hides; resetting only our own title
    // keeps the newer one.
    if (window && window != m_screen && window->windowTitle() == m_title)
        window->setWindowTitle(windowGroupTitle());
}

bool TovanRouteChrome::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_screen) {
        if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange)
            apply();
        // A minimised window hides its screens too, spontaneously: the title stays.
        else if (event->type() == QEvent::Hide && !event->spontaneous())
            leave();
    }
    return QObject::eventFilter(watched, event);
}

QWidget* tovanRouteChrome(QWidget* screen, const QString& title)
{
    new TovanRouteChrome(screen, title);
    return screen;
}

} // namespace tovan
