#pragma once

#include "sources/model/YouTubeEmbedPlayerPage.h"

#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtPlugin>

#include <functional>
#include <optional>

class QWidget;

namespace tovan {

struct YouTubePlayerSettings {
    QUrl baseURL;                // the page's https origin
    bool refusesNetwork = false; // test mode: only loopback requests leave the page
};

struct YouTubePlayerCallbacks {
    std::function<void(double)> currentTimeChanged; // seconds, never negative
    std::function<void(const QUrl&)> openExternally; // an http or https link for the default browser
    // The page, or the video service's script inside it, did not load (offline, blocked).
    std::function<void()> pageFailed;
};

// The embedded video player as the screen sees it. The web engine lives only in the player module,
// so the application starts without it; deleting the widget tears the player down.
class YouTubePlayer {
public:
    virtual ~YouTubePlayer() = default;
    virtual QWidget* widget() = 0;
    // The screen's inputs after any change: a new identifier loads its page once; a request whose id
    // was not sent yet is sent once.
    virtual void update(const QString& videoID, const std::optional<YouTubeSeekRequest>& seekRequest) = 0;
    virtual std::optional<QString> loadedVideoID() const = 0;
    virtual QUrl mainFrameURL() const = 0;
    // Runs a script in the page's main frame (tests and pictures stand in for the service this way).
    virtual void runScript(const QString& script, std::function<void(const QVariant&)> done) = 0;
};

class YouTubePlayerFactory {
public:
    virtual ~YouTubePlayerFactory() = default;
    // The widget belongs to `parent`.
    virtual YouTubePlayer* makePlayer(const YouTubePlayerSettings& settings, YouTubePlayerCallbacks callbacks,
                                      QWidget* parent) = 0;
    // Cookies and cache of the player's (off-the-record) profile.
    virtual void purgeWebsiteData() = 0;
};

namespace youTubePlayerModule {
// Loads the module on the first call; null when it is missing or does not load.
YouTubePlayerFactory* factory();
// Makes the GL context the web engine shares its own with, as the application would have at its
// start had it been asked to, but only once a video is about to be shown; false when there is no GL
// to be had. Called by factory().
bool prepareSharedGraphics();
bool isLoaded();
// The account purge: only a loaded module has anything to clear.
void purgeWebsiteDataIfLoaded();
// The settings the screens pass: the build's origin, test mode from TOVAN_TEST_MODE.
std::optional<YouTubePlayerSettings> defaultSettings();
} // namespace youTubePlayerModule

} // namespace tovan

#define TovanYouTubePlayerFactory_iid "app.tovan.YouTubePlayerFactory/1"
Q_DECLARE_INTERFACE(tovan::YouTubePlayerFactory, TovanYouTubePlayerFactory_iid)
