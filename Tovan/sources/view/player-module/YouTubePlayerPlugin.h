#pragma once

#include "sources/view/YouTubePlayerModule.h"

#include <QObject>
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

// The module's entry: one off-the-record profile for every player of the process.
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

    QPointer<QWebEngineProfile> m_profile;
};

} // namespace tovan
