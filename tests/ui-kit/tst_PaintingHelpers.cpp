/*
 * Checks the painting helpers by numbers: colours against known Oklab values, outlines by asking a
 * QPainterPath which points it holds, and gradients and marks by painting into a QImage and
 * reading pixels back. Tolerances are used where a result is rounded to colour channels or a curve
 * is only close to a circle. The tests share no state, so they can run in any order.
 */
#include "TestRegistry.h"

#include "ui-kit/AngularGradient.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/OklabColor.h"
#include "ui-kit/ReviewOrb.h"
#include "ui-kit/TovanLeafMark.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <cmath>

using namespace tovan;
using namespace tovan::kit;

class PaintingHelpersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void oklabKnownValues_data()
    {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<double>("L");
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        // Greys carry no colour, so a and b are 0 and only L moves, from 0 for black to 1 for
        // white.
        QTest::newRow("white") << QColor(255, 255, 255) << 1.0 << 0.0 << 0.0;
        QTest::newRow("black") << QColor(0, 0, 0) << 0.0 << 0.0 << 0.0;
        QTest::newRow("red") << QColor(255, 0, 0) << 0.62796 << 0.22486 << 0.12585;
        QTest::newRow("blue") << QColor(0, 0, 255) << 0.45201 << -0.03246 << -0.31153;
    }
    void oklabKnownValues()
    {
        QFETCH(QColor, colour);
        QFETCH(double, L);
        QFETCH(double, a);
        QFETCH(double, b);
        const Oklab lab = toOklab(colour);
        QVERIFY2(qAbs(lab.L - L) < 1e-3 && qAbs(lab.a - a) < 1e-3 && qAbs(lab.b - b) < 1e-3,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(lab.L).arg(lab.a).arg(lab.b)));
        // The way back has to land on the very same 8-bit channels, not merely close to them.
        const QColor back = fromOklab(lab);
        QCOMPARE(back.red(), colour.red());
        QCOMPARE(back.green(), colour.green());
        QCOMPARE(back.blue(), colour.blue());
    }

    void oklabMixEnds()
    {
        const QColor c(0x2563EB);
        QCOMPARE(mixOklab(c, Qt::white, 0).rgb(), c.rgb());
        QCOMPARE(mixOklab(c, Qt::white, 1).rgb(), QColor(Qt::white).rgb());
        // Half-way from black to white is perceptual mid-grey (L 0.5), not sRGB 128.
        const QColor mid = mixOklab(Qt::black, Qt::white, 0.5);
        QVERIFY(qAbs(toOklab(mid).L - 0.5) < 0.005);
        // L 0.5 cubed is a linear 0.125, which sRGB encodes as about 0.389, or 99 of 255.
        QVERIFY(mid.red() < 128 && mid.red() > 90);
        QColor transparent = c;
        transparent.setAlphaF(0);
        // Alpha is mixed too: a quarter of the way from 0 to 1 is 0.25.
        QVERIFY(qAbs(mixOklab(transparent, c, 0.25).alphaF() - 0.25) < 0.01);
    }

    void angularGradientRunsClockwise_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("screenAngle"); // clockwise from +x
        QTest::addColumn<double>("location");
        // Taken at 2 degrees rather than 0 because the seam lies at 0, where the black end meets
        // the white one.
        QTest::newRow("right, start 0") << 0.0 << 2.0 << 2.0 / 360;
        QTest::newRow("below, start 0") << 0.0 << 90.0 << 0.25;
        QTest::newRow("left, start 0") << 0.0 << 180.0 << 0.5;
        QTest::newRow("above, start 0") << 0.0 << 270.0 << 0.75;
        QTest::newRow("below, start 90") << 90.0 << 100.0 << 10.0 / 360;
        // The location is the screen angle less the start, wrapped into one turn: 0 - 90 = -90,
        // which is 270 of 360, or 0.75.
        QTest::newRow("right, start 90") << 90.0 << 0.0 << 0.75;
        QTest::newRow("above, start -45") << -45.0 << 270.0 << 315.0 / 360;
    }
    void angularGradientRunsClockwise()
    {
        QFETCH(double, start);
        QFETCH(double, screenAngle);
        QFETCH(double, location);
        // An odd side gives the image a middle pixel, whose centre is at 100.5.
        QImage image(201, 201, QImage::Format_ARGB32);
        // A new QImage holds undefined pixels until it is filled.
        image.fill(Qt::transparent);
        {
            // The inner scope ends the painter before the pixels are read.
            QPainter p(&image);
            p.fillRect(image.rect(), angularGradient(QPointF(100.5, 100.5), start,
                                                     {{0.0, QColor(0, 0, 0)}, {1.0, QColor(255, 255, 255)}}));
        }
        const double radians = screenAngle * M_PI / 180;
        // Image y grows downwards, so adding the sine turns clockwise on screen: 90 degrees gives
        // pixel (100, 180), straight below the centre.
        const QPoint sample(int(100.5 + 80 * std::cos(radians)), int(100.5 + 80 * std::sin(radians)));
        // The ramp runs from black at 0 to white at 1, so the grey read back is itself the
        // location along the gradient.
        const double grey = qGray(image.pixel(sample)) / 255.0;
        const double expected = std::fmod(location + 1.0, 1.0);
        QVERIFY2(qAbs(grey - expected) < 0.03, qPrintable(QStringLiteral("grey %1 expected %2").arg(grey).arg(expected)));
        // Half a pixel is added to measure from the pixel's centre. The second form accepts an
        // answer just short of a full turn: 359 for an angle of 0 is 1 degree off, not 359.
        QVERIFY(qAbs(clockwiseAngle(QPointF(100.5, 100.5), QPointF(sample) + QPointF(0.5, 0.5)) - screenAngle) < 2.0
                || qAbs(clockwiseAngle(QPointF(100.5, 100.5), QPointF(sample) + QPointF(0.5, 0.5)) - screenAngle - 360) < 2.0);
    }

    void continuousRoundedRect_data()
    {
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<double>("radius");
        QTest::newRow("tile 42") << QRectF(0, 0, 42, 42) << 0.24 * 42;
        QTest::newRow("card") << QRectF(10, 20, 700, 300) << 28.0;
        // Two corners of 18 use 36 of the 40 units of a side, leaving only 4 between them.
        QTest::newRow("radius larger than run-in room") << QRectF(0, 0, 40, 40) << 18.0;
    }
    void continuousRoundedRect()
    {
        QFETCH(QRectF, rect);
        QFETCH(double, radius);
        // The namespace is needed: inside this class the bare name finds the test method, which
        // hides the free function.
        const QPainterPath path = kit::continuousRoundedRect(rect, radius);
        QVERIFY(qAbs(path.boundingRect().width() - rect.width()) < 1e-6);
        QVERIFY(qAbs(path.boundingRect().height() - rect.height()) < 1e-6);
        QVERIFY(path.contains(rect.center()));
        // Half a unit in from the corner is cut away, while half a unit below the middle of the
        // top edge is still filled.
        QVERIFY(!path.contains(rect.topLeft() + QPointF(0.5, 0.5)));
        QVERIFY(path.contains(QPointF(rect.center().x(), rect.top() + 0.5)));
        // The corner is cut about as deep as a circular corner of the same radius (within 15 %).
        const double circularInset = radius * (1 - std::sqrt(0.5));
        // Walks in along the diagonal by 0.01 until the outline holds the point; the bound on the
        // radius ends the walk if it never does. For radius 28 a circular corner starts at 28 *
        // 0.2929 = 8.2, and the result may differ from that by up to 4.25.
        double inset = 0;
        while (!path.contains(rect.topLeft() + QPointF(inset, inset)) && inset < radius)
            inset += 0.01;
        QVERIFY2(qAbs(inset - circularInset) < 0.15 * radius + 0.05,
                 qPrintable(QStringLiteral("inset %1 circular %2").arg(inset).arg(circularInset)));
    }

    void capsuleForLargeRadius()
    {
        // The radius is far over half the height, so the ends have to become half circles of
        // radius 25. Seen from (25, 25), the point (3, 3) is 31.1 away and outside, and (1, 25) is
        // 24 away and inside.
        const QPainterPath path = kit::continuousRoundedRect(QRectF(0, 0, 216, 50), 100);
        QVERIFY(path.contains(QPointF(25, 25)));
        QVERIFY(!path.contains(QPointF(3, 3)));
        QVERIFY(path.contains(QPointF(1, 25)));
    }

    void sparkleVertices_data()
    {
        QTest::addColumn<QRectF>("rect");
        QTest::newRow("square") << QRectF(0, 0, 30, 30);
        QTest::newRow("stretched") << QRectF(10, 5, 40, 20);
    }
    void sparkleVertices()
    {
        QFETCH(QRectF, rect);
        const QPainterPath star = ReviewSparkle::path(rect);
        const QPointF c = rect.center();
        // The inner points lie 12 % of the width and height from the centre, so they stretch with
        // the rectangle. For the second row the centre is (30, 15) and the offsets are 4.8 and
        // 2.4, which puts the first inner point at (34.8, 12.6).
        const double ix = 0.12 * rect.width(), iy = 0.12 * rect.height();
        const QList<QPointF> expected = {{c.x(), rect.top()}, {c.x() + ix, c.y() - iy}, {rect.right(), c.y()},
                                         {c.x() + ix, c.y() + iy}, {c.x(), rect.bottom()}, {c.x() - ix, c.y() + iy},
                                         {rect.left(), c.y()}, {c.x() - ix, c.y() - iy}};
        QCOMPARE(star.elementCount(), 9); // eight vertices and the closing point
        for (int i = 0; i < 8; ++i)
            QCOMPARE(QPointF(star.elementAt(i)), expected[i]);
    }

    void orbMeasuresKeepTheirFloors_data()
    {
        QTest::addColumn<double>("size");
        QTest::addColumn<double>("rim");
        QTest::addColumn<double>("radius");
        QTest::addColumn<double>("offset");
        QTest::newRow("100") << 100.0 << 7.9 << 21.0 << 5.0;
        // Scaled down from the row for 100, the rim would be 0.948 and the offset 0.6, so both
        // stop at 1; the radius, 2.52, is still above it. At size 4 the radius would be 0.84 and
        // stops at 1 as well.
        QTest::newRow("12") << 12.0 << 1.0 << 2.52 << 1.0;
        QTest::newRow("4") << 4.0 << 1.0 << 1.0 << 1.0;
    }
    void orbMeasuresKeepTheirFloors()
    {
        QFETCH(double, size);
        QFETCH(double, rim);
        QFETCH(double, radius);
        QFETCH(double, offset);
        QVERIFY(qAbs(ReviewOrb::rimWidth(size) - rim) < 1e-9);
        QVERIFY(qAbs(ReviewOrb::shadowRadius(size) - radius) < 1e-9);
        QVERIFY(qAbs(ReviewOrb::shadowOffset(size) - offset) < 1e-9);
    }

    void leafMarkScalesWithItsFrame()
    {
        const QPainterPath body = TovanLeafMark::bodyPath();
        QCOMPARE(QPointF(body.elementAt(0)), QPointF(51, 5));
        // At 100 pixels a side, one pixel is one design unit; the small image is a fifth of that.
        QImage big(100, 100, QImage::Format_ARGB32), small(20, 20, QImage::Format_ARGB32);
        big.fill(Qt::transparent);
        small.fill(Qt::transparent);
        {
            QPainter p(&big);
            TovanLeafMark::paint(p, big.rect());
            QPainter q(&small);
            TovanLeafMark::paint(q, small.rect());
        }
        // Inside the body (design (30, 50)), outside it (design (90, 10)), on the fold (design (60, 60)).
        QCOMPARE(big.pixel(30, 50), QColor::fromRgbF(0.12f, 0.31f, 0.21f).rgb());
        // The image began transparent, so alpha 0 means that nothing was painted here.
        QCOMPARE(big.pixelColor(90, 10).alpha(), 0);
        QCOMPARE(big.pixel(62, 60), QColor::fromRgbF(0.08f, 0.23f, 0.15f).rgb());
        // The same design points divided by five: (30, 50) becomes (6, 10), and (90, 10) becomes
        // (18, 2).
        QCOMPARE(small.pixel(6, 10), QColor::fromRgbF(0.12f, 0.31f, 0.21f).rgb());
        QCOMPARE(small.pixelColor(18, 2).alpha(), 0);
    }
};

TOVAN_TEST(PaintingHelpersTest)
#include "tst_PaintingHelpers.moc"
