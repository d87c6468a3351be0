#include "TestRegistry.h"

#include "canvas/view/hub/NotebookCanvasHubItem.h"
#include "canvas/view/hub/NotebookCanvasRootBrowserButton.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

using namespace tovan;

namespace tst_canvashubitem {

QUuid rootN(int n) { return QUuid(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'))); }

CanvasLayoutAlgorithm::Arrangement twoRoots()
{
    CanvasLayoutAlgorithm::Arrangement a;
    a.notebookSize = QSizeF(260, 260);
    for (int n = 1; n <= 2; ++n) {
        const double side = n == 1 ? 1 : -1;
        a.roots.append(rootN(n));
        a.nodes.insert(rootN(n), CanvasNodeLayout{rootN(n), CanvasWorldPoint{side * 520, 40.0 * n}, QSizeF(335, 130), 0});
        a.rootAnchors.insert(rootN(n), CanvasWorldPoint{side * 130, 0});
    }
    return a;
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
        QVERIFY(hub.titleLines().last().endsWith(QChar(0x2026)));
    }

    void curvesAndBoundsFollowTheArrangement()
    {
        NotebookCanvasHubItem hub;
        QVERIFY(hub.curves().isEmpty()); // a notebook without questions draws the hub alone
        hub.setArrangement(tst_canvashubitem::twoRoots());
        QCOMPARE(hub.curves().size(), 2);
        QCOMPARE(hub.hubRect(), QRectF(-130, -130, 260, 260));
        QVERIFY(hub.boundingRect().contains(hub.hubRect()));
        for (const auto& curve : hub.curves())
            QVERIFY(hub.boundingRect().contains(curve.end));
        QVERIFY(hub.zValue() < 0);
    }

    void paintsInAScene()
    {
        QGraphicsScene scene;
        auto* hub = new NotebookCanvasHubItem;
        hub->setArrangement(tst_canvashubitem::twoRoots());
        scene.addItem(hub);
        QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter p(&image);
        scene.render(&p, QRectF(image.rect()), QRectF(-200, -150, 400, 300));
        p.end();
        // The card's border is drawn in green somewhere around the hub's outline.
        bool green = false;
        for (int x = 0; x < image.width() && !green; ++x)
            for (int y = 0; y < image.height() && !green; ++y) {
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
        QVERIFY(button.sizeHint().width() != narrow);
        QSignalSpy clicked(&button, &QAbstractButton::clicked);
        button.resize(button.sizeHint());
        button.show();
        QTest::mouseClick(&button, Qt::LeftButton, {}, button.rect().center());
        QCOMPARE(clicked.count(), 1);
    }
};

TOVAN_TEST(CanvasHubItemTest)
#include "tst_CanvasHubItem.moc"
