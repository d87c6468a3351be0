/*
 * Fills in the text of the embedded player page, writes the script that seeks in it, reads the
 * positions it reports and decides which loads stay inside. The text from pageTemplate is meant
 * for playerPageHTML, together with an origin such as playerPageBaseURL returns. Both navigation
 * deciders send links through externalURL, so a sign-in link can become the video's watch page
 * before it leaves. Nothing is remembered between calls.
 */
#include "sources/model/YouTubeEmbedPlayerPage.h"

#include "sources/model/YouTubeHosts.h"

#include <QFile>
#include <QLocale>

#include <cmath>

namespace tovan::youTubeEmbedPlayer {

namespace youtubeplayerpage_detail {

bool isVideoID(const QString& id)
{
    if (id.size() != 11)
        return false;
    for (const QChar c : id) {
        const char16_t u = c.unicode();
        if (!((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_' || u == u'-'))
            return false;
    }
    return true;
}

bool isWebLink(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

} // namespace youtubeplayerpage_detail

using namespace youtubeplayerpage_detail;

std::optional<QUrl> playerPageBaseURL(const QString& setting)
{
    // Strict parsing makes a malformed setting invalid instead of letting QUrl repair it.
    const QUrl url(setting.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty() || !url.userInfo().isEmpty())
        return std::nullopt;
    // Only scheme, host and port are copied, so a path or query in the setting is dropped. A
    // setting without a port gives -1 here, which setPort takes as "no port".
    QUrl origin;
    origin.setScheme(QStringLiteral("https"));
    origin.setHost(url.host());
    origin.setPort(url.port());
    return origin;
}

QString pageTemplate()
{
    QFile file(QStringLiteral(":/player/youtube-player.html"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QString playerPageHTML(const QString& pageTemplate, const QString& videoID, const QUrl& baseURL)
{
    if (!isVideoID(videoID) || pageTemplate.isEmpty())
        return {};
    const QString origin = baseURL.toString(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment
                                            | QUrl::StripTrailingSlash);
    QString page = pageTemplate;
    page.replace(QStringLiteral("{{EMBED_HOST}}"), QLatin1String(youTubeHosts::embedHost));
    page.replace(QStringLiteral("{{MAIN_HOST}}"), QLatin1String(youTubeHosts::mainHost));
    page.replace(QStringLiteral("{{ORIGIN}}"), QString::fromLatin1(QUrl::toPercentEncoding(origin)));
    page.replace(QStringLiteral("{{VIDEO_ID}}"), videoID);
    return page;
}

QString secondsText(double seconds)
{
    // Finiteness is tested first because std::max(NaN, 0.0) would return the NaN.
    const double value = std::isfinite(seconds) ? std::max(seconds, 0.0) : 0.0;
    // Negative zero passes std::max unchanged; the comparison swaps it for plain 0.0, so the text
    // never reads "-0.0".
    QString text = QString::number(value == 0 ? 0.0 : value, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(u'.') && !text.contains(u'e'))
        text += QStringLiteral(".0");
    return text;
}

QString seekScript(double time)
{
    // The "&&" makes the script do nothing while the page has not defined tovanSeek.
    return QStringLiteral("window.tovanSeek && window.tovanSeek(") + secondsText(time) + QStringLiteral(");");
}

std::optional<double> playerPosition(const QVariant& body)
{
    // The type is checked before converting, since QVariant would also turn a string such as "12"
    // into a number; here that gives none.
    switch (body.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
        const double value = body.toDouble();
        return std::isfinite(value) ? std::max(value, 0.0) : 0.0;
    }
    default: return std::nullopt;
    }
}

bool isSignInURL(const QUrl& url)
{
    const QString host = url.host().toLower();
    const QString path = url.path().toLower();
    return host.endsWith(QLatin1String(youTubeHosts::accountsHost)) || path.contains(QLatin1String("signin"))
           || path.contains(QLatin1String("servicelogin"));
}

QUrl externalURL(const QUrl& url, const QString& videoID)
{
    if (isSignInURL(url) && isVideoID(videoID))
        return youTubeHosts::watchPageURL(videoID);
    return url;
}

NavigationDecision decideNavigation(const NavigationRequest& request, const QString& videoID)
{
    using Action = NavigationDecision::Action;
    // In the main frame isLinkActivated is not consulted: a web address reached without a click
    // also goes to the browser.
    if (request.isMainFrame) {
        if (request.isPlayerOwnLoad)
            return {Action::allow, {}};
        if (isWebLink(request.url))
            return {Action::openExternally, externalURL(request.url, videoID)};
        return {Action::refuse, {}};
    }
    if (request.isLinkActivated && isSignInURL(request.url)) {
        const QUrl target = externalURL(request.url, videoID);
        // The check runs on the replaced target, so a sign-in link of another scheme still opens
        // as the watch page if the identifier is valid, and is refused if not.
        return isWebLink(target) ? NavigationDecision{Action::openExternally, target} : NavigationDecision{Action::refuse, {}};
    }
    return {Action::allow, {}};
}

NavigationDecision decideNewWindow(const QUrl& url, const QString& videoID)
{
    using Action = NavigationDecision::Action;
    const QUrl target = externalURL(url, videoID);
    if (isWebLink(target))
        return {Action::openExternally, target};
    return {Action::refuse, {}};
}

} // namespace tovan::youTubeEmbedPlayer
