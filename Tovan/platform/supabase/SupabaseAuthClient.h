#pragma once

#include "foundation/Async.h"
#include "foundation/UserDefaults.h"
#include "platform/supabase/AuthStateStream.h"
#include "platform/supabase/SessionStore.h"
#include "platform/supabase/SupabaseHttp.h"
#include "platform/supabase/SupabaseSession.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace tovan {

enum class OAuthProvider { google };

// Our client of the Supabase Auth REST protocol: Google sign-in by OAuth with PKCE, the session and
// its refresh, sign-out, the user's metadata and the authentication-state stream.
class SupabaseAuthClient : public QObject {
    Q_OBJECT
public:
    struct Options {
        QUrl redirectURL{QStringLiteral("tovan://auth-callback")};
        bool autoRefreshToken = true;
        // Opens the provider's page in the default browser; false when it could not. A browser that
        // took the page and then failed (the desktop's opener ended with a failure) calls
        // `unopened`, later. The desktop's default browser when empty.
        std::function<bool(const QUrl&, std::function<void()> unopened)> openURL;
        std::function<QDateTime()> now; // clock seam; the system clock when empty
        // Where a sign-out that has not yet reached the session store is remembered between runs;
        // the standard defaults when empty.
        UserDefaults* defaults = nullptr;
        // How long the start waits for the renewal of a stored token about to lapse before it goes
        // on with the stored session (a silent service must not hold the window).
        std::chrono::milliseconds startRefreshPatience = async::servicePatience();
    };

    // A session expiring within this many seconds is refreshed (by the timer, or on demand).
    static constexpr qint64 refreshMarginSeconds = 60;
    // The refresh timer never fires sooner than this, whatever the session's expiry says, and no
    // on-demand refresh follows another within it unless the token has really expired.
    static constexpr qint64 minimumRefreshDelaySeconds = 10;
    // After a failed refresh the next try waits this long, doubling up to the maximum.
    static constexpr qint64 refreshRetrySeconds = 30;
    static constexpr qint64 maximumRefreshRetrySeconds = 15 * 60;
    // The defaults key of a sign-out whose delete has not yet succeeded.
    static inline const QString signOutPendingKey = QStringLiteral("tovan.auth.session-sign-out-pending");

    SupabaseAuthClient(supabase::Endpoint endpoint, QPointer<QNetworkAccessManager> network,
                       std::shared_ptr<SessionStore> store, Options options, QObject* parent = nullptr);
    ~SupabaseAuthClient() override;

    // A new listener of the state stream. It gets the initial session first (once the stored session
    // has been read), then every change.
    std::shared_ptr<AuthStateSubscription> authStateChanges();

    bool isInitialized() const { return m_initialized; }
    std::optional<SupabaseSession> currentSession() const { return m_session; }
    std::optional<SupabaseUser> currentUser() const;

    // The current session, refreshed first when its access token has expired or is about to.
    // Throws SupabaseAuthError::sessionMissing when nobody is signed in.
    QCoro::Task<SupabaseSession> session();
    // Refreshes the session. Every caller while a refresh runs shares that one refresh.
    QCoro::Task<SupabaseSession> refreshSession();

    // The provider's authorisation URL for a PKCE flow with this challenge.
    QUrl authorizationURL(OAuthProvider provider, const QUrl& redirectTo, const QStringList& scopes,
                          const supabase::QueryItems& queryParams, const QString& codeChallenge) const;
    // Opens the provider's page and waits for the callback (delivered through handle()), then
    // returns the new session. A newer attempt, or a stop request, ends this one.
    QCoro::Task<SupabaseSession> signInWithOAuth(OAuthProvider provider, QUrl redirectTo = {}, QStringList scopes = {},
                                                 supabase::QueryItems queryParams = {}, std::stop_token stop = {});
    bool hasPendingSignIn() const { return m_pendingAttempt != nullptr; }
    // Takes a callback URL. Acted on only while a sign-in attempt is pending, only once, and only for
    // the code form (or an error the provider reports); anything else is ignored. True when acted on.
    bool handle(const QUrl& url);

    // Ends this device's session ("local" scope). The local session is cleared and the signed-out
    // state is emitted whatever the server answers; never throws.
    QCoro::Task<void> signOut();

    // The user as the service has it now.
    QCoro::Task<SupabaseUser> fetchUser();
    // Replaces the given keys of the user's metadata; returns the updated user.
    QCoro::Task<SupabaseUser> updateUserMetadata(QJsonObject data);

    static QString codeChallenge(const QString& verifier); // base64url(SHA-256), no padding
    static QString makeCodeVerifier();

    // Runs the event loop until every session write and delete that is under way has reached the
    // store, for at most `limit`. Called when the application quits, so a sign-out or a rotated
    // refresh token is not lost. True when nothing is left pending.
    bool finishPendingWrites(std::chrono::milliseconds limit);
    bool hasPendingWrites() const { return m_persisting || m_persistWanted; }
    // How long the refresh timer waits, when it is running.
    std::optional<std::chrono::milliseconds> scheduledRefreshDelay() const;

Q_SIGNALS:
    void initialized();
    void writesFinished();
    // A session could not be kept in lasting storage (no secret service): it lasts this run only.
    void sessionNotKept();
    // The service refused the code of a callback while a sign-in waits. The attempt goes on waiting
    // (the callback may not have been the real one); the message is the service's, secrets removed.
    void signInCodeRefused(const QString& message);

private:
    struct OAuthAttempt;
    struct RefreshFlight;

    QDateTime now() const;
    QCoro::Task<void> initialize();
    QCoro::Task<void> ensureInitialized();
    QCoro::Task<void> renewStoredSession();
    AuthState initialState() const;
    QCoro::Task<SupabaseSession> joinRefresh();
    QCoro::Task<void> runRefresh(std::shared_ptr<RefreshFlight> flight, QString refreshToken, quint64 generation);
    QCoro::Task<void> exchangeCode(std::shared_ptr<OAuthAttempt> attempt, QString code);
    // "/auth/v1/user" under the current session's token; the user the service answers with.
    QCoro::Task<SupabaseUser> userRequest(QByteArray verb, QByteArray body = {});
    void finishAttempt(std::shared_ptr<OAuthAttempt> attempt, std::optional<SupabaseSession> session,
                       std::exception_ptr error);
    void setSession(std::optional<SupabaseSession> session, std::optional<AuthChangeEvent> event);
    void emitState(AuthChangeEvent event);
    void persist();
    QCoro::Task<void> persistLoop();
    UserDefaults& defaults() const;
    void scheduleRefresh();
    void onRefreshTimer();

    supabase::Endpoint m_endpoint;
    QPointer<QNetworkAccessManager> m_network;
    std::shared_ptr<SessionStore> m_store;
    Options m_options;

    bool m_initialized = false;
    // Fired once the stored session has been read, or when this client goes before that: held by
    // every wait for it, so a wait outlives the client and still ends.
    std::shared_ptr<async::Wakeup> m_initializedWakeup = std::make_shared<async::Wakeup>();
    std::optional<SupabaseSession> m_session;
    // The account whose stored session the service refused at start, until a session is held.
    std::optional<QUuid> m_refusedAtStart;
    quint64 m_generation = 0; // bumped whenever the signed-in session is replaced or ended
    std::vector<std::weak_ptr<AuthStateSubscription>> m_subscriptions;
    std::shared_ptr<OAuthAttempt> m_pendingAttempt;
    std::shared_ptr<RefreshFlight> m_refreshFlight;
    bool m_persistWanted = false;
    bool m_persisting = false;
    int m_removeFailures = 0; // deletes in a row the store refused
    QTimer m_persistRetryTimer;
    int m_refreshFailures = 0; // refreshes in a row that failed without ending the session
    QDateTime m_lastRefreshAt;
    QTimer m_refreshTimer;
};

} // namespace tovan
