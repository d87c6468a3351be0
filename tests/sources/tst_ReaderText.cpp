/*
 * Checks how reader text is normalised, matched, sorted, searched, excerpted and located, by
 * calling the tovan::readertext functions on small hand-built values. Helpers in readertexttest
 * build annotations and selections and turn a found range back into the text it covers. Qt Test
 * runs the private slots as test functions, and a slot ending in _data fills the table that its
 * namesake reads row by row through QFETCH. Two kinds of offset occur: the searches report
 * characters (grapheme clusters), while passage location works in UTF-16 units, so expected
 * numbers cannot be carried from one to the other.
 */
#include "TestRegistry.h"

#include "foundation/TextFolding.h"
#include "sources/model/SourceReaderText.h"

#include <QTest>

#include <limits>
#include <QTimeZone>

namespace readertexttest {
using namespace tovan;

// A locator is attached only when a page or an offset is given, so passing none of the three
// yields an annotation that has just its own page. createdSeconds shifts a fixed base time, which
// makes the creation order of two annotations exact and independent of the clock.
SourceAnnotation annotation(qint64 page, std::optional<qint64> locatorPage, std::optional<qint64> start,
                            std::optional<qint64> end, const QString& text, int createdSeconds = 0)
{
    SourceAnnotation a;
    a.id = QUuid::createUuid();
    a.pageNumber = page;
    a.selectedText = text;
    a.createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000 + createdSeconds, Qt::UTC);
    if (locatorPage || start || end) {
        SourceAnnotationLocator l;
        l.pageNumber = locatorPage;
        l.startOffset = start;
        l.endOffset = end;
        a.locator = l;
    }
    return a;
}

// Without offsets the selection can be matched by its page and text alone; the timestamp is left
// as constructed.
SourceReaderSelection selection(qint64 page, const QString& text, std::optional<qint64> start = {},
                                std::optional<qint64> end = {})
{
    SourceReaderSelection s;
    s.pageNumber = page;
    s.text = text;
    s.startOffset = start;
    s.endOffset = end;
    return s;
}

// Cuts the range in UTF-16 units, the units of QString::mid. The marker for a missing range is the
// same string the locatePassage rows expect, so a row can ask for no match in its ordinary found
// column.
QString rangeText(const QString& text, const std::optional<readertext::Utf16Range>& r)
{
    return r ? text.mid(r->location, r->length) : QStringLiteral("<none>");
}

} // namespace readertexttest

class ReaderTextTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void normalizedText()
    {
        using tovan::readertext::normalizedSelectionText;
        QCOMPARE(normalizedSelectionText("  The\n\tCell   Wall "), QStringLiteral("the cell wall"));
        // A no-break space followed by an em space counts as white space too, and the mixed run
        // shrinks to one plain space.
        QCOMPARE(normalizedSelectionText(QString::fromUtf8("a\u00a0\u2003B")), QStringLiteral("a b"));
        QCOMPARE(normalizedSelectionText(" \n "), QString());
    }

    void matchingRule_data()
    {
        QTest::addColumn<qint64>("annotationPage");
        QTest::addColumn<qint64>("locatorPage"); // 0: none
        QTest::addColumn<qint64>("aStart");      // -1: none
        QTest::addColumn<qint64>("aEnd");
        QTest::addColumn<qint64>("sPage");
        QTest::addColumn<qint64>("sStart");
        QTest::addColumn<qint64>("sEnd");
        QTest::addColumn<QString>("sText");
        QTest::addColumn<bool>("matches");
        // Ranges are half-open: 10 to 20 ends where 20 to 30 begins, so they share nothing. The
        // text is equal apart from case, which shows that the fallback to text is not taken when
        // both sides have ranges.
        QTest::newRow("touching ranges") << qint64(1) << qint64(1) << qint64(10) << qint64(20) << qint64(1) << qint64(20)
                                         << qint64(30) << "cell" << false;
        // Unit 19 is in both ranges, and that is enough although the texts differ.
        QTest::newRow("overlapping by one") << qint64(1) << qint64(1) << qint64(10) << qint64(20) << qint64(1) << qint64(19)
                                            << qint64(30) << "other" << true;
        // Equal text on the same page, but 0 to 4 and 40 to 44 are disjoint: the same word
        // elsewhere on the page is another passage.
        QTest::newRow("ranges decide alone") << qint64(1) << qint64(1) << qint64(0) << qint64(4) << qint64(1) << qint64(40)
                                             << qint64(44) << "cell" << false;
        QTest::newRow("text when selection has no offsets")
            << qint64(1) << qint64(1) << qint64(0) << qint64(4) << qint64(1) << qint64(-1) << qint64(-1) << "  CELL \n"
            << true;
        // A range of 5 to 5 covers nothing and could never overlap, so it is treated like missing
        // offsets and the text decides.
        QTest::newRow("empty selection range falls back to text")
            << qint64(1) << qint64(1) << qint64(0) << qint64(4) << qint64(1) << qint64(5) << qint64(5) << "cell" << true;
        // The annotation's own page equals the selection's page 3, but its locator says 4, and the
        // locator's page is the one compared.
        QTest::newRow("locator page wins") << qint64(3) << qint64(4) << qint64(-1) << qint64(-1) << qint64(3) << qint64(-1)
                                           << qint64(-1) << "cell" << false;
        // Page 0 and both offsets at -1 leave the annotation without a locator, so its own page 3
        // is compared.
        QTest::newRow("own page without locator page") << qint64(3) << qint64(0) << qint64(-1) << qint64(-1) << qint64(3)
                                                       << qint64(-1) << qint64(-1) << "cell" << true;
    }
    void matchingRule()
    {
        using namespace readertexttest;
        QFETCH(qint64, annotationPage);
        QFETCH(qint64, locatorPage);
        QFETCH(qint64, aStart);
        QFETCH(qint64, aEnd);
        QFETCH(qint64, sPage);
        QFETCH(qint64, sStart);
        QFETCH(qint64, sEnd);
        QFETCH(QString, sText);
        QFETCH(bool, matches);
        // Only negative values mean none, since 0 is a real offset, as in the rows whose range is
        // 0 to 4. Pages use 0 as their marker instead and are converted separately below.
        const auto opt = [](qint64 v) { return v < 0 ? std::nullopt : std::optional<qint64>(v); };
        const auto a = annotation(annotationPage, locatorPage ? std::optional<qint64>(locatorPage) : std::nullopt,
                                  opt(aStart), opt(aEnd), "Cell");
        QCOMPARE(tovan::readertext::annotationMatchesSelection(a, selection(sPage, sText, opt(sStart), opt(sEnd))), matches);
    }

    void selectionKeys()
    {
        using namespace tovan;
        using readertext::QuestionContextSelectionKey;
        // Both texts normalise to "the cell wall", so the keys must be equal, and equal keys must
        // also hash alike or a QHash or QSet would miss them.
        auto a = readertexttest::selection(2, "The  Cell\nwall ");
        auto b = readertexttest::selection(2, " the cell WALL");
        QCOMPARE(QuestionContextSelectionKey::of(a), QuestionContextSelectionKey::of(b));
        QCOMPARE(qHash(QuestionContextSelectionKey::of(a)), qHash(QuestionContextSelectionKey::of(b)));
        // Setting the timestamp to 0.0 must already change the key: zero is a position of its own
        // and may not be confused with a timestamp that was never set.
        b.timestamp = 0.0;
        QVERIFY(!(QuestionContextSelectionKey::of(a) == QuestionContextSelectionKey::of(b)));
    }

    void annotationOrder()
    {
        using namespace readertexttest;
        // The input is out of order in each respect the sort looks at: page, start offset, then
        // creation time. Ids are random on each run, so the expected order must not depend on
        // them.
        QList<tovan::SourceAnnotation> list{
            annotation(3, std::nullopt, std::nullopt, std::nullopt, "p3"),
            annotation(1, std::nullopt, std::nullopt, std::nullopt, "p1 no offset"),
            annotation(1, 1, 5, 9, "p1 at 5 newer", 20),
            annotation(1, 1, 5, 9, "p1 at 5 older", 10),
            annotation(2, 4, std::nullopt, std::nullopt, "locator page 4"),
            annotation(2, std::nullopt, std::nullopt, std::nullopt, "p2"),
        };
        tovan::readertext::sortAnnotations(list);
        QStringList texts;
        for (const auto& a : list)
            texts << a.selectedText;
        // On page 1 the two annotations at offset 5 go oldest first, and the one without an offset
        // follows them. The last entry has own page 2 but locator page 4, so it lands after page
        // 3.
        QCOMPARE(texts, (QStringList{"p1 at 5 older", "p1 at 5 newer", "p1 no offset", "p2", "p3", "locator page 4"}));
    }

    void questionOrder()
    {
        using namespace tovan;
        const auto q = [](std::optional<qint64> page, std::optional<qint64> start, const QString& text) {
            SourceQuestionAnchor a;
            a.questionID = QUuid::createUuid();
            a.locator.pageNumber = page;
            a.locator.startOffset = start;
            a.questionText = text;
            return a;
        };
        // A missing page sorts last even with start 0, and a missing start sorts after start 3 on
        // the same page. The two questions at page 2, start 3 tie until their text is compared,
        // where "Z" (0x5A) precedes "z" (0x7A).
        QList<SourceQuestionAnchor> list{q(std::nullopt, 0, "no page"), q(2, std::nullopt, "b"), q(2, 3, "z"),
                                         q(2, 3, "Z"), q(1, 9, "a")};
        readertext::sortQuestions(list);
        QStringList texts;
        for (const auto& a : list)
            texts << a.questionText;
        QCOMPARE(texts, (QStringList{"a", "Z", "z", "b", "no page"}));
    }

    void citationOrder()
    {
        using namespace tovan;
        const auto c = [](std::optional<qint64> page, std::optional<QString> label, const QString& text,
                          std::optional<qint64> locatorPage = {}) {
            SourceAnswerCitation a;
            a.id = QUuid::createUuid();
            a.pageNumber = page;
            a.sectionLabel = label;
            a.questionText = text;
            if (locatorPage) {
                SourceAnnotationLocator l;
                l.pageNumber = locatorPage;
                a.locator = l;
            }
            return a;
        };
        // Citations go by their own page, unlike annotations: the locator pages 1 and 9 are set to
        // contradict it. Were they used, "x" would come first and "first" would come after
        // "unlabelled". On page 2 the citation without a label precedes label B, and the one
        // without a page is last.
        QList<SourceAnswerCitation> list{c(2, QString("B"), "x", 1), c(std::nullopt, std::nullopt, "none"),
                                         c(2, std::nullopt, "unlabelled"), c(1, QString("A"), "first", 9)};
        readertext::sortCitations(list);
        QStringList texts;
        for (const auto& a : list)
            texts << a.questionText;
        QCOMPARE(texts, (QStringList{"first", "unlabelled", "x", "none"}));
    }

    void codePoints()
    {
        using tovan::readertext::codePointCompare;
        // An alphabetical, case-blind order would put "a" first; here the raw values 0x5A and 0x61
        // decide.
        QVERIFY(codePointCompare("Z", "a") < 0);
        // U+FF21 sorts below U+1F600 by code point, though its UTF-16 unit is larger than a surrogate.
        QVERIFY(codePointCompare(QString::fromUtf8("\uff21"), QString::fromUtf8("\U0001F600")) < 0);
        QCOMPARE(codePointCompare(QString::fromUtf8("e\u0301"), QString::fromUtf8("\u00e9")), 0); // composed alike
    }

    // A text far longer than the search reads at a time (a quarter of a megabyte): hits anywhere,
    // across the places it is cut as well, at the characters the whole text has them, with their
    // excerpts; decomposed accents still match the composed query, and CR LF counts as one.
    void searchesALongTextAPieceAtATime_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("found"); // the hit as the text spells it
        // The filler is 18 units repeated 15,000 times, more than the 262,144 units of 256 * 1024,
        // so the first needle already lies beyond that mark and the second beyond twice that.
        const QString filler = QStringLiteral("lorem ipsum dolor ").repeated(15000); // 270,000 units
        QTest::newRow("words") << filler + QStringLiteral("needle") + filler + QStringLiteral("needle end") << "NEEDLE"
                               << "needle";
        const qsizetype near = 256 * 1024;
        // After 262,141 units of x and a space, the word occupies units 262,142 to 262,147 and so
        // straddles unit 262,144. A search that looked at each piece alone would lose it.
        QString across = QString(near - 3, u'x') + QStringLiteral(" needle ") + QString(near, u'y') + QStringLiteral(" needle");
        QTest::newRow("across a cut") << across << "needle" << "needle";
        // The first word starts at unit 262,143 and again straddles 262,144. Its combining accent
        // is a unit but not a character, so the second word, at unit 524,305, must be reported at
        // character 524,304.
        QString accent = QString(near - 2, u'x') + QStringLiteral(" cafe\u0301 ") + QStringLiteral("z").repeated(10) + u'\u2019'
                         + QString(near, u'y') + QStringLiteral(" cafe\u0301");
        QTest::newRow("decomposed accent") << accent << QStringLiteral("CAF\u00c9") << QStringLiteral("cafe\u0301");
        QString lines = QStringLiteral("a line of text\r\n").repeated(40000);
        // Each line is 16 units but 15 characters, as CR LF is one. Exactly 16,384 lines fit
        // before unit 262,144, so this mark, at unit 262,150, is character 245,766.
        lines.insert(near + 5, QStringLiteral(" mark "));
        lines += QStringLiteral("mark");
        QTest::newRow("CR LF") << lines << "mark" << "mark";
    }
    void searchesALongTextAPieceAtATime()
    {
        using namespace tovan;
        QFETCH(QString, text);
        QFETCH(QString, query);
        QFETCH(QString, found);
        QList<qint64> expected;
        // The expected offsets come from a plain scan of the whole text: find the exact spelling,
        // count the characters before it, and go on behind the hit so that hits do not overlap.
        for (qsizetype at = text.indexOf(found); at >= 0; at = text.indexOf(found, at + found.size()))
            expected.append(text::graphemeCount(text.left(at)));
        // Guards the table itself: a row whose text held fewer than two hits would not test the
        // positions after a first one.
        QVERIFY(expected.size() >= 2);
        const auto results = readertext::searchSections({{QStringLiteral("Long"), text}}, query);
        QList<qint64> starts;
        for (const auto& r : results) {
            starts.append(r.startOffset.value_or(-1));
            // The excerpt of a hit must equal the one cut from the whole text, so context may not
            // stop at the edge of the piece in which the hit was found.
            QCOMPARE(QString(r.excerpt), readertext::searchExcerpt(text, *r.startOffset, *r.endOffset - *r.startOffset));
        }
        QCOMPARE(starts, expected);
    }

    void searchSections()
    {
        using namespace tovan;
        const QList<SourceReaderSection> sections{{"Intro", "The theme: the end."}, {"Two", "aaaa"}, {"Empty", ""}};
        // The query is trimmed before the search, or the hit at 0 would be missed for want of a
        // leading space. Matches need not be whole words: "the" is found at 0, in "theme" at 4,
        // and at 11.
        auto results = readertext::searchSections(sections, " the ");
        QCOMPARE(results.size(), 3);
        QCOMPARE(results.at(0).id, QStringLiteral("s:0:0"));
        QCOMPARE(results.at(1).id, QStringLiteral("s:0:4"));
        QCOMPARE(results.at(2).id, QStringLiteral("s:0:11"));
        // Sections have no pages of their own, so the number is the section index plus one, while
        // the index in the id and in sectionIndex counts from 0.
        QCOMPARE(results.at(2).pageNumber, 1);
        QCOMPARE(results.at(2).sectionIndex, std::optional<qint64>(0));
        QCOMPARE(results.at(2).sectionLabel, std::optional<QString>("Intro"));
        QCOMPARE(results.at(2).matchedText, QStringLiteral("the"));
        QCOMPARE(results.at(2).endOffset, std::optional<qint64>(14));
        // Hits do not overlap: in "aaaa" the search resumes at 2 after the hit at 0, so there is
        // none at 1.
        results = readertext::searchSections(sections, "aa");
        QCOMPARE(results.size(), 2);
        QCOMPARE(results.at(0).id, QStringLiteral("s:1:0"));
        QCOMPARE(results.at(1).id, QStringLiteral("s:1:2"));
        QCOMPARE(results.at(1).pageNumber, 2);
        // A hit whose id was given as its string is the same hit.
        SourceReaderSearchResult given = results.at(1);
        given.id = QStringLiteral("s:1:2");
        QVERIFY(given == results.at(1));
        // The other fields are still those of the copied hit, so the id alone makes the two
        // unequal.
        given.id = QStringLiteral("s:1:0");
        QVERIFY(!(given == results.at(1)));
        // Trimmed, this query is a single character, and such a query finds nothing even though
        // "aaaa" contains it.
        QVERIFY(readertext::searchSections(sections, " a ").isEmpty());
        QVERIFY(readertext::searchSections({}, "the").isEmpty());
        // Case only: accents must agree.
        const QList<SourceReaderSection> accents{{"A", QString::fromUtf8("Résumé and resume")}};
        QCOMPARE(readertext::searchSections(accents, QString::fromUtf8("RÉSUMÉ")).size(), 1);
        QCOMPARE(readertext::searchSections(accents, "resume").size(), 1);
        QCOMPARE(readertext::searchSections(accents, "resume").at(0).startOffset, std::optional<qint64>(11));
    }

    void characterOffsets()
    {
        using namespace tovan;
        // "e" + combining acute is one character; offsets count characters, not UTF-16 units.
        const QList<SourceReaderSection> sections{{"A", QString::fromUtf8("Cafe\u0301 \U0001F600 cell")}};
        const auto results = readertext::searchSections(sections, "cell");
        QCOMPARE(results.size(), 1);
        // "Café", a space, the emoji and another space make 7 characters. In UTF-16 the word
        // starts at 9, since the accent and the emoji each take one unit more.
        QCOMPARE(results.at(0).startOffset, std::optional<qint64>(7));
        QCOMPARE(results.at(0).id, QStringLiteral("s:0:7"));
    }

    void canonicalEquivalence_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QList<qint64>>("starts");
        const QString decomposed = QString::fromUtf8("Cafe\u0301 cafe");
        const QString composed = QString::fromUtf8("Caf\u00e9 cafe");
        QTest::newRow("composed query, decomposed text") << decomposed << QString::fromUtf8("caf\u00e9") << QList<qint64>{0};
        QTest::newRow("decomposed query, composed text") << composed << QString::fromUtf8("cafe\u0301") << QList<qint64>{0};
        QTest::newRow("decomposed alike") << decomposed << QString::fromUtf8("CAFE\u0301") << QList<qint64>{0};
        // The letters c, a, f, e do stand at the start of the text, but the last carries an
        // accent, so only the plain word at character 5 counts.
        QTest::newRow("bare letters never match inside an accented one") << decomposed << "cafe" << QList<qint64>{5};
        // A dot below and an acute belong to different combining classes, so their order carries
        // no meaning and both spellings are the same character.
        QTest::newRow("marks in either order") << QString::fromUtf8("ba\u0323\u0301 ba\u0301\u0323")
                                               << QString::fromUtf8("ba\u0301\u0323") << QList<qint64>{0, 3};
        // No single code point exists for q with a tilde, so composing the text leaves the mark
        // separate. The hit must still be refused because it would end inside a character.
        QTest::newRow("a mark the query lacks") << QString::fromUtf8("qq\u0303 qq") << "qq" << QList<qint64>{3};
        // The same case, but here composing does change the text, since e and its accent become
        // one unit.
        QTest::newRow("a mark the query lacks, beside a decomposed letter")
            << QString::fromUtf8("qq\u0303 qq e\u0301") << "qq" << QList<qint64>{3};
    }
    void canonicalEquivalence()
    {
        QFETCH(QString, text);
        QFETCH(QString, query);
        QFETCH(QList<qint64>, starts);
        const auto results = tovan::readertext::searchSections({{"A", text}}, query);
        QList<qint64> found;
        for (const auto& r : results) {
            found << r.startOffset.value_or(-1);
            // The length is counted in characters as well: "CAFE" with a combining accent is 5
            // units but ends 4 after its start.
            QCOMPARE(r.endOffset, std::optional<qint64>(*r.startOffset + tovan::text::graphemeCount(query.toLower())));
        }
        QCOMPARE(found, starts);
    }

    void excerpts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<QString>("expected");
        const QString long300 = QString(300, u'x');
        // An excerpt takes 75 characters on either side of the hit. Here that is 10 + 2 + 75 = 87
        // from the start of the text, with an ellipsis only where text was cut off.
        QTest::newRow("near the start") << long300 << qint64(10) << qint64(2) << QString(87, u'x') + QString::fromUtf8("…");
        // Both sides are cut: from 200 - 75 = 125 to 202 + 75 = 277, which is 152 characters.
        QTest::newRow("in the middle") << long300 << qint64(200) << qint64(2)
                                       << QString::fromUtf8("…") + QString(152, u'x') + QString::fromUtf8("…");
        QTest::newRow("reaching the end") << long300 << qint64(290) << qint64(2) << QString::fromUtf8("…") + QString(85, u'x');
        QTest::newRow("white space runs") << "a\n\n\tb  c" << qint64(0) << qint64(1) << "a b c";
        // Offsets at the ends of their range saturate instead of overflowing.
        constexpr qint64 most = std::numeric_limits<qint64>::max();
        constexpr qint64 least = std::numeric_limits<qint64>::min();
        // The window lies wholly beyond the text, so no character is left and a single ellipsis
        // stands for all of it.
        QTest::newRow("start at the largest offset") << long300 << most << qint64(2) << QString::fromUtf8("…");
        // The end of the hit saturates and is then held to the end of the text, so the result
        // equals that of the row "reaching the end".
        QTest::newRow("largest length") << long300 << qint64(290) << most << QString::fromUtf8("…") + QString(85, u'x');
        QTest::newRow("start at the smallest offset") << long300 << least << qint64(2) << QString::fromUtf8("…");
        QTest::newRow("smallest length") << long300 << qint64(10) << least << QString::fromUtf8("…");
    }
    void excerpts()
    {
        QFETCH(QString, text);
        QFETCH(qint64, start);
        QFETCH(qint64, length);
        QFETCH(QString, expected);
        QCOMPARE(tovan::readertext::searchExcerpt(text, start, length), expected);
    }

    void searchPages()
    {
        // The map iterates by key, so page 1 comes first although it is listed second. The ids
        // carry the real page number after "p:", where section ids carry an index.
        const QMap<qint64, QString> pages{{2, "cells on two"}, {1, "cells on one"}};
        const auto results = tovan::readertext::searchPages(pages, "cells");
        QCOMPARE(results.size(), 2);
        QCOMPARE(results.at(0).id, QStringLiteral("p:1:0"));
        QCOMPARE(results.at(1).id, QStringLiteral("p:2:0"));
        QCOMPARE(results.at(1).pageNumber, 2);
        QCOMPARE(results.at(0).sectionIndex, std::nullopt);
        QCOMPARE(results.at(0).sectionLabel, std::nullopt);
    }

    void foldedText()
    {
        const auto folded = tovan::readertext::foldedMatchText(QString::fromUtf8("  Héllo,  World! "));
        // Case, accents and punctuation are dropped, each run of separators becomes one space, and
        // runs at either end vanish. Each unit left keeps the index in the source it came from,
        // which is what lets a match be mapped back.
        QCOMPARE(folded.text, QStringLiteral("hello world"));
        QCOMPARE(folded.offsets.size(), folded.text.size());
        QCOMPARE(folded.offsets.at(0), 2);
        QCOMPARE(folded.offsets.at(5), 7); // the separator run starts at the comma
        QCOMPARE(folded.offsets.at(6), 10);
        // An empty stretch, and one reaching past the 11 folded units, have no counterpart in the
        // source and give no range.
        QCOMPARE(tovan::readertext::unfoldedRange(0, 0, folded.offsets), std::nullopt);
        QCOMPARE(tovan::readertext::unfoldedRange(6, 99, folded.offsets), std::nullopt);

        // Folding that lengthens the text: every unit of the fold points back at its character.
        const QString sharpS(40, QChar(0x00DF));
        const auto longer = tovan::readertext::foldedMatchText(sharpS);
        QCOMPARE(longer.text, QStringLiteral("ss").repeated(40));
        QCOMPARE(longer.offsets.size(), 80);
        QCOMPARE(longer.offsets.at(0), 0);
        QCOMPARE(longer.offsets.at(1), 0);
        QCOMPARE(longer.offsets.at(79), 39);
    }

    void locatePassage_data()
    {
        QTest::addColumn<QString>("quote");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("found"); // the text covered, or <none>
        // The comma and space of the quote and the three spaces of the text fold to the same
        // single space, yet the range covers the text as written, with all three.
        QTest::newRow("punctuation, case, spacing") << "Hello, World!" << "Say hello   world now" << "hello   world";
        // Accents are ignored when locating a passage, whereas searchSections insists on them.
        QTest::newRow("accents") << QString::fromUtf8("résumé") << "My RESUME here" << "RESUME";
        // Both words occur, but not next to each other, and a single shared word is too little to
        // count as the passage.
        QTest::newRow("two words absent as a whole") << "hello there" << "hello world there" << "<none>";
        // Three consecutive words of the quote stand in the text, still too few to be accepted in
        // place of the whole.
        QTest::newRow("short window never alone") << "aa bb cc dd" << "xx aa bb cc yy" << "<none>";
        // The 7 folded units matched here come from 6 units of text, so the length must be taken
        // from the offsets and not from the fold.
        QTest::newRow("a letter that folds to two") << "strasse" << QString::fromUtf8("Die Straße hier") << QString::fromUtf8("Straße");
        QTest::newRow("the same accent twice") << QString::fromUtf8("été") << QString::fromUtf8("Un ÉTÉ chaud") << QString::fromUtf8("ÉTÉ");
        // A quote of separators alone folds to nothing; it must give no range instead of matching
        // at the start.
        QTest::newRow("empty quote") << " ,. " << "text" << "<none>";
        QTest::newRow("empty text") << "quote" << "" << "<none>";
        // The emoji takes two UTF-16 units, so the range starts at 3. Counting it as one would
        // shift the text cut out by rangeText.
        QTest::newRow("surrogates keep ranges") << QString::fromUtf8("cell wall") << QString::fromUtf8("\U0001F600 Cell-Wall!")
                                               << "Cell-Wall";
    }
    void locatePassage()
    {
        QFETCH(QString, quote);
        QFETCH(QString, text);
        QFETCH(QString, found);
        QCOMPARE(readertexttest::rangeText(text, tovan::readertext::locatePassage(quote, text)), found);
    }

    void locatePassageWindow()
    {
        // A 40-word quote of which words 5 to 25 (21 words) stand in the text.
        QStringList words;
        for (int i = 0; i < 40; ++i)
            words << QStringLiteral("word%1").arg(i);
        const QString inner = words.mid(5, 21).join(u' ');
        const QString text = QStringLiteral("Intro. ") + inner + QStringLiteral(" outro tail");
        // The whole quote is absent, so a part of it has to match. The range must grow to all 21
        // shared words, 141 units from unit 7, and take in neither the intro nor the outro.
        const auto range = tovan::readertext::locatePassage(words.join(u' '), text);
        QCOMPARE(readertexttest::rangeText(text, range), inner);
    }
};

// The moc file is included below because a Q_OBJECT class defined in a .cpp needs its generated
// code in the same translation unit, after the class.
TOVAN_TEST(ReaderTextTest)
#include "tst_ReaderText.moc"
