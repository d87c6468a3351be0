#pragma once

#include "platform/supabase/SupabaseSession.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <deque>
#include <optional>
#include <stop_token>

namespace tovan {

enum class AuthChangeEvent {
    initialSession,
    passwordRecovery,
    signedIn,
    signedOut,
    tokenRefreshed,
    userUpdated,
    userDeleted,
    mfaChallengeVerified,
};

// One change of the authentication state with the session after it.
struct AuthState {
    AuthChangeEvent event;
    std::optional<SupabaseSession> session;
    // The initial state without a session, when the service refused the stored one at start: the
    // account it belonged to, so a listener ends it as it ends one refused later.
    std::optional<QUuid> refusedAccount = std::nullopt;
};

// One listener's view of the authentication-state stream: the initial session first, then every
// later change in order. States wait here while the listener is busy; none is dropped.
class AuthStateSubscription : public QObject {
    Q_OBJECT
public:
    // The next state; nullopt once the stream has ended and everything queued was taken.
    // A stop request ends the wait with TaskCancelledError.
    QCoro::Task<std::optional<AuthState>> next(std::stop_token stop = {});
    qsizetype pendingCount() const { return static_cast<qsizetype>(m_queue.size()); }
    bool hasEnded() const { return m_ended; }

    // Called by the auth client.
    void push(AuthState state);
    void end();

Q_SIGNALS:
    void arrived();

private:
    std::deque<AuthState> m_queue;
    bool m_ended = false;
};

} // namespace tovan
