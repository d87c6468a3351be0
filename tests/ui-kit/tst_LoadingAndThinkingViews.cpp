/*
 * Tests the loading and thinking views at three levels: functions that turn a time, phase or size
 * into plain values, the widgets that paint from them, and the way those widgets join and leave
 * the shared animation clock. The geometry checks need no window; the widget checks look at
 * painted pixels or at the clock's subscription and ticking state. The motion preference and the
 * animation clock are shared by the whole process, so they are reset around each test. The
 * coordinator's delays run on a hand-driven clock, while the fades run in real time and are waited
 * for.
 */
#include "KitPrinting.h"
#include "ManualClock.h"
#include "TestRegistry.h"

#include "ui-kit/ProgressPage.h"
#include "ui-kit/RouteLoadingCoordinator.h"
#include "ui-kit/RouteLoadingOverlay.h"
#include "ui-kit/TovanAnimationClock.h"
#include "ui-kit/TovanAnnouncer.h"
#include "ui-kit/TovanHelix.h"
#include "ui-kit/TovanLoadingCapsule.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanThinkingIndicator.h"
#include "ui-kit/TovanThinkingOrb.h"

#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

using namespace std::chrono_literals;
using namespace tovan;
using tovan::test::ManualClock;


namespace {
// The tolerance is absolute, not relative. Even the largest value compared here, an orb phase of
// 4680, leaves room within 1e-9, as neighbouring doubles of that size lie about 1e-12 apart. NaN
// fails, since a comparison with it is false.
bool near(double a, double b, double tolerance = 1e-9)
{
    return std::abs(a - b) <= tolerance;
}

// Renders a widget alone on a background of the scheme; returns the mean grey of the pixels that
// differ from the background, and how many there are.
std::pair<double, int> paintedGrey(QWidget& widget, ColorScheme scheme)
{
    // The palette stays on the widget after the call; a second call for the other scheme replaces
    // it.
    widget.setPalette(TovanPalette::palette(scheme));
    QImage image(widget.size(), QImage::Format_ARGB32);
    const QColor background = TovanPalette::palette(scheme).color(QPalette::Window);
    image.fill(background);
    // DrawChildren without DrawWindowBackground keeps the widget from filling its own background,
    // so the fill above survives wherever nothing is drawn. render() needs no shown window, which
    // lets tests measure widgets that never come on screen.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    double sum = 0;
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Both colours are compared as 8-bit channels without alpha. Soft edges already
            // blended with the background count as painted and draw the mean towards the
            // background.
            if (c.rgb() == background.rgb())
                continue;
            sum += c.lightnessF();
            ++count;
        }
    }
    // Nothing painted gives a mean of 0 instead of a division by zero. A mean below some limit
    // therefore proves something only together with a count above zero.
    return {count ? sum / count : 0, count};
}
} // namespace

class LoadingAndThinkingViewsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before every test function and again before every data row. Forcing false
    // lets motion run whatever the machine's own setting is; a test that wants reduced motion sets
    // true itself.
    void init() { TovanMotionPreference::shared().setOverride(false); }
    void cleanup()
    {
        // This runs even when a QVERIFY has left the test early, so tests may set either override
        // and not undo it. A time override left behind would freeze the clock for whatever test
        // comes next.
        TovanMotionPreference::shared().setOverride(std::nullopt);
        TovanAnimationClock::shared().setTimeOverride(std::nullopt);
    }

    // ---- helix ----

    void helixAtRest()
    {
        // Lengths grow in proportion to the size: at 24 the front dot sits at 0.32 x 24 = 7.68 and
        // the back dot at half that on the other side. The back dot also has half the diameter and
        // an opacity of 0.45.
        const double u = 1.0; // size 24
        const auto rows = TovanHelix::rows(24, false, 0);
        QVERIFY(near(rows[0].a.center.x(), 7.68 * u));
        QVERIFY(near(rows[0].a.diameter, 3.36 * u));
        QVERIFY(near(rows[0].a.opacity, 1.0));
        QVERIFY(near(rows[0].b.center.x(), -3.84 * u));
        QVERIFY(near(rows[0].b.diameter, 1.68 * u));
        QVERIFY(near(rows[0].b.opacity, 0.45));
        // Rows are spaced evenly about row 3, which lies at 0; row 0 lies at -3 x 3.44 = -10.32.
        for (int i = 0; i < TovanHelix::rowCount; ++i)
            QVERIFY(near(rows[size_t(i)].a.center.y(), (i - 3) * 3.44 * u));
    }

    void helixDotsCrossAtHalfPeriod()
    {
        // w = 0.5 a quarter period in.
        const auto rows = TovanHelix::rows(48, false, 0.25);
        // Halfway between front and back both dots are on the axis and share the mean look:
        // diameter (1 + 0.5) / 2 = 0.75 of the full one, opacity (1 + 0.45) / 2 = 0.725. The size
        // is 48 here, hence the factor 2 on 3.36.
        QVERIFY(near(rows[0].a.center.x(), 0));
        QVERIFY(near(rows[0].b.center.x(), 0));
        QVERIFY(near(rows[0].a.diameter, 0.75 * 3.36 * 2));
        QVERIFY(near(rows[0].a.opacity, 0.725));
        QVERIFY(near(rows[0].b.opacity, 0.725));
        // Each row lags the one above by a seventh of the period.
        const auto later = TovanHelix::rows(48, false, 0.25 + 1.0 / 7.0);
        QVERIFY(near(later[1].a.center.x(), rows[0].a.center.x(), 1e-9));
    }

    void helixUnderReducedMotionOnlyPulses()
    {
        // With motion reduced the dots stay at full distance and full diameter, mirrored about the
        // axis, whatever the time. What still changes is the opacity, and it is the same for both
        // dots.
        for (double t : {0.0, 0.3, 0.6, 0.9}) {
            const auto rows = TovanHelix::rows(24, true, t);
            QVERIFY(near(rows[0].a.center.x(), 7.68));
            QVERIFY(near(rows[0].b.center.x(), -7.68));
            QVERIFY(near(rows[0].a.diameter, 3.36));
            QVERIFY(near(rows[0].a.opacity, rows[0].b.opacity));
        }
        // The pulse climbs from 0.4 to 1.0 in 0.6 and is back at 0.4 at 1.2, so it does not follow
        // the period of 1 that the moving helix has.
        QVERIFY(near(TovanHelix::rows(24, true, 0)[0].a.opacity, 0.4));
        QVERIFY(near(TovanHelix::rows(24, true, 0.6)[0].a.opacity, 1.0));
        QVERIFY(near(TovanHelix::rows(24, true, 1.2)[0].a.opacity, 0.4, 1e-9));
    }

    void forcedMotionSettingWins()
    {
        // A value given to the constructor beats the shared preference in both directions: false
        // keeps moving while the preference says reduce, true keeps still while it does not.
        // Without one the helix asks the preference each time, so the existing object changes its
        // answer when the override changes.
        TovanMotionPreference::shared().setOverride(true);
        TovanHelix moving(24, Qt::red, false);
        QVERIFY(!moving.effectiveReduceMotion());
        TovanMotionPreference::shared().setOverride(false);
        TovanHelix still(24, Qt::red, true);
        QVERIFY(still.effectiveReduceMotion());
        TovanHelix system(24, Qt::red);
        QVERIFY(!system.effectiveReduceMotion());
        TovanMotionPreference::shared().setOverride(true);
        QVERIFY(system.effectiveReduceMotion());
    }

    void helixPaintsAndTicksOnlyWhileShown_data()
    {
        QTest::addColumn<ColorScheme>("scheme");
        QTest::newRow("light") << ColorScheme::light;
        QTest::newRow("dark") << ColorScheme::dark;
    }
    void helixPaintsAndTicksOnlyWhileShown()
    {
        QFETCH(ColorScheme, scheme);
        auto& clock = TovanAnimationClock::shared();
        QWidget window;
        auto* helix = new TovanHelix(24, QColor(220, 80, 50), std::nullopt, std::nullopt, &window);
        QCOMPARE(helix->size(), 24.0);
        QVERIFY(paintedGrey(*helix, scheme).second > 0);
        // Subscribing and ticking are separate: the helix is subscribed from the start, but the
        // clock stays idle until a subscriber is visible. These checks also rely on no visible
        // subscriber being left over from an earlier test, because the clock is shared.
        QVERIFY(clock.isSubscribed(helix));
        QVERIFY(!clock.isTicking());
        window.show();
        QVERIFY(clock.isTicking());
        QSignalSpy ticks(&clock, &TovanAnimationClock::ticked);
        // A running flag alone would not show that the timer fires; this waits for a real tick.
        QVERIFY(ticks.wait());
        helix->hide();
        QVERIFY(!clock.isTicking());
        helix->show();
        QVERIFY(clock.isTicking());
        // Hiding the window has to stop the clock as well, although hide() is not called on the
        // helix itself.
        window.hide();
        QVERIFY(!clock.isTicking());
        // A still helix needs no clock at all.
        TovanHelix still(24, Qt::red, std::nullopt, 0.25);
        QVERIFY(!clock.isSubscribed(&still));
    }

    // ---- capsule ----

    void capsuleSizes_data()
    {
        QTest::addColumn<bool>("compact");
        QTest::newRow("regular") << false;
        QTest::newRow("compact") << true;
    }
    void capsuleSizes()
    {
        QFETCH(bool, compact);
        const QString label = QStringLiteral("Loading workspace");
        const QSizeF pill = TovanLoadingCapsule::pillSize(label, compact);
        QVERIFY(pill.height() >= 44);
        QCOMPARE(TovanLoadingCapsule::helixSize(compact), compact ? 16.0 : 24.0);
        const double text = QFontMetricsF(TovanLoadingCapsule::labelFont()).horizontalAdvance(label);
        // From left to right: 12 before the helix, the helix, 10 between, the label, 14 after.
        // That is the label's width plus 60 for the regular capsule and plus 52 for the compact
        // one.
        QVERIFY(near(pill.width(), 12 + (compact ? 16 : 24) + 10 + text + 14, 1e-6));
        QCOMPARE(TovanLoadingCapsule::labelFont().pixelSize(), 12);
        // Qt keeps letter spacing in sixty-fourths of a pixel, so 0.2 does not come back exactly;
        // the error must stay below one such step.
        QVERIFY(std::abs(TovanLoadingCapsule::labelFont().letterSpacing() - 0.2) < 1.0 / 64);
        TovanLoadingCapsule capsule(label, Qt::red, TovanLoadingCapsuleStyle::operation, compact);
        const QMargins room = capsule.contentsMargins();
        // The fractional pill is rounded up before the margins are added, so the label is never
        // short of a part of a pixel. The margins are room around the pill within the widget.
        QCOMPARE(capsule.sizeHint(), QSize(int(std::ceil(pill.width())) + room.left() + room.right(),
                                           int(std::ceil(pill.height())) + room.top() + room.bottom()));
        capsule.resize(capsule.sizeHint());
        QCOMPARE(capsule.accessibleName(), label);
        for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark})
            QVERIFY(paintedGrey(capsule, scheme).second > 0);
    }

    // ---- overlay ----

    void overlayFollowsTheCoordinatorAndPassesClicks()
    {
        ManualClock clock;
        // The 180 ms given here are passed further down by moving the manual clock, not by
        // waiting. The colour source is fixed, so no random hue enters the test.
        RouteLoadingCoordinator coordinator(5000ms, 180ms, [] { return TovanHelixColor{0.3, 0.8, 0.7}; }, clock);
        QWidget host;
        host.resize(640, 300);
        auto* button = new QPushButton(QStringLiteral("Underneath"), &host);
        button->setGeometry(host.rect());
        auto* overlay = new RouteLoadingOverlay(&coordinator, &host);
        host.show();
        QCOMPARE(overlay->geometry(), host.rect());
        QVERIFY(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
        QVERIFY(!overlay->isCapsuleShown());
        // Without a capsule it is not shown at all: spread over the whole route, it would take a
        // paint event with every repaint beneath it.
        QVERIFY(!overlay->isVisible());

        // The spy has to exist before begin(), because the announcement is made during that call
        // and not when the fade ends.
        QSignalSpy announced(&TovanAnnouncer::shared(), &TovanAnnouncer::announced);
        auto token = coordinator.begin(QStringLiteral("Loading workspace"));
        QCOMPARE(announced.size(), 1);
        QCOMPARE(announced.first().at(1).toString(), QStringLiteral("Loading workspace"));
        QCOMPARE(announced.first().at(2).toInt(), 50);
        // The fade runs in real time, so the presence is polled until it arrives.
        QTRY_COMPARE(overlay->presence(), 1.0);
        QVERIFY(overlay->isVisible());
        QVERIFY(TovanAnimationClock::shared().isSubscribed(overlay));

        const QRectF pill = overlay->capsuleRect();
        QCOMPARE(pill.top(), 14.0);
        QVERIFY(near(pill.center().x(), host.width() / 2.0, 0.5));
        // The capsule's own area still belongs to what lies beneath.
        QCOMPARE(host.childAt(pill.center().toPoint()), button);
        int clicks = 0;
        connect(button, &QPushButton::clicked, this, [&] { ++clicks; });
        // mouseClick() delivers to the widget it is handed, so a click on the button alone would
        // prove nothing about the overlay. Looking the target up with childAt() does, as that
        // passes over widgets transparent for the mouse.
        QTest::mouseClick(host.childAt(pill.center().toPoint()), Qt::LeftButton);
        QCOMPARE(clicks, 1);

        // Relabelling in place is not announced.
        coordinator.begin(QStringLiteral("Loading"));
        QCOMPARE(announced.size(), 1);
        // The second begin() changed the label, so the token to finish is asked from the
        // coordinator instead of using the one kept from the first.
        coordinator.finish(*coordinator.currentToken());
        clock.advance(180ms);
        QVERIFY(!coordinator.isVisible());
        QTRY_COMPARE(overlay->presence(), 0.0);
        QVERIFY(!TovanAnimationClock::shared().isSubscribed(overlay));
        QVERIFY(!overlay->isVisible());
        // The capsule had gone in between, so this begin() is a new appearance and is announced,
        // unlike the relabelling above.
        coordinator.begin(QStringLiteral("Refreshing…"));
        QCOMPARE(announced.size(), 2);
        QCOMPARE(announced.last().at(1).toString(), QStringLiteral("Refreshing…"));
        Q_UNUSED(token);
    }

    // A 170 x 44 pill: centred at the top unless that covers what it must leave readable; then
    // beside it along the top, else just below it.
    void capsuleKeepsClearOfTheBreadcrumb_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<QList<QRectF>>("keepClear");
        QTest::addColumn<QRectF>("expected");
        // Centred means (800 - 170) / 2 = 315, so the pill covers 315 to 485. In the next row the
        // neighbours end at 270 and begin at 600, and the place is kept.
        QTest::newRow("nothing to keep clear") << 800.0 << QList<QRectF>{} << QRectF(315, 14, 170, 44);
        // Centred, the pill covers 315 to 485 and stays clear of 270 and 600. At 980 wide it would
        // cover 405 to 575 and hit the crumb, so it moves to 424 + 8 = 432 and ends at 602, before
        // 650. In the last row the gap from 424 to 470 is narrower than 170, so it goes below the
        // lower neighbour: 40 + 8 = 48.
        QTest::newRow("a short breadcrumb at the left")
            << 800.0 << QList<QRectF>{{150, 14, 120, 20}, {600, 8, 180, 32}} << QRectF(315, 14, 170, 44);
        // 980 wide: the crumb ends at 424, the search begins at 650.
        QTest::newRow("a breadcrumb into the middle, room before the search")
            << 980.0 << QList<QRectF>{{150, 14, 274, 20}, {650, 8, 240, 32}} << QRectF(432, 14, 170, 44);
        // 800 wide: the crumb ends at 424, the search begins at 470.
        QTest::newRow("no room along the top")
            << 800.0 << QList<QRectF>{{150, 14, 274, 20}, {470, 8, 240, 32}} << QRectF(315, 48, 170, 44);
    }
    void capsuleKeepsClearOfTheBreadcrumb()
    {
        QFETCH(double, width);
        QFETCH(QList<QRectF>, keepClear);
        QFETCH(QRectF, expected);
        const QRectF placed = RouteLoadingOverlay::placeCapsule(width, QSizeF(170, 44), keepClear);
        QCOMPARE(placed, expected);
        for (const QRectF& r : keepClear)
            QVERIFY(!placed.intersects(r));
    }

    void overlayUnderReducedMotionFadesQuicker()
    {
        TovanMotionPreference::shared().setOverride(true);
        ManualClock clock;
        RouteLoadingCoordinator coordinator(5000ms, 180ms, &RouteLoadingCoordinator::randomHue, clock);
        QWidget host;
        host.resize(400, 200);
        auto* overlay = new RouteLoadingOverlay(&coordinator, &host);
        host.show();
        coordinator.begin(QStringLiteral("Loading"));
        QTRY_COMPARE(overlay->presence(), 1.0);
        // reset() takes the capsule away without the manual clock being advanced, unlike finish()
        // in the test above.
        coordinator.reset();
        QTRY_COMPARE(overlay->presence(), 0.0);
    }

    // ---- orb ----

    void orbDotsOnA64Canvas()
    {
        const auto dots = TovanThinkingOrb::dots(64, 64, 0.0);
        QCOMPARE(int(dots.size()), TovanThinkingOrb::dotCount);
        QCOMPARE(int(dots.size()), 658);
        QVERIFY(dots.capacity() >= 660);
        int shell = 0;
        double ringMin = 1e9, ringMax = 0;
        for (const auto& dot : dots) {
            QVERIFY(QLineF(dot.point, QPointF(32, 32)).length() <= 24.96 + 1e-9);
            // Shell dots are told from ring dots by their constant radius and grey, since the list
            // carries both kinds mixed by depth. 658 - 130 leaves 528 ring dots for the range
            // below.
            if (near(dot.radius, 0.32) && near(dot.white, 0.78)) {
                ++shell;
                continue;
            }
            ringMin = std::min(ringMin, dot.radius);
            ringMax = std::max(ringMax, dot.radius);
        }
        QCOMPARE(shell, 130);
        // Outermost rings reach 0.2775 at the very back; middle rings up to about 0.928 at the front.
        QVERIFY(ringMin >= 0.2775 - 1e-9);
        QVERIFY(ringMax <= 0.9281);
        QVERIFY(ringMax > 0.8);
        // Ascending depth is the order for painting: dots at the front come last and cover those
        // behind.
        for (size_t i = 1; i < dots.size(); ++i)
            QVERIFY(dots[i - 1].depth <= dots[i].depth);
    }

    void orbShellStandsStillAndRingsMove()
    {
        auto shellOf = [](const std::vector<ThinkingOrbDot>& dots) {
            QList<QPointF> points;
            for (const auto& d : dots)
                if (near(d.white, 0.78) && near(d.radius, 0.32))
                    points << d.point;
            // The list is ordered by depth across both kinds of dot, so the shell points are
            // sorted by position to make the two moments comparable.
            std::sort(points.begin(), points.end(), [](QPointF a, QPointF b) {
                return a.x() != b.x() ? a.x() < b.x() : a.y() < b.y();
            });
            return points;
        };
        const auto a = TovanThinkingOrb::dots(64, 64, 0.0);
        const auto b = TovanThinkingOrb::dots(64, 64, 1.3);
        QCOMPARE(shellOf(a), shellOf(b));
        bool moved = false;
        for (size_t i = 0; i < a.size() && !moved; ++i)
            moved = a[i].point != b[i].point;
        QVERIFY(moved);
    }

    void orbOnAWideCanvasStaysRoundAndCentred()
    {
        const auto dots = TovanThinkingOrb::dots(100, 64, 0.7);
        for (const auto& dot : dots)
            QVERIFY(QLineF(dot.point, QPointF(50, 32)).length() <= 24.96 + 1e-9);
        const auto square = TovanThinkingOrb::dots(64, 64, 0.7);
        // The shorter side sets the scale, so the frontmost dot, last in the list, is as large as
        // on a 64 square. Extra width only moves the centre to 50.
        QVERIFY(near(dots.back().radius, square.back().radius));
    }

    void orbPhase_data()
    {
        QTest::addColumn<double>("speed");
        QTest::addColumn<bool>("reduce");
        QTest::addColumn<double>("expected");
        // With motion reduced the clock's 1000 seconds play no part: the phase is held at 1.5 x
        // 1.404 = 2.106, which is where a moving orb stands at 0.6 s, as 0.6 x 2.34 = 1.404. The
        // clock row gives 2 x 2.34 x 1000 = 4680.
        QTest::newRow("reduced") << 1.5 << true << 1.5 * 1.404;
        QTest::newRow("speed 0") << 0.0 << false << 0.0;
        QTest::newRow("clock") << 2.0 << false << 2.0 * 2.34 * 1000.0;
    }
    void orbPhase()
    {
        QFETCH(double, speed);
        QFETCH(bool, reduce);
        QFETCH(double, expected);
        TovanMotionPreference::shared().setOverride(reduce);
        TovanAnimationClock::shared().setTimeOverride(1000.0);
        TovanThinkingOrb orb(18, speed);
        QVERIFY(near(orb.currentPhase(), expected, 1e-9));
        QCOMPARE(orb.accessibleName(), QStringLiteral("Thinking"));
        QCOMPARE(orb.size(), QSize(18, 18));
    }

    void progressIndicatorTurnsOnceASecond_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<int>("lead");
        QTest::newRow("start") << 0.0 << 0;
        QTest::newRow("half a turn") << 0.5 << 6;
        // Twelve spokes a second, rounded down: just under 5/12 s the product is just under 5, so
        // spoke 4 still leads.
        QTest::newRow("just before the next spoke") << 5.0 / 12 - 1e-9 << 4;
        QTest::newRow("a whole turn") << 1.0 << 0;
        // The animation clock counts seconds of the wall clock: times twelve they pass any int.
        QTest::newRow("today, on a spoke") << 819204166.5 << 6;
        QTest::newRow("today, between spokes") << 819204166.25 + 0.01 << 3;
        // A negative time has to wrap upwards: -0.25 x 12 = -3, which is spoke 9. The remainder
        // operator alone would give -3.
        QTest::newRow("before the clock's epoch") << -0.25 << 9;
    }
    void progressIndicatorTurnsOnceASecond()
    {
        QFETCH(double, seconds);
        QFETCH(int, lead);
        QCOMPARE(progressIndicatorLeadSpoke(seconds), lead);
    }

    void orbGreyInvertsForDark()
    {
        // This comes to 0.08 + 0.0164 = 0.0964, which light uses as it stands and dark turns into
        // 1 - 0.0964 = 0.9036. Values above 1 are held at 1 first, so 1.3 gives 1 in light and 0
        // in dark.
        const double white = 0.52 - 0.44 + 0.18 * (0.5 / 5.5);
        QVERIFY(near(TovanThinkingOrb::grey(white, ColorScheme::dark), 0.9036, 1e-3));
        QVERIFY(near(TovanThinkingOrb::grey(white, ColorScheme::light), 0.0964, 1e-3));
        QCOMPARE(TovanThinkingOrb::grey(1.3, ColorScheme::light), 1.0);
        QCOMPARE(TovanThinkingOrb::grey(1.3, ColorScheme::dark), 0.0);
    }

    void orbPaintsInBothSchemes()
    {
        TovanThinkingOrb orb(64, 1.5);
        const auto [lightGrey, lightCount] = paintedGrey(orb, ColorScheme::light);
        const auto [darkGrey, darkCount] = paintedGrey(orb, ColorScheme::dark);
        // The counts are checked before the means, because an orb that painted nothing would have
        // a mean of 0 and pass the light limit.
        QVERIFY(lightCount > 100);
        QVERIFY(darkCount > 100);
        // Light draws dark dots on light, dark the other way round.
        QVERIFY(lightGrey < 0.75);
        QVERIFY(darkGrey > 0.3);
    }

    void orbTicksWhileShownAndStopsWhenHiddenOrStill()
    {
        auto& clock = TovanAnimationClock::shared();
        QWidget window;
        auto* orb = new TovanThinkingOrb(18, 1.5, &window);
        window.show();
        QVERIFY(clock.isSubscribed(orb));
        QVERIFY(clock.isTicking());
        QSignalSpy ticks(&clock, &TovanAnimationClock::ticked);
        QVERIFY(ticks.wait());
        window.hide();
        QVERIFY(!clock.isTicking());
        window.show();
        QVERIFY(clock.isTicking());
        // Reduced motion holds the phase still, so a visible orb gives up its subscription at once
        // and takes it back when motion returns, with no hide or show in between.
        TovanMotionPreference::shared().setOverride(true);
        QVERIFY(!clock.isSubscribed(orb));
        QVERIFY(!clock.isTicking());
        TovanMotionPreference::shared().setOverride(false);
        QVERIFY(clock.isTicking());
        // Deleting the child takes it out of its parent, so the window will not delete it again.
        delete orb;
        QVERIFY(!clock.isTicking());
    }

    // ---- indicator ----

    void indicatorSizesAndCrossFades()
    {
        TovanThinkingIndicator indicator(QStringLiteral("Thinking…"), 1.0);
        QCOMPARE(indicator.height(), 72);
        QCOMPARE(indicator.orb()->diameter(), 85.0);
        QCOMPARE(indicator.orb()->speed(), 1.5);
        QCOMPARE(indicator.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        const int before = indicator.width();
        indicator.setTitle(QStringLiteral("Thinking about the second law of thermodynamics…"));
        QVERIFY(indicator.width() > before);
        // The new width applies at once, while the titles start their cross-fade at 0. Under
        // reduced motion, set below, the change is complete as soon as setTitle() returns, so no
        // polling is needed there.
        QCOMPARE(indicator.titleTransition(), 0.0);
        QTRY_COMPARE(indicator.titleTransition(), 1.0);
        TovanMotionPreference::shared().setOverride(true);
        indicator.setTitle(QStringLiteral("Answering"));
        QCOMPARE(indicator.titleTransition(), 1.0);
        TovanThinkingIndicator small(QStringLiteral("Thinking…"), 0.5);
        QCOMPARE(small.height(), 36);
        QVERIFY(paintedGrey(small, ColorScheme::dark).second > 0);
    }
};

// Q_OBJECT stands in a .cpp here, so the generated moc file has to be included after the class.
TOVAN_TEST(LoadingAndThinkingViewsTest)
#include "tst_LoadingAndThinkingViews.moc"
