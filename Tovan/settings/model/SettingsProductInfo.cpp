/*
 * Fills the product details from the client identity and the build constants, then derives two
 * views of the privacy policy address. The caption accepts more than the opener does: an http
 * address with a host still gets a caption but yields no page to open.
 */
#include "settings/model/SettingsProductInfo.h"

#include "backend/RailwayClientIdentity.h"
#include "foundation/BuildInfo.h"

namespace tovan {

SettingsProductInfo SettingsProductInfo::current()
{
    SettingsProductInfo info;
    const RailwayClientIdentity identity = RailwayClientIdentity::current();
    info.version = identity.version;
    info.build = identity.build;
    info.privacyPolicyAddress = QString::fromUtf8(build::privacyPolicyURL);
    info.privacyContactAddress = QString::fromUtf8(build::privacyContactAddress);
    info.updateHost = QString::fromUtf8(build::updateHost);
    if (info.updateHost.isEmpty())
        info.updateHost = QUrl(QString::fromUtf8(build::updateFeedURL)).host();
    return info;
}

std::optional<QUrl> SettingsProductInfo::openablePrivacyPolicy() const
{
    const QUrl url(privacyPolicyAddress, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return std::nullopt;
    return url;
}

QString SettingsProductInfo::privacyPolicyCaption() const
{
    const QUrl url(privacyPolicyAddress, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return privacyPolicyAddress;
    return url.toString(QUrl::RemoveScheme | QUrl::RemoveUserInfo).mid(2);
}

} // namespace tovan
