#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <optional>

class QWidget;

namespace tovan {

// The one timer behind every looping animation of the kit. A widget subscribes with the least time
// between its frames; the clock repaints it at that pace and runs only while at least one subscriber
// is visible, so hidden helices and orbs cost nothing. Loops read now(), the wall clock in seconds
// since 1 January 2001 UTC, so that copies on screen move in step.
class TovanAnimationClock : public QObject {
    Q_OBJECT
public:
    static TovanAnimationClock& shared();

    static double referenceTime();
    double now() const;
    // Freezes now() at a moment (tests, pictures); nullopt follows the wall clock again.
    void setTimeOverride(std::optional<double> seconds);

    // Each frame calls `onFrame` (default: the widget's update()).
    void subscribe(QWidget* widget, double minimumInterval, std::function<void()> onFrame = {});
    void unsubscribe(QWidget* widget);
    bool isSubscribed(const QWidget* widget) const;

    bool isTicking() const { return m_timer.isActive(); }
    int visibleSubscriberCount() const;

Q_SIGNALS:
    // After each tick's repaints were requested.
    void ticked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TovanAnimationClock();
    struct Subscriber {
        QPointer<QWidget> widget;
        QPointer<QWidget> window;
        double interval = 1.0 / 60.0;
        double lastFrame = -1e300;
        std::function<void()> onFrame;
    };
    static bool isShowing(const QWidget* widget);
    void watchWindow(Subscriber& subscriber);
    void reconsider();
    void tick();

    QHash<const QWidget*, Subscriber> m_subscribers;
    QTimer m_timer;
    std::optional<double> m_timeOverride;
};

} // namespace tovan
