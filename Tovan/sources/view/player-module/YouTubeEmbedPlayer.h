#pragma once

#include "sources/view/YouTubePlayerModule.h"

#include <QObject>
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineView>

class QWebChannel;
class QWebEngineProfile;

namespace tovan {

// The page's end of the "tovanPlayerTime" channel object: every 450 ms the page posts its position.
class YouTubePlayerTimeBridge : public QObject {
    Q_OBJECT
public:
    explicit YouTubePlayerTimeBridge(std::function<void(double)> onPosition, QObject* parent)
        : QObject(parent), m_onPosition(std::move(onPosition))
    {
    }
    Q_INVOKABLE void postMessage(const QVariant& body);
    void detach() { m_onPosition = {}; }

private:
    std::function<void(double)> m_onPosition;
};

// The player's page: it decides every navigation and new window by the player's rules.
class YouTubePlayerWebPage : public QWebEnginePage {
    Q_OBJECT
public:
    YouTubePlayerWebPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {}

    std::function<void(const QUrl&)> openExternally;
    QString videoID;
    bool expectsOwnLoad = false;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
};

// A web view with the player page of one video: it posts the position to the screen, applies each
// seek request once, and reloads only for a new video. Only the player page loads in it.
class YouTubeEmbedPlayer : public QWebEngineView, public YouTubePlayer {
    Q_OBJECT
public:
    YouTubeEmbedPlayer(QWebEngineProfile* profile, const YouTubePlayerSettings& settings, YouTubePlayerCallbacks callbacks,
                       QWidget* parent);
    ~YouTubeEmbedPlayer() override;

    QWidget* widget() override { return this; }
    void update(const QString& videoID, const std::optional<YouTubeSeekRequest>& seekRequest) override;
    std::optional<QString> loadedVideoID() const override { return m_loadedVideoID; }
    QUrl mainFrameURL() const override;
    void runScript(const QString& script, std::function<void(const QVariant&)> done) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadPage(const QString& videoID);
    void pageFailed();

    YouTubePlayerSettings m_settings;
    YouTubePlayerCallbacks m_callbacks;
    YouTubePlayerWebPage* m_page = nullptr;
    QWebChannel* m_channel = nullptr;
    YouTubePlayerTimeBridge* m_bridge = nullptr;
    std::optional<QString> m_requestedVideoID;
    std::optional<QString> m_loadedVideoID;
    std::optional<QUuid> m_lastSeekID;
    QPointer<QWidget> m_filteredProxy;
};

} // namespace tovan
