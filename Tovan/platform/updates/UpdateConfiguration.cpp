/*
 * Holds the feed address and public key as the build's raw text and parses them anew on each call.
 * An empty or malformed address gives nullopt, and the configuration counts as usable only when
 * both values parse and the address is https with a host.
 */
#include "platform/updates/UpdateConfiguration.h"

#include "foundation/BuildInfo.h"
#include "platform/updates/UpdateSignature.h"

namespace tovan::updates {

bool isSecureUpdateURL(const QUrl& url)
{
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

UpdateConfiguration UpdateConfiguration::fromBuild()
{
    return UpdateConfiguration{QString::fromUtf8(build::updateFeedURL), QString::fromUtf8(build::updatePublicKey)};
}

std::optional<QUrl> UpdateConfiguration::feedURL() const
{
    if (feedText.isEmpty())
        return std::nullopt;
    // StrictMode refuses malformed text that QUrl's default tolerant mode would try to repair.
    QUrl url(feedText, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

std::optional<QByteArray> UpdateConfiguration::publicKey() const
{
    return signature::publicKeyFromBase64(publicKeyText);
}

bool UpdateConfiguration::isUsable() const
{
    const auto url = feedURL();
    if (!url)
        return false;
    // QUrl lowers the scheme; the configured text itself must say "https".
    if (!feedText.startsWith(QLatin1String("https:")) || url->scheme() != QLatin1String("https"))
        return false;
    if (url->host().isEmpty())
        return false;
    return publicKey().has_value();
}

} // namespace tovan::updates
