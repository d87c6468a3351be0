#include "app/signin/AuthenticationView.h"

#include "app/BundleImage.h"
#include "app/signin/TovanSignInScreen.h"
#include "app/signin/TovanWelcomeScreen.h"
#include "platform/supabase/SupabaseClient.h"
#include "platform/supabase/SupabaseError.h"
#include "app/WorkspaceListView.h"
#include "home/view/TovanRouteChrome.h"
#include "ui-kit/KeyboardFocusRing.h"
#include "ui-kit/TovanAnnouncer.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanTextBlock.h"

#include <QGraphicsOpacityEffect>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QVariantAnimation>

namespace tovan {

AuthenticationView::AuthenticationView(SupabaseClient* supabase, QWidget* parent, ContinuousClock& clock)
    : QWidget(parent), m_supabase(supabase), m_clock(clock)
{
    // A refused code does not end the attempt (a stray page may have sent it): its text is shown
    // while the sign-in goes on waiting for the real callback.
    if (m_supabase)
        connect(m_supabase->auth(), &SupabaseAuthClient::signInCodeRefused, this, [this](const QString& message) {
            if (m_isSigningIn)
                setErrorMessage(message);
        });
    setMinimumSize(minimumViewSize());
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    m_current = makeWelcomeScreen();
    m_current->setGeometry(rect());
}

AuthenticationView::~AuthenticationView()
{
    // A view that goes away mid-attempt stops it; the attempt then writes nothing.
    m_attempt.cancel();
}

TovanWelcomeScreen* AuthenticationView::welcomeScreen() const
{
    return qobject_cast<TovanWelcomeScreen*>(m_current.data());
}

TovanSignInScreen* AuthenticationView::signInScreen() const
{
    return qobject_cast<TovanSignInScreen*>(m_current.data());
}

bool AuthenticationView::isSwitching() const
{
    return m_leaving != nullptr;
}

void AuthenticationView::showSignIn()
{
    if (m_showingSignIn)
        return;
    m_showingSignIn = true;
    const int first = m_selectionSource ? m_selectionSource() : int(QRandomGenerator::global()->bounded(5));
    auto* screen = new TovanSignInScreen(bundleImage(signInArtworkName()), m_isSigningIn, m_errorMessage,
                                         [this] { showWelcome(); }, [this] { startSignIn(); }, first,
                                         [this] { cancelSignIn(); }, this);
    screen->setStillWaiting(m_stillWaiting);
    screen->setUnopenedPage(m_unopenedPage);
    tovanRouteChrome(screen, signInTitle());
    switchTo(screen);
}

void AuthenticationView::showWelcome()
{
    if (!m_showingSignIn)
        return;
    setErrorMessage(std::nullopt);
    m_showingSignIn = false;
    switchTo(makeWelcomeScreen());
}

TovanWelcomeScreen* AuthenticationView::makeWelcomeScreen()
{
    // The welcome artwork is handed over but not drawn.
    auto* screen = new TovanWelcomeScreen(bundleImage(welcomeArtworkName()), [this] { showSignIn(); }, false, this);
    screen->setNotice(m_notice);
    tovanRouteChrome(screen, welcomeTitle());
    return screen;
}

void AuthenticationView::setNotice(std::optional<QString> notice)
{
    if (notice == m_notice)
        return;
    m_notice = std::move(notice);
    TovanWelcomeScreen* welcome = welcomeScreen();
    if (welcome)
        welcome->setNotice(m_notice);
    // Told as the learner lands here, once: Welcome made again after a look at sign-in says it
    // only in its text.
    if (m_notice)
        TovanAnnouncer::shared().announce(welcome ? static_cast<QObject*>(welcome->notice()) : this, *m_notice);
    Q_EMIT changed();
}

void AuthenticationView::startSignIn()
{
    if (m_isSigningIn)
        return;
    async::start(this, signInWithGoogle(m_attempt.begin()), [] {}, [](std::exception_ptr) {});
}

void AuthenticationView::cancelSignIn()
{
    if (!m_isSigningIn)
        return;
    // The stopped call ends with the cancelled outcome; its late callback finds no attempt waiting.
    m_attempt.cancel();
    setSigningIn(false);
}

QCoro::Task<void> AuthenticationView::signInWithGoogle(async::TaskSlot::Ticket ticket)
{
    QPointer<AuthenticationView> self(this);
    setSigningIn(true);
    setErrorMessage(std::nullopt);
    // Only the attempt still current may write: a cancelled or destroyed one ends silently.
    const auto current = [self, token = ticket.token] { return self && self->m_attempt.isCurrent(token); };
    try {
        if (!m_supabase)
            throw TaskCancelledError();
        co_await m_supabase->auth()->signInWithOAuth(OAuthProvider::google, QUrl(redirectURL()), {}, {}, ticket.stop);
        if (!current())
            co_return;
        // The session reaches the root view through the state stream.
        m_attempt.finish(ticket.token);
        setSigningIn(false);
    } catch (const TaskCancelledError&) {
        if (!current())
            co_return;
        m_attempt.finish(ticket.token);
        setSigningIn(false);
    } catch (const SupabaseAuthError& error) {
        if (!current())
            co_return;
        m_attempt.finish(ticket.token);
        // The page no browser took can still be opened by hand: the attempt waits for its return.
        setErrorMessage(error.message(), error.page().isEmpty() ? std::nullopt : std::optional(error.page()));
        setSigningIn(false);
    } catch (const TovanError& error) {
        if (!current())
            co_return;
        m_attempt.finish(ticket.token);
        setErrorMessage(error.message());
        setSigningIn(false);
    } catch (const std::exception& error) {
        if (!current())
            co_return;
        m_attempt.finish(ticket.token);
        setErrorMessage(QString::fromUtf8(error.what()));
        setSigningIn(false);
    }
}

void AuthenticationView::setSigningIn(bool signingIn)
{
    if (signingIn == m_isSigningIn)
        return;
    m_isSigningIn = signingIn;
    // The page, the learner and the service may each take their time; after the patience other
    // waits have, the screen says that Tovan is still waiting, beside Cancel.
    m_patience.cancel();
    m_stillWaiting = false;
    if (signingIn)
        m_patience = m_clock.schedule(async::servicePatience(), [this] { setStillWaiting(true); });
    if (auto* screen = qobject_cast<TovanSignInScreen*>(m_current.data()))
        screen->setSigningIn(signingIn);
    Q_EMIT changed();
}

void AuthenticationView::setStillWaiting(bool waiting)
{
    if (waiting == m_stillWaiting)
        return;
    m_stillWaiting = waiting;
    if (auto* screen = qobject_cast<TovanSignInScreen*>(m_current.data()))
        screen->setStillWaiting(waiting);
    Q_EMIT changed();
}

void AuthenticationView::setErrorMessage(std::optional<QString> message, std::optional<QUrl> unopenedPage)
{
    if (message == m_errorMessage && unopenedPage == m_unopenedPage)
        return;
    m_errorMessage = std::move(message);
    m_unopenedPage = std::move(unopenedPage);
    if (auto* screen = qobject_cast<TovanSignInScreen*>(m_current.data())) {
        // The link first: the message is told as it appears, with what it offers already there.
        screen->setUnopenedPage(m_unopenedPage);
        screen->setErrorMessage(m_errorMessage);
    }
    Q_EMIT changed();
}

void AuthenticationView::focusFirstControl(QWidget* screen)
{
    QWidget* first = WorkspaceListView::firstFocusableIn(screen);
    if (!first)
        return;
    if (KeyboardFocusRing::install().isKeyboardInUse())
        KeyboardFocusRing::giveKeyboardFocus(first);
    else
        first->setFocus(Qt::OtherFocusReason);
}

void AuthenticationView::switchTo(QWidget* next)
{
    finishSwitch();
    QWidget* previous = m_current;
    // Focus on the screen going away goes to the one coming, not nowhere.
    QWidget* focus = window()->focusWidget();
    const bool focusLeaves = previous && focus && previous->isAncestorOf(focus);
    const auto takeFocus = qScopeGuard([this, next, focusLeaves] {
        if (focusLeaves && next == m_current)
            focusFirstControl(next);
    });
    m_current = next;
    next->setGeometry(rect());
    // Only the screen switched to takes Return.
    if (auto* welcome = qobject_cast<TovanWelcomeScreen*>(previous))
        welcome->setReturnKeyEnabled(false);
    if (auto* signIn = qobject_cast<TovanSignInScreen*>(previous))
        signIn->setReturnKeyEnabled(false);
    if (previous)
        previous->setAttribute(Qt::WA_TransparentForMouseEvents);

    if (!previous || TovanMotionPreference::shared().reduceMotion() || !isVisible()) {
        // Later: the switch may come from a click inside the old screen.
        if (previous) {
            previous->hide();
            previous->deleteLater();
        }
        next->show();
        Q_EMIT changed();
        return;
    }
    // Both screens fade, the old one out and the new one in, over 0.2 s.
    m_leaving = previous;
    auto* in = new QGraphicsOpacityEffect(next);
    in->setOpacity(0);
    next->setGraphicsEffect(in);
    auto* out = new QGraphicsOpacityEffect(previous);
    previous->setGraphicsEffect(out);
    next->show();
    next->raise();
    m_fade = new QVariantAnimation(this);
    m_fade->setDuration(200);
    m_fade->setEasingCurve(QEasingCurve::InOutQuad);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [in, out](const QVariant& v) {
        in->setOpacity(v.toDouble());
        out->setOpacity(1 - v.toDouble());
    });
    connect(m_fade, &QVariantAnimation::finished, this, &AuthenticationView::finishSwitch);
    m_fade->start();
    Q_EMIT changed();
}

void AuthenticationView::finishSwitch()
{
    if (m_fade) {
        QVariantAnimation* fade = m_fade;
        m_fade = nullptr;
        fade->stop();
        fade->deleteLater();
    }
    if (m_leaving) {
        m_leaving->hide();
        m_leaving->deleteLater();
        m_leaving = nullptr;
    }
    if (m_current)
        m_current->setGraphicsEffect(nullptr);
}

void AuthenticationView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_current)
        m_current->setGeometry(rect());
    if (m_leaving)
        m_leaving->setGeometry(rect());
}

} // namespace tovan
