#pragma once

#include "platform/connectivity/NetworkPathObserver.h"

namespace tovan {

// Whether the network path is usable, for one workspace screen's review side: the screen starts it
// before each refresh, stops it when it goes, and delivers pending ratings when the path comes back
// (false to true). Separate from the application-wide observer: its own monitor and lifetime.
class ReviewConnectivityObserver : public NetworkPathObserver {
    Q_OBJECT
public:
    explicit ReviewConnectivityObserver(NetworkPathMonitorFactory makeMonitor = makeSystemNetworkPathMonitor,
                                        QObject* parent = nullptr);
    ~ReviewConnectivityObserver() override;
};

} // namespace tovan
