#pragma once

#include "platform/supabase/AuthStateStream.h"

#include <QCoro/QCoroTask>
#include <QUuid>
#include <QWidget>

#include <optional>
#include <stop_token>

class QLabel;
class QStackedWidget;

namespace tovan {

class AppEnvironment;
class TovanOfflineBanner;

// The window's content once the environment exists: follows the authentication-state stream for
// its whole life, shows "Restoring your session…" until the first state, then the signed-out or
// the signed-in screen, and clears the previous account's data whenever the account changes.
//
// The signed-in root and the sign-in screens are built by their own parts of the application;
// until then both are plain screens that say which state the session is in.
class RootView : public QWidget {
    Q_OBJECT
public:
    enum class Content { restoring, signedOut, signedIn };

    explicit RootView(AppEnvironment& environment, QWidget* parent = nullptr);
    ~RootView() override;

    Content content() const;
    std::optional<SupabaseSession> session() const { return m_session; }
    bool receivedInitialSession() const { return m_receivedInitialSession; }
    bool sessionWasRestored() const { return m_sessionWasRestored; }
    bool isOfflineBannerShown() const;
    QString statusText() const;

    // The signed-in root's sign-out action: purges this session's account, then signs out locally.
    void signOut();

    static QString restoringText() { return QStringLiteral("Restoring your session…"); }

Q_SIGNALS:
    // Every handled authentication state, after its effects (for tests and the screens below).
    void stateHandled();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<void> observe(std::shared_ptr<AuthStateSubscription> stream, std::stop_token stop);
    QCoro::Task<void> handle(AuthState state);
    QCoro::Task<void> changeAccount(std::optional<QUuid> previous, std::optional<QUuid> next);
    void refresh();
    void placeBanner();

    AppEnvironment& m_environment;
    std::optional<SupabaseSession> m_session;
    bool m_receivedInitialSession = false;
    bool m_sessionWasRestored = false;
    std::stop_source m_stop;

    QStackedWidget* m_stack;
    QWidget* m_restoring;
    QWidget* m_signedOut;
    QWidget* m_signedIn;
    QLabel* m_signedInLabel;
    TovanOfflineBanner* m_banner;
};

} // namespace tovan
