#pragma once

#include "platform/connectivity/NetworkPathObserver.h"

namespace tovan {

// Whether the device has a usable network path, for the application-wide offline banner.
// Connected until the monitor has said otherwise.
class TovanConnectivityObserver : public NetworkPathObserver {
    Q_OBJECT
public:
    explicit TovanConnectivityObserver(NetworkPathMonitorFactory makeMonitor = makeSystemNetworkPathMonitor,
                                       QObject* parent = nullptr);
    ~TovanConnectivityObserver() override;
};

} // namespace tovan
