#include "LongTextLayout.h"
#include "TestRegistry.h"

#include "ui-kit/LongTextNotice.h"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace tovan;

class LongTextNoticeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // What a text box is given whole: paragraphs up to the longest it lays out at once, in a text
    // up to the longest it holds.
    void whatIsShownWhole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("tooLong");
        const qsizetype longest = LongTextNotice::longestParagraphShown;
        const QString line = test::repeatedText(QStringLiteral("ab cd "), 99) + u'\n';
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("one paragraph at the limit") << QString(longest, u'x') << false;
        QTest::newRow("one paragraph past it") << QString(longest + 1, u'x') << true;
        QTest::newRow("the long one last, after short lines")
            << test::repeatedText(line, 50'000) + QString(longest + 1, u'x') << true;
        QTest::newRow("the long one first") << QString(longest + 1, u'x') + u'\n' + line << true;
        QTest::newRow("short lines, 600,000 characters") << test::repeatedText(line, 600'000) << false;
        QTest::newRow("short lines past the longest text")
            << test::repeatedText(line, LongTextNotice::longestTextShown + 1) << true;
        QTest::newRow("paragraph separators cut paragraphs")
            << test::repeatedText(QString(100, u'x') + QChar::ParagraphSeparator, 200'000) << false;
        QTest::newRow("carriage returns cut paragraphs")
            << test::repeatedText(QString(100, u'x') + u'\r', 200'000) << false;
        QTest::newRow("line separators do not") << test::repeatedText(QString(100, u'x') + QChar::LineSeparator, 20'000)
                                                << true;
    }
    void whatIsShownWhole()
    {
        QFETCH(QString, text);
        QFETCH(bool, tooLong);
        QCOMPARE(LongTextNotice::isTooLongToShow(text), tooLong);
    }

    // The beginning shown never ends in half a character.
    void theBeginningKeepsWholeCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("shown");
        const qsizetype cut = LongTextNotice::beginningShown;
        const QString face = QString::fromUcs4(U"\U0001F600");
        QTest::newRow("plain") << QString(cut * 3, u'x') << cut;
        QTest::newRow("a pair across the cut") << QString(cut - 1, u'x') + face + QString(cut, u'x') << cut - 1;
        QTest::newRow("a pair ending at the cut") << QString(cut - 2, u'x') + face + QString(cut, u'x') << cut;
        QTest::newRow("shorter than the cut") << QStringLiteral("short") << qsizetype(5);
    }
    void theBeginningKeepsWholeCharacters()
    {
        QFETCH(QString, text);
        QFETCH(qsizetype, shown);
        QCOMPARE(LongTextNotice::beginningOf(text), text.left(shown));
    }

    // A box given a text too long shows its beginning, read-only, beside the notice, which copies
    // the whole; given an ordinary text again it is an ordinary box.
    void aBoxHoldsBackALongTextAndGivesItBack()
    {
        QWidget window;
        QPlainTextEdit box(&window);
        LongTextNotice notice(&window);
        window.show();
        const QString whole = QString(700'000, u'x');
        notice.showIn(&box, whole);
        QVERIFY(notice.holdsBack());
        QVERIFY(notice.isVisible());
        QVERIFY(box.isReadOnly());
        QCOMPARE(box.toPlainText(), whole.left(LongTextNotice::beginningShown));
        QVERIFY(notice.showsIn(&box, whole));
        QVERIFY(!notice.showsIn(&box, box.toPlainText()));
        QCOMPARE(notice.message(), QStringLiteral("Only the first 2,000 of 700,000 characters are shown here. All of it is kept."));
        QApplication::clipboard()->clear();
        notice.copyButton()->click();
        QVERIFY(QApplication::clipboard()->text() == whole);
        notice.showIn(&box, QStringLiteral("short"));
        QVERIFY(!notice.holdsBack());
        QVERIFY(!notice.isVisible());
        QVERIFY(!box.isReadOnly());
        QCOMPARE(box.toPlainText(), QStringLiteral("short"));
        QVERIFY(notice.showsIn(&box, QStringLiteral("short")));
    }
};

TOVAN_TEST(LongTextNoticeTest)
#include "tst_LongTextNotice.moc"
