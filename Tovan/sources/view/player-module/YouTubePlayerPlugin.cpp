#include "sources/view/player-module/YouTubePlayerPlugin.h"

#include "sources/view/player-module/YouTubeEmbedPlayer.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

namespace tovan {

bool YouTubeLoopbackOnlyInterceptor::allows(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("ws")
        && scheme != QLatin1String("wss"))
        return true; // data:, qrc: and the engine's own pages stay inside the process
    const QString host = url.host().toLower();
    if (host == QLatin1String("localhost"))
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

void YouTubeLoopbackOnlyInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    if (!allows(info.requestUrl()))
        info.block(true);
}

QWebEngineProfile* YouTubePlayerPlugin::profile(const YouTubePlayerSettings& settings)
{
    if (!m_profile) {
        // No storage name: off the record, nothing of the service is kept on disk.
        m_profile = new QWebEngineProfile(QCoreApplication::instance());
        m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        if (settings.refusesNetwork)
            m_profile->setUrlRequestInterceptor(new YouTubeLoopbackOnlyInterceptor(m_profile));
    }
    return m_profile;
}

YouTubePlayer* YouTubePlayerPlugin::makePlayer(const YouTubePlayerSettings& settings, YouTubePlayerCallbacks callbacks,
                                               QWidget* parent)
{
    QWebEngineProfile* current = profile(settings);
    auto* player = new YouTubeEmbedPlayer(current, settings, std::move(callbacks), parent);
    ++m_players[current];
    // Emitted before the player's page goes; the profile is deleted later, after it.
    connect(player, &QObject::destroyed, this, [this, current] { playerGone(current); });
    return player;
}

void YouTubePlayerPlugin::playerGone(QWebEngineProfile* profile)
{
    if (--m_players[profile] > 0)
        return;
    m_players.remove(profile);
    if (m_retired.remove(profile))
        profile->deleteLater();
}

void YouTubePlayerPlugin::purgeWebsiteData()
{
    if (!m_profile)
        return;
    QWebEngineProfile* old = m_profile;
    old->cookieStore()->deleteAllCookies();
    old->clearHttpCache();
    // Local storage and IndexedDB of an off-the-record profile live as long as the profile does:
    // the next account's players get a new one, and this one goes with its last player.
    m_profile = nullptr;
    if (m_players.value(old) > 0)
        m_retired.insert(old);
    else
        old->deleteLater();
}

} // namespace tovan
