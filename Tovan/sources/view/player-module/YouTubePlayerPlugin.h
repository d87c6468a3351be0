#pragma once

#include "sources/view/YouTubePlayerModule.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QPointer>
#include <QWebEngineUrlRequestInterceptor>

class QWebEngineProfile;

namespace tovan {

// In test mode the page reaches nothing but this computer.
class YouTubeLoopbackOnlyInterceptor : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;
    static bool allows(const QUrl& url);
};

// The module's entry: one off-the-record profile for the players of one account. The account purge
// retires it (its pages' storage goes with it) and the next player gets a fresh one.
class YouTubePlayerPlugin : public QObject, public YouTubePlayerFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TovanYouTubePlayerFactory_iid)
    Q_INTERFACES(tovan::YouTubePlayerFactory)
public:
    YouTubePlayer* makePlayer(const YouTubePlayerSettings& settings, YouTubePlayerCallbacks callbacks,
                              QWidget* parent) override;
    void purgeWebsiteData() override;

private:
    QWebEngineProfile* profile(const YouTubePlayerSettings& settings);
    void playerGone(QWebEngineProfile* profile);

    QPointer<QWebEngineProfile> m_profile;
    QHash<QWebEngineProfile*, int> m_players; // players still showing a page of each profile
    QSet<QWebEngineProfile*> m_retired;       // purged profiles waiting for their last player to go
};

} // namespace tovan
