/*
 * Drives all subscribed widgets from one timer. Subscribing, unsubscribing and the show, hide,
 * minimise and reparent events seen by the event filter lead to reconsider(), which sets the timer
 * to the shortest interval among showing subscribers or stops it. Each tick then picks the
 * subscribers whose own interval has passed and runs their frame callback or asks for a repaint.
 * Subscribers are keyed by widget pointer, so an entry has to go when its widget is destroyed.
 */
#include "ui-kit/TovanAnimationClock.h"

#include <QDateTime>
#include <QEvent>
#include <QWidget>

#include <cmath>

namespace tovan {

namespace {
// 2001-01-01T00:00:00Z in Unix milliseconds.
constexpr qint64 kReferenceEpochMs = 978307200000LL;
} // namespace

TovanAnimationClock& TovanAnimationClock::shared()
{
    // Never deleted, so widgets that are destroyed late during exit can still unsubscribe.
    static auto* clock = new TovanAnimationClock;
    return *clock;
}

TovanAnimationClock::TovanAnimationClock()
{
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &TovanAnimationClock::tick);
}

double TovanAnimationClock::referenceTime()
{
    return double(QDateTime::currentMSecsSinceEpoch() - kReferenceEpochMs) / 1000.0;
}

double TovanAnimationClock::now() const
{
    return m_timeOverride ? *m_timeOverride : referenceTime();
}

void TovanAnimationClock::setTimeOverride(std::optional<double> seconds)
{
    m_timeOverride = seconds;
}

bool TovanAnimationClock::isShowing(const QWidget* widget)
{
    return widget && widget->isVisible() && !widget->window()->isMinimized();
}

void TovanAnimationClock::subscribe(QWidget* widget, double minimumInterval, std::function<void()> onFrame)
{
    if (!widget)
        return;
    // A widget subscribed already keeps its entry and connections; only its interval and callback
    // are replaced.
    auto it = m_subscribers.find(widget);
    if (it == m_subscribers.end()) {
        Subscriber subscriber;
        subscriber.widget = widget;
        it = m_subscribers.insert(widget, subscriber);
        widget->installEventFilter(this);
        // The widget is half destroyed by now, so its pointer serves only as the key to remove.
        connect(widget, &QObject::destroyed, this, [this, widget] {
            m_subscribers.remove(widget);
            reconsider();
        });
    }
    // Caps the pace at 120 frames a second. It also keeps the interval above zero, which
    // reconsider() takes to mean that nobody is showing.
    it->interval = std::max(minimumInterval, 1.0 / 120.0);
    it->onFrame = std::move(onFrame);
    watchWindow(*it);
    reconsider();
}

void TovanAnimationClock::unsubscribe(QWidget* widget)
{
    auto it = m_subscribers.find(widget);
    if (it == m_subscribers.end())
        return;
    widget->removeEventFilter(this);
    disconnect(widget, &QObject::destroyed, this, nullptr);
    m_subscribers.erase(it);
    reconsider();
}

bool TovanAnimationClock::isSubscribed(const QWidget* widget) const
{
    return m_subscribers.contains(widget);
}

int TovanAnimationClock::visibleSubscriberCount() const
{
    int count = 0;
    for (const auto& subscriber : m_subscribers)
        count += isShowing(subscriber.widget) ? 1 : 0;
    return count;
}

void TovanAnimationClock::watchWindow(Subscriber& subscriber)
{
    // Minimising shows up as a state change of the top-level window, not of the widget.
    QWidget* window = subscriber.widget ? subscriber.widget->window() : nullptr;
    if (window == subscriber.window)
        return;
    subscriber.window = window;
    // When the subscriber is itself the window, subscribe() has already put the filter on it.
    if (window && window != subscriber.widget)
        window->installEventFilter(this);
}

bool TovanAnimationClock::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowStateChange:
        reconsider();
        break;
    case QEvent::ParentChange:
        // The filter also sits on windows that are not subscribers; the lookup passes over those.
        // A subscriber that moved may have a new top-level window to watch.
        if (auto it = m_subscribers.find(static_cast<QWidget*>(watched)); it != m_subscribers.end()) {
            watchWindow(*it);
            reconsider();
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

// Works out the timer from the current subscribers alone, so it may be called after any change, in
// any order.
void TovanAnimationClock::reconsider()
{
    double interval = 0;
    for (const auto& subscriber : m_subscribers) {
        if (isShowing(subscriber.widget))
            interval = interval == 0 ? subscriber.interval : std::min(interval, subscriber.interval);
    }
    if (interval == 0) {
        m_timer.stop();
        return;
    }
    // Rounds down to whole milliseconds, so 1/30 s becomes 33 and 1/60 s becomes 16. A timer
    // already running at that pace is not restarted, which would put off its next tick.
    const int ms = std::max(1, int(std::floor(interval * 1000.0)));
    if (!m_timer.isActive() || m_timer.interval() != ms)
        m_timer.start(ms);
}

void TovanAnimationClock::tick()
{
    // Pacing uses the wall clock, not now(): with a frozen now() no time would seem to pass
    // between frames, and repaints would stop.
    const double t = referenceTime();
    bool anyShowing = false;
    // Frames run after the walk: a frame may subscribe or unsubscribe.
    QList<std::pair<QPointer<QWidget>, std::function<void()>>> due;
    for (auto& subscriber : m_subscribers) {
        if (!isShowing(subscriber.widget))
            continue;
        anyShowing = true;
        // A little slack so a 30 Hz subscriber on a 60 Hz tick does not skip every other frame.
        if (t - subscriber.lastFrame >= subscriber.interval - 0.004) {
            // With ticks 16 ms apart, a 1/30 s subscriber is due after 29.3 ms, so at the second
            // tick. The starting value of -1e300 makes a new subscriber due at its first tick.
            subscriber.lastFrame = t;
            due.append({subscriber.widget, subscriber.onFrame});
        }
    }
    // An earlier callback may have deleted a later widget, which the QPointer then shows as null.
    // The callbacks are copies, so one that unsubscribes its own widget does not destroy itself
    // while running.
    for (auto& [widget, onFrame] : due) {
        if (!widget)
            continue;
        if (onFrame)
            onFrame();
        else
            widget->update();
    }
    if (!anyShowing)
        m_timer.stop();
    emit ticked();
}

} // namespace tovan
