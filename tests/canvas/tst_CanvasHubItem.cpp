/*
 * Exercises the hub as a graphics item, and the button for browsing roots, by reading their state
 * and by painting into images. Two arrangements feed the item: a small one with known numbers, and
 * a crowded one whose curves overlap. The central check paints the same item twice, once with a
 * small exposed area and once with everything exposed, and compares the pixels both must share.
 * Another test renders through a real scene and looks for the border colour.
 */
#include "TestRegistry.h"

#include "canvas/view/hub/NotebookCanvasHubItem.h"
#include "canvas/view/hub/NotebookCanvasRootBrowserButton.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QStyleOptionGraphicsItem>
#include <QTest>

#include <cmath>

using namespace tovan;

namespace tst_canvashubitem {

// The geometry tests define a function of the same name. Neither is static or inline, so the
// separate namespaces are what lets both be linked into one program.
QUuid rootN(int n) { return QUuid(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'))); }

CanvasLayoutAlgorithm::Arrangement twoRoots()
{
    CanvasLayoutAlgorithm::Arrangement a;
    a.notebookSize = QSizeF(260, 260);
    for (int n = 1; n <= 2; ++n) {
        const double side = n == 1 ? 1 : -1;
        a.roots.append(rootN(n));
        // Root 1 is centred at (520, 40) and root 2 at (-520, 80); their anchors lie on the hub's
        // edges at x = ±130.
        a.nodes.insert(rootN(n), CanvasNodeLayout{rootN(n), CanvasWorldPoint{side * 520, 40.0 * n}, QSizeF(335, 130), 0});
        a.rootAnchors.insert(rootN(n), CanvasWorldPoint{side * 130, 0});
    }
    return a;
}

// Forty roots a side, staggered, so that curves cross one another around the hub.
CanvasLayoutAlgorithm::Arrangement manyRoots()
{
    CanvasLayoutAlgorithm::Arrangement a;
    a.notebookSize = QSizeF(580, 1000);
    for (int n = 1; n <= 80; ++n) {
        const double side = n % 2 ? 1 : -1;
        // Rows run from -3510 for root 1 to 3600 for root 80, far above and below the hub.
        const double row = (n - 40) * 90.0;
        a.roots.append(rootN(n));
        // The remainder of n by 3 shifts cards to 560, 608 or 656 from the centre, so curves on
        // one side end at different distances.
        a.nodes.insert(rootN(n), CanvasNodeLayout{rootN(n), CanvasWorldPoint{side * (560 + 48 * (n % 3)), row}, QSizeF(335, 130), 0});
        // 290 is half the hub's width. Dividing the row by 8 squeezes the anchors into -438.75 to
        // 450, inside the hub's half height of 500.
        a.rootAnchors.insert(rootN(n), CanvasWorldPoint{side * 290, row / 8});
    }
    return a;
}

// The hub painted as the view paints it: at a zoom, over the exposed area (scene units) only.
QImage paintedHub(NotebookCanvasHubItem& hub, const QRectF& exposed, double zoom)
{
    QImage image(900, 700, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    // Scene (0, 0) lands on the centre of the 900 by 700 image. The transform must be set before
    // the clip, because setClipRect reads its rectangle in the painter's current coordinates.
    p.setWorldTransform(QTransform(zoom, 0, 0, zoom, 450, 350));
    p.setClipRect(exposed);
    QStyleOptionGraphicsItem option;
    // This tells the item which part is wanted, while the clip cuts off whatever it paints beyond
    // that. Both must name the same area, as they do in a view.
    option.exposedRect = exposed;
    hub.paint(&p, &option, nullptr);
    return image;
}

} // namespace tst_canvashubitem

class CanvasHubItemTest : public QObject {
    Q_OBJECT
private slots:
    void titleBeforeAndAfterTheNotebookLoads()
    {
        NotebookCanvasHubItem hub;
        QCOMPARE(hub.title(), QStringLiteral("Notebook"));
        hub.setArrangement(tst_canvashubitem::twoRoots());
        hub.setNotebookTitle(QStringLiteral("Optics"));
        QCOMPARE(hub.title(), QStringLiteral("Optics"));
        QCOMPARE(hub.titleLines(), QStringList{QStringLiteral("Optics")});
        hub.setNotebookTitle(std::nullopt);
        QCOMPARE(hub.title(), QStringLiteral("Notebook"));
    }

    void longTitleIsCutToThreeLines()
    {
        NotebookCanvasHubItem hub;
        hub.setArrangement(tst_canvashubitem::twoRoots());
        hub.setNotebookTitle(QStringLiteral("The quiet physics of light scattering in the upper atmosphere and "
                                            "the colours of the sky at every hour of the day"));
        QCOMPARE(hub.titleLines().size(), 3);
        // U+2026 is the ellipsis, so the last line shows that text was left out.
        QVERIFY(hub.titleLines().last().endsWith(QChar(0x2026)));
    }

    void curvesAndBoundsFollowTheArrangement()
    {
        NotebookCanvasHubItem hub;
        QVERIFY(hub.curves().isEmpty()); // a notebook without questions draws the hub alone
        hub.setArrangement(tst_canvashubitem::twoRoots());
        QCOMPARE(hub.curves().size(), 2);
        // The hub is centred on the item's origin: 260 / 2 gives the corner at -130.
        QCOMPARE(hub.hubRect(), QRectF(-130, -130, 260, 260));
        QVERIFY(hub.boundingRect().contains(hub.hubRect()));
        // A graphics view uses the bounding rectangle to decide what to redraw, so a curve
        // reaching outside it could be missing or leave traces behind.
        for (const auto& curve : hub.curves())
            QVERIFY(hub.boundingRect().contains(curve.end));
        // Items have a z value of 0 by default, so a negative one puts the hub and its curves
        // beneath them.
        QVERIFY(hub.zValue() < 0);
    }

    // A part of the hub painted on its own, as a drag or a pan exposes it, shows what the whole
    // hub painted there shows, though it strokes only the curves that cross it.
    void aPartPaintsAsTheWhole_data()
    {
        QTest::addColumn<QRectF>("exposed");
        QTest::addColumn<double>("zoom");
        QTest::newRow("beside the hub, where the curves fan") << QRectF(300, -120, 90, 160) << 1.0;
        QTest::newRow("a thin strip across every curve") << QRectF(-600, -3, 1200, 6) << 0.4;
        // Root 41 is centred at (656, 90), so its left edge, where its curve ends, is at (488.5,
        // 90), inside this rectangle.
        QTest::newRow("around the end of one curve") << QRectF(470, 70, 40, 40) << 0.7;
        QTest::newRow("where no curve goes") << QRectF(900, -1100, 50, 50) << 0.3;
    }
    void aPartPaintsAsTheWhole()
    {
        QFETCH(QRectF, exposed);
        QFETCH(double, zoom);
        NotebookCanvasHubItem hub;
        hub.setArrangement(tst_canvashubitem::manyRoots());
        const QImage part = tst_canvashubitem::paintedHub(hub, exposed, zoom);
        // Uniting with the exposed area keeps the compared pixels inside the clip even if that
        // area lies outside the hub's bounds.
        const QImage whole = tst_canvashubitem::paintedHub(hub, hub.boundingRect() | exposed, zoom);
        // Only the device pixels the exposed area covers whole (its edges are the clip's).
        const QRectF mapped = QTransform(zoom, 0, 0, zoom, 450, 350).mapRect(exposed);
        // Edges are rounded inwards, and the -1 is there because a QRect built from two points
        // includes the second. For the strip at zoom 0.4, y runs from 348.8 to 351.2, which leaves
        // rows 349 and 350. Intersecting with the image keeps pixel() within range.
        const QRect device = QRect(QPoint(int(std::ceil(mapped.left())), int(std::ceil(mapped.top()))),
                                   QPoint(int(std::floor(mapped.right())) - 1, int(std::floor(mapped.bottom())) - 1)) &
                             part.rect();
        // With an empty rectangle the loops would compare nothing and the test would pass without
        // proving anything.
        QVERIFY(!device.isEmpty());
        int differing = 0;
        for (int y = device.top(); y <= device.bottom(); ++y)
            for (int x = device.left(); x <= device.right(); ++x)
                differing += part.pixel(x, y) != whole.pixel(x, y);
        QCOMPARE(differing, 0);
    }

    void paintsInAScene()
    {
        QGraphicsScene scene;
        auto* hub = new NotebookCanvasHubItem;
        hub->setArrangement(tst_canvashubitem::twoRoots());
        // The scene takes ownership of the item here, so the test must not delete it.
        scene.addItem(hub);
        QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter p(&image);
        // Source and target are both 400 by 300, so the scale is 1 and the hub covers x from 70 to
        // 330 and y from 20 to 280 in the image.
        scene.render(&p, QRectF(image.rect()), QRectF(-200, -150, 400, 300));
        // Painting has to be finished before the pixels are read.
        p.end();
        // The card's border is drawn in green somewhere around the hub's outline.
        bool green = false;
        for (int x = 0; x < image.width() && !green; ++x)
            for (int y = 0; y < image.height() && !green; ++y) {
                // Green must lead red by more than 30 and blue by more than 15, so white and grey
                // do not count and a blended edge pixel still can.
                const QColor c = image.pixelColor(x, y);
                green = c.green() > c.red() + 30 && c.green() > c.blue() + 15;
            }
        QVERIFY(green);
    }

    void rootBrowserButton()
    {
        NotebookCanvasRootBrowserButton button;
        QCOMPARE(button.text(), QStringLiteral("Browse roots"));
        QVERIFY(!button.isEnabled());
        QCOMPARE(button.toolTip(), QStringLiteral("Next root question"));
        QCOMPARE(button.accessibleName(), QStringLiteral("Next root question"));
        QCOMPARE(button.sizeHint().height(), 36);
        const int narrow = button.sizeHint().width();
        button.setState(QStringLiteral("Root 2 of 5"), true);
        QVERIFY(button.isEnabled());
        QCOMPARE(button.text(), QStringLiteral("Root 2 of 5"));
        // The preferred width must follow the text; whether it grows or shrinks is left open,
        // since that depends on the font.
        QVERIFY(button.sizeHint().width() != narrow);
        // The spy records only signals sent after it is connected, so it is created before the
        // click.
        QSignalSpy clicked(&button, &QAbstractButton::clicked);
        // Giving the button its preferred size makes the centre used for the click a point that
        // really lies on it.
        button.resize(button.sizeHint());
        button.show();
        QTest::mouseClick(&button, Qt::LeftButton, {}, button.rect().center());
        QCOMPARE(clicked.count(), 1);
    }
};

TOVAN_TEST(CanvasHubItemTest)
#include "tst_CanvasHubItem.moc"
