/*
 * Checks what a Markdown text looks like once it is limited for display, first as data and then in
 * real widgets. The data test parses a text, runs shownItems() on the blocks and compares a short
 * description of the result, once with full texts and once with the incremental parser that keeps
 * shortened ones. The widget tests then look at the text views, cut notices and scrolling of a
 * NotesMarkdownView, alone and inside a NotesDocumentView. The expected counts are written with
 * English group separators, so the default locale has to be set before the first test runs.
 */
#include "TestRegistry.h"

#include "foundation/NotesMarkdownBlock.h"
#include "notes/view/NotesDocumentView.h"
#include "ui-kit/NotesMarkdownLazyColumn.h"
#include "ui-kit/NotesMarkdownTextView.h"
#include "ui-kit/NotesMarkdownView.h"
#include "ui-kit/TovanFonts.h"

#include <QLabel>
#include <QLocale>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

// A Markdown text of any number of blocks and items shows whole; one block too long for the screen
// shows its first part and says what was cut. The text stays whole where it is kept.
namespace tovan::notesmarkdowncuts_test {

using Block = NotesMarkdownBlock;
using Item = NotesMarkdownShownItem;
using Items = QList<NotesMarkdownShownItem>;

// A QLocale built without arguments follows the default set in initTestCase, so 3000 becomes
// "3,000". The cast picks one toString overload whatever type qsizetype is on the platform.
QString n(qsizetype value) { return QLocale().toString(qlonglong(value)); }

// Turns the shown items into one line that can be written by hand in a table. An item without a
// block is a notice. Of a text it gives the length and last three characters, of a list the item
// count, the longest item and the end of the last one; "one *two*" reads as 9 characters ending
// "wo*", marks included.
QString describe(const Items& items)
{
    QStringList out;
    for (const Item& item : items) {
        if (!item.block) {
            out << QStringLiteral("notice \"%1\"").arg(item.notice);
            continue;
        }
        const Block& block = *item.block;
        if (block.items.isEmpty()) {
            out << QStringLiteral("%1 of %2 ending \"%3\"").arg(toString(block.kind), n(block.text.size()), block.text.right(3));
        } else {
            qsizetype longest = 0;
            for (const QString& text : block.items)
                longest = std::max(longest, text.size());
            out << QStringLiteral("%1 of %2 items, the longest %3, the last \"%4\"")
                       .arg(toString(block.kind), n(block.items.size()), n(longest), block.items.last().right(3));
        }
    }
    return out.join(QStringLiteral("; "));
}

// Builds the notice expected for a single cut block; quotes and code pass their own word for
// `whose`. The wording must match the shown notice exactly, down to the typographic apostrophe.
QString paragraphNotice(qsizetype shown, qsizetype length, const QString& whose = QStringLiteral("paragraph’s"))
{
    return QStringLiteral("Cut for the screen: the first %1 of the %2 %3 characters are shown.").arg(n(shown), whose, n(length));
}

QString repeated(const QString& piece, qsizetype count) { return piece.repeated(count); }

// Searches all levels below the parent and gives null when there is no such view, so callers check
// the result before using it.
NotesMarkdownView* markdownViewIn(const QWidget& parent)
{
    const auto views = parent.findChildren<NotesMarkdownView*>();
    return views.isEmpty() ? nullptr : views.first();
}

// Finds the notices by object name. If that name changed in the view, this list would be empty and
// a check for "no notice" would pass regardless; the long paragraph test, which expects one
// notice, guards against that.
QStringList notices(const QWidget& view)
{
    QStringList out;
    for (const QLabel* label : view.findChildren<QLabel*>(QStringLiteral("markdownCutNotice")))
        out << label->text();
    return out;
}

} // namespace tovan::notesmarkdowncuts_test

class NotesMarkdownCuts : public QObject {
    Q_OBJECT

private slots:
    // Counts in the notices are written with the locale's group separators.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    // The default locale belongs to the whole process, so it is put to the C locale for whatever
    // runs afterwards.
    void cleanupTestCase() { QLocale::setDefault(QLocale::c()); }

    // Lengths in the expected texts include the added "…", while the notices count the text's own
    // characters. In the first long row, 12,000 units less the final blank are 11,999, and the
    // 2,999 kept plus the ellipsis make 3,000.
    void shownItems_data()
    {
        using namespace tovan::notesmarkdowncuts_test;
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("expected");

        QTest::newRow("short text, whole") << QStringLiteral("one *two*\n\n- a\n- b")
                                           << QStringLiteral("paragraph of 9 ending \"wo*\"; unordered of 2 items, the longest 1, the last \"b\"");
        // "light bends " is 12 units: the last blank at or before unit 3,000 is unit 2,999.
        QTest::newRow("a long paragraph, cut after a word")
            << repeated(QStringLiteral("light bends "), 1000)
            << QStringLiteral("paragraph of 3,000 ending \"ds…\"; notice \"%1\"").arg(paragraphNotice(2999, 11999));
        // With no blank to step back to, the cut falls at unit 3,000 itself, and the ellipsis
        // makes the shown text 3,001 long.
        QTest::newRow("a paragraph without a blank, cut at the limit")
            << QString(5000, QLatin1Char('x'))
            << QStringLiteral("paragraph of 3,001 ending \"xx…\"; notice \"%1\"").arg(paragraphNotice(3000, 5000));
        // Each emoji takes two units, so the text has 2,999 + 4 = 3,003. A cut at 3,000 would
        // split the first emoji, so it moves back to 2,999.
        QTest::newRow("never half a surrogate pair")
            << QString(2999, QLatin1Char('x')) + QStringLiteral("😀😀")
            << QStringLiteral("paragraph of 3,000 ending \"xx…\"; notice \"%1\"").arg(paragraphNotice(2999, 3003));
        // The outermost marker is taken as the quote and the others stay as text: 100,004 units
        // less two are 100,002. Nesting this deep must not turn into one level per marker.
        QTest::newRow("50,000 nested quote markers") << repeated(QStringLiteral("> "), 50000) + QStringLiteral("deep")
                                                     << QStringLiteral("blockquote of 3,000 ending \" >…\"; notice \"%1\"")
                                                            .arg(paragraphNotice(2999, 100002, QStringLiteral("quote’s")));
        // 500 lines of 11 units less the last line break are 5,499. The line starting at unit
        // 2,992 has its last usable blank after the equals sign, hence the ending " =…".
        QTest::newRow("a long code block") << QStringLiteral("```\n") + repeated(QStringLiteral("int x = 1;\n"), 500) + QStringLiteral("```")
                                           << QStringLiteral("code of 3,000 ending \" =…\"; notice \"%1\"")
                                                  .arg(paragraphNotice(2999, 5499, QStringLiteral("code’s")));
        // The same 5,499 as with plain line breaks: the carriage returns are not counted, or the
        // length would be near 6,000.
        QTest::newRow("a long code block of CR LF lines")
            << QStringLiteral("```\r\n") + repeated(QStringLiteral("int x = 1;\r\n"), 500) + QStringLiteral("```")
            << QStringLiteral("code of 3,000 ending \" =…\"; notice \"%1\"").arg(paragraphNotice(2999, 5499, QStringLiteral("code’s")));
        // One long item does not cut the list: all four stay, and the notice speaks of a long item
        // without saying which.
        QTest::newRow("a long item among short ones")
            << QStringLiteral("- a\n- ") + QString(5000, QLatin1Char('y')) + QStringLiteral("\n- b\n- c")
            << QStringLiteral("unordered of 4 items, the longest 3,001, the last \"c\"; notice "
                              "\"Cut for the screen: a long item shows its first 3,000 characters.\"");
        QString items;
        for (int i = 0; i < 10000; ++i)
            items += QStringLiteral("- item %1\n").arg(i);
        // The bound applies to an item's text, not to the number of items, so there is no notice.
        // "item 9999" is the longest with 9 characters.
        QTest::newRow("10,000 items, all of them") << items << QStringLiteral("unordered of 10,000 items, the longest 9, the last \"999\"");
        // Level i is indented by 2 × i blanks, about nine million in all, so parsing must also
        // cope with very wide indents.
        QString levels;
        for (int i = 0; i < 3000; ++i)
            levels += QString(2 * i, QLatin1Char(' ')) + QStringLiteral("1. level %1\n").arg(i);
        QTest::newRow("3,000 nested levels stay one flat list")
            << levels << QStringLiteral("ordered of 3,000 items, the longest 10, the last \"999\"");
        QTest::newRow("a long item") << QStringLiteral("- short\n- ") + QString(5000, QLatin1Char('y'))
                                     << QStringLiteral("unordered of 2 items, the longest 3,001, the last \"yy…\"; notice "
                                                       "\"Cut for the screen: a long item shows its first 3,000 characters.\"");
        // Blocks past what one screen takes are all shown, each within its own bound.
        QStringList paragraphs;
        QString expected;
        for (int i = 0; i < 20; ++i) {
            paragraphs << QString(1500, QChar(u'a' + i));
            expected += QStringLiteral("%1paragraph of 1,500 ending \"%2\"").arg(i == 0 ? QString() : QStringLiteral("; "), QString(3, QChar(u'a' + i)));
        }
        // Twenty paragraphs of 1,500 make 30,000 characters, ten times the bound for one block,
        // and still nothing is cut. Each has its own letter, so a lost or swapped paragraph shows
        // up.
        QTest::newRow("more blocks than the screen takes") << paragraphs.join(QStringLiteral("\n\n")) << expected;
        QStringList words;
        QStringList wordsShown;
        for (int i = 0; i < 10000; ++i) {
            words << QStringLiteral("w%1").arg(i % 10);
            wordsShown << QStringLiteral("paragraph of 2 ending \"w%1\"").arg(i % 10);
        }
        QTest::newRow("10,000 short paragraphs") << words.join(QStringLiteral("\n\n")) << wordsShown.join(QStringLiteral("; "));
    }
    void shownItems()
    {
        using namespace tovan::notesmarkdowncuts_test;
        QFETCH(QString, markdown);
        QFETCH(QString, expected);
        const Items whole = tovan::notesMarkdown::shownItems(tovan::notesMarkdown::parseBlocks(markdown));
        QCOMPARE(describe(whole), expected);
        // Read as the view reads it, keeping of each text only what it shows: the same items, and
        // nothing of a long text held past that.
        tovan::NotesMarkdownIncrementalParser parser(tovan::notesMarkdown::shownKeptLength);
        const QList<Block>& kept = parser.parse(markdown);
        for (const Block& block : kept) {
            // Keeping less of a text must not change its notice: the full length still has to be
            // reported, so it cannot be taken from the size of a shortened text.
            QVERIFY(block.text.size() <= tovan::notesMarkdown::shownKeptLength);
            for (const QString& item : block.items)
                QVERIFY(item.size() <= tovan::notesMarkdown::shownKeptLength);
        }
        const Items shown = tovan::notesMarkdown::shownItems(kept);
        QCOMPARE(describe(shown), expected);
        // describe() leaves out everything but lengths and endings, so the items themselves are
        // compared too.
        QVERIFY(shown == whole);
    }

    // The view draws the paragraph's first part and the notice under it; its text stays whole.
    void aLongParagraphShowsItsFirstPart()
    {
        using namespace tovan;
        using namespace tovan::notesmarkdowncuts_test;
        const QString markdown = QStringLiteral("Before.\n\n") + repeated(QStringLiteral("**light** bends "), 60000);
        NotesMarkdownView view(markdown, true, TovanFonts::font(TextStyle::body));
        view.resize(600, 900);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const auto texts = view.findChildren<NotesMarkdownTextView*>();
        // "Before." and the long paragraph; the notice is a label and does not count here.
        QCOMPARE(texts.size(), 2);
        QCOMPARE(texts.at(0)->shownText(), QStringLiteral("Before."));
        QVERIFY(texts.at(1)->shownText().startsWith(QStringLiteral("light bends light bends")));
        // Each "**light**" loses four asterisks when drawn. The 2,991 units kept hold 187 of them,
        // which leaves 2,243 characters of text.
        QVERIFY(texts.at(1)->shownText().size() < notesMarkdown::shownTextLength);
        // The notice counts the Markdown as written. 16 × 60,000 less the final blank is 959,999,
        // and the last blank within the bound ends the 187th repeat, after 187 × 16 − 1 = 2,991
        // units.
        QCOMPARE(notices(view), QStringList{paragraphNotice(2991, 959999)});
        QCOMPARE(view.markdown(), markdown);
    }

    // A note's body of 10,000 items in the document shows every item down to the last, with no
    // notice, and the whole body stays in the record.
    void aLongNoteBodyShowsWhole()
    {
        using namespace tovan;
        using namespace tovan::notesmarkdowncuts_test;
        QString body;
        for (int i = 0; i < 10000; ++i)
            body += QStringLiteral("- item %1\n").arg(i);
        WorkspaceLearningRecord record;
        record.canvasID = QUuid::createUuid();
        NoteBlock block;
        block.id = QUuid::createUuid();
        block.canvasID = record.canvasID;
        block.kind = NoteBlockKind::section;
        block.title = QStringLiteral("A long list");
        block.bodyMarkdown = body;
        record.blocks.append(block);
        QScrollArea area;
        area.setWidgetResizable(true);
        // QScrollArea takes ownership of the document view and deletes it along with itself.
        area.setWidget(new NotesDocumentView({record}, std::nullopt, [](const QUuid&) { return true; }, {}, {}));
        area.resize(700, 500);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        NotesMarkdownView* view = markdownViewIn(*area.widget());
        QVERIFY(view);
        // A list this long has to go through the lazy column; the rest of the test reads its parts
        // from there.
        QVERIFY(view->column());
        // Far fewer text views than items shows that parts are made as they are needed, not all at
        // the start.
        QVERIFY(view->findChildren<NotesMarkdownTextView*>().size() < 200);
        QScrollBar* bar = area.verticalScrollBar();
        // The heights below are guessed until they are made: the end is where the scroll stops.
        for (int step = 0; step < 30 && (step == 0 || bar->value() < bar->maximum()); ++step) {
            // Jumping to the end gets the parts there made, and their real heights can move the
            // maximum, so the jump is repeated until the two agree or 30 tries are used up.
            bar->setValue(bar->maximum());
            // Layout and resize events can post further events, so a single turn may not be enough
            // for the heights to settle.
            for (int turn = 0; turn < 100; ++turn)
                QCoreApplication::processEvents();
        }
        QCOMPARE(bar->value(), bar->maximum());
        NotesMarkdownLazyColumn* column = view->column();
        // Each list item is a part of its own, so the parts run from 0 to 9,999.
        QCOMPARE(column->partCount(), 10000);
        QWidget* last = column->partView(9999);
        QVERIFY(last);
        QCOMPARE(last->findChild<NotesMarkdownTextView*>()->shownText(), QStringLiteral("item 9999"));
        // The bottom edge of the last part, in viewport coordinates, must not lie below the
        // visible area, so the last item can be read in full at the end of the scroll.
        QVERIFY(last->mapTo(area.viewport(), QPoint(0, last->height())).y() <= area.viewport()->height());
        QVERIFY(notices(*view).isEmpty());
        QCOMPARE(view->markdown(), body);
    }
};

TOVAN_TEST(NotesMarkdownCuts)
#include "tst_NotesMarkdownCuts.moc"
