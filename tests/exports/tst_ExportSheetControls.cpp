/*
 * Tests the small controls of the export sheet by their pixels, their style numbers and their
 * reaction to the mouse. Marks and the cancel button are painted into images and read at chosen
 * points, while opacities are also compared directly through the style functions. For outside
 * clicks, real windows are shown and pressed: one stands for the sheet, another for what lies
 * behind it, and a counter records the dismissals. Those tests must wait until both windows are
 * exposed before sending a press.
 */
#include "TestRegistry.h"

#include "exports/view/MediaCancelButton.h"
#include "exports/view/OutsideClickDismissal.h"
#include "exports/view/SelectionMark.h"
#include "exports/view/WorkspaceMediaMenu.h"
#include "ui-kit/AccessibilityHidden.h"
#include "ui-kit/TovanPalette.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>

using namespace tovan;

namespace {

// The tint is far from both white and the secondary grey, so the layers can be told apart even
// with the tolerance of nearColor.
const QColor markTint = QColor::fromRgbF(0.12f, 0.49f, 0.27f);
const QColor markSecondary = QColor(0x80, 0x80, 0x80);

// The mark painted at 10× on a transparent canvas, so a layer can be read at a known point.
QImage paintedMark(bool selected, SelectionMarkStyle style)
{
    // The mark is 18 units wide, so at 10× it fills 180 pixels with its centre at (90, 90).
    QImage image(180, 180, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels. The transparent fill is what lets an alpha of 0 mean
    // that nothing was painted there.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    SelectionMark::paint(painter, QPointF(0, 0), 10, selected, style, markTint, markSecondary);
    return image;
}

// Compares each channel on its own, alpha included, so that a faint ring and a solid one of the
// same colour differ. The tolerance absorbs rounding from blending.
bool nearColor(const QColor& a, const QColor& b, int tolerance = 12)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

// A widget that counts the presses it receives.
class PressTarget : public QWidget {
public:
    int presses = 0;

protected:
    // Accepting the press keeps it from going on to a parent widget, so one click is counted in
    // one place.
    void mousePressEvent(QMouseEvent* event) override
    {
        ++presses;
        event->accept();
    }
};

} // namespace

class ExportSheetControlsTest : public QObject {
    Q_OBJECT

private slots:
    void selectionMarkLayers_data()
    {
        QTest::addColumn<SelectionMarkStyle>("style");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QColor>("centre");  // at the middle of the mark
        QTest::addColumn<QColor>("between"); // between the outline and the centre
        QTest::addColumn<QColor>("outline"); // on the outline, top middle
        const QColor clear(0, 0, 0, 0);
        const QColor white(Qt::white);
        // The outline of an unselected mark is the secondary colour at reduced opacity: 0.38 for
        // the round styles and 0.5 for the square one.
        auto ring = [](double alpha) { return TovanPalette::withAlpha(markSecondary, alpha); };
        QTest::newRow("radio off") << SelectionMarkStyle::radio << false << clear << clear << ring(0.38);
        QTest::newRow("radio on: tinted disc, white dot") << SelectionMarkStyle::radio << true << white << markTint << markTint;
        QTest::newRow("radioCheck off") << SelectionMarkStyle::radioCheck << false << clear << clear << ring(0.38);
        // The invalid QColor() means that the centre isn't probed in this row; the test below
        // checks isValid first.
        QTest::newRow("radioCheck on: tinted disc") << SelectionMarkStyle::radioCheck << true << QColor() << markTint << markTint;
        QTest::newRow("check off") << SelectionMarkStyle::check << false << clear << clear << ring(0.5);
        QTest::newRow("check on: tinted square") << SelectionMarkStyle::check << true << QColor() << markTint << markTint;
    }
    void selectionMarkLayers()
    {
        QFETCH(SelectionMarkStyle, style);
        QFETCH(bool, selected);
        QFETCH(QColor, centre);
        QFETCH(QColor, between);
        QFETCH(QColor, outline);
        const QImage image = paintedMark(selected, style);
        if (centre.isValid())
            QVERIFY2(nearColor(image.pixelColor(90, 90), centre), qPrintable(image.pixelColor(90, 90).name(QColor::HexArgb)));
        // 50 pixels above the centre is 5 units out: beyond the radio's white dot, whose radius is
        // 3, and still well inside the outline.
        QVERIFY2(nearColor(image.pixelColor(90, 40), between), qPrintable(image.pixelColor(90, 40).name(QColor::HexArgb)));
        // This pixel lies at the very edge of the mark, so it gets twice the usual tolerance.
        QVERIFY2(nearColor(image.pixelColor(90, 1), outline, 24), qPrintable(image.pixelColor(90, 1).name(QColor::HexArgb)));
    }

    // The white dot of a selected radio is 6 across: inside at 2.5 from the centre, markTint at 3.5.
    void radioDotDiameter()
    {
        const QImage image = paintedMark(true, SelectionMarkStyle::radio);
        QVERIFY(nearColor(image.pixelColor(90 + 25, 90), Qt::white));
        QVERIFY(nearColor(image.pixelColor(90 + 35, 90), markTint));
    }

    // The check style is a rounded square: its corner region is covered, a circle's is not.
    void checkIsASquare()
    {
        // (20, 20) is 2 units in from both edges. Its distance from the centre is about 99 pixels,
        // more than the 90 of a full circle's radius, so only a square can cover it.
        QVERIFY(nearColor(paintedMark(true, SelectionMarkStyle::check).pixelColor(20, 20), markTint));
        QCOMPARE(paintedMark(true, SelectionMarkStyle::radio).pixelColor(20, 20).alpha(), 0);
    }

    void selectionMarkWidget()
    {
        SelectionMark mark(false, SelectionMarkStyle::check, markTint);
        // The widget has its fixed 18 × 18 size before it is shown, the same size that the
        // painting tests scale by 10.
        QCOMPARE(mark.size(), QSize(18, 18));
        QVERIFY(isHiddenFromAccessibility(&mark));
        mark.setSelected(true);
        QVERIFY(mark.isSelected());
    }

    void cancelStyle_data()
    {
        QTest::addColumn<bool>("pressed");
        QTest::addColumn<bool>("hovering");
        QTest::addColumn<double>("fill");
        QTest::addColumn<double>("stroke");
        QTest::newRow("at rest") << false << false << 0.035 << 0.18;
        QTest::newRow("hovered") << false << true << 0.12 << 0.25;
        // For the fill, pressing outranks hovering: 0.17 instead of 0.12.
        QTest::newRow("pressed while hovered") << true << true << 0.17 << 0.25;
        // The stroke depends on hovering alone, which is why strokeOpacity takes no pressed
        // argument.
        QTest::newRow("pressed without hover keeps the rest stroke") << true << false << 0.17 << 0.18;
    }
    void cancelStyle()
    {
        QFETCH(bool, pressed);
        QFETCH(bool, hovering);
        QFETCH(double, fill);
        QFETCH(double, stroke);
        QCOMPARE(MediaCancelButtonStyle::fillOpacity(pressed, hovering), fill);
        QCOMPARE(MediaCancelButtonStyle::strokeOpacity(hovering), stroke);
        // Painted: the fill shows in the middle of the capsule, left of the label.
        QImage image(200, 60, QImage::Format_ARGB32_Premultiplied);
        // A white ground makes the black fill measurable as a darker grey.
        image.fill(Qt::white);
        QPainter painter(&image);
        MediaCancelButtonStyle::paint(painter, QRectF(0, 0, 200, 60), {}, QFont(), Qt::black, Qt::black, pressed,
                                      hovering, 1);
        // Painting has to be finished before the image is read.
        painter.end();
        // Black at opacity f over white leaves 255 × (1 − f). Pressed, that is 255 × 0.83, or
        // about 212; at rest it is about 246. Two steps either way allow for rounding.
        QVERIFY(std::abs(image.pixelColor(40, 30).red() - qRound(255 * (1 - fill))) <= 2);
    }

    void cancelButtonMinimumSize()
    {
        MediaCancelButton button(QStringLiteral("Ok"));
        // "Ok" is far narrower than 96, so this tests the minimum width and not the text's own.
        QVERIFY(button.sizeHint().width() >= 96);
        QCOMPARE(button.sizeHint().height(), 42);
        // The second argument scales the button: half of 42 is 21.
        MediaCancelButton scaled(QStringLiteral("Ok"), 0.5);
        QCOMPARE(scaled.sizeHint().height(), 21);
    }

    void menuRowStyle_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("hovering");
        QTest::addColumn<bool>("pressed");
        QTest::addColumn<double>("fill");
        QTest::newRow("rest") << true << false << false << 0.0;
        QTest::newRow("hover") << true << true << false << 0.08;
        // Hovering outranks pressing in a menu row, the reverse of the cancel button's fill. The
        // 0.12 shows only while the row is held with the pointer elsewhere.
        QTest::newRow("pressed under the pointer keeps hover") << true << true << true << 0.08;
        QTest::newRow("pressed, pointer gone") << true << false << true << 0.12;
        // A disabled row stays unfilled whatever the pointer does.
        QTest::newRow("disabled hovered") << false << true << false << 0.0;
        QTest::newRow("disabled pressed") << false << false << true << 0.0;
    }
    void menuRowStyle()
    {
        QFETCH(bool, enabled);
        QFETCH(bool, hovering);
        QFETCH(bool, pressed);
        QFETCH(double, fill);
        QCOMPARE(MediaMenuRowButtonStyle::fillOpacity(enabled, hovering, pressed), fill);
    }

    void outsidePresses_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("inSheet");
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<bool>("dismissed");
        QTest::newRow("left outside") << true << false << Qt::LeftButton << true;
        QTest::newRow("right outside") << true << false << Qt::RightButton << true;
        // Only the left and right buttons dismiss; a middle press outside is ignored.
        QTest::newRow("middle outside") << true << false << Qt::MiddleButton << false;
        QTest::newRow("outside while off") << false << false << Qt::LeftButton << false;
        QTest::newRow("inside the sheet") << true << true << Qt::LeftButton << false;
    }
    void outsidePresses()
    {
        QFETCH(bool, enabled);
        QFETCH(bool, inSheet);
        QFETCH(Qt::MouseButton, button);
        QFETCH(bool, dismissed);
        // A separate top-level window, so a press on it is outside the sheet but still within the
        // application.
        PressTarget behind;
        behind.resize(200, 200);
        behind.show();
        QWidget sheet;
        sheet.resize(100, 100);
        auto* inside = new PressTarget;
        // Being a child makes the target count as inside the sheet and hands its deletion to the
        // sheet.
        inside->setParent(&sheet);
        inside->resize(50, 50);
        int dismissals = 0;
        auto* filter = new OutsideClickDismissal(&sheet, [&] { ++dismissals; });
        filter->setEnabled(enabled);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        QVERIFY(QTest::qWaitForWindowExposed(&behind));
        // Watching follows whether the sheet is shown, not the switch, so this holds in the row
        // with the filter off as well.
        QVERIFY(filter->isWatching());
        PressTarget* target = inSheet ? inside : &behind;
        QTest::mousePress(target, button, {}, QPoint(10, 10));
        QCOMPARE(dismissals, dismissed ? 1 : 0);
        // Never consumed: the press still lands where it was aimed.
        QCOMPARE(target->presses, 1);
        // Balances the press, so that no button is left held down for the next row.
        QTest::mouseRelease(target, button, {}, QPoint(10, 10));
    }

    // The switch works without reinstalling, and a hidden sheet watches nothing.
    void enabledSwitchAndHiding()
    {
        PressTarget behind;
        behind.resize(100, 100);
        behind.show();
        QWidget sheet;
        sheet.resize(100, 100);
        int dismissals = 0;
        OutsideClickDismissal* filter = new OutsideClickDismissal(&sheet, [&] { ++dismissals; });
        // Creating the filter is not enough: it starts to watch when the sheet is shown.
        QVERIFY(!filter->isWatching());
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        QVERIFY(QTest::qWaitForWindowExposed(&behind));
        // The switch is turned off and on again while the sheet stays visible, with the same
        // filter object throughout.
        filter->setEnabled(false);
        QTest::mouseClick(&behind, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(dismissals, 0);
        filter->setEnabled(true);
        QTest::mouseClick(&behind, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(dismissals, 1);
        sheet.hide();
        QVERIFY(!filter->isWatching());
        QTest::mouseClick(&behind, Qt::LeftButton, {}, QPoint(5, 5));
        // Still 1: the filter is enabled, but with the sheet hidden the click behind it no longer
        // dismisses.
        QCOMPARE(dismissals, 1);
        // All three clicks arrived: with the filter off, with it on, and with the sheet hidden.
        // Dismissing does not swallow the press that caused it.
        QCOMPARE(behind.presses, 3);
    }
};

TOVAN_TEST(ExportSheetControlsTest)
#include "tst_ExportSheetControls.moc"
