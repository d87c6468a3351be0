/*
 * Hands the monitor factory and parent to NetworkPathObserver and adds no behaviour of its own to
 * that base.
 */
#include "review/model/ReviewConnectivityObserver.h"

namespace tovan {

ReviewConnectivityObserver::ReviewConnectivityObserver(NetworkPathMonitorFactory makeMonitor, QObject* parent)
    : NetworkPathObserver(std::move(makeMonitor), parent)
{
}

ReviewConnectivityObserver::~ReviewConnectivityObserver() = default;

} // namespace tovan
