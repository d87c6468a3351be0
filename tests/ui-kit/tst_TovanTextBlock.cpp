#include "TestRegistry.h"

#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanTextBlock.h"

#include <QImage>
#include <QPainter>
#include <QTest>

using namespace tovan;

namespace {

TextBlockStyle blockStyle(TextStyle textStyle, bool wraps)
{
    TextBlockStyle style;
    style.font = TovanFonts::font(textStyle);
    style.wraps = wraps;
    return style;
}

QImage painted(TovanTextBlock& block)
{
    QImage image(block.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    block.render(&painter);
    return image;
}

} // namespace

// The block keeps its measures and set lines between passes: each must follow a new text or style.
class TovanTextBlockTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keptMeasuresFollowChanges_data()
    {
        QTest::addColumn<bool>("changeStyle");
        QTest::addColumn<bool>("wraps");
        QTest::newRow("new text, wrapped") << false << true;
        QTest::newRow("new style, wrapped") << true << true;
        QTest::newRow("new text, one line") << false << false;
        QTest::newRow("new style, one line") << true << false;
    }
    void keptMeasuresFollowChanges()
    {
        QFETCH(bool, changeStyle);
        QFETCH(bool, wraps);
        const QString shortText = QStringLiteral("One line");
        const QString longText =
            QStringLiteral("A longer text that wraps over several lines at this width,\nwith a second paragraph");
        TovanTextBlock block(changeStyle ? longText : shortText, blockStyle(TextStyle::caption, wraps));
        block.resize(180, 200);
        // Measured and painted once, so every kept value is filled.
        const QSizeF naturalBefore = block.naturalSize();
        const int heightBefore = block.heightForWidth(180);
        const QImage before = painted(block);

        if (changeStyle)
            block.setStyle(blockStyle(TextStyle::largeTitle, wraps));
        else
            block.setText(longText);
        TovanTextBlock fresh(block.text(), block.style());
        fresh.resize(180, 200);
        QCOMPARE(block.naturalSize(), fresh.naturalSize());
        QCOMPARE(block.heightForWidth(180), fresh.heightForWidth(180));
        // One line keeps its height for a longer text (it is elided instead).
        QVERIFY(block.heightForWidth(180) > heightBefore || (!wraps && !changeStyle));
        QVERIFY(block.naturalSize() != naturalBefore);
        const QImage after = painted(block);
        QVERIFY(after != before);
        QCOMPARE(after, painted(fresh));
    }

    void keptLinesFollowTheWidth_data()
    {
        QTest::addColumn<bool>("wraps");
        QTest::newRow("wrapped") << true;
        QTest::newRow("one line") << false;
    }
    // Set lines are kept per width: a narrower block wraps (or elides) again rather than drawing
    // the old lines.
    void keptLinesFollowTheWidth()
    {
        QFETCH(bool, wraps);
        const QString text = QStringLiteral("Enough words here to need more lines once the block is narrower");
        TovanTextBlock block(text, blockStyle(TextStyle::body, wraps));
        block.resize(400, 200);
        painted(block);
        block.resize(120, 200);
        TovanTextBlock fresh(text, blockStyle(TextStyle::body, wraps));
        fresh.resize(120, 200);
        QCOMPARE(painted(block), painted(fresh));
        // Drawn from its kept lines, the block looks as the text drawn afresh does.
        QImage direct(block.size(), QImage::Format_ARGB32_Premultiplied);
        direct.fill(Qt::transparent);
        {
            QPainter painter(&direct);
            painter.setRenderHint(QPainter::TextAntialiasing);
            TovanTextBlock::paint(painter, text, block.style(), QRectF(block.rect()),
                                  block.style().colorIn(TovanPalette::currentScheme()));
        }
        QCOMPARE(painted(block), direct);
    }
};

TOVAN_TEST(TovanTextBlockTest)
#include "tst_TovanTextBlock.moc"
