#pragma once

#include <functional>
#include <memory>

namespace tovan {

enum class NetworkPathStatus { satisfied, unsatisfied, requiresConnection };

// Reports the device's network path. Tests give observers a monitor of their own.
class NetworkPathMonitor {
public:
    using Handler = std::function<void(NetworkPathStatus)>;
    virtual ~NetworkPathMonitor() = default;
    // Starts reporting; the handler gets the current path as soon as it is known, then each change.
    virtual void start(Handler handler) = 0;
    virtual void cancel() = 0;
};

using NetworkPathMonitorFactory = std::function<std::unique_ptr<NetworkPathMonitor>()>;

// The system's reachability through QNetworkInformation. Where no backend can tell (no network
// manager on this desktop), nothing is reported, so observers keep behaving as connected.
std::unique_ptr<NetworkPathMonitor> makeSystemNetworkPathMonitor();

} // namespace tovan
