#include "TestRegistry.h"

#include "sources/view/SourceTextReader.h"
#include "ui-kit/TovanPalette.h"

#include <QLabel>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>

// A citation opened from the canvas into a Markdown or text source: the reader marks the cited
// passage and shows it, however the backend labelled the passage's section.
namespace sourcetextcitationfocustest {
using namespace tovan;

const QUuid kCited = QUuid::fromString(QStringLiteral("{c17ed000-0000-4000-8000-000000000001}"));
const QUuid kOther = QUuid::fromString(QStringLiteral("{c17ed000-0000-4000-8000-000000000002}"));

QString filler(int lines)
{
    QStringList out;
    for (int l = 0; l < lines; ++l)
        out << QStringLiteral("Line %1 says something about the cell that no citation quotes.").arg(l + 1);
    return out.join(u'\n');
}

// One row: the source's sections, and the citation as the canvas hands it over.
struct CitedSource {
    SourceKind kind = SourceKind::markdown;
    QList<SourceReaderSection> sections;
    SourceAnswerCitation citation;
};

SourceAnswerCitation cite(const QString& quote, std::optional<QString> label, const QString& body = {})
{
    SourceAnswerCitation c;
    c.id = kCited;
    c.quoteText = quote;
    c.sectionLabel = std::move(label);
    SourceAnnotationLocator l;
    if (c.sectionLabel && !c.sectionLabel->isEmpty())
        l.sectionLabel = c.sectionLabel;
    if (const qsizetype at = body.indexOf(quote); at >= 0) {
        l.startOffset = at;
        l.endOffset = at + quote.size();
    }
    c.locator = l;
    return c;
}

// As a Markdown file comes from the backend: the whole file is one section without a label, the
// citation names the heading it stands under. The passage lies far below the top, not at the end.
CitedSource markdownSource(const QString& cited, const QString& quote)
{
    CitedSource s;
    s.kind = SourceKind::markdown;
    const QString body = QStringLiteral("# Membranes and Transport\n\n## The lipid bilayer\n\n") + filler(160)
                         + QStringLiteral("\n\n## Active transport\n\n") + cited + u'\n' + filler(60);
    s.sections = {{QString(), body}};
    s.citation = cite(quote, QStringLiteral("Active transport"), body);
    return s;
}

// A plain text file: one section under the source's title, the citation's label empty.
CitedSource textSource()
{
    CitedSource s;
    s.kind = SourceKind::text;
    const QString quote = QStringLiteral("Respiration with oxygen makes about thirty ATP per glucose.");
    const QString body = QStringLiteral("Day one. We grew yeast in a sugar solution at thirty degrees.\n") + filler(180)
                         + u'\n' + quote + u'\n' + filler(60);
    s.sections = {{QStringLiteral("Lab Notes: Yeast Respiration"), body}};
    s.citation = cite(quote, QString(), body);
    return s;
}

// The host as the reader pane builds it: the reader is made and given its inputs while hidden
// behind the "Opening source…" line, then shown in its place.
struct Host {
    QWidget window;
    QStackedLayout* stack = nullptr;
    SourceTextReader* reader = nullptr;
    explicit Host(QSize size)
    {
        stack = new QStackedLayout(&window);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->addWidget(new QLabel(QStringLiteral("Opening source…"), &window));
        window.resize(size);
        window.show();
    }
    void open(const SourceTextReaderInputs& in)
    {
        reader = new SourceTextReader(&window);
        stack->addWidget(reader);
        reader->setInputs(in);
        stack->setCurrentWidget(reader);
    }
};

SourceTextReaderInputs inputsFor(const CitedSource& s)
{
    SourceTextReaderInputs in;
    in.kind = s.kind;
    in.content.sections = s.sections;
    in.citations = {s.citation};
    in.focusedCitationID = s.citation.id;
    in.passageNavigationRequestID = QUuid::createUuid();
    return in;
}
} // namespace sourcetextcitationfocustest

Q_DECLARE_METATYPE(sourcetextcitationfocustest::CitedSource)

namespace sourcetextcitationfocustest {

// The document range of the first mark of citation `id`, by its link.
std::optional<readertext::Utf16Range> markedRange(const SourceTextReader& reader, const QUuid& id)
{
    const QString href = QStringLiteral("tovan-mark://citation/") + id.toString(QUuid::WithoutBraces);
    const QTextDocument* doc = reader.textView()->document();
    std::optional<qsizetype> start;
    qsizetype end = 0;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (f.charFormat().anchorHref() != href)
                continue;
            if (!start)
                start = f.position();
            end = f.position() + f.length();
        }
    if (!start)
        return std::nullopt;
    return readertext::Utf16Range{*start, end - *start};
}

QTextCharFormat formatAt(const SourceTextReader& reader, qsizetype position)
{
    QTextCursor c(reader.textView()->document());
    c.setPosition(int(position + 1));
    return c.charFormat();
}

// Whether the start and end of `range` lie inside the reader's visible text.
bool inView(const SourceTextReader& reader, const readertext::Utf16Range& range, QString* where)
{
    QTextBrowser* view = reader.textView();
    QTextCursor c(view->document());
    c.setPosition(int(range.location));
    const QRect top = view->cursorRect(c);
    c.setPosition(int(range.location + range.length));
    const QRect bottom = view->cursorRect(c);
    const int height = view->viewport()->height();
    *where = QStringLiteral("passage from y %1 to %2 in a view of height %3 (scrolled to %4)")
                 .arg(top.top()).arg(bottom.bottom()).arg(height).arg(view->verticalScrollBar()->value());
    return top.top() >= 0 && bottom.bottom() <= height;
}

class SourceTextCitationFocusTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { TovanPalette::apply(ColorScheme::light); }

    void openedCitationIsMarkedAndShown_data()
    {
        QTest::addColumn<CitedSource>("source");
        QTest::addColumn<QString>("marked");
        QTest::addColumn<bool>("dark");
        const QString sentence = QStringLiteral("Active transport spends ATP to move substances into the cell.");
        // (A mark runs from the quote's first word character to its last: the full stop stays out.)
        QTest::newRow("markdown, under a heading the reader has no section for")
            << markdownSource(sentence, sentence) << sentence.chopped(1) << false;
        QTest::newRow("markdown, dark") << markdownSource(sentence, sentence) << sentence.chopped(1) << true;
        QTest::newRow("text, empty section label") << textSource()
                                                   << "Respiration with oxygen makes about thirty ATP per glucose" << false;
        QTest::newRow("text, dark") << textSource() << "Respiration with oxygen makes about thirty ATP per glucose"
                                    << true;
        // The backend quotes the words; the file has emphasis markers between them.
        QTest::newRow("markdown, quote across emphasis")
            << markdownSource(QStringLiteral("**Pumps** in the *membrane* move ions against their gradient."),
                              QStringLiteral("Pumps in the membrane move ions against their gradient."))
            << "Pumps** in the *membrane* move ions against their gradient" << false;
        // A label that names one of the reader's sections still places the mark there.
        CitedSource labelled;
        labelled.kind = SourceKind::website;
        labelled.sections = {{QStringLiteral("Intro"), filler(60) + QStringLiteral("\nThe cell wall is thick.")},
                             {QStringLiteral("Results"), filler(90) + QStringLiteral("\nThe cell wall is thick.")}};
        labelled.citation = cite(QStringLiteral("The cell wall is thick."), QStringLiteral("Results"));
        QTest::newRow("web page, label of a section") << labelled << "The cell wall is thick" << false;
    }
    void openedCitationIsMarkedAndShown()
    {
        QFETCH(CitedSource, source);
        QFETCH(QString, marked);
        QFETCH(bool, dark);
        TovanPalette::apply(dark ? ColorScheme::dark : ColorScheme::light);
        Host host(QSize(720, 480));
        QVERIFY(QTest::qWaitForWindowExposed(&host.window));
        host.open(inputsFor(source));
        SourceTextReader& reader = *host.reader;

        const auto range = markedRange(reader, kCited);
        QVERIFY2(range, "the cited passage is not marked");
        QCOMPARE(reader.textView()->document()->toPlainText().mid(range->location, range->length), marked);
        if (source.sections.size() > 1)
            QVERIFY(range->location >= reader.spans().at(1).bodyRange.location);
        const QTextCharFormat f = formatAt(reader, range->location);
        const QColor orange = TovanPalette::color(SemanticColor::orange, dark ? ColorScheme::dark : ColorScheme::light);
        QCOMPARE(f.background().color().rgb(), orange.rgb());
        QCOMPARE(f.background().color().alpha(), qRound(0.45 * 255));
        QCOMPARE(f.foreground().color().rgb(), TovanPalette::label().rgb());

        QString where;
        QTRY_VERIFY2(inView(reader, *range, &where), qPrintable(where));
        // and stays in view once the window has settled
        QTest::qWait(50);
        QVERIFY2(inView(reader, *range, &where), qPrintable(where));
    }

    // The same citation opened again after the learner read on: the reader goes back to it.
    void openingTheSameCitationAgainShowsItAgain()
    {
        Host host(QSize(720, 480));
        QVERIFY(QTest::qWaitForWindowExposed(&host.window));
        auto in = inputsFor(textSource());
        host.open(in);
        SourceTextReader& reader = *host.reader;
        const auto range = markedRange(reader, kCited);
        QVERIFY(range);
        QString where;
        QTRY_VERIFY2(inView(reader, *range, &where), qPrintable(where));
        reader.textView()->verticalScrollBar()->setValue(0);
        QVERIFY(!inView(reader, *range, &where));
        in.passageNavigationRequestID = QUuid::createUuid();
        reader.setInputs(in);
        QVERIFY2(inView(reader, *range, &where), qPrintable(where));
        // Inputs that change nothing (the same request) leave the learner where they are.
        reader.textView()->verticalScrollBar()->setValue(0);
        reader.setInputs(in);
        QCOMPARE(reader.textView()->verticalScrollBar()->value(), 0);
    }

    // A quote the text does not hold is not drawn; the reader shows the section as for no focus.
    void aQuoteNotInTheSourceMarksNothing_data()
    {
        QTest::addColumn<CitedSource>("source");
        CitedSource md = markdownSource(QStringLiteral("Pumps move ions."), QStringLiteral("Pumps move ions."));
        md.citation.quoteText = QStringLiteral("Chloroplasts capture the energy of sunlight.");
        md.citation.locator->startOffset.reset();
        md.citation.locator->endOffset.reset();
        QTest::newRow("markdown") << md;
        CitedSource text = textSource();
        text.citation.quoteText = QStringLiteral("   ");
        QTest::newRow("text, empty quote") << text;
    }
    void aQuoteNotInTheSourceMarksNothing()
    {
        QFETCH(CitedSource, source);
        Host host(QSize(720, 480));
        QVERIFY(QTest::qWaitForWindowExposed(&host.window));
        auto in = inputsFor(source);
        in.citations.append(cite(QStringLiteral("Line 3 says something about the cell"), std::nullopt));
        in.citations.last().id = kOther;
        host.open(in);
        QVERIFY(!markedRange(*host.reader, kCited));
        QVERIFY(markedRange(*host.reader, kOther)); // the other citation is drawn as ever
        // The section's start at the top, as with nothing focused.
        QTextBrowser* view = host.reader->textView();
        QTextCursor start(view->document());
        start.setPosition(int(host.reader->spans().first().fullRange.location));
        QTRY_COMPARE(view->cursorRect(start).top(), 0);
    }
};

TOVAN_TEST(SourceTextCitationFocusTest)
} // namespace sourcetextcitationfocustest

#include "tst_SourceTextCitationFocus.moc"
