/*
 * Checks the two quiz button styles, primary and secondary, partly by what the button reports
 * (fill, label colour, font, size hint) and partly by pixels grabbed from it. Qt Test runs a slot
 * once for each row of the matching _data slot, and a bool in the row picks the style the button
 * is built with. The button tests make their own button and never show it, since grab() draws a
 * hidden widget too, so nothing carries over from one test to the next. The last test needs no
 * button and compares colours alone.
 */
#include "TestRegistry.h"

#include "assessments/view/QuizButton.h"
#include "assessments/view/QuizColors.h"
#include "ui-kit/TovanPalette.h"

#include <QFontMetricsF>
#include <QImage>
#include <QTest>

#include <cmath>

using tovan::QuizButton;
using tovan::QuizPrimaryButtonStyle;
using tovan::QuizSecondaryButtonStyle;

class QuizButtonsTest : public QObject {
    Q_OBJECT

    static QColor pixelAt(QWidget& w, QPoint p) { return w.grab().toImage().pixelColor(p * w.devicePixelRatioF()); }

private slots:
    void fills_data()
    {
        QTest::addColumn<bool>("primary");
        QTest::addColumn<bool>("pressed");
        QTest::addColumn<double>("alpha");
        QTest::newRow("primary at rest") << true << false << 1.0;
        QTest::newRow("primary pressed") << true << true << 0.76;
        QTest::newRow("secondary at rest") << false << false << 0.055;
        QTest::newRow("secondary pressed") << false << true << 0.11;
    }

    // Only the press changes the capsule, and only its fill.
    void fills()
    {
        QFETCH(bool, primary);
        QFETCH(bool, pressed);
        QFETCH(double, alpha);
        const QColor ink(20, 30, 40);
        const QColor label(250, 250, 250);
        // The two styles are different types, so both branches are wrapped in QuizButtonStyle to
        // give the conditional one common type.
        QuizButton button(primary ? tovan::QuizButtonStyle(QuizPrimaryButtonStyle{ink, label})
                                  : tovan::QuizButtonStyle(QuizSecondaryButtonStyle{}),
                          QStringLiteral("Next"));
        button.setDown(pressed);
        const QColor fill = button.currentFill();
        // The tolerance just covers an alpha rounded to 8 bits, which is off by at most half of
        // 1/255, about 0.00196. For example 0.055 becomes 14/255, or 0.0549.
        QVERIFY(std::abs(fill.alphaF() - alpha) < 0.002);
        const QColor base = primary ? ink : tovan::TovanPalette::color(tovan::SemanticColor::secondaryLabel,
                                                                      tovan::ColorScheme::light);
        // rgb() leaves the alpha out, so this compares the hue alone; the alpha was checked by
        // itself above.
        QCOMPARE(fill.rgb(), base.rgb());
        // The label never dims: the primary label is the caller's colour at full strength.
        if (primary)
            QCOMPARE(button.currentLabelColor(), label);
    }

    void sizes_data()
    {
        // The insets column is the total of both sides, not the inset of one.
        QTest::addColumn<bool>("primary");
        QTest::addColumn<int>("insets");
        QTest::newRow("primary") << true << 34;
        QTest::newRow("secondary") << false << 30;
    }

    // A one-word label: exactly 38 high, as wide as the label plus both insets.
    void sizes()
    {
        QFETCH(bool, primary);
        QFETCH(int, insets);
        QuizButton button(primary ? tovan::QuizButtonStyle(QuizPrimaryButtonStyle{Qt::black, Qt::white})
                                  : tovan::QuizButtonStyle(QuizSecondaryButtonStyle{}),
                          QStringLiteral("Previous"));
        const double label = QFontMetricsF(button.labelFont()).horizontalAdvance(QStringLiteral("Previous"));
        QCOMPARE(button.sizeHint().height(), 38);
        // The width is rounded up so that the label is never cut: a label 55.3 wide with insets of
        // 34 makes 89.3, hence 90.
        QCOMPARE(button.sizeHint().width(), int(std::ceil(label + insets)));
        QCOMPARE(button.labelFont().weight(), primary ? QFont::Bold : QFont::DemiBold);
        // The symbol and the spinner each add their width and the 8-point gap.
        const int plain = button.sizeHint().width();
        button.setTrailingSymbol(QStringLiteral("arrow.right"));
        // Strictly more than the gap, so a symbol that brought the gap but no width of its own
        // would fail.
        QVERIFY(button.sizeHint().width() > plain + 8);
    }

    // A disabled button draws exactly as an enabled one.
    void noDisabledLook()
    {
        QuizButton button(QuizPrimaryButtonStyle{QColor(20, 30, 40), QColor(250, 250, 250)}, QStringLiteral("Check answer"));
        // Sized before the first grab, so that both images have the same dimensions and can be
        // equal.
        button.resize(button.sizeHint());
        const QImage enabled = button.grab().toImage();
        button.setEnabled(false);
        QCOMPARE(button.grab().toImage(), enabled);
    }

    void pressDimsTheDrawnFill()
    {
        QuizButton button(QuizPrimaryButtonStyle{QColor(0, 0, 0), QColor(255, 255, 255)}, QStringLiteral("Go"));
        button.resize(120, 38);
        // Inside the capsule, clear of the label: black at rest, black at 76 % over the window pressed.
        const QColor rest = pixelAt(button, QPoint(60, 3));
        button.setDown(true);
        const QColor down = pixelAt(button, QPoint(60, 3));
        QCOMPARE(rest.lightness(), 0);
        // Only "lighter" is asked, because the exact value depends on the window colour behind the
        // fill: over white, black at 76 % would come to about 61 of 255.
        QVERIFY(down.lightness() > rest.lightness());
    }

    void windowColourIsTheScheme()
    {
        QCOMPARE(tovan::quizWindowBackground(tovan::ColorScheme::dark),
                 tovan::TovanPalette::color(tovan::SemanticColor::windowBackground, tovan::ColorScheme::dark));
        QCOMPARE(tovan::quizAccentRed(), QColor::fromRgbF(0.56f, 0.08f, 0.11f, 1.0f));
    }
};

TOVAN_TEST(QuizButtonsTest)
#include "tst_QuizButtons.moc"
