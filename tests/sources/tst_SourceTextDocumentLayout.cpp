#include "TestRegistry.h"

#include "sources/model/SourceTextBlockHeights.h"
#include "sources/view/SourceTextDocumentFill.h"
#include "sources/view/SourceTextDocumentLayout.h"
#include "sources/view/SourceTextReader.h"
#include "ui-kit/TovanPalette.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextLayout>

#include <memory>

namespace sourcetextdocumentlayouttest {
using namespace tovan;

// The reader's own kinds of text in one document: headings, code, a long line, old-style line
// ends, an address, a line of data without a blank, marks, an empty section.
QList<SourceReaderSection> mixedSections()
{
    QString long_;
    for (int i = 0; i < 400; ++i)
        long_ += QStringLiteral("word%1 ").arg(i);
    return {{QStringLiteral("Intro"), QStringLiteral("# A heading\nA first line of prose, https://example.com/x and more.\n")},
            {QStringLiteral("Code"), QStringLiteral("    int main() { return 0; }\n```\nplain after\n")},
            {QStringLiteral("Long"), long_ + QStringLiteral("\nend.")},
            {QStringLiteral("Old"), QStringLiteral("one\rtwo\rthree\r\nfour")},
            {QStringLiteral("Data"), QString(9000, u'x') + QStringLiteral("\nshort")},
            {QStringLiteral("Marks"), QStringLiteral("Cafe\u0301 na\u0308ive a") + QString(50, QChar(0x0301)) + QStringLiteral("b")},
            {QString(), QString()}};
}

// The reader's document of `sections`, laid out by Qt's layout (every empty line a paragraph of its
// own, as Qt's layout knows no paragraphs of empty lines) or by the reader's (empty lines in a row
// up to `emptyLinesTogether` to a paragraph).
std::unique_ptr<QTextDocument> readerDocument(const QList<SourceReaderSection>& sections, bool readersLayout,
                                              sourcetext::LayoutBreaks& breaks,
                                              qsizetype emptyLinesTogether = SourceTextDocumentFill::emptyLinesPerParagraph)
{
    std::unique_ptr<QTextDocument> doc(makeReaderDocument(nullptr));
    if (readersLayout)
        doc->setDocumentLayout(new SourceTextDocumentLayout(doc.get()));
    const auto spans = sourcetext::sectionSpans(sections);
    SourceTextDocumentFill fill(doc.get(), sections, spans, {}, SourceKind::markdown, &breaks,
                                std::numeric_limits<qsizetype>::max(), readersLayout ? emptyLinesTogether : 1);
    fill.append(std::numeric_limits<qsizetype>::max());
    return doc;
}

// Where each line of the document stands: the position of its first character, its place and its
// height. The same in a document whose empty lines are paragraphs of their own and in one that
// holds them together, positions being the same in both.
struct LinePlace {
    int position = 0;
    QRectF rect;
};
QList<LinePlace> linePlaces(QTextDocument& doc)
{
    QList<LinePlace> places;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        if (!block.isVisible())
            continue;
        const QRectF blockRect = doc.documentLayout()->blockBoundingRect(block);
        const QTextLayout* layout = block.layout();
        for (int l = 0; l < layout->lineCount(); ++l) {
            const QTextLine line = layout->lineAt(l);
            places.append({block.position() + line.textStart(),
                           line.rect().translated(layout->position().x(), blockRect.top())});
        }
    }
    return places;
}

// The lines of two documents stand alike, line for line.
#define COMPARE_LINE_PLACES(ours, qts)                                                                                 \
    do {                                                                                                               \
        const auto a = linePlaces(ours);                                                                               \
        const auto b = linePlaces(qts);                                                                                \
        QCOMPARE(a.size(), b.size());                                                                                  \
        for (qsizetype i = 0; i < a.size(); ++i) {                                                                     \
            QCOMPARE(a.at(i).position, b.at(i).position);                                                              \
            QCOMPARE(a.at(i).rect, b.at(i).rect);                                                                      \
        }                                                                                                              \
    } while (false)

// Every paragraph laid out at `width`.
void layOutWhole(QTextDocument& doc, int width)
{
    doc.setPageSize(QSizeF(width, -1));
    if (auto* layout = qobject_cast<SourceTextDocumentLayout*>(doc.documentLayout())) {
        while (!layout->isLaidOut())
            layout->layOutAhead(50);
    } else {
        doc.documentLayout()->documentSize(); // Qt's layout finishes
    }
}

// The document drawn into a picture, with a selection across two sections as the view draws it.
QImage drawn(QTextDocument& doc, int width, int from, int to)
{
    const QSizeF size = doc.documentLayout()->documentSize();
    QImage image(width, int(std::ceil(size.height())), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = QRectF(QPointF(0, 0), size);
    QAbstractTextDocumentLayout::Selection selection;
    selection.cursor = QTextCursor(&doc);
    selection.cursor.setPosition(from);
    selection.cursor.setPosition(to, QTextCursor::KeepAnchor);
    selection.format.setBackground(QColor(0, 90, 200));
    selection.format.setForeground(Qt::white);
    context.selections = {selection};
    doc.documentLayout()->draw(&p, context);
    return image;
}

// A long text of numbered lines, as a text file.
SourceTextReaderInputs numberedLines(int lines)
{
    SourceTextReaderInputs in;
    in.kind = SourceKind::text;
    QString text;
    for (int n = 1; n <= lines; ++n)
        text += QStringLiteral("Line %1 of a long text, one of many like it.\n").arg(n);
    in.content.sections = {{QStringLiteral("Book"), text}};
    return in;
}

SourceTextDocumentLayout* layoutOf(SourceTextReader& reader)
{
    return qobject_cast<SourceTextDocumentLayout*>(reader.textView()->document()->documentLayout());
}

// The number of the first line of the text whose top is in view, read from it.
int topLine(SourceTextReader& reader)
{
    QTextBrowser* view = reader.textView();
    for (QTextBlock block = view->cursorForPosition(QPoint(0, 0)).block(); block.isValid(); block = block.next()) {
        QTextCursor at(block);
        if (block.text().startsWith(QStringLiteral("Line ")) && view->cursorRect(at).top() >= 0)
            return block.text().section(u' ', 1, 1).toInt();
    }
    return -1;
}

bool shown(SourceTextReader& reader)
{
    reader.resize(600, 400);
    reader.show();
    return QTest::qWaitForWindowExposed(&reader);
}

} // namespace sourcetextdocumentlayouttest

class SourceTextDocumentLayoutTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { tovan::TovanPalette::apply(tovan::ColorScheme::light); }

    // Paragraphs and lines stand where Qt's own document layout puts them, at every width, and the
    // document draws the same, a selection included.
    void placesAndDrawsAsQtsLayout_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("narrow") << 260;
        QTest::newRow("reader") << 640;
        QTest::newRow("wide") << 1200;
    }
    void placesAndDrawsAsQtsLayout()
    {
        using namespace sourcetextdocumentlayouttest;
        QFETCH(int, width);
        const auto sections = mixedSections();
        sourcetext::LayoutBreaks qtBreaks;
        sourcetext::LayoutBreaks ourBreaks;
        const auto qt = readerDocument(sections, false, qtBreaks);
        const auto ours = readerDocument(sections, true, ourBreaks);
        QVERIFY(qobject_cast<SourceTextDocumentLayout*>(ours->documentLayout()));
        layOutWhole(*qt, width);
        layOutWhole(*ours, width);
        QCOMPARE(ours->blockCount(), qt->blockCount());
        QCOMPARE(ours->documentLayout()->documentSize(), qt->documentLayout()->documentSize());
        QTextBlock a = qt->begin();
        QTextBlock b = ours->begin();
        for (; a.isValid() && b.isValid(); a = a.next(), b = b.next()) {
            QCOMPARE(b.isVisible(), a.isVisible());
            if (!a.isVisible())
                continue;
            QCOMPARE(ours->documentLayout()->blockBoundingRect(b), qt->documentLayout()->blockBoundingRect(a));
            QCOMPARE(b.layout()->lineCount(), a.layout()->lineCount());
            for (int l = 0; l < a.layout()->lineCount(); ++l) {
                QCOMPARE(b.layout()->lineAt(l).position(), a.layout()->lineAt(l).position());
                QCOMPARE(b.layout()->lineAt(l).textStart(), a.layout()->lineAt(l).textStart());
            }
        }
        const int from = sourcetext::sectionSpans(sections).at(1).bodyRange.location + 3;
        const int to = sourcetext::sectionSpans(sections).at(2).bodyRange.location + 30;
        QCOMPARE(drawn(*ours, width, from, to), drawn(*qt, width, from, to));
        // And it is hit where Qt's is, in the document without marks shown as nothing: Qt's layout
        // answers for a paragraph out of sight at a place it never gave it.
        auto seen = sections;
        seen.removeIf([](const SourceReaderSection& s) { return s.label == QStringLiteral("Marks"); });
        const auto qtSeen = readerDocument(seen, false, qtBreaks);
        const auto oursSeen = readerDocument(seen, true, ourBreaks);
        layOutWhole(*qtSeen, width);
        layOutWhole(*oursSeen, width);
        for (int y = -5; y < int(qtSeen->documentLayout()->documentSize().height()) + 20; y += 7) {
            for (int x : {0, 40, width / 2, width - 10}) {
                for (const auto accuracy : {Qt::FuzzyHit, Qt::ExactHit})
                    QCOMPARE(oursSeen->documentLayout()->hitTest(QPointF(x, y), accuracy),
                             qtSeen->documentLayout()->hitTest(QPointF(x, y), accuracy));
            }
        }
    }

    // Empty lines of every kind the reader makes (prose, heading, code, quote, past the end of a
    // section) stand where Qt's layout puts them once the background layout is through, though only
    // the first of each kind is given lines and empty lines in a row are one paragraph of the
    // document: a text of millions of them holds neither a paragraph nor lines for each.
    void emptyLinesStandWithoutLines()
    {
        using namespace sourcetextdocumentlayouttest;
        QString text;
        for (int i = 0; i < 700; ++i)
            text += QStringLiteral("# Heading %1\n\n\nprose\n\n```\ncode\n\n\n```\n> quote\n>\n\n\n").arg(i);
        const QList<SourceReaderSection> sections{{QStringLiteral("One"), text}, {QStringLiteral("Two"), QString(40, u'\n')},
                                                  {QStringLiteral("Three"), QString(1500, u'\n')}};
        sourcetext::LayoutBreaks qtBreaks;
        sourcetext::LayoutBreaks ourBreaks;
        const auto qt = readerDocument(sections, false, qtBreaks);
        const auto ours = readerDocument(sections, true, ourBreaks);
        QVERIFY(ours->characterCount() > SourceTextDocumentLayout::wholeLayoutLength);
        QCOMPARE(ours->toPlainText(), qt->toPlainText());
        // The last section's 1,500 empty lines: three paragraphs of them (a paragraph each in Qt's),
        // then the line before the separator and the one after it.
        const QTextBlock lastBody = ours->findBlock(int(sourcetext::sectionSpans(sections).at(2).bodyRange.location));
        QCOMPARE(ours->blockCount() - lastBody.blockNumber(), 3 + 2);
        QCOMPARE(qt->blockCount() - qt->findBlock(lastBody.position()).blockNumber(), 1500 + 2);
        layOutWhole(*qt, 500);
        layOutWhole(*ours, 500);
        QCOMPARE(ours->documentLayout()->documentSize(), qt->documentLayout()->documentSize());
        // Every paragraph's top, by the position it starts at; then every line once shown.
        auto* layout = qobject_cast<SourceTextDocumentLayout*>(ours->documentLayout());
        for (QTextBlock b = ours->begin(); b.isValid(); b = b.next())
            QCOMPARE(layout->blockTop(b.blockNumber()), qt->documentLayout()->blockBoundingRect(qt->findBlock(b.position())).top());
        int emptyWithLines = 0;
        for (QTextBlock b = ours->begin(); b.isValid(); b = b.next()) {
            const bool empty = b.length() == 1 || b.blockFormat().boolProperty(SourceTextDocumentLayout::emptyLinesProperty);
            if (empty && b.layout()->lineCount() > 0)
                ++emptyWithLines;
        }
        QVERIFY2(emptyWithLines < 20, qPrintable(QString::number(emptyWithLines)));
        COMPARE_LINE_PLACES(*ours, *qt);
        // Shown again at another width, an empty line is laid out as any other is.
        layOutWhole(*ours, 300);
        layOutWhole(*qt, 300);
        QCOMPARE(ours->documentLayout()->documentSize(), qt->documentLayout()->documentSize());
        COMPARE_LINE_PLACES(*ours, *qt);
    }

    // A paragraph drawn keeps its shaped glyphs (painted again, it is not shaped anew); of all those
    // drawn, only the last ones, up to a bound, keep them once the turns after have let the rest go.
    void drawnParagraphsKeepTheirGlyphsWithinABound()
    {
        using namespace sourcetextdocumentlayouttest;
        QList<SourceReaderSection> sections;
        QString text;
        for (int p = 0; p < 80; ++p)
            text += QStringLiteral("word%1 ").arg(p).repeated(500) + u'\n';
        sections.append({QStringLiteral("Long"), text});
        sourcetext::LayoutBreaks breaks;
        const auto doc = readerDocument(sections, true, breaks);
        doc->setPageSize(QSizeF(640, -1));
        auto* layout = qobject_cast<SourceTextDocumentLayout*>(doc->documentLayout());
        QVERIFY(text.size() > 2 * SourceTextDocumentLayout::cachedGlyphsLength);
        QTextBlock last;
        for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
            layout->blockBoundingRect(block); // as drawing it does
            last = block;
        }
        QVERIFY(last.layout()->cacheEnabled());
        const auto keptLength = [&] {
            qsizetype kept = 0;
            for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
                kept += block.layout()->cacheEnabled() ? block.length() : 0;
            return kept;
        };
        QTRY_VERIFY_WITH_TIMEOUT(keptLength() <= SourceTextDocumentLayout::cachedGlyphsLength + 5000, 30000);
        QVERIFY(last.layout()->cacheEnabled());
        QVERIFY(!doc->begin().next().layout()->cacheEnabled());
        // Still laid out where they were.
        QCOMPARE(doc->begin().next().layout()->lineCount() > 0, true);
    }

    // Empty lines held together in paragraphs (here up to four to one, so that runs of every length
    // meet the limit) are hit, and drawn under a selection, as Qt's layout does them one by one.
    void emptyLinesDrawAndHitAsQtsLayout_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("narrow") << 260;
        QTest::newRow("reader") << 640;
    }
    void emptyLinesDrawAndHitAsQtsLayout()
    {
        using namespace sourcetextdocumentlayouttest;
        QFETCH(int, width);
        const QList<SourceReaderSection> sections{
            {QStringLiteral("Gaps"), QStringLiteral("\n\nfirst\n\nsecond\n\n\nthird\n\n\n\n\n\n\n\n\n\nfourth words to wrap at the "
                                                    "narrow width of the test\n\n\n")},
            {QStringLiteral("End"), QStringLiteral("\n\n\n\n\nlast")}};
        sourcetext::LayoutBreaks qtBreaks;
        sourcetext::LayoutBreaks ourBreaks;
        const auto qt = readerDocument(sections, false, qtBreaks);
        const auto ours = readerDocument(sections, true, ourBreaks, 4);
        QVERIFY(ours->blockCount() < qt->blockCount() - 8);
        layOutWhole(*qt, width);
        layOutWhole(*ours, width);
        QCOMPARE(ours->documentLayout()->documentSize(), qt->documentLayout()->documentSize());
        COMPARE_LINE_PLACES(*ours, *qt);
        const auto spans = sourcetext::sectionSpans(sections);
        for (const auto& [from, to] : {std::pair{spans.at(0).bodyRange.location + 8, spans.at(1).bodyRange.location + 3},
                                       std::pair{spans.at(0).bodyRange.location, spans.at(0).bodyRange.location + 1},
                                       std::pair{spans.at(0).bodyRange.location + 20, spans.at(0).bodyRange.location + 25}}) {
            const int a = int(from);
            const int b = int(to);
            QCOMPARE(drawn(*ours, width, a, b), drawn(*qt, width, a, b));
        }
        for (int y = -5; y < int(qt->documentLayout()->documentSize().height()) + 20; y += 3) {
            for (int x : {0, 40, width / 2, width - 10}) {
                for (const auto accuracy : {Qt::FuzzyHit, Qt::ExactHit})
                    QCOMPARE(ours->documentLayout()->hitTest(QPointF(x, y), accuracy),
                             qt->documentLayout()->hitTest(QPointF(x, y), accuracy));
            }
        }
    }

    // A long text is laid out as far as it is shown: its first screen, then wherever the learner
    // jumps, with the paragraphs between at estimated heights; the rest follows in the background,
    // which keeps their heights but not their lines.
    void laysOutWhatIsShownFirst()
    {
        using namespace sourcetextdocumentlayouttest;
        constexpr int lines = 18000; // just short of what is built whole
        SourceTextReader reader;
        QVERIFY(shown(reader));
        reader.setInputs(numberedLines(lines));
        SourceTextDocumentLayout* layout = layoutOf(reader);
        QVERIFY(layout);
        QVERIFY(!reader.isFilling());
        reader.textView()->viewport()->repaint();
        const qsizetype blocks = reader.textView()->document()->blockCount();
        QVERIFY2(layout->laidOutCount() < blocks / 20, qPrintable(QString::number(layout->laidOutCount())));
        QCOMPARE(topLine(reader), 1);
        // Straight to the middle: the lines there, not the lines from the top to there.
        QScrollBar* bar = reader.textView()->verticalScrollBar();
        const qsizetype before = layout->laidOutCount();
        bar->setSliderPosition(bar->maximum() / 2);
        reader.textView()->viewport()->repaint();
        QVERIFY(layout->laidOutCount() - before < blocks / 20);
        QVERIFY2(qAbs(topLine(reader) - lines / 2) < lines / 20, qPrintable(QString::number(topLine(reader))));
        QTRY_VERIFY_WITH_TIMEOUT(layout->isLaidOut(), 60000);
        int withLines = 0;
        for (QTextBlock block = reader.textView()->document()->begin(); block.isValid(); block = block.next())
            withLines += block.layout()->lineCount() > 0 ? 1 : 0;
        QVERIFY2(withLines < blocks / 20, qPrintable(QString::number(withLines)));
    }

    // While the paragraphs above the screen are laid out in the background (and turn out taller or
    // shorter than estimated), and when the reader is narrowed, the line at the top stays there.
    void theLineAtTheTopStays()
    {
        using namespace sourcetextdocumentlayouttest;
        SourceTextReader reader;
        QVERIFY(shown(reader));
        auto in = numberedLines(20000);
        // Every tenth line is long, so that it wraps: the estimates above are off by some lines.
        QString& text = in.content.sections[0].text;
        for (int n = 1; n <= 20000; n += 10)
            text.replace(QStringLiteral("Line %1 of").arg(n), QStringLiteral("Line %1 ").arg(n) + QStringLiteral("long ").repeated(40) + QStringLiteral("of"));
        reader.setInputs(in);
        QTRY_VERIFY_WITH_TIMEOUT(!reader.isFilling(), 30000);
        QScrollBar* bar = reader.textView()->verticalScrollBar();
        bar->setSliderPosition(bar->maximum() * 3 / 4); // as the learner drags it
        QCoreApplication::processEvents();
        const int top = topLine(reader);
        QVERIFY(top > 10000);
        const auto topY = [&] {
            const QTextCursor at = reader.textView()->cursorForPosition(QPoint(0, 0));
            return reader.textView()->cursorRect(at).top();
        };
        const int y = topY();
        QTRY_VERIFY_WITH_TIMEOUT(layoutOf(reader)->isLaidOut(), 60000);
        QCOMPARE(topLine(reader), top);
        QVERIFY2(qAbs(topY() - y) <= 1, qPrintable(QStringLiteral("%1 then %2").arg(y).arg(topY())));
        reader.resize(420, 400);
        QCoreApplication::processEvents();
        QCOMPARE(topLine(reader), top);
    }

    // One line of a megabyte: shown, searched (the hit far in is found, stepped to and drawn) and a
    // passage deep in it selected and reported as the text has it.
    void aMegabyteLineShowsSelectsAndSearches()
    {
        using namespace sourcetextdocumentlayouttest;
        SourceTextReader reader;
        QVERIFY(shown(reader));
        SourceTextReaderInputs in;
        in.kind = SourceKind::text;
        const QString line = QStringLiteral("light bends ").repeated(90000) + QStringLiteral("through a prism ")
                             + QStringLiteral("light bends ").repeated(5000);
        QVERIFY(line.size() > 1024 * 1024);
        in.content.sections = {{QStringLiteral("Line"), line}};
        reader.setInputs(in);
        in.query = QStringLiteral("prism");
        reader.setInputs(in);
        QTRY_VERIFY(!reader.isSearching());
        QCoreApplication::processEvents(); // the worker's answer, on its way
        const qsizetype body = reader.spans().at(0).bodyRange.location;
        const qsizetype at = body + line.indexOf(QStringLiteral("prism"));
        QCOMPARE(reader.hits(), (QList<sourcetext::Utf16Range>{{at, 5}}));
        SourceReaderSearchResult hit;
        hit.id = QStringLiteral("s:0:1");
        hit.pageNumber = 1;
        hit.startOffset = line.indexOf(QStringLiteral("prism"));
        hit.endOffset = *hit.startOffset + 5;
        in.focusedSearchResult = hit;
        reader.setInputs(in);
        QCoreApplication::processEvents();
        QTextCursor c(reader.textView()->document());
        c.setPosition(int(reader.layoutBreaks().toDocument(at)));
        const QRect rect = reader.textView()->cursorRect(c);
        QVERIFY2(rect.top() >= 0 && rect.bottom() < reader.textView()->viewport()->height(),
                 qPrintable(QString::number(rect.top())));
        bool drawn = false;
        for (const auto& s : reader.textView()->extraSelections())
            drawn = drawn || (s.cursor.selectionStart() <= c.position() && c.position() < s.cursor.selectionEnd());
        QVERIFY(drawn);

        QSignalSpy spy(&reader, &SourceTextReader::selectionChanged);
        QTextCursor passage(reader.textView()->document());
        passage.setPosition(int(reader.layoutBreaks().toDocument(at - 10)));
        passage.setPosition(int(reader.layoutBreaks().toDocumentEnd(at + 5)), QTextCursor::KeepAnchor);
        reader.textView()->setTextCursor(passage);
        QVERIFY(!spy.isEmpty());
        const auto s = spy.last().first().value<std::optional<SourceReaderSelection>>();
        QVERIFY(s.has_value());
        QCOMPARE(s->text, QStringLiteral("through a prism"));
        QCOMPARE(s->startOffset, at - 10 - body);
        QCOMPARE(s->endOffset, at + 5 - body);
        QVERIFY(reader.toolbar() && reader.isToolbarShown());
    }

    // A letter with 200,000 combining marks shows with its first few: the rest are nothing, out of
    // sight and of the layout, and a selection over the letter still reports the text as it is.
    void thousandsOfMarksOnALetter()
    {
        using namespace sourcetextdocumentlayouttest;
        SourceTextReader reader;
        QVERIFY(shown(reader));
        SourceTextReaderInputs in;
        in.kind = SourceKind::markdown;
        const QString text = QStringLiteral("a") + QString(200000, QChar(0x0301)) + QStringLiteral("b c");
        in.content.sections = {{QStringLiteral("Marks"), text}};
        reader.setInputs(in);
        const QTextDocument* doc = reader.textView()->document();
        int hidden = 0;
        for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
            hidden += block.isVisible() ? 0 : 1;
        QVERIFY2(hidden >= 200000 / sourcetext::longParagraphLength, qPrintable(QString::number(hidden)));
        // The letter and its first marks, then the rest of the line after the hidden ones.
        const qsizetype body = reader.spans().at(0).bodyRange.location;
        const QTextBlock first = doc->findBlock(int(body));
        QCOMPARE(first.text(), QStringLiteral("a") + QString(sourcetext::keptMarksPerCharacter, QChar(0x0301)));
        QCOMPARE(doc->findBlock(int(reader.layoutBreaks().toDocument(body + text.indexOf(u'b')))).text(),
                 QStringLiteral("b c"));
        QVERIFY(layoutOf(reader)->documentSize().height() < 400);

        QSignalSpy spy(&reader, &SourceTextReader::selectionChanged);
        QTextCursor all(reader.textView()->document());
        all.setPosition(int(body));
        all.setPosition(int(reader.layoutBreaks().toDocumentEnd(body + text.size())), QTextCursor::KeepAnchor);
        reader.textView()->setTextCursor(all);
        const auto s = spy.last().first().value<std::optional<SourceReaderSelection>>();
        QVERIFY(s.has_value());
        QCOMPARE(s->startOffset, 0);
        QCOMPARE(s->endOffset, text.size());
    }

    // Where each paragraph stands, from heights and gaps.
    void blockHeights()
    {
        tovan::SourceTextBlockHeights h;
        QCOMPARE(h.indexAt(10), -1);
        h.replace(0, 0, 4);
        const qint64 heights[] = {10, 20, 0, 30};
        for (int i = 0; i < 4; ++i) {
            h.setHeight(i, heights[i]);
            h.setGap(i, i == 0 ? 0 : 5);
        }
        // Tops: 0, 15, 40, 45; the total ends at the last bottom.
        QCOMPARE(h.top(0), 0);
        QCOMPARE(h.top(1), 15);
        QCOMPARE(h.top(2), 40);
        QCOMPARE(h.top(3), 45);
        QCOMPARE(h.total(), 75);
        QCOMPARE(h.indexAt(-3), 0);
        QCOMPARE(h.indexAt(9), 0);
        QCOMPARE(h.indexAt(10), 1); // the gap before a paragraph is its own
        QCOMPARE(h.indexAt(34), 1);
        QCOMPARE(h.indexAt(40), 3); // past the empty one
        QCOMPARE(h.indexAt(500), 3);
        // A height known later moves every paragraph after it.
        h.setHeight(1, 40);
        QCOMPARE(h.top(3), 65);
        QCOMPARE(h.indexAt(54), 1);
        // Two paragraphs in place of one.
        h.replace(1, 1, 2);
        h.setHeight(1, 1);
        h.setHeight(2, 2);
        h.setGap(1, 5);
        h.setGap(2, 0);
        QCOMPARE(h.count(), 5);
        QCOMPARE(h.top(3), 23);
        QCOMPARE(h.bottom(4), 58);
        QCOMPARE(h.total(), 58);
    }

    // A text filled piece by piece replaces the paragraphs near its end again and again (the
    // document's last ones stay after them): every top, and the paragraph at every height, is what
    // the same paragraphs give set all at once.
    void blockHeightsGrownAtTheEnd_data()
    {
        QTest::addColumn<int>("kept"); // paragraphs after the replaced ones
        QTest::newRow("at the very end") << 0;
        QTest::newRow("before the last") << 1;
        QTest::newRow("before the last three") << 3;
    }
    void blockHeightsGrownAtTheEnd()
    {
        QFETCH(int, kept);
        tovan::SourceTextBlockHeights grown;
        qint64 next = 0;
        const auto setNew = [&](qsizetype i) {
            grown.setHeight(i, 7 + (next * 13) % 29);
            grown.setGap(i, i == 0 ? 0 : next % 3);
            ++next;
        };
        grown.replace(0, 0, kept + 1);
        for (qsizetype i = 0; i <= kept; ++i)
            setNew(i);
        for (const qsizetype piece : {1, 1, 5, 64, 3, 200, 1, 1000, 17, 2, 9, 1, 30, 4}) {
            // The paragraph before the kept ones goes again, with `piece` more after it.
            const qsizetype first = grown.count() - kept - 1;
            grown.replace(first, 1, 1 + piece);
            QVERIFY(grown.total() >= 0); // queried between pieces, as the layout does
            for (qsizetype i = first; i <= first + piece; ++i)
                setNew(i);
        }
        tovan::SourceTextBlockHeights whole;
        whole.replace(0, 0, grown.count());
        for (qsizetype i = 0; i < grown.count(); ++i) {
            whole.setHeight(i, grown.height(i));
            whole.setGap(i, grown.gap(i));
        }
        QCOMPARE(grown.total(), whole.total());
        for (qsizetype i = 0; i < grown.count(); ++i)
            QCOMPARE(grown.top(i), whole.top(i));
        for (qint64 y = -5; y < whole.total() + 5; y += 11)
            QCOMPARE(grown.indexAt(y), whole.indexAt(y));
    }
};

TOVAN_TEST(SourceTextDocumentLayoutTest)
#include "tst_SourceTextDocumentLayout.moc"
