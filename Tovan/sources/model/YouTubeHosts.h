#pragma once

#include <QString>
#include <QUrl>
#include <QUrlQuery>

// The video service's host names, in one place: the link reader, the player page, its navigation
// rules and the watch-page buttons all read them here.
namespace tovan::youTubeHosts {

inline constexpr const char* mainHost = "youtube.com";            // iframe API, watch page
inline constexpr const char* mobileHost = "m.youtube.com";
inline constexpr const char* musicHost = "music.youtube.com";
inline constexpr const char* shortLinkHost = "youtu.be";
inline constexpr const char* embedHost = "www.youtube-nocookie.com"; // privacy-enhanced embeds
inline constexpr const char* accountsHost = "accounts.google.com";  // the sign-in provider

// https://www.youtube.com/watch?v=<id>; the caller vouches for the identifier.
inline QUrl watchPageURL(const QString& videoID)
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(QStringLiteral("www.") + QLatin1String(mainHost));
    url.setPath(QStringLiteral("/watch"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("v"), QString::fromLatin1(QUrl::toPercentEncoding(videoID)));
    url.setQuery(query);
    return url;
}

} // namespace tovan::youTubeHosts
