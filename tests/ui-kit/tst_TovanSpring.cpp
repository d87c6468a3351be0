/*
 * Checks the spring curve as plain arithmetic, then the animation object that runs on it. The
 * curve cases sample progress, velocity, displacement and settling time for chosen response and
 * damping values. The animation cases push time on by hand with advanceTo, so their results do not
 * hang on the wall clock, and one also lets Qt's timer finish a motion. The reduced-motion
 * override is shared by the whole process: two cases set it and cleanup clears it.
 */
#include "TestRegistry.h"

#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanSpring.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>

using namespace tovan;

class tst_TovanSpring : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this after every test function and data row, failed ones included, so no
    // override reaches the next case.
    void cleanup() { TovanMotionPreference::shared().setOverride(std::nullopt); }
    void startsAtRestAndSettles_data();
    void startsAtRestAndSettles();
    void responseSetsThePace();
    void retargetingKeepsTheVelocity();
    void animationReachesItsTarget();
    void reduceMotionJumps();
};

void tst_TovanSpring::startsAtRestAndSettles_data()
{
    QTest::addColumn<double>("response");
    QTest::addColumn<double>("damping");
    QTest::addColumn<bool>("overshoots");
    QTest::newRow("switcher stops 0.38 / 0.72") << 0.38 << 0.72 << true;
    QTest::newRow("menu 0.34 / 0.76") << 0.34 << 0.76 << true;
    QTest::newRow("close 0.3 / 0.84") << 0.3 << 0.84 << true;
    QTest::newRow("critical") << 0.4 << 1.0 << false;
    QTest::newRow("overdamped") << 0.4 << 1.5 << false;
}

void tst_TovanSpring::startsAtRestAndSettles()
{
    QFETCH(double, response);
    QFETCH(double, damping);
    QFETCH(bool, overshoots);
    const TovanSpring spring{response, damping};
    QCOMPARE(spring.progress(0), 0.0);
    QVERIFY(std::abs(spring.velocity(0, 1)) < 1e-9);
    double peak = 0;
    double previous = 0;
    bool monotonic = true;
    // Samples run from 0.005 s to 2 s. The 1e-12 slack keeps rounding near the target from
    // counting as a step back.
    for (int i = 1; i <= 400; ++i) {
        const double p = spring.progress(i / 200.0);
        peak = std::max(peak, p);
        monotonic = monotonic && p >= previous - 1e-12;
        previous = p;
    }
    QCOMPARE(peak > 1 + 1e-6, overshoots);
    QCOMPARE(monotonic, !overshoots);
    const double settle = spring.settlingTime(1);
    QVERIFY(settle > 0 && settle < 3);
    // One sample could pass just because a swinging spring crosses its target there, so a whole
    // further second is checked.
    for (double t = settle; t < settle + 1; t += 0.01)
        QVERIFY(std::abs(spring.displacement(t, 1)) <= 0.0005);
}

void tst_TovanSpring::responseSetsThePace()
{
    const TovanSpring quick{0.2, 1}, slow{0.6, 1};
    QVERIFY(quick.progress(0.1) > slow.progress(0.1));
    QVERIFY(quick.settlingTime(1) < slow.settlingTime(1));
    // With full damping the motion covers most of the way within one response.
    QVERIFY(slow.progress(0.6) > 0.95);
}

void tst_TovanSpring::retargetingKeepsTheVelocity()
{
    TovanSpringAnimation animation(0);
    animation.animateTo(100, {0.4, 0.8});
    animation.advanceTo(0.1);
    const double midway = animation.value();
    QVERIFY(midway > 0 && midway < 100);
    // The target flips while the value is still rising. A spring restarted from rest would fall at
    // once and fail the check below.
    animation.animateTo(0, {0.4, 0.8});
    // Still moving forward for a moment: the velocity carried over.
    animation.advanceTo(0.005);
    QVERIFY(animation.value() > midway);
    QCOMPARE(animation.target(), 0.0);
}

void tst_TovanSpring::animationReachesItsTarget()
{
    TovanMotionPreference::shared().setOverride(false);
    TovanSpringAnimation animation(0);
    QSignalSpy finished(&animation, &TovanSpringAnimation::finished);
    animation.animateTo(1, {0.3, 0.84});
    QVERIFY(animation.isRunning());
    QCOMPARE(animation.value(), 0.0);
    // Ten seconds is far past the settling time, so a single step must land exactly on 1, stop and
    // report the end once.
    animation.advanceTo(10);
    QCOMPARE(animation.value(), 1.0);
    QVERIFY(!animation.isRunning());
    QCOMPARE(finished.size(), 1);
    // Through Qt's animation timer as well.
    animation.animateTo(0, {0.1, 1});
    QTRY_VERIFY(!animation.isRunning());
    QCOMPARE(animation.value(), 0.0);
}

void tst_TovanSpring::reduceMotionJumps()
{
    TovanMotionPreference::shared().setOverride(true);
    TovanSpringAnimation animation(0);
    QSignalSpy changed(&animation, &TovanSpringAnimation::valueChanged);
    animation.animateTo(1, {0.34, 0.76});
    QVERIFY(!animation.isRunning());
    QCOMPARE(animation.value(), 1.0);
    // One signal means one jump; a motion in steps would send several.
    QCOMPARE(changed.size(), 1);
}

TOVAN_TEST(tst_TovanSpring)
#include "tst_TovanSpring.moc"
