#pragma once

#include "foundation/Async.h"
#include "foundation/ContinuousClock.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace tovan {

class SupabaseClient;
class TovanSignInScreen;
class TovanWelcomeScreen;

// What the window shows while nobody is signed in: the welcome screen, then after Continue the
// sign-in screen, and the one sign-in of the application, Google through the Supabase client (the
// provider's page opens in the default browser; its "tovan://auth-callback" return reaches the
// client through the URL handler). The view never reads the session: the client announces it on
// its state stream and the root view swaps this view out.
class AuthenticationView : public QWidget {
    Q_OBJECT
public:
    // `clock` measures the patience after which a sign-in still under way says Tovan is still waiting.
    explicit AuthenticationView(SupabaseClient* supabase, QWidget* parent = nullptr,
                                ContinuousClock& clock = ContinuousClock::system());
    ~AuthenticationView() override;

    static QSize minimumViewSize() { return {560, 440}; }
    // Gives the first control of `screen` focus, with the ring while the keyboard is in use.
    static void focusFirstControl(QWidget* screen);
    static QString redirectURL() { return QStringLiteral("tovan://auth-callback"); }
    static QString welcomeArtworkName() { return QStringLiteral("TovanWelcomeBotanicals"); }
    static QString signInArtworkName() { return QStringLiteral("TovanSignInGarden"); }
    // The window's titles while each screen shows.
    static QString welcomeTitle() { return QStringLiteral("Welcome to Tovan"); }
    static QString signInTitle() { return QStringLiteral("Sign in to Tovan"); }

    bool isSigningIn() const { return m_isSigningIn; }
    // The attempt has run for the services' patience without an answer.
    bool isStillWaiting() const { return m_stillWaiting; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    // The sign-in page of the last attempt when no browser took it (offered to copy); none else.
    std::optional<QUrl> unopenedPage() const { return m_unopenedPage; }
    bool showingSignIn() const { return m_showingSignIn; }
    // Said on the welcome screen: why the learner was signed out when they did not ask to be.
    void setNotice(std::optional<QString> notice);
    std::optional<QString> notice() const { return m_notice; }

    // The welcome screen's Continue.
    void showSignIn();
    // The sign-in screen's Back: clears the error, then switches.
    void showWelcome();
    // The sign-in screen's Google button: starts one attempt and returns; nothing while one runs.
    void startSignIn();
    // The sign-in screen's Cancel: ends the running attempt the way a closed page would, silently.
    void cancelSignIn();

    // The screen shown (or being switched to), and the two kinds of it.
    QWidget* currentScreen() const { return m_current; }
    TovanWelcomeScreen* welcomeScreen() const;
    TovanSignInScreen* signInScreen() const;
    bool isSwitching() const;

    // Test seam: draws the garden's first selection (uniformly from 0 to 4 when empty).
    void setInitialSelectionSource(std::function<int()> source) { m_selectionSource = std::move(source); }

Q_SIGNALS:
    // After any change of the flags or of the screen shown.
    void changed();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<void> signInWithGoogle(async::TaskSlot::Ticket ticket);
    void switchTo(QWidget* next);
    void finishSwitch();
    void setSigningIn(bool signingIn);
    void setStillWaiting(bool waiting);
    void setErrorMessage(std::optional<QString> message, std::optional<QUrl> unopenedPage = std::nullopt);
    TovanWelcomeScreen* makeWelcomeScreen();

    QPointer<SupabaseClient> m_supabase;
    ContinuousClock& m_clock;
    ClockTimer m_patience;
    bool m_isSigningIn = false;
    bool m_stillWaiting = false;
    std::optional<QString> m_errorMessage;
    std::optional<QUrl> m_unopenedPage;
    bool m_showingSignIn = false;
    std::optional<QString> m_notice;
    async::TaskSlot m_attempt;
    std::function<int()> m_selectionSource;

    QPointer<QWidget> m_current;
    QPointer<QWidget> m_leaving;
    QVariantAnimation* m_fade = nullptr;
};

} // namespace tovan
