#include "app/TovanConnectivityObserver.h"

#include <QMetaObject>
#include <QPointer>

namespace tovan {

TovanConnectivityObserver::TovanConnectivityObserver(NetworkPathMonitorFactory makeMonitor, QObject* parent)
    : QObject(parent), m_makeMonitor(std::move(makeMonitor))
{
}

TovanConnectivityObserver::~TovanConnectivityObserver()
{
    stop();
}

void TovanConnectivityObserver::start()
{
    if (m_monitor || !m_makeMonitor)
        return;
    m_monitor = m_makeMonitor();
    if (!m_monitor)
        return;
    // The monitor holds the observer weakly, and every update reaches the state on the main thread
    // by a queued hop that finds nothing to do once the observer is gone.
    QPointer<TovanConnectivityObserver> self(this);
    m_monitor->start([self](NetworkPathStatus status) {
        const bool connected = status == NetworkPathStatus::satisfied;
        if (!self)
            return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, connected] {
                if (self)
                    self->setConnected(connected);
            },
            Qt::QueuedConnection);
    });
}

void TovanConnectivityObserver::stop()
{
    if (m_monitor)
        m_monitor->cancel();
    m_monitor.reset();
}

void TovanConnectivityObserver::setConnected(bool connected)
{
    if (m_isConnected == connected)
        return;
    m_isConnected = connected;
    Q_EMIT changed();
}

} // namespace tovan
