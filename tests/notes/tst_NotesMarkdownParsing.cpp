/*
 * Checks how note Markdown is read, from splitting into blocks down to inline runs and link
 * schemes, mostly with tables of input and expected result. The describe helpers turn blocks and
 * runs into short strings, so a failed comparison prints something readable. parseBlocks is tested
 * directly and then serves as the reference for the incremental parser and for the marker
 * patterns. A slot with a _data partner runs once for each row that partner adds.
 */
#include "TestRegistry.h"

#include "foundation/NotesInlineMarkdown.h"
#include "foundation/NotesMarkdownBlock.h"

#include <QRegularExpression>
#include <QTest>

#include <limits>

namespace tovan::notesmarkdownparsing_test {

using Block = NotesMarkdownBlock;
using Blocks = QList<NotesMarkdownBlock>;
using Runs = QList<NotesInlineRun>;

// Writes blocks as one line for failure messages; an ordered block from 3 with two items has the
// payload "start 3 [three | seven]". The text is not exact: one item "a | b" looks the same as the
// items "a" and "b", so parseBlocks() and the growing test also compare the blocks themselves.
QString describe(const Blocks& blocks)
{
    QStringList out;
    for (const Block& block : blocks) {
        QString payload;
        // There is no default case: a kind without a case of its own would show its name with an
        // empty payload.
        switch (block.kind) {
        case Block::Kind::paragraph:
        case Block::Kind::blockquote:
        case Block::Kind::code: payload = QStringLiteral("\"%1\"").arg(block.text); break;
        case Block::Kind::unordered: payload = QStringLiteral("[%1]").arg(block.items.join(u" | ")); break;
        case Block::Kind::ordered:
            payload = QStringLiteral("start %1 [%2]").arg(QString::number(block.start), block.items.join(u" | "));
            break;
        }
        out << toString(block.kind) + QLatin1Char(' ') + payload;
    }
    return out.join(QStringLiteral("; "));
}

// Writes each run as its look in braces followed by its text, with nothing between runs, so "a
// *b*" becomes "{}a {i}b". The flags are added in a fixed order, so a run both emphasised and
// strong is written "{ib}" and expected strings must follow that order.
QString describeRuns(const Runs& runs)
{
    QStringList out;
    for (const NotesInlineRun& run : runs) {
        QString look;
        if (run.emphasis)
            look += QLatin1Char('i');
        if (run.strong)
            look += QLatin1Char('b');
        if (run.code)
            look += QLatin1Char('c');
        if (run.strikethrough)
            look += QLatin1Char('s');
        // The link goes last because its text has no fixed length; placed earlier, it would run
        // into the flag letters.
        if (!run.link.isEmpty())
            look += QStringLiteral("a=") + run.link;
        out << QStringLiteral("{%1}%2").arg(look, run.text);
    }
    return out.join(QString());
}

NotesInlineRun plain(const QString& text) { return NotesInlineRun{text}; }

} // namespace tovan::notesmarkdownparsing_test

// Lets lists of blocks be used as a test data column and fetched back with QFETCH. The macro has
// to stand at global scope, after the type is declared and before its first use as a column.
Q_DECLARE_METATYPE(tovan::NotesMarkdownBlock)

class NotesMarkdownParsing : public QObject {
    Q_OBJECT

private slots:
    // Each row pairs a text with the exact blocks it must give. Block text still holds its inline
    // markers, such as backticks and asterisks, since those are read later by inlineRuns.
    void parseBlocks_data()
    {
        using namespace tovan::notesmarkdownparsing_test;
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<Blocks>("expected");

        QTest::newRow("empty") << QString() << Blocks{};
        // Spaces and tabs alone make a line blank, so three such lines give no block at all, not
        // an empty paragraph.
        QTest::newRow("only blank lines") << QStringLiteral("\n  \n\t\n") << Blocks{};
        // A single break inside a paragraph becomes one space; a blank line is needed to start a
        // new paragraph.
        QTest::newRow("two lines join") << QStringLiteral("first\nsecond") << Blocks{Block::paragraph("first second")};
        QTest::newRow("blank line splits") << QStringLiteral("first\n\nsecond")
                                           << Blocks{Block::paragraph("first"), Block::paragraph("second")};
        // A heading has no block of its own: its marker is dropped and the rest is ordinary
        // paragraph text, which the next line then joins.
        QTest::newRow("heading joins next line") << QStringLiteral("## Title\nplain")
                                                 << Blocks{Block::paragraph("Title plain")};
        QTest::newRow("hash without space") << QStringLiteral("#tag") << Blocks{Block::paragraph("#tag")};
        // Six hashes are the most a heading marker may have, so seven stay as text.
        QTest::newRow("seven hashes") << QStringLiteral("####### x") << Blocks{Block::paragraph("####### x")};
        QTest::newRow("three bullets") << QStringLiteral("- a\n* b\n+ c") << Blocks{Block::unordered({"a", "b", "c"})};
        // A bullet needs white space after it. The lone dash has none, and "---" is neither a
        // bullet nor a rule but a plain paragraph.
        QTest::newRow("dash without space, lone dash, rule")
            << QStringLiteral("-a\n\n-\n\n---")
            << Blocks{Block::paragraph("-a"), Block::paragraph("-"), Block::paragraph("---")};
        // Leading white space is dropped before the marker is read, so an indented bullet becomes
        // the next item of the same list.
        QTest::newRow("indented bullet stays flat") << QStringLiteral("- a\n    - b") << Blocks{Block::unordered({"a", "b"})};
        // The first number sets the start and later ones are ignored: 3 and 7 give a list from 3,
        // whose second item counts as 4.
        QTest::newRow("numbered start 3") << QStringLiteral("3. three\n7. seven")
                                          << Blocks{Block::ordered({"three", "seven"}, 3)};
        QTest::newRow("paren number") << QStringLiteral("2) two") << Blocks{Block::ordered({"two"}, 2)};
        // In "1.5" a digit follows the dot where white space is needed, and in "4." nothing
        // follows it, so both lines stay text.
        QTest::newRow("decimal and bare number are text")
            << QStringLiteral("1.5 cups\n\n4.") << Blocks{Block::paragraph("1.5 cups"), Block::paragraph("4.")};
        // A marker of the other kind ends the list and opens a new one, with no blank line needed
        // between them.
        QTest::newRow("bullet after numbered") << QStringLiteral("1. one\n- dash")
                                               << Blocks{Block::ordered({"one"}, 1), Block::unordered({"dash"})};
        QTest::newRow("numbered after bullet") << QStringLiteral("- dash\n5. five")
                                               << Blocks{Block::unordered({"dash"}), Block::ordered({"five"}, 5)};
        QTest::newRow("plain line ends list") << QStringLiteral("- item\nplain")
                                              << Blocks{Block::unordered({"item"}), Block::paragraph("plain")};
        // Quote lines keep their line feed, unlike paragraph lines, which are joined with a space.
        QTest::newRow("two quote lines") << QStringLiteral("> one\n> two") << Blocks{Block::blockquote("one\ntwo")};
        // One marker is taken from each line; a second one is quoted text.
        QTest::newRow("nested marker stays") << QStringLiteral("> > deep") << Blocks{Block::blockquote("> deep")};
        // A marker alone adds an empty line to the quote instead of ending it, hence the two line
        // feeds between a and b.
        QTest::newRow("lone quote marker") << QStringLiteral("> a\n>\n> b") << Blocks{Block::blockquote("a\n\nb")};
        QTest::newRow("quote then paragraph") << QStringLiteral("> q\nafter")
                                              << Blocks{Block::blockquote("q"), Block::paragraph("after")};
        // The word after the opening fence is dropped, while the indentation of the code lines is
        // kept as written.
        QTest::newRow("fence with language") << QStringLiteral("```swift\n    let x = 1\n```")
                                             << Blocks{Block::code("    let x = 1")};
        QTest::newRow("empty fence") << QStringLiteral("```\n```") << Blocks{Block::code("")};
        // A fence ends the open paragraph without a blank line, and one that is never closed takes
        // everything to the end of the text, list and quote markers included.
        QTest::newRow("unclosed fence") << QStringLiteral("text\n```\n- a\n> b") << Blocks{Block::paragraph("text"), Block::code("- a\n> b")};
        // An opening fence with nothing after it, not even a line break, gives no block. The next
        // row adds the break and gets an empty code block, so that one character decides.
        QTest::newRow("fence on last line") << QStringLiteral("text\n```") << Blocks{Block::paragraph("text")};
        QTest::newRow("fence then final break") << QStringLiteral("```\n") << Blocks{Block::code("")};
        // Fences are recognised behind leading white space, and text after the closing fence is
        // discarded.
        QTest::newRow("indented fences, closing with text")
            << QStringLiteral("  ```\n# not a heading\n  ``` trailing") << Blocks{Block::code("# not a heading")};
        QTest::newRow("code keeps emphasis markers") << QStringLiteral("```\n*a* **b**\n```") << Blocks{Block::code("*a* **b**")};
        QTest::newRow("tabs around markers") << QStringLiteral("\t-\ta\n\t2)\tb\n\n\t##\tT")
                                             << Blocks{Block::unordered({"a"}), Block::ordered({"b"}, 2), Block::paragraph("T")};
        QTest::newRow("tildes are no fence") << QStringLiteral("~~~\n- a") << Blocks{Block::paragraph("~~~"), Block::unordered({"a"})};
        // The tab before the fence is ignored, but the tab inside the code belongs to the code and
        // stays.
        QTest::newRow("tab-indented fence") << QStringLiteral("\t```\n\tx\n```") << Blocks{Block::code("\tx")};
        // The number does not fit in qint64, so the line is kept as a paragraph with its digits
        // intact instead of starting a list at a wrong number.
        QTest::newRow("number too large") << QStringLiteral("99999999999999999999. big")
                                          << Blocks{Block::paragraph("99999999999999999999. big")};
        QTest::newRow("largest number") << QStringLiteral("9223372036854775807. top")
                                        << Blocks{Block::ordered({"top"}, std::numeric_limits<qint64>::max())};
        QTest::newRow("tags removed within a line") << QStringLiteral("a <b>bold</b> word")
                                                    << Blocks{Block::paragraph("a bold word")};
        // Tags are removed outside code spans only. The backticks remain in the block text because
        // inlineRuns still needs them to find the span.
        QTest::newRow("code span keeps its tags") << QStringLiteral("use `<b>x</b>` not <i>y</i>")
                                                  << Blocks{Block::paragraph("use `<b>x</b>` not y")};
        // The span opened by two backticks is not closed by the single one inside it, so its tag
        // survives; the tag after the span is removed.
        QTest::newRow("double-backtick span") << QStringLiteral("``a ` <b>`` <b>c")
                                              << Blocks{Block::paragraph("``a ` <b>`` c")};
        // A backtick without a partner opens no span and so protects nothing after it.
        QTest::newRow("unclosed backtick is text") << QStringLiteral("a ` <b>b</b>")
                                                   << Blocks{Block::paragraph("a ` b")};

        // Line breaks: CR LF is one break; other separators each count.
        QTest::newRow("CRLF paragraph") << QStringLiteral("one\r\ntwo\r\n\r\nthree")
                                        << Blocks{Block::paragraph("one two"), Block::paragraph("three")};
        // Whatever breaks the source uses, code lines are joined with plain line feeds.
        QTest::newRow("CRLF code") << QStringLiteral("```\r\na\r\nb\r\n```") << Blocks{Block::code("a\nb")};
        QTest::newRow("lone CR and LF") << QStringLiteral("a\rb\nc") << Blocks{Block::paragraph("a b c")};
        // Only CR followed by LF counts as one break. In this order they are two, which leaves a
        // blank line between a and b.
        QTest::newRow("LF CR is two breaks") << QStringLiteral("a\n\rb") << Blocks{Block::paragraph("a"), Block::paragraph("b")};
        // U+2028 and U+0085 each break a line once; the doubled U+2029 makes a blank line and so
        // splits the paragraphs.
        QTest::newRow("unicode separators") << QString("a\u2028b\u2029\u2029c\u0085d")
                                            << Blocks{Block::paragraph("a b"), Block::paragraph("c d")};
        // The first CR is a break by itself and the CR LF after it is the second, so a blank line
        // lies between.
        QTest::newRow("CR CR LF") << QStringLiteral("a\r\r\nb") << Blocks{Block::paragraph("a"), Block::paragraph("b")};

        // Tags: never inside fenced code, never across lines.
        QTest::newRow("angle brackets in code") << QStringLiteral("```\nstd::vector<int> v;\n```")
                                                << Blocks{Block::code("std::vector<int> v;")};
        // The tag pattern would also match across a line feed, so tags have to be removed line by
        // line; otherwise "< b and c >" would vanish here.
        QTest::newRow("comparison across lines") << QStringLiteral("if a < b\nand c > d")
                                                 << Blocks{Block::paragraph("if a < b and c > d")};
        QTest::newRow("open bracket before fence") << QStringLiteral("a <\n```\nx > y\n```")
                                                   << Blocks{Block::paragraph("a <"), Block::code("x > y")};
        // The second bracket stands first on its own line, so it is a quote marker with nothing
        // behind it and gives an empty quote.
        QTest::newRow("tag hides nothing across blank line") << QStringLiteral("<\n\n>")
                                                             << Blocks{Block::paragraph("<"), Block::blockquote("")};
    }
    void parseBlocks()
    {
        using namespace tovan::notesmarkdownparsing_test;
        QFETCH(QString, markdown);
        QFETCH(Blocks, expected);
        const Blocks actual = tovan::notesMarkdown::parseBlocks(markdown);
        // The strings are compared first for a readable message; the check after it catches
        // differences that the strings would hide.
        QCOMPARE(describe(actual), describe(expected));
        QVERIFY(actual == expected);
    }

    // A text that grows at its end reads, after every piece, as the whole text read at once:
    // grown a unit at a time (every place a piece can end) and in the row's own pieces.
    void growingTextReadsAsTheWhole_data()
    {
        // Cuts are lengths of the text so far, in UTF-16 units. In the first row 9 ends after two
        // of the three backticks and 12 inside the language word, so a line changes its meaning
        // once the next piece arrives.
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QList<int>>("cuts");
        QTest::newRow("inside a code fence")
            << QStringLiteral("Before\n```cpp\nstd::vector<int> v;\n  x = a < b;\n```\nafter <b>x</b>") << QList<int>{9, 12, 20, 40, 43};
        QTest::newRow("a list, bullets then numbers")
            << QStringLiteral("- one\n- two\n* three\n\n3. three\n4) four\nplain") << QList<int>{2, 6, 7, 20, 26, 33};
        QTest::newRow("a table") << QStringLiteral("| a | b |\n|---|---|\n| <i>1</i> | 2 |\n\nnext")
                                 << QList<int>{5, 10, 11, 21, 30};
        QTest::newRow("mid-word") << QStringLiteral("Light of **shorter** wavelength scatters") << QList<int>{3, 11, 15, 24};
        // The first emoji takes units 6 and 7, so a cut at 7 leaves half of a surrogate pair at
        // the end of the text.
        QTest::newRow("mid surrogate pair")
            << QString::fromUtf8("emoji \xf0\x9f\x98\x80 here\n\n> quote \xf0\x9f\x8c\x8d") << QList<int>{7, 8, 20, 28};
        // A cut at 4 falls between CR and LF. The CR already counts as a break, and the LF that
        // arrives next must not add a second one.
        QTest::newRow("CRLF") << QStringLiteral("one\r\ntwo\r\n\r\n```\r\ncode\r\n```\r\n- a\r\n") << QList<int>{3, 4, 9, 10, 11, 19};
        QTest::newRow("lone CR then LF") << QStringLiteral("a\rb\n\rc\r\r\nd") << QList<int>{2, 5, 6, 9};
        QTest::newRow("quote and heading") << QStringLiteral("> a\n>\n> b\n## Title\nplain\n\n```") << QList<int>{1, 4, 12, 20};
        // After 9 units the text is "use `<b>x": the span is still open and the tag is removed.
        // The closing backtick brings the tag back, so a growing last line has to be read again as
        // a whole.
        QTest::newRow("tags and code spans") << QStringLiteral("use `<b>x</b>` not <i>y</i>\n``a ` <b>`` <b>c") << QList<int>{5, 9, 16, 22, 33};
        QTest::newRow("unicode separators") << QString("a\u2028b\u2029\u2029c\u0085d\n1. x") << QList<int>{1, 2, 4, 7};
    }
    void growingTextReadsAsTheWhole()
    {
        using namespace tovan::notesmarkdownparsing_test;
        QFETCH(QString, markdown);
        QFETCH(QList<int>, cuts);
        QList<QList<int>> growths;
        QList<int> everyUnit;
        // Both ends are included: growth starts from the empty text and finishes with the whole
        // one.
        for (int i = 0; i <= markdown.size(); ++i)
            everyUnit << i;
        // The row's own cuts stop short of the end, so the full length is added to compare the
        // finished text too.
        growths << everyUnit << (cuts << int(markdown.size()));
        for (const QList<int>& ends : std::as_const(growths)) {
            // The parser remembers the text it read last, so each way of growing needs one of its
            // own.
            tovan::NotesMarkdownIncrementalParser parser;
            Blocks previous;
            for (const int end : ends) {
                const QString text = markdown.left(end);
                const Blocks blocks = parser.parse(text);
                QCOMPARE(describe(blocks), describe(tovan::notesMarkdown::parseBlocks(text)));
                QVERIFY(blocks == tovan::notesMarkdown::parseBlocks(text));
                // unchangedBlocks() counts leading blocks that are the same as after the previous
                // call. It may not exceed either list, and those blocks must really be equal, or a
                // caller that keeps what it built for them would show old text.
                QVERIFY(parser.unchangedBlocks() <= std::min(blocks.size(), previous.size()));
                QVERIFY(blocks.mid(0, parser.unchangedBlocks()) == previous.mid(0, parser.unchangedBlocks()));
                previous = blocks;
            }
        }
    }

    // A text that does not go on from the last one is read from its start.
    void anotherTextIsReadAfresh()
    {
        using namespace tovan::notesmarkdownparsing_test;
        tovan::NotesMarkdownIncrementalParser parser;
        parser.parse(QStringLiteral("- one\n- two\n\nend\n"));
        // Both texts begin with "- one" and a break but then differ, so the second does not
        // continue the first. The old list block had two items and the new one has one, so no
        // block may be reported as unchanged.
        const QString edited = QStringLiteral("- one\n\n```\n- two");
        QCOMPARE(describe(parser.parse(edited)), describe(tovan::notesMarkdown::parseBlocks(edited)));
        QCOMPARE(parser.unchangedBlocks(), 0);
        // The empty text must also clear what was remembered, not return the blocks of the last
        // call.
        QCOMPARE(describe(parser.parse(QString())), QString());
    }

    // A line's marker (bullet, number, heading) is read as the patterns "^[-*+]\\s+", "^\\d+[.)]\\s+"
    // and "^#{1,6}\\s+" read it (Unicode digits and white space), without running them on every
    // line: every mix of markers, spaces of all kinds and what follows gives the blocks the patterns
    // give.
    void markersReadAsTheirPatterns()
    {
        using namespace tovan::notesmarkdownparsing_test;
        // Without this option the patterns would match ASCII digits and white space only, and the
        // wider cases below would prove nothing.
        const QRegularExpression::PatternOption unicode = QRegularExpression::UseUnicodePropertiesOption;
        const QRegularExpression bullet(QStringLiteral("^[-*+]\\s+"), unicode);
        const QRegularExpression ordered(QStringLiteral("^\\d+[.)]\\s+"), unicode);
        const QRegularExpression heading(QStringLiteral("^#{1,6}\\s+"), unicode);
        // Real markers are mixed with near misses: two dashes, seven hashes, a number without its
        // dot. U+0663 and U+1D7CF are digits outside ASCII, and the second takes two UTF-16 units,
        // so reading one unit at a time would miss it.
        const QStringList markers{"-", "*", "+", "--", "#", "##", "######", "#######", "1.", "12)", "3", "1.5",
                                  QString::fromUtf8("\u0663."), QString::fromUtf8("\U0001D7CF)"), QString::fromUtf8("4\U0001D7CF."),
                                  "x", ""};
        // U+200B is not white space in Unicode despite its name, so a marker followed by it gives
        // no item; the empty string likewise leaves marker and text touching.
        const QStringList spaces{" ", "\t", "  \t ", QString(QChar(0x00A0)), QString(QChar(0x2003)), QString(QChar(0x3000)),
                                 QString(QChar(0x200B)), QString(QChar(0x1680)), QString()};
        // The second rest starts with a no-break space, which belongs to the white space after the
        // marker and must not end up in the item's text.
        const QStringList rests{"text", QString(QChar(0x00A0)) + "after", "#", ""};
        int lines = 0;
        for (const QString& marker : markers) {
            for (const QString& space : spaces) {
                for (const QString& rest : rests) {
                    const QString line = marker + space + rest;
                    // The line is trimmed before matching, so a dash followed only by spaces is a
                    // lone dash and stays a paragraph.
                    const QString trimmed = line.trimmed();
                    Blocks expected;
                    // A line of white space alone leaves the expected list empty, as it gives no
                    // block.
                    if (trimmed.isEmpty()) {
                    } else if (const auto m = bullet.match(trimmed); m.hasMatch()) {
                        expected = {Block::unordered({trimmed.mid(m.capturedEnd())})};
                    } else if (const auto n = ordered.match(trimmed); n.hasMatch() && tovan::notesMarkdown::parseOrderedItem(trimmed)) {
                        expected = {Block::ordered({trimmed.mid(n.capturedEnd())}, tovan::notesMarkdown::parseOrderedItem(trimmed)->first)};
                    } else {
                        // Lines that the number pattern matches but parseOrderedItem refuses also
                        // arrive here, and keep their number as text. Just a heading marker is cut
                        // off.
                        QString text = trimmed;
                        if (const auto h = heading.match(text); h.hasMatch())
                            text.remove(0, h.capturedEnd());
                        expected = {Block::paragraph(text)};
                    }
                    QCOMPARE(describe(tovan::notesMarkdown::parseBlocks(line)), describe(expected));
                    ++lines;
                }
            }
        }
        // Confirms that no mix was skipped: 17 markers, 9 spaces and 4 rests make 612 lines.
        QCOMPARE(lines, int(markers.size() * spaces.size() * rests.size()));
        // The number's own reading: a number of other digits, or a mix, is no number.
        for (const QString& line : {QString::fromUtf8("\u0663. x"), QString::fromUtf8("\U0001D7CF) x"), QString::fromUtf8("4\U0001D7CF. x")}) {
            QVERIFY(ordered.match(line).hasMatch());
            QVERIFY(!tovan::notesMarkdown::parseOrderedItem(line));
        }
    }

    // Tags go as "<[^>]+>" takes them, leftmost first, in one pass over the line; code spans stay.
    void removeTags_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");
        QTest::newRow("a tag") << QStringLiteral("a <b>x</b> c") << QStringLiteral("a x c");
        // The pattern needs at least one character between the brackets.
        QTest::newRow("empty brackets stay") << QStringLiteral("a<>b") << QStringLiteral("a<>b");
        // The first opener fails because a closing bracket follows at once; the search then goes
        // on and finds the real tag.
        QTest::newRow("empty brackets, then a tag") << QStringLiteral("<><i>z") << QStringLiteral("<>z");
        // The leftmost opener wins and the second one counts as tag content, so everything up to
        // the closing bracket goes.
        QTest::newRow("an opener inside a tag") << QStringLiteral("<<a>b") << QStringLiteral("b");
        QTest::newRow("openers that never close") << QStringLiteral("a < b < c") << QStringLiteral("a < b < c");
        // The match runs from the first opener to the bracket after b; the spaces on both sides
        // remain, hence two in the result.
        QTest::newRow("two openers, one close") << QStringLiteral("x < a < b > y") << QStringLiteral("x  y");
        QTest::newRow("a close with no opener") << QStringLiteral("a > b <c> d") << QStringLiteral("a > b  d");
        QTest::newRow("opener at the end") << QStringLiteral("a <b> <") << QStringLiteral("a  <");
        QTest::newRow("runs of other lengths never close a span")
            << QStringLiteral("` `` ``` <b>x") << QStringLiteral("` `` ``` x");
        QTest::newRow("a span closes at its own length only")
            << QStringLiteral("`` ` <b> `` <i>z") << QStringLiteral("`` ` <b> `` z");
        // The lone backtick opens no span, so it is ordinary tag content and disappears with the
        // tag.
        QTest::newRow("a tag across an unclosed run") << QStringLiteral("a <b ` c> d") << QStringLiteral("a  d");
        QTest::newRow("spans, then text, then a span")
            << QStringLiteral("`<a>` <b>t</b> `<c>`") << QStringLiteral("`<a>` t `<c>`");
        // Looking for a closing bracket from each opener to the end of the line would take about
        // five billion steps here, so this row shows up a search that is not kept short.
        const QString openers = QString(100000, QLatin1Char('<')) + QStringLiteral("a");
        QTest::newRow("a long line of openers") << openers << openers;
        QString runs;
        // Each run length from 1 to 399 occurs once, so no span can close and every tag has to go.
        // Searching the rest of the line again for each run would be slow here.
        for (int length = 1; length < 400; ++length)
            runs += QString(length, QLatin1Char('`')) + QStringLiteral("<b>");
        QString runsWithoutTags = runs;
        runsWithoutTags.remove(QStringLiteral("<b>"));
        QTest::newRow("a long line of unmatched runs") << runs << runsWithoutTags;
    }
    void removeTags()
    {
        QFETCH(QString, line);
        QFETCH(QString, expected);
        QCOMPARE(tovan::notesMarkdown::removeTags(line), expected);
    }

    // For lines that are refused, number and text are only fillers, since the test compares them
    // when an item comes back.
    void parseOrderedItem_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("matches");
        QTest::addColumn<qint64>("number");
        QTest::addColumn<QString>("text");
        QTest::newRow("dot") << "12. twelve" << true << qint64(12) << "twelve";
        QTest::newRow("paren, several spaces") << "4)   four" << true << qint64(4) << "four";
        QTest::newRow("leading zeros") << "007. bond" << true << qint64(7) << "bond";
        QTest::newRow("no space") << "1.one" << false << qint64(0) << "";
        QTest::newRow("nothing after") << "1." << false << qint64(0) << "";
        QTest::newRow("letter") << "a. alpha" << false << qint64(0) << "";
        QTest::newRow("arabic-indic digits") << QString("\u0663. three") << false << qint64(0) << "";
        // One more than qint64 can hold: the line must be refused, not wrapped to a negative
        // number.
        QTest::newRow("overflow") << "9223372036854775808. over" << false << qint64(0) << "";
    }
    void parseOrderedItem()
    {
        QFETCH(QString, line);
        QFETCH(bool, matches);
        QFETCH(qint64, number);
        QFETCH(QString, text);
        const auto item = tovan::notesMarkdown::parseOrderedItem(line);
        QCOMPARE(item.has_value(), matches);
        if (item) {
            QCOMPARE(item->first, number);
            QCOMPARE(item->second, text);
        }
    }

    void orderedItemLabels()
    {
        using tovan::notesMarkdown::orderedItemLabel;
        // The label is the list's start plus the item's index from zero, so the second item of a
        // list from 3 is 4.
        QCOMPARE(orderedItemLabel(3, 1), QStringLiteral("4."));
        // Past the signed range the label still counts on.
        QCOMPARE(orderedItemLabel(std::numeric_limits<qint64>::max(), 1), QStringLiteral("9223372036854775808."));
    }

    // Expected results use the notation of describeRuns. An empty pair of braces marks a plain
    // run, which also shows where a styled one ends.
    void inlineRuns_data()
    {
        using namespace tovan::notesmarkdownparsing_test;
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "just text" << "{}just text";
        QTest::newRow("emphasis and strong") << "a *b* and **c**" << "{}a {i}b{} and {b}c";
        QTest::newRow("inline code") << "use `x * y` here" << "{}use {c}x * y{} here";
        QTest::newRow("strikethrough") << "~~gone~~ kept" << "{s}gone{} kept";
        QTest::newRow("link") << "see [docs](https://example.org/a?b=1)" << "{}see {a=https://example.org/a?b=1}docs";
        // inlineRuns gets text whose block has already been found, so anything that looks like
        // block syntax is literal. The quote "> > deep", for example, arrives as "> deep" and must
        // still show its marker.
        QTest::newRow("block syntax literal: list") << "1. not a list" << "{}1. not a list";
        QTest::newRow("block syntax literal: bullet") << "- dash" << "{}- dash";
        QTest::newRow("block syntax literal: quote") << "> nested" << "{}> nested";
        QTest::newRow("block syntax literal: heading") << "# hash" << "{}# hash";
        QTest::newRow("block syntax literal: rule") << "---" << "{}---";
        QTest::newRow("block syntax literal: reference") << "[a]: https://x.org" << "{}[a]: https://x.org";
        // Quotes carry line feeds in their text, and empty lines among them, so neither may be
        // folded into a space here.
        QTest::newRow("line feeds kept") << "one\ntwo" << "{}one\ntwo";
        QTest::newRow("empty lines kept") << "one\n\n\ntwo" << "{}one\n\n\ntwo";
        QTest::newRow("setext underline literal") << "title\n===" << "{}title\n===";
        // Named and numeric entities are decoded (&#65; is A), while an unknown name stays as
        // typed.
        QTest::newRow("entities") << "a &amp; b &#65; &unknown;" << "{}a & b A &unknown;";
        // Tags outside code are removed earlier, by parseBlocks; brackets that get this far are
        // meant to be seen.
        QTest::newRow("html stays text") << "x <span>y</span>" << "{}x <span>y</span>";
        QTest::newRow("emphasis across lines") << "*a\nb*" << "{i}a\nb";
        QTest::newRow("unclosed marker verbatim") << "**open" << "{}**open";
        QTest::newRow("non-ascii") << "Grüße *Welt* — ✓" << "{}Grüße {i}Welt{} — ✓";
    }
    void inlineRuns()
    {
        using namespace tovan::notesmarkdownparsing_test;
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(describeRuns(tovan::notesMarkdown::inlineRuns(text)), expected);
    }

    // A link needs both an http or https scheme and a host to count as openable.
    void openableLinks_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << "https://example.org/x" << true;
        // QUrl turns the scheme to lower case, so upper case input passes.
        QTest::newRow("http upper case") << "HTTP://example.org" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("app scheme") << "tovan://auth-callback?code=1" << false;
        QTest::newRow("relative") << "notes/page" << false;
        // The scheme is right, but three slashes leave the host empty.
        QTest::newRow("no host") << "https:///path" << false;
    }
    void openableLinks()
    {
        QFETCH(QString, url);
        QFETCH(bool, opens);
        QCOMPARE(tovan::notesMarkdown::isOpenableLink(QUrl(url)), opens);
    }
};

TOVAN_TEST(NotesMarkdownParsing)
#include "tst_NotesMarkdownParsing.moc"
