/*
 * Turns Qt's network reachability into the path statuses a monitor's handler receives. Starting
 * subscribes to the change signal and then reports the present value through the same mapping.
 * Cancelling drops that subscription, whose handle is the only state kept between calls.
 */
#include "platform/connectivity/NetworkPathMonitor.h"

#include <QMetaObject>
#include <QNetworkInformation>
#include <QObject>

#include <optional>

namespace tovan {

namespace {

// Site counts as satisfied although the internet itself may be out of reach, while Local does not.
// requiresConnection is not produced here.
std::optional<NetworkPathStatus> statusFor(QNetworkInformation::Reachability reachability)
{
    switch (reachability) {
    case QNetworkInformation::Reachability::Online:
    case QNetworkInformation::Reachability::Site:
        return NetworkPathStatus::satisfied;
    case QNetworkInformation::Reachability::Local:
    case QNetworkInformation::Reachability::Disconnected:
        return NetworkPathStatus::unsatisfied;
    case QNetworkInformation::Reachability::Unknown:
        break;
    }
    return std::nullopt; // the backend cannot tell: report nothing rather than "offline"
}

class SystemNetworkPathMonitor : public NetworkPathMonitor {
public:
    ~SystemNetworkPathMonitor() override { cancel(); }

    void start(Handler handler) override
    {
        // A second start replaces the first handler. Without this the old connection would stay
        // live with its handle overwritten below, so cancel could no longer reach it.
        cancel();
        if (!QNetworkInformation::instance())
            QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
        QNetworkInformation* info = QNetworkInformation::instance();
        if (!info || !info->supports(QNetworkInformation::Feature::Reachability))
            return;
        m_connection = QObject::connect(info, &QNetworkInformation::reachabilityChanged, info,
                                        [handler](QNetworkInformation::Reachability r) {
                                            if (const auto status = statusFor(r))
                                                handler(*status);
                                        });
        // The signal tells only of changes, so the present value is reported here, before start
        // returns.
        if (const auto status = statusFor(info->reachability()))
            handler(*status);
    }

    void cancel() override { QObject::disconnect(m_connection); }

private:
    QMetaObject::Connection m_connection;
};

} // namespace

std::unique_ptr<NetworkPathMonitor> makeSystemNetworkPathMonitor()
{
    return std::make_unique<SystemNetworkPathMonitor>();
}

} // namespace tovan
