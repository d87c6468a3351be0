/*
 * Builds real Markdown views and inspects the widgets, character formats, colours and sizes that
 * come out. Most tests find the text views below the view and read their shownText() or the format
 * at a word; code and list markers are looked up as labels. Link opener and palette are shared by
 * the whole process, so they are put back after each test. Tests that depend on layout or painting
 * show the widget and wait for its window first.
 */
#include "TestRegistry.h"

#include "ui-kit/NotesMarkdownTextView.h"
#include "ui-kit/NotesMarkdownView.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>

namespace tovan::notesmarkdownview_test {

// Searches at any depth, so text inside lists and quotes is found too. Tests rely on the result
// following the order of the blocks.
QList<NotesMarkdownTextView*> texts(const QWidget& view)
{
    return view.findChildren<NotesMarkdownTextView*>();
}

// Gives the format of the word's first letter. The word must occur in the text: a missing one
// gives index -1, so the cursor stands at 0 and the format says nothing about it.
QTextCharFormat formatAt(NotesMarkdownTextView* text, const QString& word)
{
    const int at = int(text->document()->toPlainText().indexOf(word));
    QTextCursor cursor(text->document());
    // A cursor reports the format of the character before it, hence one step past the word's
    // start.
    cursor.setPosition(at + 1);
    return cursor.charFormat();
}

} // namespace tovan::notesmarkdownview_test

class NotesMarkdownRendering : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        tovan::NotesMarkdownView::setLinkOpener({});
        // The colour tests expect the light scheme at their start, whatever ran before.
        tovan::TovanPalette::apply(tovan::ColorScheme::light);
    }

    void drawsEveryBlockKind()
    {
        using namespace tovan;
        using namespace tovan::notesmarkdownview_test;
        const QString markdown = QStringLiteral("Intro with **bold**\n\n- one\n- two\n\n3. three\n4. four\n\n> quoted\n\n"
                                                "```\nint x = a<b>c;\n```");
        tovan::NotesMarkdownView view(markdown, true, TovanFonts::font(TextStyle::callout));
        view.resize(400, 600);
        view.show();
        QVERIFY(view.findChild<QWidget*>(QStringLiteral("unorderedList")));
        QVERIFY(view.findChild<QWidget*>(QStringLiteral("orderedList")));
        QVERIFY(view.findChild<QWidget*>(QStringLiteral("blockquote")));
        auto* code = view.findChild<QLabel*>(QStringLiteral("codeText"));
        QVERIFY(code);
        // Code keeps what looks like a tag; removal would leave "int x = ac;". The plain text
        // format checked next stops the label from reading it as HTML.
        QCOMPARE(code->text(), QStringLiteral("int x = a<b>c;"));
        QCOMPARE(code->textFormat(), Qt::PlainText);
        QVERIFY(!code->wordWrap());
        QVERIFY(code->textInteractionFlags() & Qt::TextSelectableByMouse);

        QStringList markers;
        // Marker labels carry no object name while the code label does, which is how the two are
        // told apart.
        for (auto* label : view.findChildren<QLabel*>()) {
            if (label->objectName().isEmpty())
                markers << label->text();
        }
        QCOMPARE(markers, (QStringList{"•", "•", "3.", "4."}));

        QStringList shown;
        for (auto* text : texts(view)) {
            shown << text->shownText();
            QVERIFY(text->textInteractionFlags() & Qt::TextSelectableByMouse);
        }
        // The code block is missing from this list because it is a label, not a text view.
        QCOMPARE(shown, (QStringList{"Intro with bold", "one", "two", "three", "four", "quoted"}));
        QCOMPARE(formatAt(texts(view).first(), "bold").fontWeight(), int(QFont::Bold));
    }

    void emptyTextDrawsNothing()
    {
        tovan::NotesMarkdownView view(QStringLiteral("\n \n"), true, tovan::TovanFonts::font(tovan::TextStyle::body));
        // Not even an empty container may be left, as it could still take up space in the layout.
        QVERIFY(view.findChildren<QWidget*>().isEmpty());
        view.setMarkdown(QStringLiteral("now text"));
        QCOMPARE(tovan::notesmarkdownview_test::texts(view).size(), 1);
    }

    void markupInTextIsNeverInterpreted()
    {
        using namespace tovan::notesmarkdownview_test;
        // Entities decode to characters that stay characters: no HTML reaches the document.
        tovan::NotesMarkdownView view(QStringLiteral("&lt;b&gt;not bold&lt;/b&gt; <i>tag</i> %1"), true,
                                      tovan::TovanFonts::font(tovan::TextStyle::body));
        auto* text = texts(view).first();
        // Tags are removed before entities are decoded, so the decoded brackets survive as
        // characters. The %1 must come through untouched too, as it would not if the text were
        // used as a format string.
        QCOMPARE(text->shownText(), QStringLiteral("<b>not bold</b> tag %1"));
        QCOMPARE(formatAt(text, "not").fontWeight(), int(QFont::Normal));
    }

    void softerTextAndLinkColour()
    {
        using namespace tovan;
        using namespace tovan::notesmarkdownview_test;
        tovan::NotesMarkdownView soft(QStringLiteral("plain [site](https://example.org)"), false,
                                      TovanFonts::font(TextStyle::body));
        auto* text = texts(soft).first();
        const QColor label = TovanPalette::color(SemanticColor::label, ColorScheme::light);
        // The false passed above asks for softer text, which is the label colour at 0.7 of its own
        // opacity; the link keeps the full green.
        QCOMPARE(formatAt(text, "plain").foreground().color().alphaF(), label.alphaF() * 0.7f);
        QCOMPARE(formatAt(text, "site").foreground().color(), TovanPalette::color(SemanticColor::green, ColorScheme::light));
        QCOMPARE(formatAt(text, "site").anchorHref(), QStringLiteral("https://example.org"));
    }

    void onlyWebLinksOpen_data()
    {
        QTest::addColumn<QString>("href");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << "https://example.org/page" << true;
        QTest::newRow("http") << "http://example.org" << true;
        QTest::newRow("file") << "file:///home/learner/.ssh/id_rsa" << false;
        QTest::newRow("custom scheme") << "tovan://auth-callback?code=x" << false;
        QTest::newRow("mailto") << "mailto:a@b.c" << false;
    }
    void onlyWebLinksOpen()
    {
        using namespace tovan::notesmarkdownview_test;
        QFETCH(QString, href);
        QFETCH(bool, opens);
        QList<QUrl> opened;
        tovan::NotesMarkdownView::setLinkOpener([&opened](const QUrl& url) { opened << url; });
        tovan::NotesMarkdownView view(QStringLiteral("[go](%1)").arg(href), true,
                                      tovan::TovanFonts::font(tovan::TextStyle::body));
        auto* text = texts(view).first();
        // The text browser must not follow links by itself, or a click would bypass the check on
        // the scheme. Emitting anchorClicked stands in for the click.
        QVERIFY(text->openLinks() == false && text->openExternalLinks() == false);
        emit text->anchorClicked(QUrl(href));
        QCOMPARE(opened.size(), opens ? 1 : 0);
    }

    void quoteAccentFollowsScheme()
    {
        QVERIFY(tovan::NotesMarkdownView::quoteAccent(true) == QColor::fromRgbF(0.32f, 0.50f, 0.82f));
        QVERIFY(tovan::NotesMarkdownView::quoteAccent(false) == QColor::fromRgbF(0.06f, 0.16f, 0.36f));
        // A dark palette rebuilds the blocks in the dark colours.
        tovan::NotesMarkdownView view(QStringLiteral("text"), true, tovan::TovanFonts::font(tovan::TextStyle::body));
        auto* before = tovan::notesmarkdownview_test::texts(view).first();
        // The pointer turns null when the widget is destroyed, so the check right after setPalette
        // proves that the old text view is already gone, not just hidden or waiting for deletion.
        QPointer<QWidget> guard(before);
        view.setPalette(tovan::TovanPalette::palette(tovan::ColorScheme::dark));
        QVERIFY(guard.isNull());
        auto* after = tovan::notesmarkdownview_test::texts(view).first();
        QCOMPARE(tovan::notesmarkdownview_test::formatAt(after, "text").foreground().color(),
                 tovan::TovanPalette::color(tovan::SemanticColor::label, tovan::ColorScheme::dark));
    }

    void longCodeScrollsSideways()
    {
        // One word of 400 letters has no place to wrap and is far wider than the 300 pixel view.
        const QString line(400, QLatin1Char('x'));
        tovan::NotesMarkdownView view(QStringLiteral("```\n%1\nshort\n```").arg(line), true,
                                      tovan::TovanFonts::font(tovan::TextStyle::body));
        view.resize(300, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto* scroll = view.findChild<QScrollArea*>();
        QVERIFY(scroll);
        // The scroll range is set once the layout has run, so it is polled instead of read once.
        QTRY_VERIFY(scroll->horizontalScrollBar()->maximum() > 0);
        QVERIFY(scroll->width() <= 300);
        // The horizontal bar takes height from the scroll area, so the viewport that is left has
        // to be compared with the label, not the area itself.
        auto* code = view.findChild<QLabel*>(QStringLiteral("codeText"));
        // Both lines fit their own height: nothing is cut off vertically.
        QVERIFY(scroll->viewport()->height() >= code->sizeHint().height());
    }

    void textGrowsWithItsLines()
    {
        const QString words = QStringLiteral("word ").repeated(80);
        tovan::NotesMarkdownView view(words, true, tovan::TovanFonts::font(tovan::TextStyle::body));
        // The same 80 words need more lines at 200 pixels than at 800, so the height must depend
        // on the width asked for.
        const int narrow = view.heightForWidth(200);
        const int wide = view.heightForWidth(800);
        QVERIFY2(narrow > wide, qPrintable(QStringLiteral("%1 vs %2").arg(narrow).arg(wide)));
    }

    // A measurement at another width leaves the text laid out there; what is drawn wraps at the
    // view's own width again.
    void drawnAtItsOwnWidthAfterAnotherIsMeasured()
    {
        using namespace tovan;
        const QString words = QStringLiteral("word ").repeated(80);
        NotesMarkdownTextView text(notesMarkdown::inlineRuns(words), {TovanFonts::font(TextStyle::body), Qt::black, Qt::blue, 3});
        text.resize(500, text.heightForWidth(500));
        text.show();
        QVERIFY(QTest::qWaitForWindowExposed(&text));
        // repaint() draws at once instead of queueing, so the size read next is that of the text
        // as drawn.
        text.viewport()->repaint();
        const QSizeF shown = text.document()->size();
        QVERIFY(text.heightForWidth(150) > text.heightForWidth(500));
        QCOMPARE(text.document()->textWidth(), 150.0);
        text.viewport()->repaint();
        QCOMPARE(text.document()->textWidth(), qreal(text.viewport()->width()));
        // Comparing the whole size covers the height as well, so the lines must break as they did
        // before the measurement.
        QCOMPARE(text.document()->size(), shown);
    }
};

TOVAN_TEST(NotesMarkdownRendering)
#include "tst_NotesMarkdownRendering.moc"
