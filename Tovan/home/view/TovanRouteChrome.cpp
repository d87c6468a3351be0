#include "home/view/TovanRouteChrome.h"

#include <QEvent>
#include <QWidget>

namespace tovan {

TovanRouteChrome::TovanRouteChrome(QWidget* screen, QString title)
    : QObject(screen), m_screen(screen), m_title(std::move(title))
{
    screen->installEventFilter(this);
    if (screen->isVisible())
        apply();
}

void TovanRouteChrome::apply()
{
    if (m_screen && m_screen->window())
        m_screen->window()->setWindowTitle(m_title);
}

bool TovanRouteChrome::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_screen && (event->type() == QEvent::Show || event->type() == QEvent::ParentChange))
        apply();
    return QObject::eventFilter(watched, event);
}

QWidget* tovanRouteChrome(QWidget* screen, const QString& title)
{
    new TovanRouteChrome(screen, title);
    return screen;
}

} // namespace tovan
