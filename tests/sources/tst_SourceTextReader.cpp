/*
 * Runs the source text reader through Qt Test: a test fills a SourceTextReaderInputs, hands it
 * over with setInputs, and then reads back the document, its spans, the drawn hits, the scroll
 * position, the selection and the toolbar. The free functions translate between an offset in a
 * section's text and a position in the reader's document, and they select, scroll and click as a
 * user would. Positions come in two sorts that must not be mixed: spans and hits count the text
 * alone, while cursors also count the breaks the layout adds inside long paragraphs. Later
 * setInputs calls on the same reader show which changes build the text again and which are just
 * drawn over it. SourceTextReaderCalls stands in for the host and records which callback ran with
 * which passage.
 */
#include "TestRegistry.h"

#include "sources/model/PDFMarks.h"
#include "sources/view/SourceKindBadge.h"
#include "sources/view/SourceSelectionToolbar.h"
#include "sources/view/SourceTextReader.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanPalette.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QScopeGuard>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QLocale>
#include <QSemaphore>
#include <QThreadPool>

#include <atomic>
#include <memory>

namespace sourcetextreadertest {
using namespace tovan;

// The ids hold hex letters, not digits alone, so the row in links_data that upper-cases kB really
// changes the string.
const QUuid kA = QUuid::fromString(QStringLiteral("{aaaaaaaa-1111-1111-1111-111111111111}"));
const QUuid kB = QUuid::fromString(QStringLiteral("{bbbbbbbb-2222-2222-2222-222222222222}"));
const QUuid kC = QUuid::fromString(QStringLiteral("{cccccccc-3333-3333-3333-333333333333}"));

// Two sections that many tests count on by offset. In the second, "    code line\n" takes 14 units
// and "We " three more, so "measured" starts at 17 and "cell" at 30. Changing a character here
// moves the expected offsets in selectionReports. No callbacks, query or marks are set, and tests
// add what they need to the returned copy.
SourceTextReaderInputs inputs(SourceKind kind = SourceKind::markdown)
{
    SourceTextReaderInputs in;
    in.kind = kind;
    in.content.sections = {
        {QStringLiteral("Intro"), QStringLiteral("## Cells\nThe cell wall is <b>thick</b>. See https://example.com/x.")},
        {QStringLiteral("Methods"), QStringLiteral("    code line\nWe measured the cell wall twice.")},
    };
    return in;
}

// The format of the character at `position`.
QTextCharFormat formatAt(const SourceTextReader& reader, qsizetype position)
{
    // QTextCursor::charFormat gives the format of the character before the cursor, so the cursor
    // goes one past the wanted character. This reads the text's own format; the extra selections
    // drawn over it do not show here, which is why hits need hitColorAt.
    QTextCursor c(reader.textView()->document());
    c.setPosition(int(position + 1));
    return c.charFormat();
}

// The colour a query hit is drawn in at the character at `position`; invalid where none is.
QColor hitColorAt(const SourceTextReader& reader, qsizetype position)
{
    // Takes the first extra selection that covers the position, as a half-open range: a hit at 10
    // to 14 covers 10 through 13 and not 14. The position is a document position, with layout
    // breaks counted.
    for (const auto& s : reader.textView()->extraSelections()) {
        if (s.cursor.selectionStart() <= position && position < s.cursor.selectionEnd())
            return s.format.background().color();
    }
    return {};
}

qsizetype bodyPosition(const SourceTextReader& reader, int section, const QString& needle)
{
    const auto& span = reader.spans().at(section);
    return span.bodyRange.location + reader.inputs().content.sections.at(section).text.indexOf(needle);
}

// The reader shown at 600 × 400, as the tests that look at what is in view need it.
bool shownAt600x400(SourceTextReader& reader)
{
    // Without a shown window there is no settled viewport, and the tests that use this depend on
    // which text is in view. The result is returned so that the caller can wrap it in QVERIFY,
    // which ends the test function itself.
    reader.resize(600, 400);
    reader.show();
    return QTest::qWaitForWindowExposed(&reader);
}

// Scrolls the reader's view so that the line of document position `at` stands at its top.
void scrollTo(SourceTextReader& reader, qsizetype at)
{
    QTextCursor c(reader.textView()->document());
    c.setPosition(int(at));
    QScrollBar* bar = reader.textView()->verticalScrollBar();
    bar->setValue(bar->value() + reader.textView()->cursorRect(c).top());
}

// Sets the anchor at the first position and the cursor at the second, which the text view reports
// as a user's selection. Equal positions clear the selection. Both are document positions, so a
// caller working with broken paragraphs must translate them first.
void select(SourceTextReader& reader, qsizetype from, qsizetype to)
{
    QTextCursor c(reader.textView()->document());
    c.setPosition(int(from));
    c.setPosition(int(to), QTextCursor::KeepAnchor);
    reader.textView()->setTextCursor(c);
}

// Leaves the locator unset, so the mark is placed by page number and quoted text. Tests that need
// an exact place add a locator with offsets. Blue is what marksOverlapAndFocus compares against.
SourceAnnotation highlight(const QUuid& id, qint64 page, const QString& text)
{
    SourceAnnotation a;
    a.id = id;
    a.pageNumber = page;
    a.selectedText = text;
    a.color = SourceAnnotationColor::blue;
    return a;
}

// The citation has a page and a quote but no offsets, so the quote must occur in that section's
// text word for word for the tests that look for the mark.
SourceAnswerCitation citation(const QUuid& id, qint64 page, const QString& quote)
{
    SourceAnswerCitation c;
    c.id = id;
    c.pageNumber = page;
    c.quoteText = quote;
    return c;
}

// Clicks the centre of the action's button in the toolbar's own coordinates. The event goes
// straight to the toolbar widget, so callers check first that the bar is shown.
void clickToolbar(SourceTextReader& reader, SourceSelectionToolbar::Action action)
{
    SourceSelectionToolbar* bar = reader.toolbar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->buttonRect(action).center().toPoint());
}

// What the toolbar's actions and the mark callbacks handed to the host.
struct SourceTextReaderCalls {
    // One entry for each callback that ran, in order, with the colour or id behind a colon where
    // there is one. Comparing the whole list also proves that no other callback ran.
    QStringList calls;
    // Empty until one of the passage callbacks runs. The mark callbacks add to the list of calls
    // and leave this as it is.
    std::optional<SourceReaderSelection> passage;
    // Has to run before setInputs, as the reader gets its callbacks with the inputs. Ids are
    // written without braces, the same form the mark links carry.
    void wire(SourceTextReaderInputs& in, bool withExplain)
    {
        in.saveHighlight = [this](const SourceReaderSelection& s, SourceAnnotationColor color) {
            calls << "highlight:" + sourceAnnotationColor::rawValue(color);
            passage = s;
        };
        in.askQuestion = [this](const SourceReaderSelection& s) {
            calls << "ask";
            passage = s;
        };
        in.addToQuestion = [this](const SourceReaderSelection& s) {
            calls << "add";
            passage = s;
        };
        // With the callback left empty the toolbar offers no explain button, which toolbarActions
        // checks, so the flag decides which buttons exist and not just what a click does.
        if (withExplain) {
            in.explainSelection = [this](const SourceReaderSelection& s) {
                calls << "explain";
                passage = s;
            };
        }
        in.selectAnnotation = [this](const QUuid& id) { calls << "annotation:" + id.toString(QUuid::WithoutBraces); };
        in.selectQuestion = [this](const QUuid& id) { calls << "question:" + id.toString(QUuid::WithoutBraces); };
        in.selectCitation = [this](const QUuid& id) { calls << "citation:" + id.toString(QUuid::WithoutBraces); };
    }
};

// Each private slot is a test, and a slot named with _data fills the rows for the slot of the same
// name. QVERIFY and QCOMPARE return from the function when they fail, so anything that must be
// undone afterwards sits in a scope guard.
class SourceTextReaderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test and each data row. Expected colours are read from the palette at check
    // time, so the scheme has to be fixed first and must not carry over from another test class.
    void init() { TovanPalette::apply(ColorScheme::light); }

    void textShownAsTyped()
    {
        SourceTextReader reader;
        reader.setInputs(inputs());
        const QString shown = reader.textView()->document()->toPlainText();
        // Markup, heading marks and indentation stay as typed. A section is its label, a line end,
        // its text and two line ends. The first text has 66 units, so "Methods" starts at 6 + 66 +
        // 2 = 74 and its text at 82.
        QCOMPARE(shown, QStringLiteral("Intro\n## Cells\nThe cell wall is <b>thick</b>. See https://example.com/x.\n\n"
                                       "Methods\n    code line\nWe measured the cell wall twice.\n\n"));
        QCOMPARE(reader.spans().size(), 2);
        // The body range must cut exactly the section's text out of the document, without the
        // label before it or the blank line after it, because other offsets are computed from its
        // start.
        QCOMPARE(shown.mid(reader.spans().at(1).bodyRange.location, reader.spans().at(1).bodyRange.length),
                 reader.inputs().content.sections.at(1).text);
    }

    void fonts_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("section");
        // The label is no part of the section's text, so bodyPosition could not find it; an empty
        // needle picks the start of the full range instead.
        QTest::addColumn<QString>("needle"); // empty: the label
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<int>("weight");
        const int md = int(SourceKind::markdown);
        const int text = int(SourceKind::text);
        QTest::newRow("label") << md << 0 << "" << 20 << int(QFont::DemiBold);
        QTest::newRow("## heading") << md << 0 << "## Cells" << 19 << int(QFont::DemiBold);
        QTest::newRow("body") << md << 0 << "The cell" << 15 << int(QFont::Normal);
        QTest::newRow("markup not interpreted") << md << 0 << "thick" << 15 << int(QFont::Normal);
        QTest::newRow("code line") << md << 1 << "code" << 13 << int(QFont::Normal);
        // Markdown and plain text differ in the size of ordinary lines, 15 against 14, while
        // headings written with # look the same in both kinds, as the next row shows.
        QTest::newRow("plain text body") << text << 0 << "The cell" << 14 << int(QFont::Normal);
        QTest::newRow("plain text heading") << text << 0 << "## Cells" << 19 << int(QFont::DemiBold);
        // Section 2 is not among the sections inputs() returns. The test appends it, so these rows
        // fail at spans().at() if that append goes.
        QTest::newRow("plain text # heading") << text << 2 << "# Notes" << 24 << int(QFont::Bold);
        QTest::newRow("plain text line after it") << text << 2 << "kept" << 14 << int(QFont::Normal);
        // The three heading levels have their own sizes: 24 for one mark, 19 for two and 16 for
        // three. A needle that includes the marks checks that these take the heading's font as
        // well.
        QTest::newRow("### heading") << md << 2 << "### Small" << 16 << int(QFont::DemiBold);
    }
    void fonts()
    {
        QFETCH(int, kind);
        QFETCH(int, section);
        QFETCH(QString, needle);
        QFETCH(int, pixelSize);
        QFETCH(int, weight);
        SourceTextReader reader;
        auto in = inputs(SourceKind(kind));
        // Appended before setInputs, so it becomes section 2 for both kinds and the sections
        // before it keep their numbers.
        in.content.sections.append({QStringLiteral("Notes"), QStringLiteral("# Notes\nkept plain\n### Small")});
        reader.setInputs(in);
        const qsizetype at =
            needle.isEmpty() ? reader.spans().at(section).fullRange.location : bodyPosition(reader, section, needle);
        const QFont font = formatAt(reader, at).font();
        QCOMPARE(font.pixelSize(), pixelSize);
        QCOMPARE(int(font.weight()), weight);
    }

    void webAddressesAreLinks()
    {
        SourceTextReader reader;
        reader.setInputs(inputs());
        // "example" lies inside the address, past its scheme, so the check fails if just the start
        // of the address were made a link.
        const auto f = formatAt(reader, bodyPosition(reader, 0, "example"));
        QVERIFY(f.isAnchor());
        QCOMPARE(f.anchorHref(), QStringLiteral("https://example.com/x"));
        // The first "x." in the text is the end of the address; one step on is the full stop,
        // which must stay outside the link although it follows without a blank.
        QVERIFY(!formatAt(reader, bodyPosition(reader, 0, "x.") + 1).isAnchor()); // the full stop
    }

    void queryHitsInBodiesOnly()
    {
        SourceTextReader reader;
        auto in = inputs();
        // The label gets a word that matches the query, so a search that took in labels would find
        // four hits instead of three.
        in.content.sections[1].label = "Cell methods";
        // Blanks around the query and its letter case must not matter: " CELL " has to find
        // "Cells" and "cell" alike.
        in.query = " CELL ";
        reader.setInputs(in);
        const QColor teal = TovanPalette::color(SemanticColor::teal);
        const QColor hit = hitColorAt(reader, bodyPosition(reader, 1, "cell"));
        // QColor::rgb leaves the transparency out, so the colour and the alpha are compared apart.
        // Here 0.2 of 255 is 51.
        QCOMPARE(hit.rgb(), teal.rgb());
        QCOMPARE(hit.alpha(), qRound(0.2 * 255));
        QCOMPARE(hitColorAt(reader, bodyPosition(reader, 0, "Cells")).rgb(), teal.rgb());
        // One past the label's start is the "e" of "Cell", inside what would be a hit if labels
        // were searched.
        QVERIFY(!hitColorAt(reader, reader.spans().at(1).fullRange.location + 1).isValid()); // "Cell methods"
        // One in "## Cells", which shows that a hit need not be a whole word, one in "The cell
        // wall" and one in "the cell wall twice".
        QCOMPARE(reader.hits().size(), 3);
    }

    void hitsKeepTheirLineStyle_data()
    {
        QTest::addColumn<int>("section");
        QTest::addColumn<QString>("needle");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<int>("background"); // a SemanticColor; -1: none
        QTest::addColumn<double>("alpha");
        const int teal = int(SemanticColor::teal);
        QTest::newRow("hit in a heading") << 0 << "Cells" << 19 << teal << 0.2;
        // The needle starts at the "s" of "Cells", directly behind the hit. It must keep the
        // heading's font and have no hit colour, which catches a hit drawn one character too long.
        QTest::newRow("heading after the hit") << 0 << "s\nThe" << 19 << -1 << 0.0;
        QTest::newRow("hit in a body line") << 0 << "cell wall" << 15 << teal << 0.2;
        // The line end in the needle ties it to the code line, as the other "cell" of that section
        // is followed by a full stop.
        QTest::newRow("hit in a code line") << 1 << "cell\n" << 13 << teal << 0.2;
        // A code line has a faint background of its own. This row checks that it remains beside a
        // hit, and the row before it that the hit's colour is the one seen where both apply.
        QTest::newRow("code line around the hit") << 1 << "code" << 13 << int(SemanticColor::quaternaryLabel) << 0.1;
        QTest::newRow("body after a code line") << 1 << "We" << 15 << -1 << 0.0;
    }
    void hitsKeepTheirLineStyle()
    {
        QFETCH(int, section);
        QFETCH(QString, needle);
        QFETCH(int, pixelSize);
        QFETCH(int, background);
        QFETCH(double, alpha);
        SourceTextReader reader;
        auto in = inputs();
        in.content.sections = {{QStringLiteral("Intro"), QStringLiteral("## Cells\nThe cell wall.")},
                               {QStringLiteral("Methods"), QStringLiteral("    code cell\nWe measured a cell.")}};
        in.query = "cell";
        reader.setInputs(in);
        const qsizetype at = bodyPosition(reader, section, needle);
        const auto f = formatAt(reader, at);
        // The font comes from the text's own format, which a hit must not touch: a hit in a
        // heading stays at 19 and one in a code line at 13.
        QCOMPARE(f.font().pixelSize(), pixelSize);
        // A hit is drawn over the text, whose own format stays as its line has it.
        const QColor hit = hitColorAt(reader, at + 1);
        // The hit lies on top, so its colour is the one compared where there is one; otherwise the
        // line's own background counts.
        const QColor drawn = hit.isValid() ? hit : f.background().color();
        if (background < 0) {
            // A background without a brush still answers color() with a colour, so the style is
            // what tells that none is set.
            QCOMPARE(f.background().style(), Qt::NoBrush);
            QVERIFY(!hit.isValid());
        } else {
            QCOMPARE(drawn.rgb(), TovanPalette::color(SemanticColor(background)).rgb());
            QCOMPARE(drawn.alpha(), qRound(alpha * 255));
        }
    }

    void marksOverlapAndFocus()
    {
        SourceTextReader reader;
        auto in = inputs();
        // Page 2 is section 1. The highlight covers offsets 17 to 39 and the citation 26 to 45, so
        // they share "the cell wall" from 26 to 39, while "measured" belongs to the highlight
        // alone.
        in.annotations = {highlight(kA, 2, "measured the cell wall")};
        in.citations = {citation(kC, 2, "the cell wall twice")};
        in.focusedCitationID = kC;
        reader.setInputs(in);
        // Two probes, one on each side of the start of the overlap. "measured" keeps the
        // highlight's link and colour at 0.24, which gives an alpha of 61.
        const auto onlyHighlight = formatAt(reader, bodyPosition(reader, 1, "measured"));
        const auto shared = formatAt(reader, bodyPosition(reader, 1, "cell"));
        QCOMPARE(onlyHighlight.anchorHref(), QStringLiteral("tovan-mark://annotation/") + kA.toString(QUuid::WithoutBraces));
        QCOMPARE(onlyHighlight.background().color().rgb(), TovanPalette::color(SemanticColor::blue).rgb());
        QCOMPARE(onlyHighlight.background().color().alpha(), qRound(0.24 * 255));
        // Where both marks lie, the focused citation takes the link as well as the colour, so a
        // click there goes to the mark the reader sees. Its stronger 0.45 gives an alpha of 115.
        QCOMPARE(shared.anchorHref(), QStringLiteral("tovan-mark://citation/") + kC.toString(QUuid::WithoutBraces));
        QCOMPARE(shared.background().color().rgb(), TovanPalette::color(SemanticColor::orange).rgb());
        QCOMPARE(shared.background().color().alpha(), qRound(0.45 * 255));

        QSignalSpy citations(&reader, &SourceTextReader::citationSelected);
        // Follows the very link read from the document, so the address written when building and
        // the address parsed on a click are tested against each other.
        reader.activateLink(QUrl(shared.anchorHref()));
        QCOMPARE(citations.size(), 1);
        QCOMPARE(citations.first().first().toUuid(), kC);
    }

    void rebuildsOnlyOnChange()
    {
        SourceTextReader reader;
        auto in = inputs();
        reader.setInputs(in);
        // Counts are compared with this starting value, so the test does not depend on how many
        // builds the first setInputs took.
        const int rendered = reader.renderCount();
        // Choosing another page must scroll and do nothing else. A rebuild here would lay out the
        // whole text again on each change of page.
        in.selectedPage = 2;
        reader.setInputs(in);
        QCOMPARE(reader.renderCount(), rendered);
        QCOMPARE(reader.lastPage(), 2);
        QCOMPARE(reader.lastScrolledRange(), std::optional(reader.spans().at(1).fullRange));
        in.annotations = {highlight(kA, 1, "cell wall")};
        reader.setInputs(in);
        QCOMPARE(reader.renderCount(), rendered + 1);
        // The text of a mark is not among the things that set off a rebuild. The new text is still
        // taken in: the last check of this test finds the mark at "thick" and not at "cell wall".
        in.annotations[0].selectedText = "thick"; // same id, colour and comment
        reader.setInputs(in);
        QCOMPARE(reader.renderCount(), rendered + 1);
        // The query and the focused hit are drawn over the text, which stays as built.
        in.query = QStringLiteral("wall");
        reader.setInputs(in);
        in.focusedSearchResult = SourceReaderSearchResult{};
        in.focusedSearchResult->id = QStringLiteral("2-4");
        in.focusedSearchResult->pageNumber = 2;
        reader.setInputs(in);
        QCOMPARE(reader.renderCount(), rendered + 1);
        QVERIFY(hitColorAt(reader, bodyPosition(reader, 1, "wall")).isValid());
        in.focusedSearchResult.reset();
        in.query.clear();
        reader.setInputs(in);
        // With neither a query nor a focused hit left, the overlays must be gone. They are not
        // part of the document, so no rebuild would clear them.
        QVERIFY(reader.textView()->extraSelections().isEmpty());
        // Focus changes how a mark is drawn in the text itself, so this does build again: one
        // build for the added mark and one for the focus make two.
        in.focusedAnnotationID = kA;
        reader.setInputs(in);
        QCOMPARE(reader.renderCount(), rendered + 2);
        // A rebuild scrolls, preferring the focused mark (placed by its current text) even in another section.
        const auto scrolled = reader.lastScrolledRange();
        QVERIFY(scrolled);
        // The selected page is still 2 while the mark is on page 1, so the range scrolled to
        // proves that the focused mark goes before the selected section.
        QCOMPARE(reader.textView()->document()->toPlainText().mid(scrolled->location, scrolled->length),
                 QStringLiteral("thick"));
    }

    // Sections of `lines` lines each; the reader moves as little as shows the chosen section, or
    // brings its start to the top when it is taller than the view.
    void scrollsAsLittleAsShowsTheSection_data()
    {
        QTest::addColumn<QList<int>>("lines");
        // Pages count from 1, which leaves 0 free in thenAt to mean that the reader stays where it
        // opened.
        QTest::addColumn<int>("openAt");
        QTest::addColumn<int>("thenAt"); // 0: stays
        QTest::addColumn<QString>("expected"); // "start at top", "end at bottom", "unmoved"
        QTest::newRow("tall first section when opened") << QList<int>{80, 2} << 1 << 0 << "start at top";
        QTest::newRow("tall section below the view") << QList<int>{2, 2, 80} << 1 << 3 << "start at top";
        QTest::newRow("short section below the view") << QList<int>{80, 3, 2} << 1 << 2 << "end at bottom";
        QTest::newRow("nearly as tall as the view") << QList<int>{80, 9, 2} << 1 << 2 << "end at bottom";
        // Both sections fit into the view together, so choosing the second must not move the bar
        // at all.
        QTest::newRow("short section in view") << QList<int>{1, 1} << 1 << 2 << "unmoved";
        QTest::newRow("section above the view") << QList<int>{3, 80} << 2 << 1 << "start at top";
        // Fourteen lines are just too many for the view, whereas nine still fit. The two rows
        // stand on either side of the point where the rule changes from showing the end to showing
        // the start, so a change of fonts or margins can upset them.
        QTest::newRow("taller by a little") << QList<int>{2, 2, 14} << 1 << 3 << "start at top";
    }
    void scrollsAsLittleAsShowsTheSection()
    {
        QFETCH(QList<int>, lines);
        QFETCH(int, openAt);
        QFETCH(int, thenAt);
        QFETCH(QString, expected);
        SourceTextReader reader;
        reader.resize(500, 400);
        reader.show();
        auto in = inputs();
        in.content.sections.clear();
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QStringList body;
            for (int l = 0; l < lines.at(i); ++l)
                body << QStringLiteral("Line %1 of section %2.").arg(l + 1).arg(i + 1);
            in.content.sections.append({QStringLiteral("Section %1").arg(i + 1), body.join(u'\n')});
        }
        in.selectedPage = openAt;
        reader.setInputs(in);
        QTextBrowser* view = reader.textView();
        // Taken after the opening scroll and before the second one, so "unmoved" is measured from
        // where the reader stood on its first page.
        const int before = view->verticalScrollBar()->value();
        if (thenAt > 0) {
            in.selectedPage = thenAt;
            reader.setInputs(in);
        }
        // Pages count from 1 and spans from 0. The range includes the label, so a section counts
        // as shown when its heading is in view too.
        const auto range = reader.spans().at((thenAt > 0 ? thenAt : openAt) - 1).fullRange;
        QTextCursor c(view->document());
        c.setPosition(int(range.location));
        const QRect top = view->cursorRect(c);
        c.setPosition(int(range.location + range.length));
        const QRect bottom = view->cursorRect(c);
        // Compared as plain strings: a value that is neither of the two named ones ends in the
        // last branch and is checked as "unmoved", so a misspelt row tests something else without
        // saying so.
        if (expected == "start at top")
            QCOMPARE(top.top(), 0);
        else if (expected == "end at bottom")
            QCOMPARE(bottom.bottom(), view->viewport()->height() - 1); // the last row in sight
        else
            QCOMPARE(view->verticalScrollBar()->value(), before);
    }

    // The scroll bar is there exactly while the text does not fit, however long the text.
    void scrollBarWhereTheTextOverflows_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("lineLength");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("bar");
        QTest::newRow("short text") << 3 << 20 << QSize(500, 300) << false;
        QTest::newRow("long text") << 400 << 60 << QSize(500, 300) << true;
        // Over 21000 characters that nevertheless fit into a window of 4000 by 4000. The length of
        // the text alone must not bring up the bar.
        QTest::newRow("long text that fits") << 100 << 210 << QSize(4000, 4000) << false;
    }
    void scrollBarWhereTheTextOverflows()
    {
        QFETCH(int, lines);
        QFETCH(int, lineLength);
        QFETCH(QSize, size);
        QFETCH(bool, bar);
        SourceTextReader reader;
        reader.resize(size);
        // isVisible is true just when the ancestors are visible as well, so without showing the
        // reader the rows that expect a bar could not pass.
        reader.show();
        auto in = inputs();
        QStringList body;
        for (int l = 0; l < lines; ++l)
            body << QString(lineLength, u'w');
        in.content.sections = {{QStringLiteral("Only"), body.join(u'\n')}};
        reader.setInputs(in);
        QCOMPARE(reader.textView()->verticalScrollBar()->isVisible(), bar);
        // and again over the text shown before
        in.content.sections[0].label = QStringLiteral("Again");
        // The first text left its bar state behind. Setting a second one of the same size has to
        // reach the same answer from there and not from a fresh view.
        reader.setInputs(in);
        QCOMPARE(reader.textView()->verticalScrollBar()->isVisible(), bar);
    }

    void selectionSurvivesRebuild()
    {
        SourceTextReader reader;
        auto in = inputs();
        reader.setInputs(in);
        // The selection is in section 1 and the mark added below in section 0, so the rebuild
        // comes from a change elsewhere in the text.
        const qsizetype from = bodyPosition(reader, 1, "measured");
        select(reader, from, from + 8);
        in.annotations = {highlight(kA, 1, "cell wall")};
        const int rendered = reader.renderCount();
        reader.setInputs(in);
        QCOMPARE(reader.renderCount(), rendered + 1);
        // The text view's own selection is compared, not just the passage the reader holds,
        // because a rebuilt document has to have its cursor set again.
        QCOMPARE(reader.textView()->textCursor().selectedText(), QStringLiteral("measured"));
        QVERIFY(reader.selection());
    }

    void aSolidParagraphIsLaidOutInPieces()
    {
        // Minified data has no blank to break at: the document breaks it on its own, and what it
        // shows is the text unit for unit apart from those breaks.
        constexpr qsizetype L = sourcetext::longParagraphLength;
        SourceTextReader reader;
        auto in = inputs(SourceKind::text);
        // Seven units short of three full pieces, so the last piece differs in length from the
        // others and a break too many or too few shows up.
        in.content.sections = {{QStringLiteral("Data"), QString(3 * L - 7, u'x')}};
        reader.setInputs(in);
        const qsizetype body = reader.spans().at(0).bodyRange.location;
        // Break positions count the text without the breaks. In the document the first stands at
        // body + L and the second at body + 2L + 1, since the first has moved it on by one.
        QCOMPARE(reader.layoutBreaks().positions(), (QList<qsizetype>{body + L, body + 2 * L}));
        const QTextDocument* doc = reader.textView()->document();
        const QTextBlock first = doc->findBlock(int(body));
        // QTextBlock::length counts the separator at the end of the block, hence the one taken
        // off.
        QCOMPARE(first.length() - 1, L);
        // Pieces of one paragraph must look like one: the gap of 8 below a paragraph belongs to
        // the last piece and is 0 at the breaks inside.
        QCOMPARE(first.blockFormat().bottomMargin(), 0.0);
        QCOMPARE(first.next().length() - 1, L);
        QCOMPARE(first.next().next().length() - 1, L - 7);
        QCOMPARE(first.next().next().blockFormat().bottomMargin(), 8.0);
        QString shown = doc->toPlainText();
        // The later break is removed first. Taken out in the other order, the first removal would
        // shift the second and its position would be one too high.
        shown.remove(int(body + 2 * L + 1), 1).remove(int(body + L), 1);
        QCOMPARE(shown.mid(body, 3 * L - 7), in.content.sections.at(0).text);
    }

    void dataGoesUnshapedProseShaped()
    {
        // Shaping a long run of brackets held the window for most of a second; prose (and its
        // emoji and ligatures) keeps it.
        constexpr qsizetype L = sourcetext::longParagraphLength;
        SourceTextReader reader;
        auto in = inputs(SourceKind::markdown);
        in.query = QStringLiteral("page");
        in.content.sections = {{QStringLiteral("Prose"), QStringLiteral("A page of prose 👩‍🔬 with a fine ligature.")},
                               {QStringLiteral("Data"), QStringLiteral("page") + QStringLiteral(")]").repeated(L)}};
        reader.setInputs(in);
        const auto unshaped = [&](int section, const QString& needle) {
            // A style strategy is a set of flags, so the one bit is tested rather than the whole
            // value compared.
            return (formatAt(reader, bodyPosition(reader, section, needle)).font().styleStrategy() & QFont::PreferNoShaping) != 0;
        };
        QVERIFY(!unshaped(0, QStringLiteral("prose")));
        QVERIFY(!unshaped(0, QStringLiteral("page")));
        QVERIFY(unshaped(1, QStringLiteral(")]")));
        // The same word is shaped in prose and unshaped in data: the choice belongs to the
        // paragraph the word stands in and not to the word.
        QVERIFY(unshaped(1, QStringLiteral("page")));
        // Both words are hits, yet their own backgrounds are equal, since a hit is drawn over the
        // text and must not end up in either format.
        QCOMPARE(formatAt(reader, bodyPosition(reader, 1, QStringLiteral("page"))).background(),
                 formatAt(reader, bodyPosition(reader, 0, QStringLiteral("page"))).background());
    }

    void hitsMarksAndSelectionsKeepToTheTextAcrossPieces()
    {
        // "cell" stands across the first break: ce|ll.
        constexpr qsizetype L = sourcetext::longParagraphLength;
        SourceTextReader reader;
        QVERIFY(shownAt600x400(reader));
        auto in = inputs(SourceKind::text);
        // The first "cell" takes L - 2 to L + 2 with the break at L in its middle. The second
        // takes 2L + 2 to 2L + 6, where the text ends.
        const QString text = QString(L - 2, u'x') + QStringLiteral("cell") + QString(L, u'x') + QStringLiteral("cell");
        in.content.sections = {{QStringLiteral("Data"), text}};
        in.query = QStringLiteral("cell");
        SourceAnnotation marked = highlight(kA, 1, QStringLiteral("xxcellxx"));
        marked.locator = SourceAnnotationLocator{};
        // The locator's offsets count the section's text without breaks. L - 4 to L + 4 is the
        // "xxcellxx" of the selected text, four units on either side of the break.
        marked.locator->startOffset = L - 4;
        marked.locator->endOffset = L + 4;
        in.annotations = {marked};
        reader.setInputs(in);
        const qsizetype body = reader.spans().at(0).bodyRange.location;
        const auto& breaks = reader.layoutBreaks();
        QCOMPARE(breaks.positions().value(0), body + L);
        // Takes an offset in the text and translates it before looking. Added up by hand, each
        // offset from L on would be short by the breaks before it.
        const auto formatOf = [&](qsizetype textOffset) { return formatAt(reader, breaks.toDocument(body + textOffset)); };
        const QString mark = QStringLiteral("tovan-mark://annotation/") + kA.toString(QUuid::WithoutBraces);
        // The first and last characters of the mark and the two next to the break: the link must
        // run on through the break. The checks after these take the neighbours just outside.
        for (const qsizetype at : {L - 4, L - 1, L, L + 3})
            QCOMPARE(formatOf(at).anchorHref(), mark);
        QVERIFY(!formatOf(L - 5).isAnchor());
        QVERIFY(!formatOf(L + 4).isAnchor());
        // The second hit, a piece later, is coloured as a hit where it stands in the text.
        const QColor teal = TovanPalette::color(SemanticColor::teal);
        const auto hitOf = [&](qsizetype textOffset) { return hitColorAt(reader, breaks.toDocument(body + textOffset)); };
        // Hits are drawn near the view alone, so the second one has to be scrolled to before its
        // colour can be read.
        scrollTo(reader, breaks.toDocument(body + 2 * L));
        QCOMPARE(hitOf(2 * L + 2).rgb(), teal.rgb());
        QCOMPARE(hitOf(2 * L + 5).rgb(), teal.rgb());
        // The character before the hit and the one behind it. Positions off by the number of
        // breaks would colour one of these and leave an end of the word bare.
        QVERIFY(!hitOf(2 * L + 1).isValid());
        QVERIFY(!hitOf(2 * L + 6).isValid());
        // The first hit lies under the highlight, whose colour wins there.
        for (const qsizetype at : {L - 2, L, L + 1})
            QVERIFY(!hitOf(at).isValid());
        // Without it, the hit is drawn on both sides of the break it stands across.
        {
            auto unmarked = in;
            unmarked.annotations.clear();
            // A second reader with the same text and no highlight, as the highlight's colour hides
            // whether the hit under it is drawn properly in two pieces.
            SourceTextReader plain;
            QVERIFY(shownAt600x400(plain));
            plain.setInputs(unmarked);
            scrollTo(plain, plain.layoutBreaks().toDocument(body + L - 2));
            for (const qsizetype at : {L - 2, L - 1, L, L + 1})
                QCOMPARE(hitColorAt(plain, plain.layoutBreaks().toDocument(body + at)).rgb(), teal.rgb());
        }

        QSignalSpy spy(&reader, &SourceTextReader::selectionChanged);
        // Seven document characters are selected, six of text and the separator at the break. The
        // reported passage must have the six, "xcellx", with offsets L - 3 to L + 3 in the text.
        select(reader, breaks.toDocument(body + L - 3), breaks.toDocumentEnd(body + L + 3));
        QVERIFY(!spy.isEmpty());
        const auto s = spy.last().first().value<std::optional<SourceReaderSelection>>();
        QVERIFY(s.has_value());
        QCOMPARE(s->text, QStringLiteral("xcellx"));
        QCOMPARE(s->startOffset, L - 3);
        QCOMPARE(s->endOffset, L + 3);

        // A rebuild keeps the same passage selected, breaks and all.
        in.annotations[0].color = SourceAnnotationColor::green;
        const int rendered = reader.renderCount();
        reader.setInputs(in);
        QCOMPARE(reader.renderCount(), rendered + 1);
        // selectedText has a paragraph separator where the selection crosses a break. It is
        // removed, since the document and not the text put it there.
        QCOMPARE(reader.textView()->textCursor().selectedText().remove(QChar::ParagraphSeparator), QStringLiteral("xcellx"));
    }

    void hitsFollowTheViewAndTheFocusedHit()
    {
        // Forty pieces of text; only the hits near the view are drawn, and they come along as it
        // scrolls. Stepping to a hit scrolls to it without building the text again.
        constexpr qsizetype L = sourcetext::longParagraphLength;
        SourceTextReader reader;
        QVERIFY(shownAt600x400(reader));
        auto in = inputs(SourceKind::text);
        QString text;
        // "lens " and L - 5 letters make exactly L units, so the hit of piece n starts at n times
        // L, counted from 0.
        for (int piece = 0; piece < 40; ++piece)
            text += QStringLiteral("lens ") + QString(L - 5, u'x');
        in.content.sections = {{QStringLiteral("Data"), text}};
        reader.setInputs(in);
        const int rendered = reader.renderCount();
        in.query = QStringLiteral("LENS");
        reader.setInputs(in);
        QTRY_VERIFY(!reader.isSearching()); // a text of this length is searched on a worker
        QCoreApplication::processEvents();
        // The search has ended and its hits are there, but the text has not been built again for
        // them.
        QCOMPARE(reader.renderCount(), rendered);
        QCOMPARE(reader.hits().size(), 40);
        const qsizetype body = reader.spans().at(0).bodyRange.location;
        const auto& breaks = reader.layoutBreaks();
        // A hit's place in the document, for hitColorAt. The ranges in hits() are left
        // untranslated, as they count the text.
        const auto hitAt = [&](int piece) {
            return breaks.toDocument(body + piece * L);
        };
        QVERIFY(hitColorAt(reader, hitAt(0)).isValid());
        // The last hit is known, as the next check shows, but it is far below the view and
        // therefore has no overlay yet.
        QVERIFY(!hitColorAt(reader, hitAt(39)).isValid());
        QCOMPARE(reader.hits().at(39), (sourcetext::Utf16Range{body + 39 * L, 4}));

        in.focusedSearchResult = SourceReaderSearchResult{};
        in.focusedSearchResult->id = QStringLiteral("1-39");
        // The result's offsets count from the start of the section's text, while lastScrolledRange
        // and hits() count from the start of the whole text, hence the body's start added in the
        // check below.
        in.focusedSearchResult->startOffset = 39 * L;
        in.focusedSearchResult->endOffset = 39 * L + 4;
        reader.setInputs(in);
        QCOMPARE(reader.renderCount(), rendered);
        QCOMPARE(reader.lastScrolledRange(),
                 std::optional(sourcetext::Utf16Range{body + 39 * L, 4}));
        QVERIFY(reader.textView()->verticalScrollBar()->value() > 0);
        QVERIFY(hitColorAt(reader, hitAt(39)).isValid());
        // Three on is the "s", the last letter of the hit, so it is drawn in full.
        QVERIFY(hitColorAt(reader, hitAt(39) + 3).isValid());
        // The hit that was drawn at the top is dropped once the view has moved away, so the
        // overlays do not pile up along the way.
        QVERIFY(!hitColorAt(reader, hitAt(0)).isValid());

        // Back to the top by the bar, as the learner would.
        reader.textView()->verticalScrollBar()->setValue(0);
        QVERIFY(hitColorAt(reader, hitAt(0)).isValid());
    }

    void aLongTextIsSearchedOnAWorker()
    {
        // Past a few megabytes the hits come from a worker; a query changed meanwhile wins over
        // the answer to the one before.
        SourceTextReader reader;
        auto in = inputs(SourceKind::text);
        const QString line = QStringLiteral("An ordinary line about lenses and mirrors.\n");
        // A line has 43 units, so 70000 of them make 3010000, above the 2097152 asked for below.
        // "mirrors" stands in each of them and "prism" just once at the end, so the number of hits
        // tells which query was answered.
        in.content.sections = {{QStringLiteral("Book"), line.repeated(70000) + QStringLiteral("The prism at the end.")}};
        QVERIFY(in.content.sections.at(0).text.size() > 2 * 1024 * 1024);
        reader.setInputs(in);
        // Every worker busy until the query has changed: the first search cannot end before, on a
        // machine that leaves this thread waiting while a worker runs.
        QThreadPool* pool = QThreadPool::globalInstance();
        const int workers = pool->maxThreadCount();
        // Holds the pool's threads: they count themselves in and then wait for a permit. The count
        // is atomic because several workers raise it while the test thread reads it.
        struct Gate {
            QSemaphore open;
            std::atomic<int> held = 0;
        };
        const auto gate = std::make_shared<Gate>(); // outlives the workers it holds
        // If a check fails before the release further down, the function returns early, and this
        // guard still frees the workers; otherwise they would block the pool for later tests. On
        // the normal path permits are released twice, and the surplus ones go unused.
        const auto letGo = qScopeGuard([gate, workers] { gate->open.release(workers); });
        for (int i = 0; i < workers; ++i)
            pool->start([gate] {
                // Counted before waiting, so a full count means that all threads of the pool are
                // taken and a search started now has to queue.
                ++gate->held;
                gate->open.acquire();
            });
        QVERIFY(QTest::qWaitFor([&] { return gate->held == workers; }, tovan::test::tryPatienceMs));
        in.query = QStringLiteral("mirrors");
        reader.setInputs(in);
        // The gate is still closed, so the search for "mirrors" cannot have finished when the
        // query changes. This holds as long as searches run on the global pool.
        QVERIFY(reader.isSearching());
        in.query = QStringLiteral("prism");
        reader.setInputs(in);
        gate->open.release(workers);
        QTRY_VERIFY(!reader.isSearching());
        QCoreApplication::processEvents(); // any answer still on its way to the reader
        // An answer to "mirrors" that came through late would show here as 70000 hits.
        QCOMPARE(reader.hits().size(), 1);
        const qsizetype at = bodyPosition(reader, 0, QStringLiteral("prism"));
        QCOMPARE(reader.hits().first(), (sourcetext::Utf16Range{at, 5}));
    }

    // Past a megabyte the document takes the first screen at once and the rest a piece a turn, once
    // the view has laid out what it holds. Every piece keeps the text unit for unit, with the layout
    // breaks where the whole body has them, and a mark far in, in focus, is scrolled to once its
    // text is in.
    void aLongTextFillsInPieceByPiece()
    {
        SourceTextReader reader;
        QVERIFY(shownAt600x400(reader));
        QString text;
        for (int n = 1; text.size() < 1300000; ++n) {
            text += QStringLiteral("Line %1 of a long text, with a lens in it.\n").arg(n);
            // Mixes the cases that make positions hard: solid runs that the layout breaks, a lone
            // carriage return, and further down a carriage return with a line feed. Each could
            // shift what follows by a unit if the pieces were joined wrongly.
            if (n % 5000 == 0) // minified data: breaks of the document's own, then an old-style line end
                text += QString(20000, u'x') + u'\r';
            if (n % 7000 == 0)
                text += QStringLiteral("A line ending the other way\r\n");
        }
        auto in = inputs(SourceKind::text);
        in.content.sections = {{QStringLiteral("First"), QStringLiteral("A short section.\n")},
                               {QStringLiteral("Book"), text},
                               {QStringLiteral("Last"), QStringLiteral("The end.")}};
        // The blank after the number ends it, so the match is this line and not a longer number
        // beginning with the same digits.
        const qsizetype far = text.indexOf(QStringLiteral("Line 24000 "));
        SourceAnnotation marked = highlight(kA, 2, QStringLiteral("Line 24000"));
        marked.locator = SourceAnnotationLocator{};
        marked.locator->pageNumber = 2;
        marked.locator->startOffset = far;
        marked.locator->endOffset = far + 10;
        in.annotations = {marked};
        in.focusedAnnotationID = kA;
        in.selectedPage = 2;
        reader.setInputs(in);
        // Checked straight after setInputs, before any event is handled: the call must return with
        // the filling still under way.
        QVERIFY(reader.isFilling());
        const QTextDocument* doc = reader.textView()->document();
        // The part held so far is shorter than the one section's text alone, so the rest has not
        // been put in behind the scenes.
        QVERIFY(doc->characterCount() < text.size());
        // The filling goes on in turns of the event loop, which this macro keeps running while it
        // waits. The long limit is for slow machines and costs nothing when the text is in sooner.
        QTRY_VERIFY_WITH_TIMEOUT(!reader.isFilling(), 60000);

        const qsizetype body = reader.spans().at(1).bodyRange.location;
        // The same text prepared in one go is the yardstick: filled piece by piece, the document
        // must have the same breaks and the same characters.
        const sourcetext::ShownBody whole = sourcetext::shownBody(text);
        QVERIFY(!whole.breaks.isEmpty());
        QList<qsizetype> expected;
        for (const qsizetype at : whole.breaks)
            expected << body + at;
        const auto& breaks = reader.layoutBreaks();
        QCOMPARE(breaks.positions(), expected);
        QString held = doc->toPlainText();
        // In the document, break i stands i further on than in the text, one for each break before
        // it. Going from the last to the first keeps the positions of those still to be removed
        // valid.
        for (qsizetype i = expected.size() - 1; i >= 0; --i)
            held.remove(int(expected.at(i) + i), 1);
        // Takes as many units as the original text has, so the check also requires that preparing
        // the text does not change its length, whatever it does to the line ends.
        QCOMPARE(held.mid(body, text.size()), whole.text);
        // The section behind the long one must start where its span says, so the spans are right
        // for the whole text and not just for the part first shown.
        QCOMPARE(held.mid(reader.spans().at(2).fullRange.location, 4), QStringLiteral("Last"));
        const QString mark = QStringLiteral("tovan-mark://annotation/") + kA.toString(QUuid::WithoutBraces);
        QCOMPARE(formatAt(reader, breaks.toDocument(body + far)).anchorHref(), mark);
        // Nine on is the last digit of the mark, and the check after it takes the blank behind.
        // The mark was put in long after the first screen, past many breaks.
        QCOMPARE(formatAt(reader, breaks.toDocument(body + far + 9)).anchorHref(), mark);
        QVERIFY(!formatAt(reader, breaks.toDocument(body + far + 10)).isAnchor());
        QTextCursor c(reader.textView()->document());
        c.setPosition(int(breaks.toDocument(body + far)));
        const QRect at = reader.textView()->cursorRect(c);
        // The focused mark could not be scrolled to when setInputs returned, as its text was not
        // there yet. It must be wholly in view once the filling has ended.
        QVERIFY2(at.top() >= 0 && at.bottom() < reader.textView()->viewport()->height(),
                 qPrintable(QStringLiteral("the mark stands at %1").arg(at.top())));
    }

    void aTextTooLongIsCutForTheScreen()
    {
        SourceTextReader reader;
        auto in = inputs(SourceKind::text);
        reader.setInputs(in);
        // A short text first, so that the empty notice at the start is known and the later one
        // comes from the long text.
        QCOMPARE(reader.cutNotice(), QString());
        const QString line = QStringLiteral("A line of a very long book.\n");
        // A line has 28 units. 9437184 divided by 28 is 337042 with a remainder, and one more line
        // makes 337043 lines and 9437204 units, safely above the 8388608 that are shown.
        in.content.sections = {{QStringLiteral("Book"), line.repeated(9 * 1024 * 1024 / line.size() + 1)}};
        reader.setInputs(in);
        // Both numbers are formatted by the locale, as in the notice, so the test holds whatever
        // separators the machine uses for thousands.
        QCOMPARE(reader.cutNotice(),
                 QStringLiteral("Cut for the screen: the first %1 of the text’s %2 characters are shown.")
                     .arg(QLocale().toString(8 * 1024 * 1024), QLocale().toString(in.content.sections.at(0).text.size())));
        // The record keeps it whole: hits are found past the cut, and a short text says nothing.
        in.query = QStringLiteral("book");
        reader.setInputs(in);
        QTRY_VERIFY(!reader.isSearching());
        QCoreApplication::processEvents();
        // One hit for each of the 337043 lines. A search of the shown part alone would stop at
        // fewer.
        QCOMPARE(reader.hits().size(), 9 * 1024 * 1024 / line.size() + 1);
        in.content.sections = {{QStringLiteral("Short"), line}};
        reader.setInputs(in);
        QCOMPARE(reader.cutNotice(), QString());
    }

    void selectionReports_data()
    {
        QTest::addColumn<bool>("allowsHighlighting");
        QTest::addColumn<bool>("labelOnly");
        QTest::addColumn<bool>("reported");
        // "reported" is what the signal carries and "held" what selection() keeps. They part in
        // the last row: without highlighting the passage is still announced, but the reader does
        // not hold on to it.
        QTest::addColumn<bool>("held");
        QTest::newRow("passage") << true << false << true << true;
        QTest::newRow("label only") << true << true << false << false;
        QTest::newRow("highlighting off") << false << false << true << false;
    }
    void selectionReports()
    {
        QFETCH(bool, allowsHighlighting);
        QFETCH(bool, labelOnly);
        QFETCH(bool, reported);
        QFETCH(bool, held);
        SourceTextReader reader;
        reader.resize(600, 400);
        auto in = inputs();
        in.allowsHighlighting = allowsHighlighting;
        reader.setInputs(in);
        QSignalSpy spy(&reader, &SourceTextReader::selectionChanged);
        // The label "Methods" has seven letters, as many as are selected below, so that row stays
        // wholly inside the label.
        const qsizetype from = labelOnly ? reader.spans().at(1).fullRange.location : bodyPosition(reader, 1, "measured");
        select(reader, from, from + 7);
        // The signal comes for a selection of labels as well, then with an empty passage, so a
        // host can let go of an earlier one.
        QVERIFY(!spy.isEmpty());
        const auto s = spy.last().first().value<std::optional<SourceReaderSelection>>();
        QCOMPARE(s.has_value(), reported);
        QCOMPARE(reader.selection().has_value(), held);
        if (s) {
            QCOMPARE(s->text, QStringLiteral("measure"));
            QCOMPARE(s->pageNumber, 2);
            QCOMPARE(s->sectionLabel, std::optional<QString>("Methods"));
            // Counted in the section's own text: 14 units for the code line and its line end and
            // three for "We " give 17, and the seven letters of "measure" end at 24.
            QCOMPARE(s->startOffset, 17);
            QCOMPARE(s->endOffset, 24);
            QVERIFY(spy.last().at(1).toPointF().y() >= 28);
        } else {
            // Without a passage there is nothing to point at, so the anchor sent along is the null
            // point.
            QCOMPARE(spy.last().at(1).toPointF(), QPointF());
        }
    }

    void links_data()
    {
        QTest::addColumn<QString>("href");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<int>("selectedQuestion");
        QTest::newRow("https") << "https://example.com/x" << true << 0;
        QTest::newRow("http") << "http://example.com" << true << 0;
        QTest::newRow("file") << "file:///etc/passwd" << false << 0;
        QTest::newRow("route link") << "tovan://workspace/1" << false << 0;
        QTest::newRow("javascript") << "javascript:alert(1)" << false << 0;
        // The scheme alone is not enough: an address without a host is not handed on.
        QTest::newRow("no host") << "https:///x" << false << 0;
        // The id stands in the path, whose letter case QUrl keeps, so reading it must accept
        // either case.
        QTest::newRow("question mark, upper-case id")
            << "tovan-mark://question/" + kB.toString(QUuid::WithoutBraces).toUpper() << false << 1;
        // "note" is none of the kinds of mark, and in the next row the address has a piece too
        // many. Both must be ignored, neither selected as a mark nor opened as a web address.
        QTest::newRow("malformed mark") << "tovan-mark://note/" + kB.toString(QUuid::WithoutBraces) << false << 0;
        QTest::newRow("mark with a third piece")
            << "tovan-mark://question/" + kB.toString(QUuid::WithoutBraces) + "/more" << false << 0;
    }
    void links()
    {
        QFETCH(QString, href);
        QFETCH(bool, opened);
        QFETCH(int, selectedQuestion);
        QList<QUrl> handed;
        // The function given to the constructor takes the place of opening a browser: it records
        // the address and reports success, so the test sees what would have been opened.
        SourceTextReader reader(nullptr, [&](const QUrl& url) {
            handed << url;
            return true;
        });
        reader.setInputs(inputs());
        QSignalSpy questions(&reader, &SourceTextReader::questionSelected);
        reader.activateLink(QUrl(href));
        // Mark links must not get here either, even valid ones: the question row expects a signal
        // and no opened address.
        QCOMPARE(handed.size(), opened ? 1 : 0);
        QCOMPARE(questions.size(), selectedQuestion);
        if (selectedQuestion)
            QCOMPARE(questions.first().first().toUuid(), kB);
    }

    void markClickClearsSelection()
    {
        SourceTextReader reader;
        reader.setInputs(inputs());
        const qsizetype from = bodyPosition(reader, 1, "measured");
        select(reader, from, from + 8);
        QVERIFY(reader.selection());
        // The inputs contain no annotation with this id. The click lets the passage go on the
        // strength of the link alone.
        reader.activateLink(QUrl("tovan-mark://annotation/" + kA.toString(QUuid::WithoutBraces)));
        QVERIFY(!reader.selection());
    }

    void selectionShowsTheToolbarOverThePassage()
    {
        SourceTextReader reader;
        reader.resize(700, 500);
        reader.show();
        reader.setInputs(inputs());
        QVERIFY(!reader.isToolbarShown());
        const qsizetype from = bodyPosition(reader, 1, "measured");
        select(reader, from, from + 8);
        QVERIFY(reader.isToolbarShown());
        // The expected centre comes from the placement rule itself, worked out from the anchor and
        // the reader's size, so the test follows the rule if its numbers change.
        const QPointF centre = pdfmarks::toolbarCenter(reader.selectionPoint(), QSizeF(reader.size()));
        // barRect is in the toolbar's coordinates. Moved by the toolbar's position it is in the
        // reader's, like the expected centre.
        const QRectF bar = reader.toolbar()->barRect().translated(reader.toolbar()->pos());
        // Widgets stand on whole coordinates while the rule gives fractions, hence the tolerance
        // of one.
        QVERIFY(qAbs(bar.center().x() - centre.x()) <= 1 && qAbs(bar.center().y() - centre.y()) <= 1);
        QCOMPARE(reader.toolbar()->configuration().highlightTint, QColor::fromRgbF(0.58f, 0.41f, 0.03f, 1.0f));
        // A selection of labels only takes the toolbar away.
        select(reader, reader.spans().at(1).fullRange.location, reader.spans().at(1).fullRange.location + 3);
        QVERIFY(!reader.isToolbarShown());
    }

    void withoutHighlightingTheToolbarNeverShows()
    {
        SourceTextReader reader;
        reader.resize(700, 500);
        reader.show();
        auto in = inputs();
        in.allowsHighlighting = false;
        // All callbacks are wired, so the bar's absence comes from allowsHighlighting and not from
        // a lack of things to do.
        SourceTextReaderCalls host;
        host.wire(in, true);
        in.annotations = {highlight(kA, 2, "measured the cell wall")};
        reader.setInputs(in);
        const qsizetype from = bodyPosition(reader, 1, "measured");
        select(reader, from, from + 8);
        QVERIFY(!reader.isToolbarShown());
        // Mark clicks still reach the host.
        reader.activateLink(QUrl("tovan-mark://annotation/" + kA.toString(QUuid::WithoutBraces)));
        QCOMPARE(host.calls, QStringList{"annotation:" + kA.toString(QUuid::WithoutBraces)});
    }

    void toolbarActions_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<bool>("draft");
        QTest::addColumn<bool>("withExplain");
        QTest::addColumn<QString>("called");
        using A = SourceSelectionToolbar::Action;
        QTest::newRow("highlight is yellow") << int(A::highlight) << false << true << "highlight:yellow";
        QTest::newRow("ask without a draft") << int(A::question) << false << true << "ask";
        // There is one question button, and the draft decides which callback it reaches. This row
        // also leaves out the explain callback, so the check on the offered actions sees both
        // cases.
        QTest::newRow("add with a draft") << int(A::question) << true << false << "add";
        QTest::newRow("explain") << int(A::explain) << false << true << "explain";
    }
    void toolbarActions()
    {
        QFETCH(int, action);
        QFETCH(bool, draft);
        QFETCH(bool, withExplain);
        QFETCH(QString, called);
        SourceTextReader reader;
        reader.resize(700, 500);
        reader.show();
        auto in = inputs();
        // Set before the passage is selected; the case of a draft opened later has a test of its
        // own further down.
        in.hasActiveQuestionDraft = draft;
        SourceTextReaderCalls host;
        host.wire(in, withExplain);
        reader.setInputs(in);
        const qsizetype from = bodyPosition(reader, 1, "measured");
        select(reader, from, from + 8);
        QVERIFY(reader.isToolbarShown());
        QCOMPARE(reader.toolbar()->actions().contains(SourceSelectionToolbar::Action::explain), withExplain);
        clickToolbar(reader, SourceSelectionToolbar::Action(action));
        // Compares the whole list, so a click that reached a second callback as well would fail.
        QCOMPARE(host.calls, QStringList{called});
        QVERIFY(host.passage);
        QCOMPARE(host.passage->text, QStringLiteral("measured"));
        QCOMPARE(host.passage->pageNumber, 2);
        // The passage goes, the text view keeps its selection.
        QVERIFY(!reader.selection());
        QVERIFY(!reader.isToolbarShown());
        QCOMPARE(reader.textView()->textCursor().selectedText(), QStringLiteral("measured"));
    }

    // After any action the host redraws the text (the highlight saved, the explanation or the
    // question asked and marked) and the selection, left standing, is reported again: the bar stays
    // away for that passage and comes back for another one.
    void theBarStaysAwayWhenTheTextIsRedrawnAfterAnAction_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("called");
        using A = SourceSelectionToolbar::Action;
        QTest::newRow("highlight") << int(A::highlight) << "highlight:yellow";
        QTest::newRow("explain") << int(A::explain) << "explain";
        QTest::newRow("ask") << int(A::question) << "ask";
    }
    void theBarStaysAwayWhenTheTextIsRedrawnAfterAnAction()
    {
        QFETCH(int, action);
        QFETCH(QString, called);
        SourceTextReader reader;
        reader.resize(700, 500);
        reader.show();
        auto in = inputs();
        SourceTextReaderCalls host;
        host.wire(in, true);
        reader.setInputs(in);
        const qsizetype from = bodyPosition(reader, 1, "measured");
        select(reader, from, from + 8);
        QVERIFY(reader.isToolbarShown());
        clickToolbar(reader, SourceSelectionToolbar::Action(action));
        QCOMPARE(host.calls, QStringList{called});
        const int rendered = reader.renderCount();
        // Plays the host's part: a new mark over the same words forces a rebuild, which puts the
        // selection back and reports it again.
        in.annotations = {highlight(kA, 2, "measured")};
        reader.setInputs(in);
        QCOMPARE(reader.renderCount(), rendered + 1);
        QCOMPARE(reader.textView()->textCursor().selectedText(), QStringLiteral("measured"));
        // The selection is back in the view, yet it must not count as a new passage, or the bar
        // would reappear right after the user has finished with it.
        QVERIFY(!reader.selection());
        QVERIFY(!reader.isToolbarShown());
        // Another passage brings the bar back.
        select(reader, from, from + 5);
        QVERIFY(reader.isToolbarShown());
        QCOMPARE(reader.selection()->text, QStringLiteral("measu"));
    }

    // A passage let go while the reader is out of sight (another file, the pane closed, the map over
    // it) takes the bar with it: the reader shown again has no bar over its first lines.
    void aPassageLetGoWhileHiddenTakesTheBarAway_data()
    {
        QTest::addColumn<bool>("withMotion");
        QTest::newRow("reduced motion") << false;
        QTest::newRow("with motion") << true;
    }
    void aPassageLetGoWhileHiddenTakesTheBarAway()
    {
        QFETCH(bool, withMotion);
        // The override states whether motion is reduced, the reverse of the column. It is shared
        // by the whole process, so the guard puts it back even when a check fails.
        TovanMotionPreference::shared().setOverride(!withMotion);
        const auto restore = qScopeGuard([] { TovanMotionPreference::shared().setOverride(std::nullopt); });
        QWidget pane;
        pane.resize(700, 500);
        // Owned by the pane, which deletes it. Being a child also lets the test hide the reader
        // while its window stays open.
        auto* reader = new SourceTextReader(&pane);
        reader->resize(700, 500);
        auto in = inputs();
        SourceTextReaderCalls host;
        host.wire(in, true);
        reader->setInputs(in);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        const qsizetype from = bodyPosition(*reader, 1, "measured");
        select(*reader, from, from + 8);
        QVERIFY(reader->isToolbarShown());
        // Waits until the bar has fully appeared, so that hiding starts from a settled bar in both
        // rows and not from one still fading in.
        QTRY_COMPARE(reader->toolbar()->transitionProgress(), 1.0);
        reader->hide();
        // Equal positions make an empty selection. With the reader hidden, an animated farewell
        // might never be seen through, so the bar's state must not depend on one.
        select(*reader, from, from); // the selection goes while the reader is hidden
        QVERIFY(!reader->selection());
        reader->show();
        // Checked at once after showing, without waiting: the bar must not be visible even
        // briefly. The widget's visibility and the reader's own idea of it are both tested, as
        // they could disagree.
        QVERIFY(!reader->toolbar()->isVisible());
        QVERIFY(!reader->isToolbarShown());
        // A passage selected afterwards brings it back as usual.
        select(*reader, from, from + 8);
        QVERIFY(reader->isToolbarShown());
    }

    // In a reader narrower than the placement rule's 420 points (the source pane of an 800-point
    // window) the bar stands wholly inside the reader, whatever the anchor.
    void theBarStaysInsideANarrowReader_data()
    {
        QTest::addColumn<int>("width");
        // Below, exactly at and above the 420 of the placement rule, so both sides of the limit
        // and the limit itself are covered.
        QTest::newRow("source pane at 800") << 335;
        QTest::newRow("420") << 420;
        QTest::newRow("700") << 700;
    }
    void theBarStaysInsideANarrowReader()
    {
        QFETCH(int, width);
        SourceTextReader reader;
        reader.resize(width, 500);
        reader.show();
        auto in = inputs();
        SourceTextReaderCalls host;
        host.wire(in, true);
        reader.setInputs(in);
        // Two words at different places in the line give two anchors. Selecting the second while
        // the first is held also moves a bar that is already there.
        for (const QString& word : {QStringLiteral("measured"), QStringLiteral("cell")}) {
            const qsizetype from = bodyPosition(reader, 1, word);
            select(reader, from, from + word.size());
            QVERIFY(reader.isToolbarShown());
            // Brought into the reader's coordinates first, since the check is against the reader's
            // own rectangle.
            const QRectF bar = reader.toolbar()->barRect().translated(reader.toolbar()->pos());
            QVERIFY2(QRectF(reader.rect()).contains(bar), qPrintable(QStringLiteral("%1 at %2").arg(bar.left()).arg(bar.right())));
        }
    }

    // The bar follows the host's inputs while a passage is held: a draft opened meanwhile makes the
    // question button add to it.
    void aDraftOpenedWhileHeldTurnsTheQuestionButton()
    {
        SourceTextReader reader;
        reader.resize(700, 500);
        reader.show();
        auto in = inputs();
        SourceTextReaderCalls host;
        host.wire(in, false);
        reader.setInputs(in);
        const qsizetype from = bodyPosition(reader, 1, "measured");
        select(reader, from, from + 8);
        QCOMPARE(reader.toolbar()->title(SourceSelectionToolbar::Action::question), QStringLiteral("Ask a question"));
        in.hasActiveQuestionDraft = true;
        // The passage is neither selected again nor let go. The new inputs alone must turn the
        // button's title while the bar stays up.
        reader.setInputs(in);
        QVERIFY(reader.isToolbarShown());
        QCOMPARE(reader.toolbar()->title(SourceSelectionToolbar::Action::question), QStringLiteral("Add to question"));
        clickToolbar(reader, SourceSelectionToolbar::Action::question);
        // The click follows the inputs in force at the time of the click, not those from when the
        // passage was selected, so title and callback agree.
        QCOMPARE(host.calls, QStringList{"add"});
    }

    void actionsWithoutClosuresOnlyLetThePassageGo()
    {
        SourceTextReader reader;
        reader.resize(700, 500);
        reader.show();
        // The inputs come without any callbacks. Highlight and question are offered all the same,
        // whereas explain depends on its callback.
        reader.setInputs(inputs());
        const qsizetype from = bodyPosition(reader, 1, "measured");
        select(reader, from, from + 8);
        QCOMPARE(reader.toolbar()->actions(), (QList<SourceSelectionToolbar::Action>{
                                                   SourceSelectionToolbar::Action::highlight,
                                                   SourceSelectionToolbar::Action::question}));
        // With no callback to run, the click must pass without a call through an empty function
        // and still end the passage as a normal action does.
        clickToolbar(reader, SourceSelectionToolbar::Action::question);
        QVERIFY(!reader.selection());
        QVERIFY(!reader.isToolbarShown());
    }

    void markClicksReachTheHost_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("annotation") << "annotation";
        QTest::newRow("question") << "question";
        QTest::newRow("citation") << "citation";
    }
    void markClicksReachTheHost()
    {
        QFETCH(QString, kind);
        SourceTextReader reader;
        auto in = inputs();
        SourceTextReaderCalls host;
        host.wire(in, false);
        // None of these marks is in the text. The link's kind and id alone decide which callback
        // runs and what it is given.
        reader.setInputs(in);
        const QString id = kB.toString(QUuid::WithoutBraces);
        reader.activateLink(QUrl("tovan-mark://" + kind + "/" + id));
        QCOMPARE(host.calls, QStringList{kind + ":" + id});
    }

    void emptyContent()
    {
        SourceTextReader reader;
        SourceTextReaderInputs in;
        // A page is asked for though there are no sections, so looking it up must fail quietly:
        // nothing is scrolled and the last page stays 0.
        in.selectedPage = 3;
        reader.setInputs(in);
        QVERIFY(reader.spans().isEmpty());
        QCOMPARE(reader.lastScrolledRange(), std::nullopt);
        QCOMPARE(reader.lastPage(), 0);
    }

    void kindBadges_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("name");
        QTest::newRow("pdf") << int(SourceKind::pdf) << int(SemanticColor::red) << "PDF";
        QTest::newRow("powerpoint") << int(SourceKind::powerpoint) << int(SemanticColor::orange) << "PowerPoint";
        QTest::newRow("website") << int(SourceKind::website) << int(SemanticColor::blue) << "Website";
        QTest::newRow("youtube") << int(SourceKind::youtube) << int(SemanticColor::pink) << "YouTube";
        QTest::newRow("markdown") << int(SourceKind::markdown) << int(SemanticColor::purple) << "Markdown";
        QTest::newRow("text") << int(SourceKind::text) << int(SemanticColor::teal) << "Text";
    }
    void kindBadges()
    {
        QFETCH(int, kind);
        QFETCH(int, role);
        QFETCH(QString, name);
        // Starts as one kind and is then switched, so apart from the PDF row the accessible name
        // proves that setKind refreshes it and not just the constructor.
        SourceKindBadge badge(SourceKind::pdf);
        badge.setKind(SourceKind(kind));
        QCOMPARE(int(SourceKindBadge::colorRole(SourceKind(kind))), role);
        QCOMPARE(badge.accessibleName(), name);
        QCOMPARE(badge.size(), QSize(34, 34));
    }
};

// The class has Q_OBJECT and is defined in a .cpp file, so the moc output has to be included
// below, after the class is complete.
TOVAN_TEST(SourceTextReaderTest)
} // namespace sourcetextreadertest

#include "tst_SourceTextReader.moc"
