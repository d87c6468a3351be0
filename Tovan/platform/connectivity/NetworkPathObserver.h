#pragma once

#include "platform/connectivity/NetworkPathMonitor.h"

#include <QObject>

#include <memory>

namespace tovan {

// One usable-path Boolean over a monitor of its own. Connected until the monitor has said
// otherwise; `start` while running changes nothing, `stop` cancels and drops the monitor but keeps
// the last value. Every report reaches the state on the main thread, where an equal value is stored
// silently; a report that arrives after the observer went away is dropped.
class NetworkPathObserver : public QObject {
    Q_OBJECT
public:
    explicit NetworkPathObserver(NetworkPathMonitorFactory makeMonitor, QObject* parent = nullptr);
    ~NetworkPathObserver() override;

    bool isConnected() const { return m_isConnected; }
    bool isRunning() const { return m_monitor != nullptr; }

    void start();
    void stop();

Q_SIGNALS:
    // isConnected changed.
    void changed();
    // The monitor was set or cleared (also when stop finds none).
    void monitorChanged();

private:
    void setConnected(bool connected);

    NetworkPathMonitorFactory m_makeMonitor;
    std::unique_ptr<NetworkPathMonitor> m_monitor;
    bool m_isConnected = true;
};

} // namespace tovan
