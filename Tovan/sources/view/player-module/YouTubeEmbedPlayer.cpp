/*
 * Shows one video's player page in a web view, sends positions out through callbacks and runs
 * seeks as scripts. A call to update() builds the page HTML and sets it on the page, whose
 * navigation hook lets that single load through as the player's own and puts other requests to the
 * navigation rules. Positions come back over a web channel to the bridge object. Load failures,
 * including a missing service script, end in the pageFailed callback. The page, channel and bridge
 * are children of the view, so the destructor cuts their links to it first.
 */
#include "sources/view/player-module/YouTubeEmbedPlayer.h"

#include <QEvent>
#include <QFile>
#include <QKeyEvent>
#include <QWebChannel>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWheelEvent>

namespace tovan {

namespace {

QString webChannelScript()
{
    // Read once, on the first call, and kept for the whole process. If the resource cannot be
    // opened, the empty string is kept too and the file is not tried again.
    static const QString source = [] {
        QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }();
    return source;
}

} // namespace

void YouTubePlayerTimeBridge::postMessage(const QVariant& body)
{
    // A body that yields no position is dropped, and after detach() the empty callback makes late
    // posts harmless.
    if (const std::optional<double> position = youTubeEmbedPlayer::playerPosition(body); position && m_onPosition)
        m_onPosition(*position);
}

bool YouTubePlayerWebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    youTubeEmbedPlayer::NavigationRequest request;
    request.url = url;
    request.isMainFrame = isMainFrame;
    request.isLinkActivated = type == NavigationTypeLinkClicked;
    // The own-load mark is good for one main-frame request: it is copied into the request, then
    // cleared before the decision. A subframe request leaves it set for the main frame.
    request.isPlayerOwnLoad = isMainFrame && expectsOwnLoad;
    if (request.isPlayerOwnLoad)
        expectsOwnLoad = false;
    const auto decision = youTubeEmbedPlayer::decideNavigation(request, videoID);
    using Action = youTubeEmbedPlayer::NavigationDecision::Action;
    if (decision.action == Action::openExternally && openExternally)
        openExternally(decision.externalURL);
    // A link handed to the browser also returns false here, so the player page stays where it is.
    return decision.action == Action::allow;
}

YouTubeEmbedPlayer::YouTubeEmbedPlayer(QWebEngineProfile* profile, const YouTubePlayerSettings& settings,
                                       YouTubePlayerCallbacks callbacks, QWidget* parent)
    : QWebEngineView(parent), m_settings(settings), m_callbacks(std::move(callbacks))
{
    m_page = new YouTubePlayerWebPage(profile, this);
    m_page->openExternally = [this](const QUrl& url) {
        if (m_callbacks.openExternally)
            m_callbacks.openExternally(url);
    };
    m_page->settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    // Window requests reach newWindowRequested, which never makes a view.
    m_page->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    m_page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    m_page->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    m_page->setBackgroundColor(Qt::transparent);
    connect(m_page, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest& request) {
        // No second view is ever made; a web link goes to the browser.
        const auto decision = youTubeEmbedPlayer::decideNewWindow(request.requestedUrl(), m_page->videoID);
        if (decision.action == youTubeEmbedPlayer::NavigationDecision::Action::openExternally && m_callbacks.openExternally)
            m_callbacks.openExternally(decision.externalURL);
    });

    // Runs at document creation in the page's own script world, so QWebChannel is defined before
    // the page's scripts need it.
    QWebEngineScript channelScript;
    channelScript.setName(QStringLiteral("qwebchannel"));
    channelScript.setSourceCode(webChannelScript());
    channelScript.setInjectionPoint(QWebEngineScript::DocumentCreation);
    channelScript.setWorldId(QWebEngineScript::MainWorld);
    channelScript.setRunsOnSubFrames(false);
    m_page->scripts().insert(channelScript);

    m_bridge = new YouTubePlayerTimeBridge(
        [this](double seconds) {
            if (m_callbacks.currentTimeChanged)
                m_callbacks.currentTimeChanged(seconds);
        },
        this);
    m_channel = new QWebChannel(this);
    m_channel->registerObject(QStringLiteral("tovanPlayerTime"), m_bridge);
    m_page->setWebChannel(m_channel);
    setPage(m_page);
    setContextMenuPolicy(Qt::NoContextMenu);
    setZoomFactor(1.0);
    connect(m_page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        // With no video loaded, as after loadPage() refuses an id and stops the page, the end of a
        // load says nothing about the player.
        if (!m_loadedVideoID)
            return;
        if (!ok) {
            pageFailed();
            return;
        }
        // The service's script is a plain script tag, so by the load's end it has either defined YT
        // or failed to arrive; without it the player would stay a black block.
        QPointer<YouTubeEmbedPlayer> self(this);
        // The answer arrives asynchronously, possibly after the view is gone, hence the guarded
        // pointer.
        m_page->runJavaScript(QStringLiteral("typeof window.YT"), [self](const QVariant& type) {
            if (self && type.toString() == QLatin1String("undefined"))
                self->pageFailed();
        });
    });
    // The focus proxy receives the input events and may be replaced between loads, so it is
    // checked at each start. Remembering the last one avoids installing the filter again.
    connect(m_page, &QWebEnginePage::loadStarted, this, [this] {
        // Zoom stays fixed: the keys and wheel that would change it never reach the page.
        if (QWidget* proxy = focusProxy(); proxy && proxy != m_filteredProxy) {
            proxy->installEventFilter(this);
            m_filteredProxy = proxy;
        }
    });
}

// The page outlives this destructor's body, so everything that calls back into the view is cut
// first. Stop comes last, when a loadFinished it causes can no longer reach the handlers.
YouTubeEmbedPlayer::~YouTubeEmbedPlayer()
{
    m_bridge->detach();
    m_channel->deregisterObject(m_bridge);
    m_page->setWebChannel(nullptr);
    m_page->openExternally = {};
    m_page->disconnect(this);
    m_page->triggerAction(QWebEnginePage::Stop);
}

void YouTubeEmbedPlayer::update(const QString& videoID, const std::optional<YouTubeSeekRequest>& seekRequest)
{
    // Compares with the requested id, not the loaded one, so repeating a refused id does not build
    // the page again. A new video forgets the last seek id, so a request with the same id counts
    // as new.
    if (!m_requestedVideoID || *m_requestedVideoID != videoID) {
        m_requestedVideoID = videoID;
        m_lastSeekID.reset();
        loadPage(videoID);
    }
    if (seekRequest && seekRequest->id != m_lastSeekID) {
        // Recorded even when no video is loaded: that request is then dropped, not kept for later.
        m_lastSeekID = seekRequest->id;
        if (m_loadedVideoID)
            m_page->runJavaScript(youTubeEmbedPlayer::seekScript(seekRequest->time));
    }
}

void YouTubeEmbedPlayer::loadPage(const QString& videoID)
{
    const QString html = youTubeEmbedPlayer::playerPageHTML(youTubeEmbedPlayer::pageTemplate(), videoID, m_settings.baseURL);
    m_page->videoID = videoID;
    if (html.isEmpty()) {
        // Not an identifier: nothing of it reaches a page.
        m_loadedVideoID.reset();
        // Withdraws a permission left by an earlier load that had not yet used it.
        m_page->expectsOwnLoad = false;
        m_page->triggerAction(QWebEnginePage::Stop);
        return;
    }
    // Must be set before setHtml(), whose navigation request uses it up.
    m_page->expectsOwnLoad = true;
    m_page->setHtml(html, m_settings.baseURL);
    // Set once the load is requested, not when it finishes.
    m_loadedVideoID = videoID;
}

QUrl YouTubeEmbedPlayer::mainFrameURL() const { return m_page->url(); }

void YouTubeEmbedPlayer::pageFailed()
{
    if (m_callbacks.pageFailed)
        m_callbacks.pageFailed();
}

void YouTubeEmbedPlayer::runScript(const QString& script, std::function<void(const QVariant&)> done)
{
    if (done)
        m_page->runJavaScript(script, std::move(done));
    else
        m_page->runJavaScript(script);
}

// Ctrl+wheel is swallowed. For Ctrl+0, ShortcutOverride returns false, leaving the key free for an
// application shortcut, and the KeyPress that may follow returns true and stops there. Ctrl is
// tested as a bit, so Ctrl+Shift+Plus matches too.
bool YouTubeEmbedPlayer::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel && (static_cast<QWheelEvent*>(event)->modifiers() & Qt::ControlModifier))
        return true;
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->modifiers() & Qt::ControlModifier)
            && (key->key() == Qt::Key_Plus || key->key() == Qt::Key_Minus || key->key() == Qt::Key_Equal
                || key->key() == Qt::Key_0))
            return event->type() == QEvent::KeyPress;
    }
    return QWebEngineView::eventFilter(watched, event);
}

} // namespace tovan
