/*
 * Checks the beam-ring button, the pointing-hand cursor helper and the subtle hover button of the
 * ui-kit. The arithmetic behind the beam (angle, colour stops, frame index) is tested from data
 * tables without any widget. The widget tests pin the shared clock and the shared motion
 * preference first, then read back the button's angle, its clock subscription and its painted
 * pixels. Since window activation and hover progress need the event loop, those results are
 * polled, while effects of an override are checked at once.
 */
#include "TestRegistry.h"

#include "ui-kit/BorderBeamButton.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/SubtleHoverButton.h"
#include "ui-kit/TovanAnimationClock.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanPalette.h"

#include <QEnterEvent>
#include <QImage>
#include <QPainter>
#include <QTest>

using namespace tovan;

class ButtonStylesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this after each test function and each data row, failed ones included, so a
    // QVERIFY that returns early can't leave a pinned time or motion setting to the next test.
    void cleanup()
    {
        TovanMotionPreference::shared().setOverride(std::nullopt);
        TovanAnimationClock::shared().setTimeOverride(std::nullopt);
    }

    void beamAngle_data()
    {
        QTest::addColumn<double>("time");
        QTest::addColumn<double>("duration");
        QTest::addColumn<double>("angle");
        QTest::newRow("start of a turn") << 0.0 << 4.5 << 0.0;
        QTest::newRow("half a turn") << 2.25 << 4.5 << 180.0;
        QTest::newRow("a full turn wraps") << 4.5 << 4.5 << 0.0;
        // A thousand whole turns plus 1.125 s, a quarter of 4.5 s, so 90° must still come out at a
        // large clock value.
        QTest::newRow("many turns later") << 4.5 * 1000 + 1.125 << 4.5 << 90.0;
        // The duration 0.5 is raised to 1 s: 0.25 / 1 × 360 = 90°, where 0.5 taken as it is would
        // give 180°.
        QTest::newRow("period never below 1 s") << 0.25 << 0.5 << 90.0;
    }
    void beamAngle()
    {
        QFETCH(double, time);
        QFETCH(double, duration);
        QFETCH(double, angle);
        // An absolute tolerance, because the fuzzy comparison QCOMPARE uses for doubles is
        // relative and allows no slack around an expected 0.
        QVERIFY(qAbs(BorderBeamButton::beamAngle(time, duration) - angle) < 1e-6);
    }

    void beamStops_data()
    {
        QTest::addColumn<ColorScheme>("scheme");
        // The opacity expected at the head of the beam, from which the alpha of its neighbour is
        // derived too.
        QTest::addColumn<double>("k");
        QTest::newRow("dark") << ColorScheme::dark << 1.0;
        QTest::newRow("light") << ColorScheme::light << 0.6;
    }
    void beamStops()
    {
        QFETCH(ColorScheme, scheme);
        QFETCH(double, k);
        const auto stops = BorderBeamButton::beamStops(scheme);
        // Also guards the indexing below, which reaches stops[11]: a failed QCOMPARE returns from
        // the function.
        QCOMPARE(stops.size(), 13);
        QCOMPARE(stops[3].first, 0.366);
        QVERIFY(qAbs(stops[3].second.alphaF() - k) < 0.01);
        // In light this is 0.85 × 0.6 = 0.51.
        QVERIFY(qAbs(stops[5].second.alphaF() - 0.85 * k) < 0.01);
        // Two identical heads half a turn apart.
        for (int i = 2; i <= 5; ++i) {
            // Stops 2 to 5 pair with 8 to 11, so the head at 0.366 has its twin at 0.866.
            QVERIFY(qAbs(stops[i + 6].first - stops[i].first - 0.5) < 1e-9);
            QCOMPARE(stops[i + 6].second, stops[i].second);
        }
        QCOMPARE(stops.last().second.alpha(), 0);
    }

    void beamFollowsTheClockUnlessMotionIsReduced()
    {
        TovanMotionPreference::shared().setOverride(false);
        TovanAnimationClock::shared().setTimeOverride(2.25);
        QWidget window;
        auto* button = new BorderBeamButton(QStringLiteral("Create"), std::nullopt, std::nullopt, &window);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QCOMPARE(button->size(), QSize(130, 52));
        QVERIFY(TovanAnimationClock::shared().isSubscribed(button));
        QCOMPARE(button->currentAngle(), 180.0);
        // No event loop runs between the override and the checks, so the button has to drop its
        // subscription within this call. Its angle falls to 0 although the clock still stands at
        // 2.25.
        TovanMotionPreference::shared().setOverride(true);
        QVERIFY(!TovanAnimationClock::shared().isSubscribed(button));
        QCOMPARE(button->currentAngle(), 0.0);
        TovanMotionPreference::shared().setOverride(false);
        QVERIFY(TovanAnimationClock::shared().isSubscribed(button));
        window.hide();
        QVERIFY(!TovanAnimationClock::shared().isSubscribed(button));
    }

    // In a window behind another the beams stand where they were and the clock does not wake for
    // them; they go on from the clock's angle once the window is in front again, and stay still
    // under reduce motion whatever the window.
    void beamStandsInABackgroundWindow()
    {
        TovanMotionPreference::shared().setOverride(false);
        auto& clock = TovanAnimationClock::shared();
        clock.setTimeOverride(1.125); // a quarter turn
        QWidget window;
        auto* button = new BorderBeamButton(QStringLiteral("Create"), std::nullopt, std::nullopt, &window);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QVERIFY(button->isTurning());
        QCOMPARE(button->currentAngle(), 90.0);

        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        // The button learns of the deactivation through events, hence the polling; the
        // subscription is only looked at once it has stopped turning.
        QTRY_VERIFY(!button->isTurning());
        QVERIFY(!clock.isSubscribed(button));
        // The clock is now at 180°, the button still at the 90° it had when its window lost the
        // front.
        clock.setTimeOverride(2.25);
        QCOMPARE(button->currentAngle(), 90.0);
        const QImage standing = button->grab().toImage();
        clock.setTimeOverride(3.375);
        QCOMPARE(button->grab().toImage(), standing);

        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTRY_VERIFY(button->isTurning());
        // 3.375 / 4.5 × 360 = 270: the button jumps to the clock's angle and does not resume from
        // 90°.
        QCOMPARE(button->currentAngle(), 270.0);

        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        TovanMotionPreference::shared().setOverride(true);
        // Reduce motion outranks the angle kept for a background window.
        QCOMPARE(button->currentAngle(), 0.0);
        TovanMotionPreference::shared().setOverride(false);
        QVERIFY(!button->isTurning());
        // Lifting reduce motion in the background brings back an angle without starting the turn.
        // The clock was not moved since, so 270° is both where the button stood and where the
        // clock is.
        QCOMPARE(button->currentAngle(), 270.0);
    }

    void stillRingShowsTheBeamHeadsAtTheirStart()
    {
        TovanMotionPreference::shared().setOverride(true);
        TovanPalette::apply(ColorScheme::dark);
        BorderBeamButton button(QStringLiteral("Go"));
        button.setPalette(TovanPalette::palette(ColorScheme::dark));
        const QImage image = button.grab().toImage();
        // Set back before the checks, since a failing QVERIFY2 leaves the function and cleanup()
        // does not touch the scheme.
        TovanPalette::apply(ColorScheme::light);
        // Location 0.366 sits at about 132° clockwise from +x: the bottom edge left of centre.
        const QColor head = image.pixelColor(image.width() * 42 / 130, image.height() - 1);
        // On a 130 × 52 button x = 101 is (36, 26) from the centre, about 36° or location 0.1,
        // well away from both heads at 0.366 and 0.866. Scaling by the image width keeps the spot
        // right at other pixel ratios.
        const QColor base = image.pixelColor(image.width() * 101 / 130, image.height() - 1);
        QVERIFY2(head.lightnessF() > base.lightnessF() + 0.2,
                 qPrintable(QStringLiteral("%1 vs %2").arg(head.name(), base.name())));
    }

    void frameIndex_data()
    {
        QTest::addColumn<double>("degrees");
        QTest::addColumn<int>("index");
        const int frames = BorderBeamButton::kFramesPerTurn;
        QTest::newRow("start") << 0.0 << 0;
        // Just under the boundary still counts as frame 0, so the index rounds down and not to the
        // nearest frame.
        QTest::newRow("just before the second frame") << 360.0 / frames - 1e-6 << 0;
        QTest::newRow("second frame") << 360.0 / frames << 1;
        QTest::newRow("half a turn") << 180.0 << frames / 2;
        QTest::newRow("last frame") << 359.999 << frames - 1;
        QTest::newRow("a full turn wraps") << 360.0 << 0;
        // One frame before zero is the last frame; a plain remainder would stay negative and give
        // no valid index.
        QTest::newRow("below zero wraps") << -360.0 / frames << frames - 1;
    }
    void frameIndex()
    {
        QFETCH(double, degrees);
        QFETCH(int, index);
        QCOMPARE(BorderBeamButton::frameIndex(degrees), index);
    }

    // The kept frame is the button as drawn directly at that frame's angle, in both schemes and at
    // a later turn; the frames are let go when the button hides.
    void keptFramesMatchTheDirectDrawing_data()
    {
        QTest::addColumn<ColorScheme>("scheme");
        QTest::newRow("light") << ColorScheme::light;
        QTest::newRow("dark") << ColorScheme::dark;
    }
    void keptFramesMatchTheDirectDrawing()
    {
        QFETCH(ColorScheme, scheme);
        TovanMotionPreference::shared().setOverride(false);
        // The extra 1e-4 s moves the time just past the start of frame 37, so rounding in the
        // division can't drop it into frame 36.
        const double frameTime = 37 * BorderBeamButton::kDuration / BorderBeamButton::kFramesPerTurn + 1e-4;
        TovanAnimationClock::shared().setTimeOverride(BorderBeamButton::kDuration * 3 + frameTime);
        QWidget window;
        window.setPalette(TovanPalette::palette(scheme));
        auto* button = new BorderBeamButton(QStringLiteral("Upload"), QColor(194, 51, 46), QColor(Qt::white), &window);
        window.resize(200, 80);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QImage shown = button->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(BorderBeamButton::frameIndex(button->currentAngle()), 37);
        // grab() draws the window colour behind the button's transparent corners.
        QImage direct(shown.size(), QImage::Format_ARGB32_Premultiplied);
        direct.fill(button->palette().color(QPalette::Window));
        {
            QPainter painter(&direct);
            // Drawn at the frame's own angle, not at currentAngle(), which is slightly further on
            // because of the 1e-4 s and could differ in some pixels.
            painter.drawImage(0, 0, button->paintDirect(BorderBeamButton::frameAngle(37)));
        }
        QCOMPARE(shown, direct);
        QVERIFY(button->keptFrameCount() >= 1);
        window.hide();
        QCOMPARE(button->keptFrameCount(), 0);
    }

    void pointingHandFollowsTheWidget()
    {
        QWidget a, b;
        auto* target = new QWidget(&a);
        applyPointingHandCursor(target);
        QCOMPARE(target->cursor().shape(), Qt::PointingHandCursor);
        target->resize(300, 40);
        target->setParent(&b);
        QCOMPARE(target->cursor().shape(), Qt::PointingHandCursor);
        // The hand belongs to the target alone: its new parent keeps the arrow.
        QCOMPARE(b.cursor().shape(), Qt::ArrowCursor);
    }

    void subtleHoverBrightensAndDims()
    {
        SubtleHoverButton button(QStringLiteral("See all"), QStringLiteral("arrow.right"));
        QCOMPARE(button.currentForeground(), TovanPalette::secondaryLabel());
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QCoreApplication::sendEvent(&button, &enter);
        QVERIFY(button.isHovered());
        // Polled, so the test holds whether the progress is animated or jumps.
        QTRY_COMPARE(button.hoverProgress(), 1.0);
        // Compared as rgba because QColor's own equality also looks at the colour spec and the
        // 16-bit channels.
        QCOMPARE(button.currentForeground().rgba(), TovanPalette::label().rgba());
        QCOMPARE(button.currentOpacity(), 1.0);
        button.setDown(true);
        QCOMPARE(button.currentOpacity(), 0.72);
        // The button is still down when the pointer leaves; the hover has to fade all the same.
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&button, &leave);
        QTRY_COMPARE(button.hoverProgress(), 0.0);
    }
};

TOVAN_TEST(ButtonStylesTest)
#include "tst_ButtonStyles.moc"
