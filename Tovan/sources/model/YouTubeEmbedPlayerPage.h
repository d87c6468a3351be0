#pragma once

#include <QString>
#include <QUrl>
#include <QUuid>
#include <QVariant>

#include <optional>

namespace tovan {

// One request to jump to a time and play; a fresh id per request, so two requests for one time
// are still two.
struct YouTubeSeekRequest {
    QUuid id;
    double time = 0;
    bool operator==(const YouTubeSeekRequest&) const = default;
};

// The embedded player's page and its rules, without the web engine: the page text, the seek
// script, the position messages, and what may load where. The player module and the tests share it.
namespace youTubeEmbedPlayer {

// The https origin the page is loaded at ("https://host[:port]"), from the build setting; none when
// the setting is not an https URL with a host (the screen then shows its placeholder).
std::optional<QUrl> playerPageBaseURL(const QString& setting);
// The page for a video; empty when the identifier is not eleven letters, digits, "_" or "-", so
// nothing is ever spliced into it but a checked identifier.
QString playerPageHTML(const QString& pageTemplate, const QString& videoID, const QUrl& baseURL);
// The page template from the resources.
QString pageTemplate();

// "window.tovanSeek && window.tovanSeek(<seconds>);" with max(time, 0) (non-finite: 0) written as
// the shortest text that reads back as the same double, keeping ".0" on whole numbers.
QString seekScript(double time);
QString secondsText(double seconds);
// The position a "tovanPlayerTime" message carries: max(value, 0), NaN and infinities 0; none for a
// body that is not a number.
std::optional<double> playerPosition(const QVariant& body);

bool isSignInURL(const QUrl& url);
// The watch page of the video for a sign-in link (the link itself when there is no valid
// identifier); any other link unchanged.
QUrl externalURL(const QUrl& url, const QString& videoID);

struct NavigationRequest {
    QUrl url;
    bool isMainFrame = true;
    bool isLinkActivated = false;
    bool isPlayerOwnLoad = false; // the page load the player itself started
};
struct NavigationDecision {
    enum class Action { allow, openExternally, refuse };
    Action action = Action::refuse;
    QUrl externalURL; // for openExternally
    bool operator==(const NavigationDecision&) const = default;
};
// The main frame loads only the player's own page; a learner's web link opens in the browser
// (a sign-in link as the video's watch page), anything else is refused. Frames inside the page
// load freely, except a clicked sign-in link, which goes to the browser.
NavigationDecision decideNavigation(const NavigationRequest& request, const QString& videoID);
// A new window never opens inside: a web link goes to the browser, anything else is refused.
NavigationDecision decideNewWindow(const QUrl& url, const QString& videoID);

} // namespace youTubeEmbedPlayer

} // namespace tovan
