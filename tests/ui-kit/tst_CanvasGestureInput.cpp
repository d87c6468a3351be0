/*
 * Checks how wheel and mouse input on the canvas becomes pan, zoom and deselect calls, and where
 * the dotted background puts its dots. Events are fed to a real CanvasGestureInput whose callbacks
 * write into a GestureRecorder, so a test compares the recorded calls with what went in. The
 * delta, modifier and first-dot rules are static functions tested from tables. Painting is checked
 * by reading single pixels of an image, on and between the expected dots.
 */
#include "TestRegistry.h"

#include "ui-kit/CanvasDottedBackground.h"
#include "ui-kit/CanvasGestureInput.h"
#include "ui-kit/TovanPalette.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <cmath>

using namespace tovan;

namespace tst_canvasgestureinput {

// The callbacks capture this, so a recorder must stay where it was built: the input of a copy
// would go on writing into the first one's lists.
struct GestureRecorder {
    CanvasGestureInput input;
    QList<QSizeF> pans;
    QList<std::pair<double, QPointF>> zooms;
    int deselects = 0;
    GestureRecorder()
    {
        input.pan = [this](QSizeF d) { pans.append(d); };
        input.zoom = [this](double f, QPointF a) { zooms.append({f, a}); };
        input.deselect = [this] { ++deselects; };
    }
    QSizeF panTotal() const
    {
        QSizeF total(0, 0);
        for (const QSizeF& p : pans)
            total += p;
        return total;
    }
};

} // namespace tst_canvasgestureinput

using tst_canvasgestureinput::GestureRecorder;

class CanvasGestureInputTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void wheelDelta_data()
    {
        QTest::addColumn<QPoint>("pixel");
        QTest::addColumn<QPoint>("angle");
        QTest::addColumn<bool>("forZoom");
        QTest::addColumn<QPointF>("delta");
        // Twenty points per scroll line. The line count is a system setting and is read at run
        // time; with 3 lines a notch is 60 points.
        const double notch = QApplication::wheelScrollLines() * 20.0;
        // When both deltas are present the pixel one wins and the angle is ignored.
        QTest::newRow("pixels as reported") << QPoint(4, -6) << QPoint(30, -45) << false << QPointF(4, -6);
        QTest::newRow("one notch pans by the scroll distance") << QPoint() << QPoint(0, 120) << false << QPointF(0, notch);
        QTest::newRow("half a notch") << QPoint() << QPoint(-60, 0) << false << QPointF(-notch / 2, 0);
        // Qt reports wheel angles in eighths of a degree: −120 / 8 = −15.
        QTest::newRow("one notch zooms by its degrees") << QPoint() << QPoint(0, -120) << true << QPointF(0, -15);
        QTest::newRow("pixels zoom as reported") << QPoint(0, 10) << QPoint(0, 120) << true << QPointF(0, 10);
    }
    void wheelDelta()
    {
        QFETCH(QPoint, pixel);
        QFETCH(QPoint, angle);
        QFETCH(bool, forZoom);
        QFETCH(QPointF, delta);
        QCOMPARE(CanvasGestureInput::wheelDelta(pixel, angle, forZoom), delta);
    }

    void wheelZoom_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("zooms");
        QTest::newRow("none") << int(Qt::NoModifier) << false;
        QTest::newRow("Ctrl") << int(Qt::ControlModifier) << true;
        QTest::newRow("Meta") << int(Qt::MetaModifier) << true;
        QTest::newRow("both") << int(Qt::ControlModifier | Qt::MetaModifier) << true;
        QTest::newRow("Shift") << int(Qt::ShiftModifier) << false;
        QTest::newRow("Alt") << int(Qt::AltModifier) << false;
    }
    void wheelZoom()
    {
        QFETCH(int, modifiers);
        QFETCH(bool, zooms);
        QCOMPARE(CanvasGestureInput::wheelZooms(Qt::KeyboardModifiers(modifiers)), zooms);
        // 0.8869 and 1.1275 multiply to 1, so scrolling by 10 and back returns to the same zoom.
        // Both fit exp(−0.012 × delta): a positive delta shrinks, a negative one enlarges.
        QVERIFY(qAbs(CanvasGestureInput::wheelZoomFactor(10) - 0.8869) < 1e-4);
        QVERIFY(qAbs(CanvasGestureInput::wheelZoomFactor(-10) - 1.1275) < 1e-4);
        QCOMPARE(CanvasGestureInput::wheelZoomFactor(0), 1.0); // a horizontal-only wheel
    }

    void wheelEventsStopHere()
    {
        GestureRecorder r;
        QWheelEvent pan(QPointF(5, 5), QPointF(5, 5), QPoint(4, -6), QPoint(), Qt::NoButton, Qt::NoModifier,
                        Qt::ScrollUpdate, false);
        // A new event starts out accepted; without this the isAccepted() check would pass even if
        // wheel() did nothing.
        pan.ignore();
        QVERIFY(r.input.wheel(&pan));
        QVERIFY(pan.isAccepted());
        // The sign is turned round: a wheel delta of (4, −6) is recorded as a pan of (−4, 6).
        QCOMPARE(r.pans, QList<QSizeF>{QSizeF(-4, 6)});
        // Ctrl with a purely horizontal delta still takes the zoom path: one call, factor 1 as the
        // vertical part is 0, anchored at the event's position.
        QWheelEvent zoom(QPointF(30, 40), QPointF(30, 40), QPoint(25, 0), QPoint(), Qt::NoButton, Qt::ControlModifier,
                         Qt::ScrollUpdate, false);
        r.input.wheel(&zoom);
        QCOMPARE(r.zooms.size(), 1);
        QCOMPARE(r.zooms[0].first, 1.0);
        QCOMPARE(r.zooms[0].second, QPointF(30, 40));
        // Without handlers nothing happens.
        CanvasGestureInput bare;
        // The event is claimed even when no callback is set.
        QVERIFY(bare.wheel(&pan));
    }

    void pressDragRelease()
    {
        GestureRecorder r;
        // A click without movement deselects once.
        r.input.press({10, 10}, nullptr);
        r.input.release();
        QCOMPARE(r.deselects, 1);
        QVERIFY(r.pans.isEmpty());
        // A fraction of a point is a drag: it pans by that fraction and does not deselect.
        r.input.press({10, 10}, nullptr);
        r.input.move({10.25, 10});
        r.input.release();
        QCOMPARE(r.deselects, 1);
        QCOMPARE(r.pans, QList<QSizeF>{QSizeF(0.25, 0)});
        // 30 to the right and 10 up, in steps: the pans add up.
        r.pans.clear();
        r.input.press({0, 0}, nullptr);
        // Each pan is the step from the previous position: (7, −1), (11, −5), (12, −4), together
        // (30, −10). Measured from the press point instead, they would add up to (55, −17).
        for (const QPointF p : {QPointF(7, -1), QPointF(18, -6), QPointF(30, -10)})
            r.input.move(p);
        r.input.release();
        QCOMPARE(r.panTotal(), QSizeF(30, -10));
        QCOMPARE(r.pans.size(), 3);
        QVERIFY(!r.input.isPressed());
        // Still the one deselect of the first click; neither drag added another.
        QCOMPARE(r.deselects, 1);
    }

    void pressTakesFocusAndSetsCursor()
    {
        QWidget target;
        target.setFocusPolicy(Qt::StrongFocus);
        GestureRecorder r;
        r.input.press({1, 1}, &target, &target);
        QCOMPARE(target.cursor().shape(), Qt::ClosedHandCursor);
        r.input.release(&target);
        // Releasing leaves the open hand, not the arrow the widget began with.
        QCOMPARE(target.cursor().shape(), Qt::OpenHandCursor);
    }

    void firstDot_data()
    {
        QTest::addColumn<QPointF>("offset");
        QTest::addColumn<double>("spacing");
        QTest::addColumn<std::optional<QPointF>>("first");
        // The remainder keeps its sign: −20 gives −4 and 35 gives 3 for a spacing of 16. The first
        // dot may thus lie left of or above the area, by less than one spacing.
        QTest::newRow("negative x, positive y") << QPointF(-20, 35) << 16.0 << std::optional(QPointF(-4, 3));
        // −32 is two whole spacings; its negative zero compares equal to 0.
        QTest::newRow("a whole spacing repeats") << QPointF(16, -32) << 16.0 << std::optional(QPointF(0, -0.0));
        // A step of zero or less could never carry a loop across the area, so no starting dot is
        // given.
        QTest::newRow("zero spacing draws nothing") << QPointF(0, 0) << 0.0 << std::optional<QPointF>();
        QTest::newRow("negative spacing") << QPointF(0, 0) << -16.0 << std::optional<QPointF>();
        QTest::newRow("infinite spacing") << QPointF(0, 0) << qInf() << std::optional<QPointF>();
        QTest::newRow("non-finite offset") << QPointF(qQNaN(), 0) << 16.0 << std::optional<QPointF>();
        QTest::newRow("infinite offset") << QPointF(0, qInf()) << 16.0 << std::optional<QPointF>();
        // 150 is less than one spacing of 160 and stays as it is, beyond the 100 wide area that
        // firstDot() passes.
        QTest::newRow("first column past the width") << QPointF(150, 0) << 160.0 << std::optional<QPointF>();
    }
    void firstDot()
    {
        QFETCH(QPointF, offset);
        QFETCH(double, spacing);
        QFETCH(std::optional<QPointF>, first);
        QCOMPARE(CanvasDottedBackground::firstDot(offset, spacing, QSizeF(100, 100)), first);
    }

    void dotsPaintOnTheGrid()
    {
        TovanPalette::apply(ColorScheme::light);
        QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        CanvasDottedBackground dots;
        {
            // The block ends the painter before the pixels are read.
            QPainter p(&image);
            dots.paint(&p, QSizeF(64, 64), QPointF(-20, 35), 16);
        }
        // Dots at x = −4 + 16k, y = 3 + 16k: (12, 3) carries one, the strip above y = 3 none.
        QVERIFY(qAlpha(image.pixel(12, 3)) > 0);
        // One spacing right of and below the dot at (12, 3).
        QVERIFY(qAlpha(image.pixel(28, 19)) > 0);
        QCOMPARE(qAlpha(image.pixel(12, 1)), 0);
        // Midway between the columns at 12 and 28 and near the middle of the rows at 3 and 19.
        QCOMPARE(qAlpha(image.pixel(20, 10)), 0);
        // With a background the whole area is covered, the dot-free strips too, and the dots sit where
        // they did.
        QImage filled(64, 64, QImage::Format_ARGB32_Premultiplied);
        filled.fill(Qt::transparent);
        {
            QPainter p(&filled);
            dots.paint(&p, QSizeF(64, 64), QPointF(-20, 35), 16, QColor(Qt::white));
        }
        QCOMPARE(QColor(filled.pixel(12, 1)), QColor(Qt::white));
        // The last pixel lies 3 right of the column at 60 and 4 above the row at 67, so it shows
        // the background reaching the corner.
        QCOMPARE(QColor(filled.pixel(63, 63)), QColor(Qt::white));
        QVERIFY(QColor(filled.pixel(12, 3)) != QColor(Qt::white));
        // A spacing of zero paints nothing and returns.
        QImage blank(16, 16, QImage::Format_ARGB32_Premultiplied);
        blank.fill(Qt::transparent);
        {
            QPainter p(&blank);
            dots.paint(&p, QSizeF(16, 16), QPointF(0, 0), 0);
        }
        // With a zero offset this is where the first dot would sit if anything were drawn.
        QCOMPARE(blank.pixel(0, 0), 0u);
    }
};

TOVAN_TEST(CanvasGestureInputTest)
#include "tst_CanvasGestureInput.moc"
