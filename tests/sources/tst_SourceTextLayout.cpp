/*
 * Checks how the sections of a source become one text document, and how marks, search hits, scroll
 * targets, selections and inserted paragraph breaks find their positions in it. The helpers at the
 * top build a fixed set of sections and the document string made from them, so tests can cut the
 * expected words out by range. Many tests come in pairs: Qt Test runs the slot ending in _data to
 * fill a table, then runs the slot of the same name once for each row. The usual path goes from
 * sections to sectionSpans(), and from those spans to the function under test. Ranges in the
 * results count UTF-16 units of the whole document, while offsets in locators, search results and
 * selection reports count from the start of one section body.
 */
#include "TestRegistry.h"

#include "sources/model/SourceTextLayout.h"

#include <QTest>

namespace sourcetextlayouttest {
using namespace tovan;
using tovan::readertext::Utf16Range;

const QUuid kA = QUuid::fromString(QStringLiteral("{11111111-1111-1111-1111-111111111111}"));
const QUuid kB = QUuid::fromString(QStringLiteral("{22222222-2222-2222-2222-222222222222}"));
const QUuid kC = QUuid::fromString(QStringLiteral("{33333333-3333-3333-3333-333333333333}"));

// The first body has no final line feed, the second has one and the third section is empty, so the
// document is built in three different ways. "cell wall" stands in both filled bodies, at body
// offset 22 in the first and 16 in the second, which makes it possible to see which section a
// search chose. Offsets are written out in later rows, so a changed word here shifts them.
QList<SourceReaderSection> sections()
{
    return {{QStringLiteral("Intro"), QStringLiteral("Alpha beta gamma.\nThe cell wall is thick.")},
            {QStringLiteral("Methods"), QStringLiteral("We measured the cell wall twice.\n")},
            {QString(), QString()}};
}

// The document as the reader builds it.
QString documentText(const QList<SourceReaderSection>& list)
{
    QString out;
    for (const auto& s : list) {
        out += s.label + u'\n' + s.text;
        // The body's own final line feed counts as its line end; one is added only where it is
        // missing, and then a separator follows in either case. For the fixture this gives 6 + 41
        // + 2 = 49 units, then 8 + 33 + 1 = 42, then 3 for the empty section, 94 in all.
        if (!s.text.endsWith(u'\n'))
            out += u'\n';
        out += u'\n';
    }
    return out;
}

QString rangeText(const std::optional<Utf16Range>& r)
{
    return r ? documentText(sections()).mid(r->location, r->length) : QStringLiteral("<none>");
}

// An argument given as {} leaves its field unset. Many cases turn on exactly that: no page, no
// label or no offsets sends the lookup down a different path.
SourceAnnotationLocator locator(std::optional<qint64> page, std::optional<QString> label, std::optional<qint64> start,
                                std::optional<qint64> end)
{
    SourceAnnotationLocator l;
    l.pageNumber = page;
    l.sectionLabel = std::move(label);
    l.startOffset = start;
    l.endOffset = end;
    return l;
}

// The page passed here and the page inside the locator are separate values. Rows below set them to
// different numbers to show which one decides the section.
SourceAnnotation annotation(const QUuid& id, qint64 page, const QString& text,
                            std::optional<SourceAnnotationLocator> l = {})
{
    SourceAnnotation a;
    a.id = id;
    a.pageNumber = page;
    a.selectedText = text;
    a.locator = std::move(l);
    return a;
}

SourceQuestionAnchor question(const QUuid& id, const QString& quote, SourceAnnotationLocator l)
{
    SourceQuestionAnchor q;
    q.questionID = id;
    q.quoteText = quote;
    q.locator = std::move(l);
    return q;
}

// Like annotation(), this takes a page and label of its own next to those in the locator, because
// drawing and focusing a citation read different ones of them.
SourceAnswerCitation citation(const QUuid& id, const QString& quote, std::optional<qint64> page,
                              std::optional<QString> label, std::optional<SourceAnnotationLocator> l = {})
{
    SourceAnswerCitation c;
    c.id = id;
    c.quoteText = quote;
    c.pageNumber = page;
    c.sectionLabel = std::move(label);
    c.locator = std::move(l);
    return c;
}

SourceReaderSearchResult searchResult(qint64 page, qint64 start, qint64 end)
{
    SourceReaderSearchResult r;
    // The id counts pages from zero although pageNumber counts from one: page 2 with start 3 gives
    // "s:1:3".
    r.id = QStringLiteral("s:%1:%2").arg(page - 1).arg(start);
    r.pageNumber = page;
    r.startOffset = start;
    r.endOffset = end;
    return r;
}

} // namespace sourcetextlayouttest

// Q_DECLARE_METATYPE specialises a Qt template and has to stand at global scope, which is why the
// test namespace closes above and opens again below. The declared types travel through
// QVariant-like storage as table columns.
Q_DECLARE_METATYPE(std::optional<tovan::readertext::Utf16Range>)
Q_DECLARE_METATYPE(std::optional<tovan::SourceReaderSearchResult>)
Q_DECLARE_METATYPE(tovan::SourceAnnotation)
Q_DECLARE_METATYPE(tovan::SourceQuestionAnchor)
Q_DECLARE_METATYPE(tovan::SourceAnswerCitation)
Q_DECLARE_METATYPE(tovan::sourcetext::FocusIDs)

namespace sourcetextlayouttest {
using OptRange = std::optional<Utf16Range>;
using OptResult = std::optional<SourceReaderSearchResult>;

// Holds no fields: each test builds its own lists and spans, so the slots do not depend on the
// order in which they run. Qt Test finds the slots by name, so renaming a test means renaming its
// _data slot too, or the test loses its rows.
class SourceTextLayoutTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void markLinks_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("kind"); // empty: not a mark link
        // Upper-case hex digits in the id are accepted on reading, although markLink() writes
        // lower-case ones (see markLinkForm()). The kind and the prefix get no such freedom, as
        // the two rows in capitals show.
        QTest::newRow("question upper-case uuid")
            << "tovan-mark://question/22222222-2222-2222-2222-2222222222AB" << "question";
        QTest::newRow("annotation") << sourcetext::markLink(SourceTextMarkKind::annotation, kA) << "annotation";
        // The empty piece between the two slashes is passed over, so kind and id still make two
        // pieces. A third piece with something in it, as in "/x" below, makes the link invalid.
        QTest::newRow("citation, doubled slash") << "tovan-mark://citation//" + kC.toString(QUuid::WithoutBraces)
                                                 << "citation";
        QTest::newRow("unknown kind") << "tovan-mark://note/" + kA.toString(QUuid::WithoutBraces) << "";
        QTest::newRow("kind in capitals") << "tovan-mark://Question/" + kA.toString(QUuid::WithoutBraces) << "";
        QTest::newRow("third piece") << "tovan-mark://question/" + kA.toString(QUuid::WithoutBraces) + "/x" << "";
        QTest::newRow("no uuid") << "tovan-mark://question/" << "";
        QTest::newRow("not a uuid") << "tovan-mark://question/123" << "";
        // toString() without a format writes the braces. QUuid::fromString() would read such an
        // id, so this row pins down that the link parser is stricter than QUuid.
        QTest::newRow("braced uuid") << "tovan-mark://question/" + kA.toString() << "";
        QTest::newRow("web link") << "https://example.com/question/" + kA.toString(QUuid::WithoutBraces) << "";
        QTest::newRow("prefix in capitals") << "TOVAN-MARK://question/" + kA.toString(QUuid::WithoutBraces) << "";
    }
    void markLinks()
    {
        // QFETCH looks the column up by the name of the variable it declares, so these names must
        // stay equal to the ones given to addColumn().
        QFETCH(QString, link);
        QFETCH(QString, kind);
        const auto parsed = sourcetext::parseMarkLink(link);
        QCOMPARE(parsed.has_value(), !kind.isEmpty());
        if (parsed) {
            QCOMPARE(sourceTextMarkKind::rawValue(parsed->kind), kind);
            // A UUID without braces is 32 digits and 4 hyphens, so the last 36 units of the link
            // are the id whatever stands before it.
            QCOMPARE(parsed->id, QUuid::fromString(link.right(36)));
        }
    }

    void markLinkForm()
    {
        QCOMPARE(sourcetext::markLink(SourceTextMarkKind::question,
                                      QUuid::fromString(QStringLiteral("ABCDEF01-2345-6789-ABCD-EF0123456789"))),
                 QStringLiteral("tovan-mark://question/abcdef01-2345-6789-abcd-ef0123456789"));
    }

    void spans()
    {
        const auto spans = sourcetext::sectionSpans(sections());
        const QString doc = documentText(sections());
        QCOMPARE(spans.size(), 3);
        // Together with the check in the loop that each span starts where the one before ended,
        // this shows that the spans cover the document without gap or overlap: 0 to 49, 49 to 91
        // and 91 to 94.
        QCOMPARE(spans.back().fullRange.location + spans.back().fullRange.length, doc.size());
        for (qsizetype i = 0; i < spans.size(); ++i) {
            QCOMPARE(spans.at(i).pageNumber, i + 1);
            // The body range holds the text exactly as given. The second body therefore includes
            // its own final line feed, while the line feed added after the first one lies outside
            // its body range.
            QCOMPARE(doc.mid(spans.at(i).bodyRange.location, spans.at(i).bodyRange.length), sections().at(i).text);
            if (i > 0)
                QCOMPARE(spans.at(i).fullRange.location,
                         spans.at(i - 1).fullRange.location + spans.at(i - 1).fullRange.length);
        }
        // The empty section keeps its label line, its line break and its separator.
        QCOMPARE(spans.at(2).fullRange.length, 3);
        QVERIFY(sourcetext::sectionSpans({}).isEmpty());
    }

    void displayTextKeepsLength_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << "a\nb" << "a\nb";
        // The CR turns into a zero width space instead of being dropped. Every replacement here is
        // one unit for one unit, so an offset into the original text also fits the shown text.
        QTest::newRow("crlf") << "a\r\nb" << QString("a") + QChar(0x200B) + "\nb";
        QTest::newRow("lone cr") << "a\rb" << "a\nb";
        QTest::newRow("cr only file") << "a\rb\rc\r" << "a\nb\nc\n";
        QTest::newRow("mixed ends") << "a\r\nb\rc\nd" << QString("a") + QChar(0x200B) + "\nb\nc\nd";
        // A long paragraph breaks at its last blank before the length, and from there again.
        const QString word = QStringLiteral("abcdefg "); // 8 units
        // The word is 8 units with its blank last, so blanks stand at 7, 15, 23 and so on. The
        // unit at longParagraphLength - 1 is a blank only while that constant is a multiple of 8;
        // another value would move the expected breaks.
        const QString longLine = word.repeated(3 * sourcetext::longParagraphLength / 8);
        QString broken = longLine;
        // The blank itself becomes the line feed, so nothing is inserted. The count starts again
        // after it, and the last third, being just as long as the limit, needs no break.
        broken[sourcetext::longParagraphLength - 1] = u'\n';
        broken[2 * sourcetext::longParagraphLength - 1] = u'\n';
        QTest::newRow("long paragraph") << longLine << broken;
        // Without a blank there is nothing to turn into a line feed, so the text comes back
        // unchanged. Such a paragraph is divided through ShownBody::breaks instead, as the next
        // test shows.
        const QString solid(sourcetext::longParagraphLength + 5, u'x');
        QTest::newRow("long paragraph without a blank") << solid << solid;
        // Past 32 marks on a letter the rest show as nothing (the units stay).
        const QString marks(40, QChar(0x0301));
        QTest::newRow("marks past the few kept")
            << QString("a") + marks + "b" << QString("a") + marks.left(32) + QString(8, QChar(0x200B)) + "b";
        // U+FDD0 and U+FDD1 are the characters QTextDocument uses for the beginning and end of a
        // frame. Left in the text they would be taken as structure, so each is shown as the
        // replacement character, again one unit for one.
        QTest::newRow("frame markers") << QString("x") + QChar(0xFDD0) + QChar(0xFDD1)
                                       << QString("x") + QChar(QChar::ReplacementCharacter) +
                                              QChar(QChar::ReplacementCharacter);
    }
    void displayTextKeepsLength()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(sourcetext::displayText(text), shown);
    }

    // The breaks are positions in the text before which the layout starts a new paragraph; they
    // are not units of the text. A paragraph is broken only when it is longer than the limit, so L
    // units stay whole and 2 * L + 1 units break at L and 2 * L.
    void solidParagraphsBreakBeforeWholeCharacters_data()
    {
        constexpr qsizetype L = sourcetext::longParagraphLength;
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<qsizetype>>("breaks");
        const QString solid(L + 5, u'x');
        QTest::newRow("just past the length") << solid << QList<qsizetype>{L};
        QTest::newRow("at the length: no break") << QString(L, u'x') << QList<qsizetype>{};
        QTest::newRow("three pieces") << QString(2 * L + 1, u'x') << QList<qsizetype>{L, 2 * L};
        // The count belongs to a paragraph, not to the whole text: L - 10 units, a line feed and L
        // more units give two paragraphs that both fit.
        QTest::newRow("a line feed starts a new count") << QString(L - 10, u'x') + u'\n' + QString(L, u'x')
                                                        << QList<qsizetype>{};
        const QString word = QStringLiteral("abcdefg ");
        QTest::newRow("a paragraph with blanks gives one up instead")
            << word.repeated(3 * L / 8) << QList<qsizetype>{};
        // Two kinds of break work together here. The blank at 2 becomes a line feed because it is
        // the last blank within the first L units; the solid run then starts at 3 and breaks at L
        // + 3. The L units left over fit, so the list has one entry.
        QTest::newRow("a blank too early counts from where it broke")
            << QStringLiteral("ab ") + QString(2 * L, u'x') << QList<qsizetype>{L + 3};
        // A surrogate pair across the length: the break goes before the pair.
        QString pair = QString(L - 1, u'x') + QString::fromUcs4(U"\U0001F600") + QStringLiteral("yy");
        QTest::newRow("never inside a surrogate pair") << pair << QList<qsizetype>{L - 1};
        // The mark stands at L and belongs to the x at L - 1. Breaking at L would part them, so
        // the break goes before that x.
        QString marked = QString(L, u'x') + QChar(0x0301) + QStringLiteral("yy");
        QTest::newRow("never before a combining mark") << marked << QList<qsizetype>{L - 1};
        // The joiner stands at L - 1. A break at L would come right after it and one at L - 1
        // right before it, so the break moves back two units to L - 2 and keeps the x, the joiner
        // and the y together.
        QString joined = QString(L - 1, u'x') + QChar(0x200D) + QStringLiteral("yyy");
        QTest::newRow("never beside a joiner") << joined << QList<qsizetype>{L - 2};
    }
    // The marks shown as nothing stand in paragraphs of their own: a break before them and after
    // them (none where a line ends anyway), their units said to be hidden.
    void marksShownAsNothingStandApart_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<qsizetype>>("breaks");
        QTest::addColumn<QList<Utf16Range>>("hidden");
        const QString marks(40, QChar(0x0301));
        // The letter is at 0, the 32 kept marks at 1 to 32 and the other 8 at 33 to 40. The first
        // break comes before unit 33 and the second before the "b" at 41, so the hidden units fill
        // a paragraph of their own.
        QTest::newRow("inside a line") << QString("a") + marks + "b" << QList<qsizetype>{33, 41}
                                       << QList<Utf16Range>{{33, 8}};
        // The hidden marks run from 34 to 41 and the line feed at 42 ends their paragraph already,
        // so a break after them would only add an empty one.
        QTest::newRow("before a line end") << QString("xa") + marks + "\nb" << QList<qsizetype>{34}
                                           << QList<Utf16Range>{{34, 8}};
        QTest::newRow("at the text's end") << QString("a") + marks << QList<qsizetype>{33} << QList<Utf16Range>{{33, 8}};
        QTest::newRow("thirty-two kept whole") << QString("a") + marks.left(32) + "b" << QList<qsizetype>{}
                                               << QList<Utf16Range>{};
        // The hidden run is 19968 units long and gets broken by length like any solid paragraph,
        // counted from its own start at 33. These breaks fall between combining marks of the
        // original text, which is allowed here because the marks are shown as zero width spaces.
        // Exactly three breaks means the run is longer than two pieces and no longer than three.
        QTest::newRow("a long run breaks where it is long")
            << QString("a") + QString(20000, QChar(0x0301))
            << QList<qsizetype>{33, 33 + sourcetext::longParagraphLength, 33 + 2 * sourcetext::longParagraphLength}
            << QList<Utf16Range>{{33, 20000 - 32}};
    }
    void marksShownAsNothingStandApart()
    {
        QFETCH(QString, text);
        QFETCH(QList<qsizetype>, breaks);
        QFETCH(QList<Utf16Range>, hidden);
        const sourcetext::ShownBody shown = sourcetext::shownBody(text);
        QCOMPARE(shown.breaks, breaks);
        QCOMPARE(shown.hidden, hidden);
        QCOMPARE(shown.text.size(), text.size());
    }

    void solidParagraphsBreakBeforeWholeCharacters()
    {
        QFETCH(QString, text);
        QFETCH(QList<qsizetype>, breaks);
        const sourcetext::ShownBody shown = sourcetext::shownBody(text);
        QCOMPARE(shown.breaks, breaks);
        QCOMPARE(shown.text.size(), text.size());
        // shownBody() and displayText() must give the same text. The breaks are only reported
        // beside it, so nothing that works with the text has to know about them.
        QCOMPARE(shown.text, sourcetext::displayText(text));
    }

    // Each inserted break takes one unit of the document but none of the text. The letters a to c
    // keep 0 to 2, the first break is unit 3, d to f are 4 to 6, the second break is 7, and g and
    // h are 8 and 9.
    void layoutBreaksMapBothWays_data()
    {
        // Breaks before text positions 3 and 6: the document reads "abc|def|gh".
        QTest::addColumn<qsizetype>("text");
        QTest::addColumn<qsizetype>("asStart");
        QTest::addColumn<qsizetype>("asEnd");
        QTest::newRow("before the first") << qsizetype(2) << qsizetype(2) << qsizetype(2);
        // A text position at a break has two places in the document. As the start of something it
        // lies after the break, at 4; as the end of something it lies before it, at 3. Using one
        // for the other would pull the break into a range that only touches it.
        QTest::newRow("at the first") << qsizetype(3) << qsizetype(4) << qsizetype(3);
        QTest::newRow("between") << qsizetype(5) << qsizetype(6) << qsizetype(6);
        QTest::newRow("at the second") << qsizetype(6) << qsizetype(8) << qsizetype(7);
        QTest::newRow("after both") << qsizetype(8) << qsizetype(10) << qsizetype(10);
    }
    void layoutBreaksMapBothWays()
    {
        QFETCH(qsizetype, text);
        QFETCH(qsizetype, asStart);
        QFETCH(qsizetype, asEnd);
        sourcetext::LayoutBreaks breaks;
        // Breaks are added in ascending order and as text positions, not document positions: the
        // second is 6, although it ends up as document unit 7.
        breaks.append(3);
        breaks.append(6);
        QCOMPARE(breaks.toDocument(text), asStart);
        QCOMPARE(breaks.toDocumentEnd(text), asEnd);
        // Either side of a break is the text position of that break.
        QCOMPARE(breaks.toText(asStart), text);
        QCOMPARE(breaks.toText(asEnd), text);
    }

    void layoutBreaksMapRanges()
    {
        sourcetext::LayoutBreaks breaks;
        breaks.append(3);
        breaks.append(6);
        // A range across a break covers both sides of it, and comes back whole.
        QCOMPARE(breaks.toDocument(Utf16Range{2, 2}), (Utf16Range{2, 3}));
        // The text range 2 to 4 is "cd". Its start stays at 2 and its end moves past the break to
        // 5, which gives three document units for two units of text.
        QCOMPARE(breaks.toText(Utf16Range{2, 3}), (Utf16Range{2, 2}));
        QCOMPARE(breaks.toDocument(Utf16Range{1, 7}), (Utf16Range{1, 9}));
        QCOMPARE(breaks.toText(Utf16Range{1, 9}), (Utf16Range{1, 7}));
        // One that ends or starts at a break holds nothing of it.
        QCOMPARE(breaks.toDocument(Utf16Range{0, 3}), (Utf16Range{0, 3}));
        // Both ends touch a break: the start maps to 4, after the first one, and the end to 7,
        // before the second. The length stays 3 and neither break is covered.
        QCOMPARE(breaks.toDocument(Utf16Range{3, 3}), (Utf16Range{4, 3}));
        // An empty range at a break needs care. Its start maps to 4 and its end, mapped as an end,
        // would be 3, which would make the length negative; the result must be empty at the start
        // position.
        QCOMPARE(breaks.toDocument(Utf16Range{3, 0}), (Utf16Range{4, 0}));
        // Only the break itself selected is nothing of the text.
        QCOMPARE(breaks.toText(Utf16Range{3, 1}), (Utf16Range{3, 0}));
        sourcetext::LayoutBreaks none;
        // With no breaks the document and the text are the same, so positions and ranges pass
        // through unchanged.
        QCOMPARE(none.toDocument(Utf16Range{5, 4}), (Utf16Range{5, 4}));
        QCOMPARE(none.toText(7), qsizetype(7));
    }

    void signatureForm()
    {
        const QUuid id = QUuid::fromString(QStringLiteral("{0a1B2c3D-4e5F-6071-8293-a4b5c6d7e8f9}"));
        // The same highlight is passed twice so that the separator between two entries shows up in
        // the expected string. The id is written in mixed case above and must come out in lower
        // case.
        SourceAnnotation a = annotation(id, 1, "x");
        a.color = SourceAnnotationColor::green;
        a.comment = "note";
        sourcetext::FocusIDs focus;
        focus.citation = kC;
        const QList<SourceReaderSection> one{{QStringLiteral("L"), QStringLiteral("t")}};
        // The expected hash is computed with the same fixed seed 0 and cast to a signed number,
        // rather than written as a literal. A random seed would give the same text another
        // signature in the next run.
        const QString hash = QString::number(static_cast<qint64>(qHash(QStringLiteral("t"), size_t(0))));
        // The string lists the section label and hash, the highlights, the query and then the
        // focus. After "focus:" come the ids of highlight, question and citation and the search
        // result id, split by colons; the first two are empty here, which leaves the run of three
        // colons.
        QCOMPARE(sourcetext::renderSignature(one, {a, a}, {}, {}, "q", focus, QStringLiteral("s:1")),
                 "L:" + hash + "a:0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9:green:note|a:0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9:green:note"
                 "query:q|focus:::33333333-3333-3333-3333-333333333333:s:1");
    }

    void signatureWithRememberedHashes()
    {
        sourcetext::SectionTextHashes hashes;
        auto list = sections();
        // Captures the list by reference, so each call signs the list as it stands after the edits
        // below. Passing nullptr computes the hashes afresh, which makes it the reference for the
        // result with remembered ones.
        const auto sign = [&](sourcetext::SectionTextHashes* h) {
            return sourcetext::renderSignature(list, {}, {}, {}, {}, {}, std::nullopt, h);
        };
        const QString plain = sign(nullptr);
        // The first call fills the store and the next one reads from it, so both paths are
        // compared with the plain result. The order of the following steps matters for the same
        // reason: each edit meets a store filled by the step before.
        QCOMPARE(sign(&hashes), plain);
        QCOMPARE(sign(&hashes), plain); // remembered
        list[1].text.append(u'!');       // the same string edited in place detaches from the one held
        QCOMPARE(sign(&hashes), sign(nullptr));
        QVERIFY(sign(&hashes) != plain);
        list[1].text = sections().at(1).text; // another string with the first text
        QCOMPARE(sign(&hashes), plain);
        // The store now remembers more sections than the list has; the leftover entry must not
        // reach the signature.
        list.removeLast();
        QCOMPARE(sign(&hashes), sign(nullptr));
    }

    // Only what the document shows of the texts counts: a change past it leaves the signature as
    // it was, unless the length changes (the reader says how long the text is).
    void signatureOfWhatIsShown()
    {
        const auto sign = [](const QString& first, const QString& second) {
            const QList<SourceReaderSection> list{{QStringLiteral("A"), first}, {QStringLiteral("B"), second}};
            // The last argument limits the section text that counts to 10 units over the whole
            // list. The first section uses 6, so 4 of the second are left: "ghij" counts and
            // "klmn" does not. Labels take nothing from the limit.
            return sourcetext::renderSignature(list, {}, {}, {}, {}, {}, std::nullopt, nullptr, 10);
        };
        const QString base = sign(QStringLiteral("abcdef"), QStringLiteral("ghijklmn"));
        QCOMPARE(sign(QStringLiteral("abcdef"), QStringLiteral("ghijXXXX")), base);
        QVERIFY(sign(QStringLiteral("abcdef"), QStringLiteral("ghiXklmn")) != base);
        QVERIFY(sign(QStringLiteral("abcdeX"), QStringLiteral("ghijklmn")) != base);
        // This only adds two units past the limit, yet the signature differs because the full
        // length is part of it.
        QVERIFY(sign(QStringLiteral("abcdef"), QStringLiteral("ghijklmnop")) != base);
        sourcetext::SectionTextHashes hashes;
        const QList<SourceReaderSection> list{{QStringLiteral("A"), QStringLiteral("abcdef")}, {QStringLiteral("B"), QStringLiteral("ghijklmn")}};
        // The first call fills the store and the second one reads it; with the limit in force both
        // must match the signature made without a store.
        QCOMPARE(sourcetext::renderSignature(list, {}, {}, {}, {}, {}, std::nullopt, &hashes, 10), base);
        QCOMPARE(sourcetext::renderSignature(list, {}, {}, {}, {}, {}, std::nullopt, &hashes, 10), base);
    }

    void signature_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<bool>("differs");
        QTest::newRow("nothing") << 0 << false;
        QTest::newRow("section text") << 1 << true;
        QTest::newRow("section label") << 2 << true;
        QTest::newRow("highlight colour") << 3 << true;
        QTest::newRow("highlight comment") << 4 << true;
        // The signature takes the id, colour and comment of a highlight. Its selected text and
        // locator do not enter it, so a change to those alone leaves the signature equal; the next
        // row shows the same for the quote of a question.
        QTest::newRow("highlight text and locator only") << 5 << false;
        QTest::newRow("question quote only") << 6 << false;
        QTest::newRow("citation added") << 7 << true;
        QTest::newRow("query") << 8 << true;
        QTest::newRow("focused highlight") << 9 << true;
        QTest::newRow("focused search result") << 10 << true;
        QTest::newRow("question removed") << 11 << true;
    }
    void signature()
    {
        QFETCH(int, change);
        QFETCH(bool, differs);
        auto list = sections();
        QList<SourceAnnotation> annotations{annotation(kA, 1, "cell wall")};
        QList<SourceQuestionAnchor> questions{question(kB, "cell wall", locator(2, {}, {}, {}))};
        QList<SourceAnswerCitation> citations;
        QString query = "cell";
        sourcetext::FocusIDs focus;
        std::optional<QString> result;
        const QString before =
            sourcetext::renderSignature(list, annotations, questions, citations, query, focus, result);
        // The numbers are those of the rows above and have to be kept in step with them. Change 0
        // falls to the default and edits nothing, which checks that two calls with the same input
        // agree.
        switch (change) {
        case 1: list[1].text += "!"; break;
        case 2: list[1].label = "Method"; break;
        case 3: annotations[0].color = SourceAnnotationColor::pink; break;
        case 4: annotations[0].comment = "why"; break;
        case 5:
            annotations[0].selectedText = "thick";
            annotations[0].locator = locator(1, {}, 0, 4);
            break;
        case 6: questions[0].quoteText = "twice"; break;
        case 7: citations.append(citation(kC, "twice", 2, {})); break;
        case 8: query = "wall"; break;
        case 9: focus.annotation = kA; break;
        case 10: result = "s:0:3"; break;
        case 11: questions.clear(); break;
        default: break;
        }
        const QString after = sourcetext::renderSignature(list, annotations, questions, citations, query, focus, result);
        QCOMPARE(after != before, differs);
    }

    void lineStyles_data()
    {
        QTest::addColumn<QString>("text");
        // The values 0, 1 and 2 stand for headings with one, two and three number signs, and 3 for
        // code. Four signs, or a sign without a blank after it, leave the line plain.
        QTest::addColumn<QList<int>>("styles"); // per line: -1 plain, else LineStyle
        QTest::newRow("headings")
            << "# One\n## Two\n### Three\n#### Four\n#No" << QList<int>{0, 1, 2, -1, -1};
        // Each line is judged by itself. The fence line is code, but the line after it has only
        // three blanks and stays plain, so a fence does not open a block. Four blanks make code
        // and a tab does not.
        QTest::newRow("code") << "    indented\n```cpp\n   three\n\tTab" << QList<int>{3, 3, -1, -1};
        QTest::newRow("markup stays plain") << "<b>bold</b>\n**x** and [a](b)" << QList<int>{-1, -1};
        QTest::newRow("empty") << "" << QList<int>{-1};
    }
    void lineStyles()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, styles);
        const auto lines = sourcetext::styledLines(text);
        // Splitting an empty text still gives one empty line, which is why the row "empty" expects
        // one entry and not none.
        const QStringList plain = text.split(u'\n');
        QCOMPARE(plain.size(), styles.size());
        qsizetype at = 0;
        QList<int> got;
        for (const QString& line : plain) {
            int style = -1;
            for (const auto& l : lines)
                if (l.range.location == at) {
                    // The range of a styled line ends before its line feed, so it is as long as
                    // the line itself.
                    QCOMPARE(l.range.length, line.size());
                    style = int(l.style);
                }
            got << style;
            // The added 1 steps over the line feed that split() took out, keeping the start equal
            // to the offset in the original text.
            at += line.size() + 1;
        }
        QCOMPARE(got, styles);
    }

    void webAddresses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found"); // the matched text
        QTest::addColumn<QStringList>("urls");
        QTest::newRow("https in a sentence") << "See https://example.com/a?b=1." << QStringList{"https://example.com/a?b=1"}
                                             << QStringList{"https://example.com/a?b=1"};
        QTest::newRow("www gets https") << "at www.example.org, then" << QStringList{"www.example.org"}
                                        << QStringList{"https://www.example.org"};
        QTest::newRow("in brackets") << "(http://example.com/x)" << QStringList{"http://example.com/x"}
                                     << QStringList{"http://example.com/x"};
        // A closing bracket is kept when its opening one is inside the address. In the row before,
        // the opening bracket stands in front of the address, so the closing one is cut off.
        QTest::newRow("balanced bracket kept") << "https://en.wikipedia.org/wiki/Cell_(biology)"
                                               << QStringList{"https://en.wikipedia.org/wiki/Cell_(biology)"}
                                               << QStringList{"https://en.wikipedia.org/wiki/Cell_(biology)"};
        QTest::newRow("two") << "http://a.com and https://b.org/" << QStringList{"http://a.com", "https://b.org/"}
                             << QStringList{"http://a.com", "https://b.org/"};
        QTest::newRow("other schemes ignored") << "file:///etc/passwd javascript:alert(1) ftp://x.org" << QStringList{}
                                               << QStringList{};
        QTest::newRow("no host") << "https:// alone" << QStringList{} << QStringList{};
        QTest::newRow("inside a word") << "xhttps://a.com" << QStringList{} << QStringList{};
        QTest::newRow("closers of each kind") << "https://a.com/x)]}." << QStringList{"https://a.com/x"}
                                              << QStringList{"https://a.com/x"};
        // Cutting goes on from the end until a unit has to stay. The last ")" has no partner and
        // goes, then the ".", then another ")" without a partner; the ")" that closes "(x" is
        // kept.
        QTest::newRow("punctuation between closers") << "https://a.com/(x)).)" << QStringList{"https://a.com/(x)"}
                                                     << QStringList{"https://a.com/(x)"};
        // Makes 200000 closing units that all have to be cut. Counting the brackets again for each
        // cut would take time growing with the square of the length, so trimming has to keep its
        // counts as it goes.
        const QString closers = QStringLiteral("https://a.com/x") + QStringLiteral(")]").repeated(100000);
        QTest::newRow("a long run of closers") << closers << QStringList{"https://a.com/x"} << QStringList{"https://a.com/x"};
    }
    void webAddresses()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        QFETCH(QStringList, urls);
        QStringList gotFound, gotURLs;
        for (const auto& w : sourcetext::webAddresses(text)) {
            gotFound << text.mid(w.range.location, w.range.length);
            gotURLs << w.url.toString();
        }
        QCOMPARE(gotFound, found);
        QCOMPARE(gotURLs, urls);
    }

    void queryHits_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QList<qsizetype>>("starts");
        QTest::newRow("case ignored") << "Cell cell CELL cEll" << "ce" << QList<qsizetype>{0, 5, 10, 15};
        // The query is trimmed first, which leaves a single "a". One character is too short to
        // search for, so there are no hits although the body has three.
        QTest::newRow("one character") << "a a a" << " a " << QList<qsizetype>{};
        QTest::newRow("accents count") << QString::fromUtf8("café cafe CAFÉ") << QString::fromUtf8("café")
                                       << QList<qsizetype>{0, 10};
        // The search goes on after the end of a hit, so "aaaa" gives hits at 0 and 2 and none at
        // 1.
        QTest::newRow("no overlap") << "aaaa" << "aa" << QList<qsizetype>{0, 2};
        QTest::newRow("trimmed") << "the wall" << "  wall\n" << QList<qsizetype>{4};
        QTest::newRow("empty") << "text" << "" << QList<qsizetype>{};
    }
    void queryHits()
    {
        QFETCH(QString, body);
        QFETCH(QString, query);
        QFETCH(QList<qsizetype>, starts);
        QList<qsizetype> got;
        for (const auto& r : sourcetext::queryHits(body, query))
            got << r.location;
        QCOMPARE(got, starts);
    }

    // Hits over two sections as ranges of the text, the marks cutting their parts out of them.
    void documentHits_data()
    {
        QTest::addColumn<QList<qsizetype>>("marks"); // start, length pairs
        QTest::addColumn<QList<qsizetype>>("hits");  // start, length pairs
        // "A\n" "a cell, cell\n" "\n" "B\n" "cell\n" "\n": bodies at 2 and 18.
        QTest::newRow("no marks") << QList<qsizetype>{} << QList<qsizetype>{4, 4, 10, 4, 18, 4};
        // The mark covers units 2 to 5 and the first hit units 4 to 7, so only 6 and 7 are left of
        // it. Hits the marks do not reach stay whole.
        QTest::newRow("a mark over the start of a hit") << QList<qsizetype>{2, 4} << QList<qsizetype>{6, 2, 10, 4, 18, 4};
        QTest::newRow("a mark inside a hit") << QList<qsizetype>{5, 1} << QList<qsizetype>{4, 1, 6, 2, 10, 4, 18, 4};
        // The marks are given out of order and overlap; together they cover 5 to 10. That leaves
        // unit 4 of the first hit and units 11 to 13 of the second.
        QTest::newRow("overlapping marks over two hits") << QList<qsizetype>{6, 5, 5, 2}
                                                          << QList<qsizetype>{4, 1, 11, 3, 18, 4};
        QTest::newRow("a mark over a whole hit") << QList<qsizetype>{0, 15} << QList<qsizetype>{18, 4};
        // The second mark starts inside the first but reaches to unit 12. Looking only at the mark
        // with the nearest start would be enough here; what counts is the furthest end reached,
        // which leaves unit 13 of the second hit.
        QTest::newRow("a long mark from before") << QList<qsizetype>{0, 6, 1, 12} << QList<qsizetype>{13, 1, 18, 4};
    }
    void documentHits()
    {
        QFETCH(QList<qsizetype>, marks);
        QFETCH(QList<qsizetype>, hits);
        const QList<SourceReaderSection> sections{{QStringLiteral("A"), QStringLiteral("a cell, cell\n")},
                                                  {QStringLiteral("B"), QStringLiteral("cell")}};
        const auto spans = sourcetext::sectionSpans(sections);
        QCOMPARE(spans.at(1).bodyRange.location, 18);
        QList<sourcetext::Utf16Range> markRanges;
        for (qsizetype i = 0; i + 1 < marks.size(); i += 2)
            markRanges.append({marks.at(i), marks.at(i + 1)});
        QList<qsizetype> got;
        for (const auto& r : sourcetext::documentHits(spans, sections, markRanges, QStringLiteral("cell")))
            got << r.location << r.length;
        QCOMPARE(got, hits);
    }

    void hitsBetween()
    {
        const QList<sourcetext::Utf16Range> hits{{0, 4}, {10, 4}, {20, 4}};
        using Found = std::pair<qsizetype, qsizetype>;
        // The pair is a half-open range of indexes into the hits, so equal numbers mean none. The
        // hit starting at 0 does not count for 0 to 0, because a hit must start before the end of
        // the asked range.
        QCOMPARE(sourcetext::hitsBetween(hits, 0, 0), (Found{0, 0}));
        QCOMPARE(sourcetext::hitsBetween(hits, 3, 11), (Found{0, 2}));   // touching both
        // The first hit ends at 4 and the second starts at 10, so both only touch the asked range
        // and stay out. The empty result still says where it lies, at index 1.
        QCOMPARE(sourcetext::hitsBetween(hits, 4, 10), (Found{1, 1}));   // between them
        QCOMPARE(sourcetext::hitsBetween(hits, -50, 500), (Found{0, 3}));
    }

    void placement_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<SourceAnnotation>("annotation");
        QTest::addColumn<SourceQuestionAnchor>("question");
        QTest::addColumn<SourceAnswerCitation>("citation");
        QTest::addColumn<QString>("drawn");
        const SourceQuestionAnchor q0;
        const SourceAnswerCitation c0;
        const SourceAnnotation a0;
        // The locator decides over the highlight's own fields: page 1 is used and not 9, and
        // offsets 0 to 5 are used and not the text "ignored".
        QTest::newRow("highlight by offsets") << 0 << annotation(kA, 9, "ignored", locator(1, {}, 0, 5)) << q0 << c0
                                              << "Alpha";
        // Offsets that are valid but empty end the search. The quote is not tried, although "cell
        // wall" does stand in that section.
        QTest::newRow("highlight empty offsets draw nothing")
            << 0 << annotation(kA, 1, "cell wall", locator(1, {}, 5, 5)) << q0 << c0 << "<none>";
        // The end 500 lies past the 41 units of the body, so the offsets are dropped and the quote
        // is searched instead. That search ignores case and treats the two blanks as one.
        QTest::newRow("highlight offsets beyond body: quote")
            << 0 << annotation(kA, 1, "CELL  wall", locator(1, {}, 5, 500)) << q0 << c0 << "cell wall";
        QTest::newRow("highlight without locator by its page")
            << 0 << annotation(kA, 2, "cell wall") << q0 << c0 << "cell wall";
        QTest::newRow("highlight page beyond the last") << 0 << annotation(kA, 7, "cell wall") << q0 << c0 << "<none>";
        QTest::newRow("highlight quote missing") << 0 << annotation(kA, 1, "nucleus") << q0 << c0 << "<none>";
        QTest::newRow("question by label") << 1 << a0 << question(kB, "cell wall", locator({}, "Methods", {}, {}))
                                           << c0 << "cell wall";
        // A label that matches no section gives no mark. It does not fall back to the first
        // section, where the quote would have been found.
        QTest::newRow("question unknown label") << 1 << a0 << question(kB, "cell wall", locator({}, "Nope", {}, {}))
                                                << c0 << "<none>";
        // With neither page nor label the question is looked up in the first section only.
        // "measured" stands in the second, so nothing is drawn.
        QTest::newRow("question in the first section") << 1 << a0 << question(kB, "measured", locator({}, {}, {}, {}))
                                                       << c0 << "<none>";
        // The locator points at "Alpha" on page 1, but drawing a citation goes by its own page and
        // quote. focusedMark_data() has the opposite case, where the locator does count.
        QTest::newRow("citation ignores its locator")
            << 2 << a0 << q0 << citation(kC, "cell wall", 2, {}, locator(1, {}, 0, 5)) << "cell wall";
        QTest::newRow("citation without page or label: first section")
            << 2 << a0 << q0 << citation(kC, "measured the cell", {}, {}) << "<none>";
        QTest::newRow("citation by label") << 2 << a0 << q0 << citation(kC, "measured", {}, "Methods") << "measured";
    }
    void placement()
    {
        QFETCH(int, kind);
        QFETCH(SourceAnnotation, annotation);
        QFETCH(SourceQuestionAnchor, question);
        QFETCH(SourceAnswerCitation, citation);
        QFETCH(QString, drawn);
        const auto list = sections();
        const auto spans = sourcetext::sectionSpans(list);
        QList<SourceAnnotation> as;
        QList<SourceQuestionAnchor> qs;
        QList<SourceAnswerCitation> cs;
        if (kind == 0)
            as << annotation;
        if (kind == 1)
            qs << question;
        if (kind == 2)
            cs << citation;
        const auto marks = sourcetext::drawnMarks(spans, list, as, qs, cs, {});
        QCOMPARE(rangeText(marks.isEmpty() ? OptRange() : OptRange(marks.first().range)), drawn);
        // For the second section the drawn text must come from its body.
        if (!marks.isEmpty() && drawn == "cell wall" && kind != 0)
            QVERIFY(marks.first().range.location >= spans.at(1).bodyRange.location);
    }

    void drawingOrderAndFocus()
    {
        const auto list = sections();
        const auto spans = sourcetext::sectionSpans(list);
        const QList<SourceAnnotation> as{annotation(kA, 1, "cell wall")};
        const QList<SourceQuestionAnchor> qs{question(kB, "wall is thick", locator(1, {}, {}, {}))};
        const QList<SourceAnswerCitation> cs{citation(kC, "cell wall is", 1, {})};
        sourcetext::FocusIDs focus;
        focus.citation = kC;
        focus.annotation = kB; // a question's id never focuses a highlight
        // The three marks overlap in the first section, so the order of the list decides what is
        // painted over what: highlights come first, then questions, then citations.
        const auto marks = sourcetext::drawnMarks(spans, list, as, qs, cs, focus);
        QCOMPARE(marks.size(), 3);
        QCOMPARE(marks.at(0).kind, SourceTextMarkKind::annotation);
        QCOMPARE(marks.at(1).kind, SourceTextMarkKind::question);
        QCOMPARE(marks.at(2).kind, SourceTextMarkKind::citation);
        QCOMPARE(marks.at(0).focused, false);
        QCOMPARE(marks.at(2).focused, true);
        QCOMPARE(marks.at(0).color, SourceAnnotationColor::yellow);
        QCOMPARE(sourcetext::markAlpha(SourceTextMarkKind::citation, true), 0.45);
        QCOMPARE(sourcetext::markAlpha(SourceTextMarkKind::annotation, true), 0.42);
        QCOMPARE(sourcetext::markAlpha(SourceTextMarkKind::question, true), 0.42);
        QCOMPARE(sourcetext::markAlpha(SourceTextMarkKind::citation, false), 0.24);
    }

    void focusedMark_data()
    {
        QTest::addColumn<sourcetext::FocusIDs>("focus");
        QTest::addColumn<qint64>("selectedPage");
        QTest::addColumn<QString>("range");
        const auto f = [](std::optional<QUuid> a, std::optional<QUuid> q, std::optional<QUuid> c) {
            // Filled by position, so it relies on the members of FocusIDs standing in the order
            // annotation, question, citation.
            return sourcetext::FocusIDs{a, q, c};
        };
        QTest::newRow("none") << f({}, {}, {}) << qint64(1) << "<none>";
        QTest::newRow("question first") << f(kA, kB, kC) << qint64(1) << "measured";
        // kA is the id of a highlight and matches no question, so the search moves on. It tries
        // the citation before the highlight, which is why the result is "twice" and not "cell
        // wall".
        QTest::newRow("unknown question passes on") << f(kA, kA, kC) << qint64(1) << "twice";
        QTest::newRow("citation uses its locator") << f({}, {}, kC) << qint64(1) << "twice";
        QTest::newRow("empty-range highlight found by its text") << f(kA, {}, {}) << qint64(1) << "cell wall";
    }
    void focusedMark()
    {
        QFETCH(sourcetext::FocusIDs, focus);
        QFETCH(qint64, selectedPage);
        QFETCH(QString, range);
        const auto list = sections();
        const auto spans = sourcetext::sectionSpans(list);
        // Such a highlight draws nothing because its offsets are empty, as placement_data() shows.
        // It can still be focused, since here the lookup goes on to its text.
        const QList<SourceAnnotation> as{annotation(kA, 1, "cell wall", locator(1, {}, 5, 5))};
        const QList<SourceQuestionAnchor> qs{question(kB, "measured", locator(2, {}, {}, {}))};
        // Drawn by its page (the first section lacks the quote); focused by its locator.
        const QList<SourceAnswerCitation> cs{citation(kC, "twice", 1, {}, locator(2, {}, {}, {}))};
        QCOMPARE(rangeText(sourcetext::focusedMarkRange(spans, list, selectedPage, as, qs, cs, focus)), range);
    }

    void scrolling_data()
    {
        QTest::addColumn<qint64>("selectedPage");
        QTest::addColumn<qint64>("lastPage");
        QTest::addColumn<bool>("force");
        QTest::addColumn<OptRange>("focusedMark");
        QTest::addColumn<OptResult>("result");
        QTest::addColumn<QString>("scrolledTo"); // "<none>": no scroll
        QTest::addColumn<qint64>("newLastPage");
        // The scroll target of a whole section is its full range, from the label to the separator,
        // so both line feeds at the end belong to it.
        const QString section2 = "Methods\nWe measured the cell wall twice.\n\n";
        QTest::newRow("page change scrolls to the section") << qint64(2) << qint64(1) << false << OptRange() << OptResult()
                                                            << section2 << qint64(2);
        QTest::newRow("same page does not scroll") << qint64(2) << qint64(2) << false << OptRange() << OptResult()
                                                   << "<none>" << qint64(2);
        QTest::newRow("forced scrolls again") << qint64(2) << qint64(2) << true << OptRange() << OptResult() << section2
                                              << qint64(2);
        // No section has this page, so there is no scroll even when forced, and the remembered
        // page stays 1 instead of becoming 9.
        QTest::newRow("page beyond the last") << qint64(9) << qint64(1) << true << OptRange() << OptResult() << "<none>"
                                              << qint64(1);
        // The focused mark lies in the first section while page 2 is selected. It wins over both
        // the search result and the section, and the remembered page still becomes 2.
        QTest::newRow("focused mark wins, even elsewhere")
            << qint64(2) << qint64(1) << false << OptRange(Utf16Range{6, 5}) << OptResult(searchResult(2, 3, 11))
            << "Alpha" << qint64(2);
        QTest::newRow("search result in the section")
            << qint64(2) << qint64(1) << false << OptRange() << OptResult(searchResult(2, 3, 11)) << "measured"
            << qint64(2);
        // A result counts only when its page is the selected one; otherwise the target falls back
        // to the whole section. The next row falls back in the same way because its end lies past
        // the body.
        QTest::newRow("search result of another section") << qint64(2) << qint64(1) << false << OptRange()
                                                          << OptResult(searchResult(1, 0, 5)) << section2 << qint64(2);
        QTest::newRow("search result beyond the body") << qint64(2) << qint64(1) << false << OptRange()
                                                       << OptResult(searchResult(2, 3, 400)) << section2 << qint64(2);
    }
    void scrolling()
    {
        QFETCH(qint64, selectedPage);
        QFETCH(qint64, lastPage);
        QFETCH(bool, force);
        QFETCH(OptRange, focusedMark);
        QFETCH(OptResult, result);
        QFETCH(QString, scrolledTo);
        QFETCH(qint64, newLastPage);
        const auto list = sections();
        const auto d = sourcetext::scrollDecision(sourcetext::sectionSpans(list), list, selectedPage, lastPage, force,
                                                  focusedMark, result);
        QCOMPARE(rangeText(d.range), scrolledTo);
        QCOMPARE(d.lastPage, newLastPage);
    }

    void searchOffsetsCountCharacters()
    {
        // "e\u0301" is one character of two units; the hit after it moves by one unit.
        const QList<SourceReaderSection> list{{"S", QString::fromUtf8("Cafe\u0301 au lait")}};
        const auto d = sourcetext::scrollDecision(sourcetext::sectionSpans(list), list, 1, 0, true, {},
                                                  searchResult(1, 5, 7));
        // Ends the test when there is no range, so the lines below can read through the optional.
        QVERIFY(d.range);
        // The characters 5 to 7 are the units 6 to 8, as the accent before them takes a unit of
        // its own. Using the offsets as units would give a blank and an "a". The text is cut from
        // this list because rangeText() knows only the shared fixture.
        QCOMPARE(documentText(list).mid(d.range->location, d.range->length), QStringLiteral("au"));
        QCOMPARE(sourcetext::utf16Offset(QString::fromUtf8("e\u0301x"), 1), 2);
        // A count past the end stops at the length of the text instead of failing. utf16Range(),
        // tested next, gives nothing in that case.
        QCOMPARE(sourcetext::utf16Offset("abc", 10), 3);
    }

    // A search hit's characters in UTF-16 units, looked up without walking the whole text: the same
    // units as counting characters from the start, for every range of texts with characters of
    // one unit, of marks, of surrogate pairs, CR LF and jamo, and none past the last character.
    void characterRangesInUnits()
    {
        const QStringList texts{QStringLiteral("plain text"), QString::fromUtf8("Cafe\u0301 au lait"),
                                QString::fromUtf8("ae\u0301\u0302x"), QStringLiteral("a\r\nb\rc"),
                                QString::fromUtf8("x\U0001F469\u200D\U0001F52Cy"), QString::fromUtf8("\u1100\u1161\u11A8k"),
                                QString(), QString::fromUtf8("\u00e9t\u00e9 \u00c0")};
        for (const QString& text : texts) {
            const qint64 characters = tovan::text::graphemeCount(text);
            // Both loops run past the valid offsets on purpose: a negative start, an end before
            // its start and an end after the last character must give nothing. Empty ranges are
            // valid, also 0 to 0 in the empty text.
            for (qint64 start = -1; start <= characters + 1; ++start) {
                for (qint64 end = start - 1; end <= characters + 2; ++end) {
                    const auto units = sourcetext::utf16Range(text, start, end);
                    const bool valid = start >= 0 && start <= end && end <= characters;
                    QVERIFY2(units.has_value() == valid, qPrintable(QStringLiteral("%1 [%2, %3)").arg(text).arg(start).arg(end)));
                    // utf16Offset() is the reference: the range lookup has to agree with counting
                    // each end from the start of the text.
                    if (valid)
                        QCOMPARE(*units, (std::pair<qsizetype, qsizetype>{sourcetext::utf16Offset(text, start),
                                                                           sourcetext::utf16Offset(text, end)}));
                }
            }
        }
    }

    void transcriptTimes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<double>("seconds"); // -1: none
        const QString t = "[0:10] intro\n[1:05] cells grow\nno time here\n[1:02:03] late\n[a:1] bad\n[] empty";
        QTest::newRow("1:05") << t << qint64(t.indexOf("grow")) << 65.0;
        // An offset on the opening bracket already belongs to that line, so the time is 65 and not
        // the 10 of the line before.
        QTest::newRow("line start") << t << qint64(t.indexOf("[1:05]")) << 65.0;
        QTest::newRow("first line") << t << qint64(0) << 10.0;
        // Only the line holding the offset is read. The search does not go back to the "[1:05]"
        // above it.
        QTest::newRow("no bracket") << t << qint64(t.indexOf("here")) << -1.0;
        // Three parts are hours, minutes and seconds: 1 * 3600 + 2 * 60 + 3 = 3723.
        QTest::newRow("hours") << t << qint64(t.indexOf("late")) << 3723.0;
        QTest::newRow("not a number") << t << qint64(t.indexOf("bad")) << -1.0;
        QTest::newRow("empty brackets") << t << qint64(t.indexOf("empty")) << -1.0;
        // The offset is brought back to the end of the text, which lies in the line with the empty
        // brackets, so there is no time. A negative one is brought to 0 and finds the first line's
        // 10 seconds.
        QTest::newRow("offset clamped") << t << qint64(100000) << -1.0;
        QTest::newRow("negative offset") << t << qint64(-4) << 10.0;
    }
    void transcriptTimes()
    {
        QFETCH(QString, text);
        QFETCH(qint64, offset);
        QFETCH(double, seconds);
        const auto got = sourcetext::transcriptTimestamp(text, offset);
        QCOMPARE(got.value_or(-1), seconds);
    }

    void selectionReports_data()
    {
        QTest::addColumn<QList<SourceReaderSection>>("list");
        QTest::addColumn<int>("kind");
        QTest::addColumn<qsizetype>("from"); // document units
        QTest::addColumn<qsizetype>("length");
        QTest::addColumn<bool>("reported");
        QTest::addColumn<qint64>("page");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("end");
        QTest::addColumn<double>("timestamp"); // -1: none
        const auto base = sections();
        const QString doc = documentText(base);
        const int text = int(SourceKind::text);
        const qsizetype cell = doc.indexOf("cell wall");
        QTest::newRow("inside a body") << base << text << cell << qsizetype(9) << true << qint64(1) << "cell wall"
                                       << qint64(22) << qint64(31) << -1.0;
        // The 20 units run over the line feeds and the next label into the second body. The report
        // stops at the end of the first body, so it holds only "thick." with offsets 35 to 41.
        QTest::newRow("across sections: first body only")
            << base << text << doc.indexOf("thick") << qsizetype(20) << true << qint64(1) << "thick." << qint64(35)
            << qint64(41) << -1.0;
        // The line feed between the words is shown as a blank in the reported text, while the
        // offsets still count the body as it is: 11 + 10 = 21.
        QTest::newRow("white space collapsed") << base << text << doc.indexOf("gamma") << qsizetype(10) << true
                                               << qint64(1) << "gamma. The" << qint64(11) << qint64(21) << -1.0;
        QTest::newRow("label only") << base << text << qsizetype(0) << qsizetype(5) << false << qint64(0) << ""
                                    << qint64(0) << qint64(0) << -1.0;
        // The selection starts in the label. Only the part inside the body counts, so 6 of the 11
        // units fall away and the offsets start at 0.
        QTest::newRow("label into body") << base << text << qsizetype(0) << qsizetype(11) << true << qint64(1)
                                         << "Alpha" << qint64(0) << qint64(5) << -1.0;
        QTest::newRow("one character") << base << text << cell << qsizetype(1) << false << qint64(0) << ""
                                       << qint64(0) << qint64(0) << -1.0;
        QTest::newRow("white space only") << base << text << cell + 4 << qsizetype(1) << false << qint64(0) << ""
                                          << qint64(0) << qint64(0) << -1.0;
        QTest::newRow("empty") << base << text << cell << qsizetype(0) << false << qint64(0) << "" << qint64(0)
                               << qint64(0) << -1.0;
        const QString longText = QString(2500, u'x');
        // The label and its line feed take 2 units, so the body starts at 2. The reported text is
        // cut to 2000 characters, but the end offset stays 2500 and still covers the whole
        // selection.
        QTest::newRow("long") << QList<SourceReaderSection>{{"L", longText}} << text << qsizetype(2) << qsizetype(2500)
                              << true << qint64(1) << QString(2000, u'x') << qint64(0) << qint64(2500) << -1.0;
        const QList<SourceReaderSection> video{{"Intro", "[0:01] hello\n"}, {"Part two", "[1:05] cells grow\nno time"}};
        const QString vdoc = documentText(video);
        // For a video the page is reported as 1 although the words stand in the second section.
        // The offsets and the time still come from that second body: "[1:05] " is 7 units long, so
        // "cells" starts at 7.
        QTest::newRow("transcript time") << video << int(SourceKind::youtube) << vdoc.indexOf("cells") << qsizetype(5)
                                         << true << qint64(1) << "cells" << qint64(7) << qint64(12) << 65.0;
        QTest::newRow("transcript line without time")
            << video << int(SourceKind::youtube) << vdoc.indexOf("no time") << qsizetype(7) << true << qint64(1)
            << "no time" << qint64(18) << qint64(25) << -1.0;
        // The same selection in a source of another kind reports page 2 and no time, so brackets
        // at a line start mean a time only for videos.
        QTest::newRow("time only for videos") << video << int(SourceKind::markdown) << vdoc.indexOf("cells")
                                              << qsizetype(5) << true << qint64(2) << "cells" << qint64(7)
                                              << qint64(12) << -1.0;
    }
    void selectionReports()
    {
        QFETCH(QList<SourceReaderSection>, list);
        QFETCH(int, kind);
        QFETCH(qsizetype, from);
        QFETCH(qsizetype, length);
        QFETCH(bool, reported);
        const auto got = sourcetext::selectionReport(sourcetext::sectionSpans(list), list, SourceKind(kind),
                                                     Utf16Range{from, length});
        QCOMPARE(got.has_value(), reported);
        // Rows without a report fill the remaining columns with placeholders, so they must not be
        // compared. The check above has already settled that the absence was expected.
        if (!got)
            return;
        QFETCH(qint64, page);
        QFETCH(QString, text);
        QFETCH(qint64, start);
        QFETCH(qint64, end);
        QFETCH(double, timestamp);
        QCOMPARE(got->pageNumber, page);
        QCOMPARE(got->text, text);
        QCOMPARE(got->startOffset, start);
        QCOMPARE(got->endOffset, end);
        QCOMPARE(got->timestamp.value_or(-1), timestamp);
        const QString label = list.at(page - 1).label;
        // The label can be looked up through the page only when the page names the section. For
        // videos the reported page does not, so the label is left out of the comparison.
        if (kind != int(SourceKind::youtube))
            QCOMPARE(got->sectionLabel, std::optional<QString>(label));
    }

    void unlabelledSelection()
    {
        // The label is two blanks, so the body starts at 3 and the range {3, 4} selects "some". A
        // label of white space alone is reported as no label, not as an empty string.
        const QList<SourceReaderSection> list{{"  ", "some text"}};
        const auto got = sourcetext::selectionReport(sourcetext::sectionSpans(list), list, SourceKind::text, {3, 4});
        QVERIFY(got);
        QCOMPARE(got->sectionLabel, std::nullopt);
    }

    void anchor_data()
    {
        QTest::addColumn<QRectF>("firstLine");
        QTest::addColumn<QPointF>("anchor");
        // The anchor sits at the middle of the line's width, 100 + 80 / 2 = 140, and 24 above its
        // top, 200 - 24 = 176.
        QTest::newRow("well below the top") << QRectF(100, 200, 80, 18) << QPointF(140, 176);
        // Here 24 above the top would be 6. The anchor does not go higher than 28, so that value
        // is used instead.
        QTest::newRow("near the top") << QRectF(10, 30, 20, 18) << QPointF(20, 28);
    }
    void anchor()
    {
        QFETCH(QRectF, firstLine);
        QFETCH(QPointF, anchor);
        QCOMPARE(sourcetext::selectionAnchor(firstLine), anchor);
    }
};

// The moc file is included at the end because a class with Q_OBJECT defined in a .cpp file needs
// its generated code in the same translation unit, after the class.
TOVAN_TEST(SourceTextLayoutTest)
} // namespace sourcetextlayouttest

#include "tst_SourceTextLayout.moc"
