/*
 * Tests how a text too long to lay out at once is held back: a box gets a short beginning,
 * read-only, and a notice beside it keeps the whole for copying. The checks go from the plain
 * decisions, whether a text is too long and where its beginning ends, to a notice and box working
 * together, then to pastes and drops that a LongTextEdit hands to its owner. The last ones cover
 * what a screen reader is told and whether the notice can be read on its ground.
 */
#include "AnnouncementLog.h"
#include "LongTextLayout.h"
#include "LongTextNoticeChecks.h"
#include "TestRegistry.h"

#include "ui-kit/LongTextNotice.h"
#include "ui-kit/TovanPalette.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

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
        // Each line is 99 characters and a break, far below the paragraph limit, so rows built
        // from it alone test the limit on the whole text.
        const QString line = test::repeatedText(QStringLiteral("ab cd "), 99) + u'\n';
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("one paragraph at the limit") << QString(longest, u'x') << false;
        QTest::newRow("one paragraph past it") << QString(longest + 1, u'x') << true;
        // The long paragraph comes after 50,000 harmless characters, so a check that looked only
        // at the start would miss it.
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
        // A line separator breaks the line but stays inside the paragraph, so these 20,000
        // characters count as one paragraph and exceed the limit, although no line is longer than
        // 100.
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
        // The face lies outside the 16-bit range and takes two QChars. With a cut of 2,000 its
        // halves are at 1,999 and 2,000, counted from 0 as 1,998 + 1 and the next, so cutting
        // there would split it and the beginning is one shorter.
        QTest::newRow("a pair across the cut") << QString(cut - 1, u'x') + face + QString(cut, u'x') << cut - 1;
        // Here 1,998 letters and both halves make exactly 2,000, so nothing has to be given up.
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
        // Box and notice are children of the window but live on the stack. Declared after it, they
        // are destroyed before it and leave its child list, so it does not delete them.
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
        // The notice goes by the whole text it was given, not by what the box displays, so the
        // visible beginning does not count as the text shown.
        QVERIFY(!notice.showsIn(&box, box.toPlainText()));
        QCOMPARE(notice.message(), QStringLiteral("Only the first 2,000 of 700,000 characters are shown here. All of it is kept."));
        // Emptied first, so that text left from before cannot pass for a copy.
        QApplication::clipboard()->clear();
        notice.copyButton()->click();
        // A plain QVERIFY keeps 700,000 characters out of the failure message; QCOMPARE would try
        // to print both strings.
        QVERIFY(QApplication::clipboard()->text() == whole);
        notice.showIn(&box, QStringLiteral("short"));
        QVERIFY(!notice.holdsBack());
        QVERIFY(!notice.isVisible());
        QVERIFY(!box.isReadOnly());
        QCOMPARE(box.toPlainText(), QStringLiteral("short"));
        QVERIFY(notice.showsIn(&box, QStringLiteral("short")));
    }

    // A paste or a drop that would make the box's text too long to lay out at once is handed to
    // the box's owner whole, before anything of it is laid out, and shown as a kept text is; one
    // that leaves the text short goes in as Qt puts it.
    void aPasteTooLongToLayOutIsHandedOverWhole_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("selectAll");
        QTest::addColumn<QString>("inserted");
        QTest::addColumn<test::Insertion>("how");
        QTest::addColumn<bool>("handedOver");
        QTest::addColumn<QString>("whole");
        using test::repeatedText;
        const QString unbroken = repeatedText(QStringLiteral("Zm9vYmFyYmF6cXV4"), 600'000);
        const QString words = repeatedText(QStringLiteral("light bends around the lens "), 600'000);
        // Neither piece is too long alone, but 9,000 + 2,000 = 11,000 in one paragraph is, so the
        // decision has to be made on the text as it would be after the insertion.
        const QString line = QString(9'000, u'x');
        const QString more = QString(2'000, u'y');
        const QString past = QString(LongTextNotice::longestParagraphShown + 1, u'z');
        for (const auto& [how, name] : {std::pair{test::Insertion::pastedByKeys, "pasted"}, {test::Insertion::dropped, "dropped"}}) {
            // The tag is copied by newRow; the bytes live until the end of its statement.
            const auto row = [name](const char* what) { return QStringLiteral("%1, %2").arg(QLatin1String(what), QLatin1String(name)).toUtf8(); };
            QTest::newRow(row("600,000 characters on one unbroken line").constData()) << QString() << false << unbroken << how << true << unbroken;
            QTest::newRow(row("600,000 characters of words on one line").constData()) << QString() << false << words << how << true << words;
            QTest::newRow(row("a line made too long").constData()) << line << false << more << how << true << line + more;
            // The owner gets the text with the breaks a box would return: a carriage return with
            // line feed, a lone carriage return and a paragraph separator each become one line
            // feed. The long run is one past the paragraph limit, which is what causes the handing
            // over.
            QTest::newRow(row("breaks spelt as the box gives them").constData())
                << QStringLiteral("Why") << false << QStringLiteral("\r\nlight\r") + past + QChar::ParagraphSeparator << how
                << true << QStringLiteral("Why\nlight\n") + past + u'\n';
            QTest::newRow(row("a short paste").constData()) << QStringLiteral("Why does light") << false << QStringLiteral(" bend?") << how
                                                << false << QStringLiteral("Why does light bend?");
        }
        // The selected 9,000 characters go away with the paste, leaving 2,000. Adding the paste to
        // the old length would wrongly give 11,000 and hand it over.
        QTest::newRow("a selection replaced, pasted") << line << true << more << test::Insertion::pastedByKeys << false << more;
    }
    void aPasteTooLongToLayOutIsHandedOverWhole()
    {
        QFETCH(QString, typed);
        QFETCH(bool, selectAll);
        QFETCH(QString, inserted);
        QFETCH(test::Insertion, how);
        QFETCH(bool, handedOver);
        QFETCH(QString, whole);
        QWidget window;
        window.resize(600, 300);
        auto* column = new QVBoxLayout(&window);
        auto* box = new LongTextEdit(&window);
        auto* notice = new LongTextNotice(&window);
        column->addWidget(box);
        column->addWidget(notice);
        QStringList handed;
        // The taker runs during the insertion and calls showIn() on the same box, so the box must
        // cope with its text being replaced and made read-only from within its own paste or drop.
        box->setLongTextTaker([&](const QString& text) {
            handed << text;
            notice->showIn(box, text); // as the owner's model gives it back
        });
        box->setPlainText(typed);
        if (selectAll)
            box->selectAll();
        else
            box->moveCursor(QTextCursor::End);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        test::insertAsALearnerDoes(box, inserted, how);
        // Work posted to the event loop by the insertion is carried out before the result is
        // judged.
        QCoreApplication::processEvents();
        if (!handedOver) {
            QCOMPARE(handed.size(), 0);
            QCOMPARE(box->toPlainText(), whole);
            QVERIFY(!notice->isVisible());
            return;
        }
        QCOMPARE(handed.size(), 1);
        QVERIFY(handed.first() == whole);
        // Comparing the box's text alone would not show whether the whole had been laid out; the
        // document is asked how many characters it has laid out, and the count goes into the
        // failure message.
        QVERIFY2(test::laidOutCharacters(box->document()) <= LongTextNotice::longestParagraphShown,
                 qPrintable(QStringLiteral("%1 characters laid out").arg(test::laidOutCharacters(box->document()))));
        QVERIFY(notice->isVisible());
        QVERIFY(box->isReadOnly());
        QCOMPARE(box->toPlainText(), LongTextNotice::beginningOf(whole));
    }

    // The notice is heard once as it comes on screen, and again only for another text; while it
    // shows it is the box's description.
    void theNoticeIsToldOnceAndDescribesTheBox()
    {
        test::AnnouncementLog told;
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* box = new QPlainTextEdit(&window);
        auto* notice = new LongTextNotice(&window);
        column->addWidget(box);
        column->addWidget(notice);
        const QString first = QString(20'000, u'x');
        notice->showIn(box, first); // before the window is on screen: nothing is heard yet
        const QString said = notice->message();
        QCOMPARE(told.texts(), QStringList());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(told.texts(), QStringList{said});
        QCOMPARE(box->accessibleDescription(), said);
        QCOMPARE(QAccessible::queryAccessibleInterface(box)->text(QAccessible::Description), said);
        // The same text given again, and the window hidden and shown again, must not repeat the
        // announcement.
        notice->showIn(box, first);
        window.hide();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(told.texts(), QStringList{said});
        const QString second = QString(30'000, u'x');
        // The notice is already on screen, so the new message is heard without another show. It
        // differs from the first in the total it names, 30,000 instead of 20,000.
        notice->showIn(box, second);
        QCOMPARE(told.texts(), (QStringList{said, notice->message()}));
        QCOMPARE(box->accessibleDescription(), notice->message());
        notice->showIn(box, QStringLiteral("short"));
        QCOMPARE(box->accessibleDescription(), QString());
        // The first text is heard again because an ordinary text came in between: three
        // announcements, for the first, the second and the first once more. Being told once does
        // not silence a text for good.
        notice->showIn(box, first);
        QCOMPARE(told.texts().size(), 3);
    }

    // The message and "Copy All" read at 4.5:1 on the grounds the notice stands on, light and dark.
    void theNoticeReadsOnItsGround_data()
    {
        QTest::addColumn<ColorScheme>("scheme");
        QTest::addColumn<QColor>("ground");
        for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            const char* name = scheme == ColorScheme::light ? "light" : "dark";
            QTest::addRow("%s, on the window", name) << scheme << TovanPalette::color(SemanticColor::windowBackground, scheme);
            QTest::addRow("%s, on a control", name) << scheme << TovanPalette::color(SemanticColor::controlBackground, scheme);
        }
    }
    void theNoticeReadsOnItsGround()
    {
        QFETCH(ColorScheme, scheme);
        QFETCH(QColor, ground);
        // Made before the widgets and kept under a name until the test ends; an unnamed temporary
        // would be gone before anything is drawn.
        const test::DrawnIn drawn(scheme);
        QWidget window;
        window.setAutoFillBackground(true);
        QPalette fill = window.palette();
        // The ground is set as the window's own fill, so the notice is drawn over the colour of
        // the row and not over the default one.
        fill.setColor(QPalette::Window, ground);
        window.setPalette(fill);
        window.resize(700, 80);
        auto* column = new QVBoxLayout(&window);
        auto* box = new QPlainTextEdit(&window);
        auto* notice = new LongTextNotice(&window);
        column->addWidget(box);
        column->addWidget(notice);
        notice->showIn(box, QString(20'000, u'x'));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The helper returns a description of what cannot be read, and an empty string means the
        // notice passes.
        const QString unreadable = test::noticeInkFault(notice);
        QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable));
    }
};

TOVAN_TEST(LongTextNoticeTest)
#include "tst_LongTextNotice.moc"
