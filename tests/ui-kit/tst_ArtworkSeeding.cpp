/*
 * Checks that the artwork of workspaces and notebooks is derived from nothing but a QUuid, and
 * that its cached picture agrees with live drawing. Each id becomes sixteen seed bytes, and the
 * table-driven tests fix which palette, geometry and symbol those bytes lead to, so a change in
 * the derivation shows up as a failed row. Later tests cover the view's hover, activation and
 * reduced-motion states. The last one renders the emblem both ways and compares pixels, which
 * needs the view to be at rest first.
 */
#include "TestRegistry.h"

#include "ui-kit/ArtworkSeed.h"
#include "ui-kit/NotebookArtwork.h"
#include "ui-kit/OklabColor.h"
#include "ui-kit/WorkspaceOrbitArtwork.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <memory>

using namespace tovan;

// Lets the two list types serve as column types in the data tables below and be read back by
// QFETCH.
Q_DECLARE_METATYPE(QList<double>)
Q_DECLARE_METATYPE(QList<int>)

class ArtworkSeedingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The bytes must come in the order the hex digits are read: the group 1f010cff gives 1F 01 0C
    // FF. Copying the first field as a native integer would put FF first on a little-endian
    // machine and change the artwork there. The second id differs only in letter case.
    void seedBytesFollowTheTextForm()
    {
        const QUuid id = QUuid::fromString(QStringLiteral("1f010cff-0600-4a0b-8c0d-0e0f10111213"));
        const auto b = artworkSeedBytes(id);
        const std::array<std::uint8_t, 16> expected{0x1F, 0x01, 0x0C, 0xFF, 0x06, 0x00, 0x4A, 0x0B,
                                                    0x8C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13};
        QCOMPARE(b, expected);
        // Same id, same bytes: nothing but the id enters.
        QCOMPARE(artworkSeedBytes(QUuid::fromString(QStringLiteral("1F010CFF-0600-4A0B-8C0D-0E0F10111213"))), expected);
    }

    // The expected values follow single bytes of the id. In "mixed bytes" byte 0 is 0xa3 = 163,
    // and 163 % 16 = 3 is the palette; byte 1 is even, so there are three rings; byte 2 is 197,
    // and 197 % 13 = 2 goes on top of a sweep of 66; byte 3 is 214, and 214 / 255 of a turn is the
    // first start; byte 4 is 231, and 231 % 7 = 0 leaves the core at 0.14.
    void orbitParameters_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("palette");
        QTest::addColumn<int>("rings");
        QTest::addColumn<double>("sweep");
        QTest::addColumn<QList<double>>("starts");
        QTest::addColumn<QList<int>>("colours");
        QTest::addColumn<double>("core");

        QTest::newRow("nil id") << "00000000-0000-0000-0000-000000000000" << 0 << 3 << 66.0
                                << QList<double>{0, 120, 240} << QList<int>{0, 1, 2} << 0.14;
        // Byte 3 is 0xff, so the offset is 255 / 255 * 360 = 360. The starts are expected
        // unwrapped, running on to 630 instead of being folded back below 360. The fourth ring
        // takes colour 0 again because a palette has three ring colours.
        QTest::newRow("four rings, full-turn offset") << "1f010cff-0600-0000-0000-000000000000" << 15 << 4 << 62.0
                                                      << QList<double>{360, 450, 540, 630} << QList<int>{0, 1, 2, 0} << 0.20;
        QTest::newRow("mixed bytes") << "a3b4c5d6-e7f8-0912-3456-789abcdef012" << 3 << 3 << 68.0
                                     << QList<double>{214.0 / 255 * 360, 214.0 / 255 * 360 + 120, 214.0 / 255 * 360 + 240}
                                     << QList<int>{0, 1, 2} << 0.14;
        QTest::newRow("largest sweep, mid core") << "07ff0c80-0300-0000-0000-000000000000" << 7 << 4 << 62.0
                                                 << QList<double>{128.0 / 255 * 360, 128.0 / 255 * 360 + 90,
                                                                  128.0 / 255 * 360 + 180, 128.0 / 255 * 360 + 270}
                                                 << QList<int>{0, 1, 2, 0} << 0.17;
        // Byte 2 is 12, the highest remainder of 13, which gives 66 + 12 = 78 with three rings.
        // The same byte gives 62 in the rows with four rings, whose starts are only 90 degrees
        // apart. Byte 4 is 13, and 13 % 7 = 6 makes the core 0.20.
        QTest::newRow("three rings, sweep 78") << "10020c00-0d00-0000-0000-000000000000" << 0 << 3 << 78.0
                                               << QList<double>{0, 120, 240} << QList<int>{0, 1, 2} << 0.20;
    }
    void orbitParameters()
    {
        QFETCH(QString, id);
        QFETCH(int, palette);
        QFETCH(int, rings);
        QFETCH(double, sweep);
        QFETCH(QList<double>, starts);
        QFETCH(QList<int>, colours);
        QFETCH(double, core);
        const auto p = WorkspaceOrbitParameters::forId(QUuid::fromString(id));
        QCOMPARE(p.paletteIndex, palette);
        QCOMPARE(p.ringCount, rings);
        QCOMPARE(p.sweep, sweep);
        // Sizes are compared first because the loop indexes p.starts by the expected length.
        QCOMPARE(p.starts.size(), starts.size());
        for (int i = 0; i < starts.size(); ++i)
            QVERIFY2(qAbs(p.starts[i] - starts[i]) < 1e-9, qPrintable(QString::number(p.starts[i])));
        QCOMPARE(p.ringColorIndexes, colours);
        QVERIFY(qAbs(p.coreDiameterFraction - core) < 1e-12);
    }

    // The table needs 16 entries to match the palette indexes 0 to 15 used above. Spot checks at
    // the first, last and an inner entry catch a reordered table, which would recolour existing
    // workspaces.
    void orbitPaletteTable()
    {
        const auto& palettes = WorkspaceOrbitPalette::palettes();
        QCOMPARE(palettes.size(), 16);
        for (const auto& p : palettes)
            QCOMPARE(p.ringColors.size(), 3);
        QCOMPARE(palettes[0].background, QColor(255, 244, 210));
        QCOMPARE(palettes[15].core, QColor(185, 74, 119));
        QCOMPARE(palettes[10].ringColors[1], QColor(127, 99, 196));
    }

    // In a square of side 100 the centre is (50, 50) and the radius 28.5, so an arc from 0 over 90
    // degrees goes from (78.5, 50) to (50, 78.5).
    void orbitArcRunsClockwiseOnTheSharedCircle()
    {
        const QRectF square(0, 0, 100, 100);
        const QPainterPath arc = WorkspaceOrbitArc{0, 90}.path(square);
        // Starts on +x, ends straight below the centre (y grows downward).
        QVERIFY(QLineF(arc.pointAtPercent(0), QPointF(78.5, 50)).length() < 0.01);
        QVERIFY(QLineF(arc.pointAtPercent(1), QPointF(50, 78.5)).length() < 0.01);
        // A non-square rectangle uses its shorter side.
        const QPainterPath wide = WorkspaceOrbitArc{180, 10}.path(QRectF(0, 0, 200, 100));
        // The shorter side is 100, so the radius stays 28.5 while the centre moves to (100, 50). A
        // start of 180 degrees therefore lies at x = 71.5.
        QVERIFY(QLineF(wide.pointAtPercent(0), QPointF(100 - 28.5, 50)).length() < 0.01);
    }

    // Here byte 0 is taken modulo 32: 0x21 = 33 gives palette 1 and 0xff gives 31. An even byte 1
    // expects reversed, an odd one the table order. The symbol follows byte 9, the second byte of
    // the fourth group, as in 0x0a for the grid glyph and 0xff for the leaf.
    void notebookParameters_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("palette");
        QTest::addColumn<bool>("reversed");
        QTest::addColumn<QColor>("base");
        QTest::addColumn<QString>("symbol");

        QTest::newRow("nil id") << "00000000-0000-0000-0000-000000000000" << 0 << true << QColor(0x7C3AED) << "doc.text";
        QTest::newRow("table order") << "21010000-0000-0000-0000-000000000000" << 1 << false << QColor(0x1D4ED8) << "doc.text";
        QTest::newRow("grid glyph") << "00000000-0000-0000-000a-000000000000" << 0 << true << QColor(0x7C3AED)
                                    << "square.grid.2x2.fill";
        QTest::newRow("mixed bytes") << "a3b4c5d6-e7f8-0912-3456-789abcdef012" << 3 << true << QColor(0x6366F1)
                                     << "point.3.connected.trianglepath.dotted";
        QTest::newRow("last palette, leaf") << "ff030000-0000-0000-00ff-000000000000" << 31 << false << QColor(0x115E59)
                                            << "leaf.fill";
    }
    void notebookParameters()
    {
        QFETCH(QString, id);
        QFETCH(int, palette);
        QFETCH(bool, reversed);
        QFETCH(QColor, base);
        QFETCH(QString, symbol);
        const auto p = NotebookArtworkParameters::forId(QUuid::fromString(id));
        QCOMPARE(p.paletteIndex, palette);
        QCOMPARE(p.reversed, reversed);
        QCOMPARE(p.base, base);
        QCOMPARE(p.symbolName, symbol);
        // deep is the base 32 % of the way to black in OKLab: lightness scales by 0.68.
        QVERIFY(qAbs(kit::toOklab(p.deep).L - 0.68 * kit::toOklab(p.base).L) < 0.01);
    }

    // The sizes 32 and 8 bound what the seed can select, so changing either would give existing
    // ids different artwork. For the nil id the first palette colour is also the base expected in
    // notebookParameters.
    void notebookTables()
    {
        QCOMPARE(NotebookArtwork::palettes().size(), std::size_t(32));
        QCOMPARE(NotebookArtwork::symbolNames().size(), 8);
        const auto colours = NotebookArtwork::paletteColors(artworkSeedBytes(QUuid()));
        QCOMPARE(colours, (QList<QColor>{QColor(0x7C3AED), QColor(0x2563EB)}));
    }

    // A new random id on each run means the match can't depend on a chosen value. Separate
    // instances are compared by their derived parameters.
    void sameIdSamePicture()
    {
        const QUuid id = QUuid::createUuid();
        WorkspaceOrbitArtwork a(id, 42), b(id, 42);
        QCOMPARE(a.parameters().starts, b.parameters().starts);
        QCOMPARE(a.parameters().paletteIndex, b.parameters().paletteIndex);
        NotebookArtwork c(id, 28), d(id, 28);
        QCOMPARE(c.parameters().base, d.parameters().base);
        QCOMPARE(c.parameters().symbolName, d.parameters().symbolName);
    }

    // Hover and activation each start the animation on their own, so each is tried alone. Reduced
    // motion has to stop an animation already running and also keep a later hover from starting
    // one.
    void hoverLiftsAndReduceMotionKeepsStill()
    {
        WorkspaceOrbitArtwork artwork(QUuid(), 42);
        QVERIFY(!artwork.isAnimating());
        artwork.setHovered(true);
        QVERIFY(artwork.isAnimating());
        artwork.setActivated(true);
        artwork.setHovered(false); // leaving always returns to rest and clears the click
        QVERIFY(!artwork.isActivated());
        QVERIFY(!artwork.isAnimating());
        artwork.setActivated(true);
        QVERIFY(artwork.isAnimating());
        artwork.setReduceMotion(true);
        QVERIFY(!artwork.isAnimating());
        artwork.setHovered(true);
        QVERIFY(!artwork.isAnimating());
    }

    // A resting emblem is blitted from a picture drawn once; it must look like the emblem drawn
    // directly (a painter scaled by a hair takes the direct path), at rest and lifted.
    void restingPictureMatchesTheDrawnEmblem_data()
    {
        QTest::addColumn<bool>("notebook");
        QTest::addColumn<bool>("lifted");
        QTest::newRow("orbit at rest") << false << false;
        QTest::newRow("orbit lifted") << false << true;
        QTest::newRow("notebook at rest") << true << false;
        QTest::newRow("notebook lifted") << true << true;
    }
    void restingPictureMatchesTheDrawnEmblem()
    {
        QFETCH(bool, notebook);
        QFETCH(bool, lifted);
        const QUuid id = QUuid::fromString(QStringLiteral("a3b4c5d6-e7f8-4912-8456-789abcdef012"));
        std::unique_ptr<IdentityArtworkView> artwork;
        if (notebook)
            artwork = std::make_unique<NotebookArtwork>(id, 34);
        else
            artwork = std::make_unique<WorkspaceOrbitArtwork>(id, 34);
        // The 34-pixel emblem sits in the middle of an 80-pixel image, leaving 23 pixels on each
        // side for the lifted form. The white fill makes the pixels opaque, so colour channels can
        // be compared directly.
        const auto draw = [&](qreal scale) {
            QImage image(80, 80, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            QPainter p(&image);
            p.scale(scale, scale);
            artwork->paintEmblem(p, QRectF(23, 23, 34, 34));
            return image;
        };
        // Drawn before the hover change, so a resting picture already exists when the emblem is
        // lifted and a stale reuse of it would be noticed.
        const QImage resting = draw(1.0);
        artwork->setHovered(lifted);
        // A change of hover may take time to settle, and the comparison holds only at rest, so the
        // event loop runs until then.
        QTRY_VERIFY_WITH_TIMEOUT(artwork->isAtRest(), 5000);
        const QImage blitted = draw(1.0);
        // Over 80 pixels this scale moves a point by less than 0.00001 pixel, so the transform is
        // no longer the identity but the geometry is practically the same.
        const QImage drawn = draw(1.0000001);
        int worst = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                const QRgb a = blitted.pixel(x, y), b = drawn.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b))});
            }
        }
        // Up to 3 of 255 levels per channel are allowed, since blitting and direct painting may
        // round edge pixels differently.
        QVERIFY2(worst <= 3, qPrintable(QStringLiteral("largest channel difference %1").arg(worst)));
        // The lifted emblem is not the resting picture again.
        QCOMPARE(blitted == resting, !lifted);
    }
};

// The moc include after this line is needed because the Q_OBJECT class is defined in a .cpp file.
TOVAN_TEST(ArtworkSeedingTest)
#include "tst_ArtworkSeeding.moc"
