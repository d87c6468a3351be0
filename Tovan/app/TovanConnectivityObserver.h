#pragma once

#include "platform/connectivity/NetworkPathMonitor.h"

#include <QObject>

#include <memory>

namespace tovan {

// Whether the device has a usable network path, for the application-wide offline banner.
// Connected until the monitor has said otherwise.
class TovanConnectivityObserver : public QObject {
    Q_OBJECT
public:
    explicit TovanConnectivityObserver(NetworkPathMonitorFactory makeMonitor = makeSystemNetworkPathMonitor,
                                       QObject* parent = nullptr);
    ~TovanConnectivityObserver() override;

    bool isConnected() const { return m_isConnected; }
    bool isRunning() const { return m_monitor != nullptr; }

    void start();
    void stop();

Q_SIGNALS:
    void changed();

private:
    void setConnected(bool connected);

    NetworkPathMonitorFactory m_makeMonitor;
    std::unique_ptr<NetworkPathMonitor> m_monitor;
    bool m_isConnected = true;
};

} // namespace tovan
