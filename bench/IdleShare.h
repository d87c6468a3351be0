#pragma once

// The share of one core a shown window costs while the learner does nothing, as the idle benches
// print it.

#include "BenchTiming.h"

#include "ui-kit/TovanAnimationClock.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace tovan::benchtiming {

// Runs the event loop for `ms` as the application idles: asleep until a timer or an event is due.
// (QTest::qWait wakes every 10 ms, which an idle window does not.)
inline void idleFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// Shows `window`, lets it settle for `settleMs` (first frames, pictures made once), then returns the
// process's processor time over `seconds` of idling as a percentage of one core; hides it again.
inline double idleShare(QWidget& window, double seconds, int settleMs)
{
    window.show();
    window.activateWindow();
    QTest::qWaitForWindowActive(&window);
    idleFor(settleMs);
    const double cpu = processCpuMs();
    QElapsedTimer wall;
    wall.start();
    idleFor(int(seconds * 1000));
    const double used = (processCpuMs() - cpu) / 1e3;
    const double elapsed = wall.nsecsElapsed() / 1e9;
    window.hide();
    return used / elapsed * 100;
}

// The yardstick of an animation at a pace: a widget of the beam button's size that copies one kept
// picture on every tick, the least any animation at that pace can cost.
class CopyingWidget : public QWidget {
public:
    explicit CopyingWidget(QWidget* parent) : QWidget(parent), m_picture(130, 52, QImage::Format_ARGB32_Premultiplied)
    {
        m_picture.fill(QColor(30, 30, 32));
        resize(130, 52);
    }
    void start(int perSecond) { TovanAnimationClock::shared().subscribe(this, 1.0 / perSecond); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).drawImage(0, 0, m_picture); }

private:
    QImage m_picture;
};

} // namespace tovan::benchtiming
