/*
 * Passes the monitor factory and the parent straight to the base class, adding no behaviour here.
 */
#include "app/TovanConnectivityObserver.h"

namespace tovan {

TovanConnectivityObserver::TovanConnectivityObserver(NetworkPathMonitorFactory makeMonitor, QObject* parent)
    : NetworkPathObserver(std::move(makeMonitor), parent)
{
}

TovanConnectivityObserver::~TovanConnectivityObserver() = default;

} // namespace tovan
