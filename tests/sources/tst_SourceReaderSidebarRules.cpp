/*
 * Checks the text, precedence and matching rules behind a source reader's sidebar with QtTest
 * tables, without building a widget. For each pair of slots, the one ending in _data declares
 * columns and fills rows; QtTest then runs the other once per row, where QFETCH reads the columns
 * back by name and type before the result of a tovan::sourcereadersidebar function is compared.
 * Enums and optional fields travel as ints, registered metatypes or possibly invalid variants, and
 * are unpacked in the test body or in the small helpers at the top. No state passes from one row
 * to another.
 */
#include "TestRegistry.h"

#include "sources/model/SourceReaderSidebarRules.h"

#include <QTest>

namespace sourcereadersidebarrulestest {
using namespace tovan;
namespace side = tovan::sourcereadersidebar;
using Face = side::SearchFace;
using Tint = side::StatusTint;
using Range = readertext::Utf16Range;

// The marked pieces of an excerpt, as text, so a failing row shows what was marked.
QStringList marked(const QString& excerpt, const QString& query)
{
    // The ranges count UTF-16 units, the same units QString::mid takes, so location and length go
    // in unconverted. Pieces are kept in the order the ranges come back, so a caller comparing the
    // list also checks how many marks there are and their order.
    QStringList out;
    for (const Range& r : side::excerptMarks(excerpt, query))
        out << excerpt.mid(r.location, r.length);
    return out;
}

// An invalid variant leaves its field unset, while a valid variant sets it even when the text
// inside is empty. The "empty section kept" row depends on that difference, so test isValid() here
// and not whether the value is empty.
SourceAnnotationLocator locator(const QVariant& timestamp, const QVariant& section, const QVariant& page)
{
    SourceAnnotationLocator l;
    if (timestamp.isValid())
        l.timestamp = timestamp.toDouble();
    if (section.isValid())
        l.sectionLabel = section.toString();
    if (page.isValid())
        l.pageNumber = page.toLongLong();
    return l;
}

} // namespace sourcereadersidebarrulestest

// The macro specialises a Qt template and has to stand at global scope, which is why the test
// namespace is closed above and opened again below. It lets both enums be stored in table columns
// and read back with QFETCH.
Q_DECLARE_METATYPE(tovan::sourcereadersidebar::SearchFace)
Q_DECLARE_METATYPE(tovan::sourcereadersidebar::StatusTint)

namespace QTest {
// Makes a failing QCOMPARE print the face by name. The array is indexed by the enum's value, so
// its order must follow the declaration of SearchFace; a fifth face without a name here would read
// past the end. QtTest releases the returned text with delete[], hence the qstrdup copy of the
// literal.
template <> inline char* toString(const tovan::sourcereadersidebar::SearchFace& face)
{
    static const char* names[] = {"typeMore", "searching", "results", "noResults"};
    return qstrdup(names[int(face)]);
}
} // namespace QTest

namespace sourcereadersidebarrulestest {

// Holds no members and has no setup slots, so rows can run alone or in any order. Q_OBJECT in a
// .cpp file needs the generated .moc included after the class, as the last line does.
class SourceReaderSidebarRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void countLine_data()
    {
        QTest::addColumn<qsizetype>("total");
        QTest::addColumn<qsizetype>("visible");
        QTest::addColumn<qint64>("read");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("line");
        // A total of 1 takes "match" and the other totals take "matches". With 0 of 0 pages there
        // is no "searched" part, the same as when all pages are read.
        QTest::newRow("one") << qsizetype(1) << qsizetype(1) << qint64(0) << qint64(0) << QStringLiteral("1 match · showing 1");
        QTest::newRow("twelve of five") << qsizetype(12) << qsizetype(5) << qint64(0) << qint64(0)
                                        << QStringLiteral("12 matches · showing 5");
        QTest::newRow("all shown") << qsizetype(23) << qsizetype(23) << qint64(0) << qint64(0)
                                   << QStringLiteral("23 matches · showing 23");
        // 1,200 is below 30,000, so the line gains its third part, with a comma between thousands.
        // The next row has read equal to count and loses that part again.
        QTest::newRow("a long PDF still read") << qsizetype(12) << qsizetype(5) << qint64(1200) << qint64(30000)
                                               << QStringLiteral("12 matches · showing 5 · searched 1,200 of 30,000 pages");
        QTest::newRow("a long PDF all read") << qsizetype(12) << qsizetype(5) << qint64(30000) << qint64(30000)
                                             << QStringLiteral("12 matches · showing 5");
    }
    void countLine()
    {
        QFETCH(qsizetype, total);
        QFETCH(qsizetype, visible);
        QFETCH(qint64, read);
        QFETCH(qint64, count);
        QFETCH(QString, line);
        QCOMPARE(side::searchCountLine(total, visible, read, count), line);
        // No result yet while the pages are read is not "No results".
        const auto face = side::searchFace(QStringLiteral("alpha"), SourceReaderSearchState::ready(), 0, read < count);
        // The state is ready with 0 results, so only the fourth argument separates the two faces.
        // At 1,200 of 30,000 pages it is true and the face stays on searching; in the other rows
        // read equals count and the face is noResults. The query "alpha" is long enough not to end
        // in typeMore.
        QCOMPARE(face, read < count ? side::SearchFace::searching : side::SearchFace::noResults);
    }

    void revealSteps_data()
    {
        QTest::addColumn<qsizetype>("total");
        QTest::addColumn<qsizetype>("visible");
        QTest::addColumn<qsizetype>("next");
        // Each reveal adds 5 and stops at the total: 5 becomes 10, while 20 + 5 = 25 is cut to 23.
        // With 3 results and 5 already allowed, the answer is 3, so the next count can be lower
        // than the visible one.
        QTest::newRow("five more") << qsizetype(23) << qsizetype(5) << qsizetype(10);
        QTest::newRow("capped at the results") << qsizetype(23) << qsizetype(20) << qsizetype(23);
        QTest::newRow("fewer than one step") << qsizetype(3) << qsizetype(5) << qsizetype(3);
    }
    void revealSteps()
    {
        QFETCH(qsizetype, total);
        QFETCH(qsizetype, visible);
        QFETCH(qsizetype, next);
        QCOMPARE(side::revealedCount(total, visible), next);
        // The id contains the visible count, for example "search-results-5", so it changes
        // whenever a reveal changes that count.
        QCOMPARE(side::searchSentinelID(visible), QStringLiteral("search-results-%1").arg(visible));
    }

    void searchFace_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("phase");
        QTest::addColumn<int>("results");
        QTest::addColumn<Face>("face");
        // Phases cross the table as plain ints and are cast back in the test, so the Phase enum
        // needs no metatype of its own.
        const int idle = int(SourceReaderSearchState::Phase::idle);
        const int searching = int(SourceReaderSearchState::Phase::searching);
        const int ready = int(SourceReaderSearchState::Phase::ready);
        const int failed = int(SourceReaderSearchState::Phase::failed);
        // Five characters, but one after trimming. The length of the query is judged before
        // anything else, so a running search with three results still gives typeMore.
        QTest::newRow("one letter in spaces") << QStringLiteral("  a  ") << searching << 3 << Face::typeMore;
        // A running search hides the results already there. In the idle, ready and failed phases
        // the number of results decides instead, so a failed search that still has 2 results goes
        // on showing them.
        QTest::newRow("searching") << QStringLiteral("ab") << searching << 3 << Face::searching;
        QTest::newRow("ready with results") << QStringLiteral("ab") << ready << 3 << Face::results;
        QTest::newRow("idle with results") << QStringLiteral("ab") << idle << 1 << Face::results;
        QTest::newRow("failed with results") << QStringLiteral("ab") << failed << 2 << Face::results;
        QTest::newRow("failed without") << QStringLiteral("ab") << failed << 0 << Face::noResults;
        QTest::newRow("ready without") << QStringLiteral("ab") << ready << 0 << Face::noResults;
    }
    void searchFace()
    {
        QFETCH(QString, query);
        QFETCH(int, phase);
        QFETCH(int, results);
        QFETCH(Face, face);
        SourceReaderSearchState state;
        state.phase = SourceReaderSearchState::Phase(phase);
        // The fourth argument is left out here, unlike in countLine, so these rows also pin its
        // default: a ready state without results means noResults.
        QCOMPARE(side::searchFace(query, state, results), face);
    }

    void excerptMarks_data()
    {
        QTest::addColumn<QString>("excerpt");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("marks");
        // Marks are expected in the excerpt's own spelling, not the query's, and a match may be
        // part of a word: "cells" gives "cell".
        QTest::newRow("every occurrence, own case") << QStringLiteral("Cell walls and cells") << QStringLiteral("cell")
                                                    << QStringList{QStringLiteral("Cell"), QStringLiteral("cell")};
        QTest::newRow("accent and capital") << QStringLiteral("Un Café noir, un cafe") << QStringLiteral("cafe")
                                            << QStringList{QStringLiteral("Café"), QStringLiteral("cafe")};
        // The accent is a separate combining character, so the marked word takes five UTF-16 units
        // where the query has four. The mark has to take in the accent, or it would end between
        // the letter and the sign drawn over it.
        QTest::newRow("accent as its own mark") << QStringLiteral("Cafe\u0301 au lait") << QStringLiteral("CAFE")
                                                << QStringList{QStringLiteral("Cafe\u0301")};
        // Folding turns "ß" into "ss", so the six letters of "Straße" match the seven of
        // "strasse". Positions found in folded text therefore can't be used directly as positions
        // in the excerpt.
        QTest::newRow("a fold that lengthens") << QStringLiteral("Die Straße ist lang") << QStringLiteral("strasse")
                                               << QStringList{QStringLiteral("Straße")};
        QTest::newRow("query trimmed") << QStringLiteral("ATP and more ATP") << QStringLiteral("  atp \n")
                                       << QStringList{QStringLiteral("ATP"), QStringLiteral("ATP")};
        // The dash is a real character that folds away, leaving an empty needle. An empty needle
        // is found at every position of a text, so this case must end in no marks just like the
        // empty query below.
        QTest::newRow("a query folding to nothing") << QStringLiteral("… — …") << QStringLiteral("—") << QStringList{};
        QTest::newRow("empty query") << QStringLiteral("Anything") << QString() << QStringList{};
        QTest::newRow("no occurrence") << QStringLiteral("Ribosomes build proteins") << QStringLiteral("lipid") << QStringList{};
    }
    void excerptMarks()
    {
        QFETCH(QString, excerpt);
        QFETCH(QString, query);
        QFETCH(QStringList, marks);
        QCOMPARE(marked(excerpt, query), marks);
    }

    void headers_data()
    {
        QTest::addColumn<qsizetype>("count");
        QTest::addColumn<QString>("highlights");
        QTest::addColumn<QString>("questions");
        QTest::addColumn<QString>("citations");
        // Only the noun changes between one and two ("highlight", "highlights"); the rest of each
        // header stays the same.
        QTest::newRow("one") << qsizetype(1) << QStringLiteral("1 highlight in this file")
                             << QStringLiteral("1 question asked from this file")
                             << QStringLiteral("1 passage cited in threads from this file");
        QTest::newRow("two") << qsizetype(2) << QStringLiteral("2 highlights in this file")
                             << QStringLiteral("2 questions asked from this file")
                             << QStringLiteral("2 passages cited in threads from this file");
    }
    void headers()
    {
        QFETCH(qsizetype, count);
        QFETCH(QString, highlights);
        QFETCH(QString, questions);
        QFETCH(QString, citations);
        QCOMPARE(side::highlightsHeader(count), highlights);
        QCOMPARE(side::questionsHeader(count), questions);
        QCOMPARE(side::citationsHeader(count), citations);
    }

    // Optional values as QVariant columns: an invalid variant is "absent".
    void highlightLocation_data()
    {
        QTest::addColumn<qint64>("page");
        QTest::addColumn<bool>("hasLocator");
        QTest::addColumn<QVariant>("timestamp");
        QTest::addColumn<QVariant>("section");
        QTest::addColumn<QVariant>("locatorPage");
        QTest::addColumn<QString>("label");
        const QVariant none;
        // Seconds are cut, not rounded: 75.9 is one minute and 15 whole seconds, where rounding
        // would give 1:16. A timestamp goes before everything else in the locator.
        QTest::newRow("timestamp") << qint64(3) << true << QVariant(75.9) << none << none << QStringLiteral("1:15");
        // Minutes run on past the hour: 3725 = 62 × 60 + 5, and the seconds are padded to two
        // digits. The section is set too and loses to the timestamp.
        QTest::newRow("past an hour") << qint64(3) << true << QVariant(3725.0) << QVariant(QStringLiteral("Intro")) << none
                                      << QStringLiteral("62:05");
        QTest::newRow("negative") << qint64(3) << true << QVariant(-4.0) << none << none << QStringLiteral("0:00");
        // A section name goes before the locator's page 9. In the rows with a locator the
        // annotation's own page is 3, so the "Page 12" of the next row can come only from the
        // locator.
        QTest::newRow("section") << qint64(3) << true << none << QVariant(QStringLiteral("Methods")) << QVariant(qint64(9))
                                 << QStringLiteral("Methods");
        QTest::newRow("locator page") << qint64(3) << true << none << none << QVariant(qint64(12)) << QStringLiteral("Page 12");
        QTest::newRow("own page") << qint64(3) << true << none << none << none << QStringLiteral("Page 3");
        QTest::newRow("no locator") << qint64(7) << false << none << none << none << QStringLiteral("Page 7");
    }
    void highlightLocation()
    {
        QFETCH(qint64, page);
        QFETCH(bool, hasLocator);
        QFETCH(QVariant, timestamp);
        QFETCH(QVariant, section);
        QFETCH(QVariant, locatorPage);
        QFETCH(QString, label);
        SourceAnnotation a;
        a.pageNumber = page;
        // Without this step the locator stays absent, which is a different case from the "own
        // page" row, where a locator exists with all three fields unset. Both must fall back to
        // the annotation's own page.
        if (hasLocator)
            a.locator = locator(timestamp, section, locatorPage);
        QCOMPARE(side::highlightLocationLabel(a), label);
    }

    void questionPlace_data()
    {
        QTest::addColumn<QVariant>("timestamp");
        QTest::addColumn<QVariant>("section");
        QTest::addColumn<QVariant>("page");
        QTest::addColumn<QString>("label");
        const QVariant none;
        QTest::newRow("timestamp wins over page") << QVariant(3725.0) << none << QVariant(qint64(4)) << QStringLiteral("62:05");
        QTest::newRow("section") << none << QVariant(QStringLiteral("Introduction")) << QVariant(qint64(4)) << QStringLiteral("Introduction");
        // The variant is valid although its text is empty, so the section counts as present and
        // the label is empty; it does not fall through to "Page 4". QString() on the expected side
        // compares equal to any empty string.
        QTest::newRow("empty section kept") << none << QVariant(QString(QLatin1String(""))) << QVariant(qint64(4)) << QString();
        QTest::newRow("page") << none << none << QVariant(qint64(4)) << QStringLiteral("Page 4");
        QTest::newRow("none") << none << none << none << QStringLiteral("Question");
    }
    void questionPlace()
    {
        QFETCH(QVariant, timestamp);
        QFETCH(QVariant, section);
        QFETCH(QVariant, page);
        QFETCH(QString, label);
        SourceQuestionAnchor q;
        q.locator = locator(timestamp, section, page);
        QCOMPARE(side::questionPlaceLabel(q), label);
    }

    void citationPlace_data()
    {
        QTest::addColumn<QVariant>("page");
        QTest::addColumn<QVariant>("section");
        QTest::addColumn<QString>("label");
        const QVariant none;
        // For a citation the page goes before the section, the reverse of highlights and
        // questions. Keep that difference if the label rules are ever drawn together.
        QTest::newRow("page wins over section") << QVariant(qint64(3)) << QVariant(QStringLiteral("Methods")) << QStringLiteral("Page 3");
        QTest::newRow("section") << none << QVariant(QStringLiteral("Methods")) << QStringLiteral("Methods");
        QTest::newRow("neither") << none << none << QStringLiteral("Source");
    }
    void citationPlace()
    {
        QFETCH(QVariant, page);
        QFETCH(QVariant, section);
        QFETCH(QString, label);
        SourceAnswerCitation c;
        if (page.isValid())
            c.pageNumber = page.toLongLong();
        if (section.isValid())
            c.sectionLabel = section.toString();
        QCOMPARE(side::citationPlaceLabel(c), label);
    }

    void status_data()
    {
        QTest::addColumn<int>("status"); // -1: absent
        QTest::addColumn<QString>("label");
        QTest::addColumn<Tint>("tint");
        QTest::newRow("absent") << -1 << QStringLiteral("Asked") << Tint::secondary;
        QTest::newRow("pending") << int(CanvasAnswerStatus::pending) << QStringLiteral("Pending") << Tint::secondary;
        QTest::newRow("streaming") << int(CanvasAnswerStatus::streaming) << QStringLiteral("Answering") << Tint::blue;
        QTest::newRow("ready") << int(CanvasAnswerStatus::ready) << QStringLiteral("Answered") << Tint::green;
        QTest::newRow("stale") << int(CanvasAnswerStatus::stale) << QStringLiteral("Stale") << Tint::orange;
        QTest::newRow("error") << int(CanvasAnswerStatus::error) << QStringLiteral("Failed") << Tint::red;
    }
    void status()
    {
        QFETCH(int, status);
        QFETCH(QString, label);
        QFETCH(Tint, tint);
        // Any negative number becomes an absent status, so this works while the enumerators of
        // CanvasAnswerStatus are not negative.
        const std::optional<CanvasAnswerStatus> s = status < 0 ? std::nullopt : std::optional(CanvasAnswerStatus(status));
        // The outer parentheses keep the comma inside the braces from being read by the macro as a
        // separator between arguments.
        QCOMPARE(side::questionStatus(s), (side::QuestionStatus{label, tint}));
    }

    void menuOffersFiveColoursNeverGreen()
    {
        const QList<SourceAnnotationColor> colors = side::menuColors();
        QStringList ids;
        QStringList titles;
        // Ids and titles are gathered in one pass over the same list, so both comparisons pin the
        // same order, and an extra colour, green included, would fail both.
        for (SourceAnnotationColor c : colors) {
            ids << side::colorItemID(c);
            titles << side::colorTitle(c);
        }
        QCOMPARE(ids, (QStringList{QStringLiteral("color-pink"), QStringLiteral("color-orange"), QStringLiteral("color-yellow"),
                                   QStringLiteral("color-blue"), QStringLiteral("color-purple")}));
        QCOMPARE(titles, (QStringList{QStringLiteral("Pink"), QStringLiteral("Orange"), QStringLiteral("Yellow"),
                                      QStringLiteral("Blue"), QStringLiteral("Purple")}));
    }

    void openingNeedsTheCallbackAndTheNotebook_data()
    {
        QTest::addColumn<bool>("callback");
        QTest::addColumn<QUuid>("notebook");
        QTest::addColumn<bool>("opens");
        const QUuid known = QUuid::fromString(QStringLiteral("00000000-0000-4000-8000-000000000001"));
        QTest::newRow("both") << true << known << true;
        QTest::newRow("no callback") << false << known << false;
        // A null QUuid stands for a notebook that isn't known. The callback alone is not enough,
        // since the question has to be opened in some notebook.
        QTest::newRow("unknown notebook") << true << QUuid() << false;
    }
    void openingNeedsTheCallbackAndTheNotebook()
    {
        QFETCH(bool, callback);
        QFETCH(QUuid, notebook);
        QFETCH(bool, opens);
        QCOMPARE(side::opensQuestion(callback, notebook), opens);
        // The hint takes the same yes or no that decides opening, so it mentions the linked
        // question only when a click can open one.
        QCOMPARE(side::citationsHint(opens), opens ? QStringLiteral("Click a citation to view its passage and open the linked question in the canvas")
                                                   : QStringLiteral("Click a citation to jump to its passage"));
    }
};

TOVAN_TEST(SourceReaderSidebarRulesTest)

} // namespace sourcereadersidebarrulestest

#include "tst_SourceReaderSidebarRules.moc"
