/*
 * Checks the scroll bar geometry and the toolbar overflow icons that TovanStyle supplies. The
 * thumb arithmetic is tested first on the static scrollThumb with bare numbers, then through a
 * real scroll bar that is clicked and dragged, with thumbOf asking the style where the thumb lies.
 * The icon test compares pixels with a separately created Fusion style, in several sizes and
 * through two ways of drawing.
 */
#include "TestRegistry.h"

#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanStyle.h"

#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QTest>

#include <memory>

using namespace tovan;

namespace tovanstyle_tests {

// A vertical bar 200 high over 0…300 with a page of 100: the thumb is a quarter of the track.
QRect thumbOf(QScrollBar& bar)
{
    // QScrollBar::initStyleOption is protected, so the option is filled by hand. A range, page or
    // position left out would give the thumb of some other bar.
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.orientation = bar.orientation();
    option.minimum = bar.minimum();
    option.maximum = bar.maximum();
    option.pageStep = bar.pageStep();
    option.sliderPosition = bar.sliderPosition();
    option.sliderValue = bar.value();
    option.upsideDown = bar.invertedAppearance();
    return bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &bar);
}

} // namespace tovanstyle_tests

using namespace tovanstyle_tests;

class TovanStyleTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void thumbFollowsRangePageAndValue_data()
    {
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("pageStep");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("minimumLength");
        QTest::addColumn<QRect>("thumb");
        // Track 0…199 high, 14 wide.
        QTest::newRow("at the top") << 300 << 100 << 0 << 20 << QRect(0, 0, 14, 50);
        // The thumb is 200 * 100 / (300 + 100) = 50 long, which leaves 150 of travel. Position 300
        // of 300 uses all of it, so the thumb starts at 150 and ends with the track.
        QTest::newRow("at the end") << 300 << 100 << 300 << 20 << QRect(0, 150, 14, 50);
        // Half the range uses half the travel: 150 * 150 / 300 = 75.
        QTest::newRow("half way") << 300 << 100 << 150 << 20 << QRect(0, 75, 14, 50);
        // In proportion the thumb would be 200 * 10 / 100010, less than one pixel, so the minimum
        // of 20 decides.
        QTest::newRow("a long page keeps the minimum length") << 100000 << 10 << 0 << 20 << QRect(0, 0, 14, 20);
        // With an empty range the share is 100 / 100, and the position must not be divided by the
        // zero range.
        QTest::newRow("nothing to scroll fills the track") << 0 << 100 << 0 << 20 << QRect(0, 0, 14, 200);
    }
    void thumbFollowsRangePageAndValue()
    {
        QFETCH(int, maximum);
        QFETCH(int, pageStep);
        QFETCH(int, position);
        QFETCH(int, minimumLength);
        QFETCH(QRect, thumb);
        QCOMPARE(TovanStyle::scrollThumb(QRect(0, 0, 14, 200), Qt::Vertical, 0, maximum, pageStep, position, false,
                                         minimumLength),
                 thumb);
    }

    // No arrow buttons: a click above the thumb pages up, below it pages down, and dragging the
    // thumb moves the value.
    void clicksPageAndTheThumbDrags()
    {
        TovanPalette::apply(ColorScheme::light);
        // The bar takes the application's style, so this has to hold before any of its geometry
        // means something.
        QVERIFY(qobject_cast<TovanStyle*>(QApplication::style()));
        QScrollBar bar(Qt::Vertical);
        bar.setRange(0, 300);
        bar.setPageStep(100);
        bar.resize(14, 200);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QCOMPARE(thumbOf(bar).height(), 50);
        // The thumb covers 0 to 49 here, so 190 lies below it and the value goes up by one page.
        QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(7, 190));
        QTRY_COMPARE(bar.value(), 100);
        // At value 100 the thumb starts at 150 * 100 / 300 = 50, so 2 lies above it and pages
        // back.
        QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(7, 2));
        QTRY_COMPARE(bar.value(), 0);
        const QPoint grip = thumbOf(bar).center();
        QTest::mousePress(&bar, Qt::LeftButton, {}, grip);
        // 75 pixels are half of the 150 pixels of travel, hence half of the range: 150.
        QTest::mouseMove(&bar, grip + QPoint(0, 75));
        QTest::mouseRelease(&bar, Qt::LeftButton, {}, grip + QPoint(0, 75));
        QCOMPARE(bar.value(), 150);
        // Without an option there is nothing to measure, and the style must answer SC_None rather
        // than read through the null pointer.
        QCOMPARE(bar.style()->hitTestComplexControl(QStyle::CC_ScrollBar, nullptr, QPoint(7, 1), &bar), QStyle::SC_None);
    }

    // The overflow buttons' icons are read only when first drawn, and then are Fusion's own.
    void overflowIconsAreFusionsWhenDrawn_data()
    {
        QTest::addColumn<QStyle::StandardPixmap>("which");
        QTest::newRow("horizontal") << QStyle::SP_ToolBarHorizontalExtensionButton;
        QTest::newRow("vertical") << QStyle::SP_ToolBarVerticalExtensionButton;
    }
    void overflowIconsAreFusionsWhenDrawn()
    {
        QFETCH(QStyle::StandardPixmap, which);
        // Each row makes its own style, so an icon drawn in an earlier row cannot stand in for a
        // first drawing.
        TovanStyle style;
        std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        const QIcon icon = style.standardIcon(which);
        const QIcon expected = fusion->standardIcon(which);
        QVERIFY(!icon.isNull());
        QCOMPARE(icon.availableSizes(), expected.availableSizes());
        for (const int side : {16, 32}) {
            QCOMPARE(icon.pixmap(side, side).toImage(), expected.pixmap(side, side).toImage());
            // A ratio of 2.0 asks for the picture a high-density screen would get, which may come
            // from another source size.
            QCOMPARE(icon.pixmap(QSize(side, side), 2.0).toImage(), expected.pixmap(QSize(side, side), 2.0).toImage());
            // A new QImage holds undefined pixels, so both images are cleared before painting;
            // otherwise the comparison could fail on leftovers.
            QImage drawn(side, side, QImage::Format_ARGB32_Premultiplied), fusions = drawn;
            drawn.fill(Qt::transparent);
            fusions.fill(Qt::transparent);
            {
                // Painting through the icon in disabled mode takes another path than pixmap(). The
                // inner scope ends the painter before the image is compared.
                QPainter painter(&drawn);
                icon.paint(&painter, QRect(0, 0, side, side), Qt::AlignCenter, QIcon::Disabled);
            }
            {
                QPainter painter(&fusions);
                expected.paint(&painter, QRect(0, 0, side, side), Qt::AlignCenter, QIcon::Disabled);
            }
            QCOMPARE(drawn, fusions);
        }
        // Icons other than the overflow buttons' come from Fusion as they are.
        QCOMPARE(style.standardIcon(QStyle::SP_DialogOkButton).availableSizes(),
                 fusion->standardIcon(QStyle::SP_DialogOkButton).availableSizes());
    }
};

TOVAN_TEST(TovanStyleTest)
#include "tst_TovanStyle.moc"
