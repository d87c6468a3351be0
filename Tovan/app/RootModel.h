#pragma once

#include "platform/supabase/AuthStateStream.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QUuid>

#include <functional>
#include <optional>
#include <stop_token>

namespace tovan {

class BackgroundActivityManager;
class ReviewSyncCoordinator;
class RouteLoadingCoordinator;
class SupabaseAuthClient;
class TovanConnectivityObserver;
class TovanRouteCoordinator;
class UnsentTextStore;
class WorkspaceListModel;

// The root's state: follows the authentication-state stream for its whole life (one state at a
// time, in order), keeps the session, clears the previous account's data whenever the signed-in
// account changes, and offers the sign-out action. The root view only reads it.
//
// Content: restoring until the first handled state, then signedIn while a session is held, else
// signedOut. `changed()` follows every change of what the getters return; `stateHandled()` follows
// every handled state (after its effects); `accountChanged()` follows an account change once the
// purge and the resets are done, before the new session is stored.
class RootModel : public QObject {
    Q_OBJECT
public:
    enum class Content { restoring, signedOut, signedIn };
    // The observation of the state stream: running, ended (the stream closed; the last state stays)
    // or failed (an error ended it; see failure()).
    enum class Observation { running, ended, failed };
    Q_ENUM(Content)
    Q_ENUM(Observation)

    // What the root works with. `auth` gives the state stream and the local sign-out; the purge
    // removes one account's local data and should not throw (an error is kept in failure()).
    // `reviewSync` delivers the account's queued ratings after every state that carries a session.
    struct Services {
        QPointer<SupabaseAuthClient> auth;
        std::function<QCoro::Task<void>(QUuid)> purgeLocalData;
        RouteLoadingCoordinator* routeLoading = nullptr;
        BackgroundActivityManager* backgroundActivities = nullptr;
        TovanConnectivityObserver* connectivity = nullptr;
        WorkspaceListModel* workspaceList = nullptr;
        TovanRouteCoordinator* routeCoordinator = nullptr;
        ReviewSyncCoordinator* reviewSync = nullptr;
        // Held for the account when the service ends its session, dropped on its own sign-out and
        // whenever another account signs in.
        UnsentTextStore* unsentText = nullptr;
    };

    // Starts the connectivity observer and the observation at once.
    explicit RootModel(Services services, QObject* parent = nullptr);
    ~RootModel() override; // ends the observation and stops the connectivity observer

    Content content() const;
    std::optional<SupabaseSession> session() const { return m_session; }
    std::optional<QUuid> accountID() const;
    bool receivedInitialSession() const { return m_receivedInitialSession; }
    bool sessionWasRestored() const { return m_sessionWasRestored; }
    // Signed in and the network is gone.
    bool isOfflineBannerShown() const;
    Observation observation() const { return m_observation; }
    // Why the learner is signed out when they did not sign out themselves (the service ended the
    // session): "You were signed out. Sign in again."; none after their own sign-out or a sign-in.
    const std::optional<QString>& signedOutNotice() const { return m_signedOutNotice; }
    // Where the window's notices are kept (none in some tests).
    TovanRouteCoordinator* routeCoordinator() const { return m_services.routeCoordinator; }
    static QString sessionEndedText() { return QStringLiteral("You were signed out. Sign in again."); }
    // Told once a run, in the window's notice, when the sign-in lasts only until Tovan quits.
    static QString sessionNotKeptText()
    {
        return QStringLiteral("Your sign-in isn’t saved in the system keyring, so you’ll sign in again next time.");
    }
    // The last error met while observing (a purge that threw, a stream that broke); empty when none.
    QString failure() const { return m_failure; }

    // The signed-in root's sign-out action: purges this session's account, then signs out locally.
    // The signed-out state that follows on the stream runs the account change as usual.
    void signOut();
    // (Re)starts the connectivity observer; the root view calls it whenever it is shown.
    void startConnectivity();

Q_SIGNALS:
    void changed();
    void stateHandled();
    void accountChanged();

private:
    QCoro::Task<void> observe(std::shared_ptr<AuthStateSubscription> stream, std::stop_token stop);
    QCoro::Task<void> handle(AuthState state);
    QCoro::Task<void> changeAccount(std::optional<QUuid> previous, std::optional<QUuid> next);
    QCoro::Task<void> purge(QUuid account);
    void fail(Observation observation, const QString& message);

    Services m_services;
    std::optional<SupabaseSession> m_session;
    bool m_receivedInitialSession = false;
    bool m_sessionWasRestored = false;
    bool m_signOutRequested = false;
    bool m_toldSessionNotKept = false;
    std::optional<QString> m_signedOutNotice;
    Observation m_observation = Observation::running;
    QString m_failure;
    std::stop_source m_stop;
};

} // namespace tovan
