#include "platform/connectivity/NetworkPathObserver.h"

#include <QMetaObject>
#include <QPointer>

namespace tovan {

NetworkPathObserver::NetworkPathObserver(NetworkPathMonitorFactory makeMonitor, QObject* parent)
    : QObject(parent), m_makeMonitor(std::move(makeMonitor))
{
}

NetworkPathObserver::~NetworkPathObserver()
{
    if (m_monitor)
        m_monitor->cancel();
}

void NetworkPathObserver::start()
{
    if (m_monitor || !m_makeMonitor)
        return;
    auto monitor = m_makeMonitor();
    if (!monitor)
        return;
    // The monitor holds the observer weakly, and every update reaches the state on the main thread
    // by a queued hop that finds nothing to do once the observer is gone.
    QPointer<NetworkPathObserver> self(this);
    monitor->start([self](NetworkPathStatus status) {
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
    m_monitor = std::move(monitor);
    Q_EMIT monitorChanged();
}

void NetworkPathObserver::stop()
{
    if (m_monitor)
        m_monitor->cancel();
    m_monitor.reset();
    Q_EMIT monitorChanged();
}

void NetworkPathObserver::setConnected(bool connected)
{
    if (m_isConnected == connected)
        return;
    m_isConnected = connected;
    Q_EMIT changed();
}

} // namespace tovan
