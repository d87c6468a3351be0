#pragma once

// The share of one core a shown window costs while the learner does nothing, as the idle benches
// print it.

#include "BenchTiming.h"

#include <QElapsedTimer>
#include <QTest>
#include <QWidget>

namespace tovan::benchtiming {

// Shows `window`, lets it settle for `settleMs` (first frames, pictures made once), then returns the
// process's processor time over `seconds` of idling as a percentage of one core; hides it again.
inline double idleShare(QWidget& window, double seconds, int settleMs)
{
    window.show();
    window.activateWindow();
    QTest::qWaitForWindowActive(&window);
    QTest::qWait(settleMs);
    const double cpu = processCpuMs();
    QElapsedTimer wall;
    wall.start();
    QTest::qWait(int(seconds * 1000));
    const double used = (processCpuMs() - cpu) / 1e3;
    const double elapsed = wall.nsecsElapsed() / 1e9;
    window.hide();
    return used / elapsed * 100;
}

} // namespace tovan::benchtiming
