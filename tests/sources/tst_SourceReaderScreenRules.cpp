/*
 * Checks the display rules of the source reader screen, which are free functions, by comparing
 * their results with fixed expected values: pane geometry, tabs, navigation, labels and the choice
 * of source and content. Most checks are tables: Qt Test runs a slot once for each row made by the
 * slot with the same name plus "_data", so the two names must change together. The small builders
 * before the class supply model objects with predictable ids. The class has no fields, so the
 * slots share no state and may run in any order.
 */
#include "TestRegistry.h"

#include "sources/model/SourceReaderScreenRules.h"

#include <QTest>

#include <cmath>
#include <limits>

namespace sourcereaderscreenrulestest {
using namespace tovan;
namespace rules = tovan::sourcereaderscreen;

// Pads n with zeros to 12 decimal digits, so 1 ends in 000000000001 and the whole string parses as
// a UUID. The same n gives the same id wherever it is used, which is how a test makes a summary
// and a workspace item stand for one file. A string that didn't parse would give a null id, and
// different numbers would then compare equal.
QUuid idOf(int n) { return QUuid::fromString(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'))); }

// Sets only the id, title and MIME type; the other fields keep their defaults. The title and MIME
// type matter to headerKind, which falls back on them when nothing better describes the source.
CanvasSourceSummary summary(int n, const QString& title, const QString& mime)
{
    CanvasSourceSummary s;
    s.id = idOf(n);
    s.title = title;
    s.mimeType = mime;
    return s;
}

// The default MIME type and path describe a PDF, so tests that care only about ids and order can
// leave them out. headerKindFallsBack passes both, because the path can outweigh the MIME type
// there.
SourceDirectoryItem item(int n, const QString& title, const QString& mime = QStringLiteral("application/pdf"),
                         const QString& path = QStringLiteral("ws/file.pdf"))
{
    SourceDirectoryItem i;
    i.id = idOf(n);
    i.title = title;
    i.mimeType = mime;
    i.storagePath = path;
    return i;
}

// Takes just the id and colour, since the highlight filter is tested on colour and the result is
// recognised by id.
SourceAnnotation annotation(int n, SourceAnnotationColor color)
{
    SourceAnnotation a;
    a.id = idOf(n);
    a.color = color;
    return a;
}

using Mode = SourceReaderSidebarMode;
using OptMode = std::optional<SourceReaderSidebarMode>;
using OptKind = std::optional<SourceKind>;


// Rows must match the declared column types exactly: operator<< and QFETCH check the stored type
// and do not convert. That is why rows write 1000.0 rather than 1000, qint64(1) rather than 1, and
// OptKind(SourceKind::pdf) rather than the bare enumerator. Q_OBJECT in a .cpp file also needs the
// moc output included at the end of that same file.
class SourceReaderScreenRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The expected width is the share total * fraction, held between 245 and 380, then cut to
    // whatever is left after 350 for the reading side, and not below 0. At 700 the share is 210,
    // so the pane gets 245. At 500 the 245 minimum does not fit beside 350, so it gets 150.
    void paneWidth_data()
    {
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<double>("pane");
        QTest::newRow("wide body takes its share") << 1000.0 << 0.3 << 300.0;
        QTest::newRow("share below the smallest pane") << 700.0 << 0.3 << 245.0;
        QTest::newRow("between 350 and 595 the rest after 350") << 500.0 << 0.3 << 150.0;
        QTest::newRow("between 350 and 595 whatever the share") << 500.0 << 0.48 << 150.0;
        QTest::newRow("narrower than the reading room") << 300.0 << 0.3 << 0.0;
        QTest::newRow("largest pane") << 1200.0 << 0.48 << 380.0;
        // 595 is 350 + 245, the smallest body that fits both minimums. The share of 119 is raised
        // to 245, and exactly 245 is left.
        QTest::newRow("exactly 595 keeps the smallest pane") << 595.0 << 0.2 << 245.0;
        QTest::newRow("no width") << 0.0 << 0.3 << 0.0;
        QTest::newRow("negative width") << -20.0 << 0.3 << 0.0;
    }
    void paneWidth()
    {
        QFETCH(double, total);
        QFETCH(double, fraction);
        QFETCH(double, pane);
        // QCOMPARE on doubles allows a tiny relative error, which shrinks to nothing around zero.
        // The rows expecting 0.0 therefore pass only if the function returns exactly zero.
        QCOMPARE(rules::studyToolsWidth(total, fraction), pane);
    }

    // The x is the pane width plus 0.5. The y is half the height minus 73, but at least 36: a
    // height of 600 gives 300 - 73 = 227, while 100 gives -23 and is raised to 36.
    void handleCentre_data()
    {
        QTest::addColumn<double>("pane");
        QTest::addColumn<double>("height");
        QTest::addColumn<QPointF>("centre");
        QTest::newRow("73 above the middle") << 300.0 << 600.0 << QPointF(300.5, 227);
        QTest::newRow("never above 36") << 0.0 << 100.0 << QPointF(0.5, 36);
        // The lower limit of 36 holds even when it lies below the middle of the body, here 20.
        QTest::newRow("a body shorter than the handle") << 245.0 << 40.0 << QPointF(245.5, 36);
    }
    void handleCentre()
    {
        QFETCH(double, pane);
        QFETCH(double, height);
        QFETCH(QPointF, centre);
        QCOMPARE(rules::handleCentre(pane, height), centre);
    }

    // The percentage comes from the width the pane really gets, so the limits show up in it. At
    // 700 with a fraction of 0.3 the pane is 245 wide, and 245 / 700 is 35 percent, not 30.
    void accessibleValueIsTheRealShare_data()
    {
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<QString>("value");
        QTest::newRow("limited pane at 700") << 700.0 << 0.3 << QStringLiteral("Study tools pane 35 percent");
        QTest::newRow("its share at 1000") << 1000.0 << 0.3 << QStringLiteral("Study tools pane 30 percent");
        // The pane is 339 wide, which is 33.9 percent; the decimals are dropped.
        QTest::newRow("truncated, not rounded") << 1000.0 << 0.339 << QStringLiteral("Study tools pane 33 percent");
        // A zero total must be caught before the division.
        QTest::newRow("no width") << 0.0 << 0.3 << QStringLiteral("Study tools pane 0 percent");
    }
    void accessibleValueIsTheRealShare()
    {
        QFETCH(double, total);
        QFETCH(double, fraction);
        QFETCH(QString, value);
        QCOMPARE(rules::handleAccessibleValue(rules::studyToolsWidth(total, fraction), total), value);
    }

    void accessibilityStepsStopAtTheBounds()
    {
        double f = 0.3;
        QList<double> up;
        // The clamped value is stored back in f, so each step starts from the last allowed
        // fraction. With a step of 0.04 the fifth would reach 0.50 and is cut to 0.48, where the
        // sixth stays.
        for (int i = 0; i < 6; ++i)
            up << (f = rules::clampFraction(f + rules::accessibilityStep));
        const QList<double> expected{0.34, 0.38, 0.42, 0.46, 0.48, 0.48};
        // Repeated addition gathers rounding error, so the values are compared with a tolerance.
        for (int i = 0; i < expected.size(); ++i)
            QVERIFY2(std::abs(up[i] - expected[i]) < 1e-9, qPrintable(QString::number(up[i])));
        // Starts at 0.48, where the first loop ended. Ten steps down would reach 0.08, more than
        // enough to run into the lower bound of 0.2.
        for (int i = 0; i < 10; ++i)
            f = rules::clampFraction(f - rules::accessibilityStep);
        QCOMPARE(f, 0.2);
    }

    // The new fraction is x / total, held between 0.2 and 0.48. The slot passes 0.3 as the current
    // fraction, which comes back unchanged when the total is zero and no share can be computed.
    void dragSetsTheFraction_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("fraction");
        QTest::newRow("to the leading edge") << 0.0 << 1000.0 << 0.2;
        QTest::newRow("to the trailing edge") << 1000.0 << 1000.0 << 0.48;
        QTest::newRow("in range") << 350.0 << 1000.0 << 0.35;
        QTest::newRow("no width keeps the fraction") << 350.0 << 0.0 << 0.3;
    }
    void dragSetsTheFraction()
    {
        QFETCH(double, x);
        QFETCH(double, total);
        QFETCH(double, fraction);
        QCOMPARE(rules::dragFraction(x, total, 0.3), fraction);
    }

    // The limit depends on the kind: 700 for a PDF and 560 for a deck, so at 650 a PDF is compact
    // while text is not. The comparison is strict, and a bar exactly at the limit keeps its full
    // form.
    void compactThresholds_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<OptKind>("kind");
        QTest::addColumn<bool>("compact");
        QTest::newRow("pdf at 650") << 650.0 << OptKind(SourceKind::pdf) << true;
        QTest::newRow("text at 650") << 650.0 << OptKind(SourceKind::text) << false;
        QTest::newRow("pdf at 700") << 700.0 << OptKind(SourceKind::pdf) << false;
        QTest::newRow("pdf at 699") << 699.0 << OptKind(SourceKind::pdf) << true;
        QTest::newRow("deck at 559") << 559.0 << OptKind(SourceKind::powerpoint) << true;
        QTest::newRow("deck at 560") << 560.0 << OptKind(SourceKind::powerpoint) << false;
        QTest::newRow("no kind at 559") << 559.0 << OptKind() << true;
    }
    void compactThresholds()
    {
        QFETCH(double, width);
        QFETCH(OptKind, kind);
        QFETCH(bool, compact);
        QCOMPARE(rules::isCompactBar(width, kind), compact);
    }

    // The hovered tab is taken first, then the open mode, and with neither no tab is highlighted.
    void tabHighlight_data()
    {
        QTest::addColumn<OptMode>("hovered");
        QTest::addColumn<OptMode>("active");
        QTest::addColumn<OptMode>("highlighted");
        QTest::newRow("nothing") << OptMode() << OptMode() << OptMode();
        QTest::newRow("open mode") << OptMode() << OptMode(Mode::questions) << OptMode(Mode::questions);
        QTest::newRow("hover wins over the open mode") << OptMode(Mode::search) << OptMode(Mode::questions)
                                                       << OptMode(Mode::search);
        QTest::newRow("hover with the sidebar closed") << OptMode(Mode::citations) << OptMode() << OptMode(Mode::citations);
    }
    void tabHighlight()
    {
        QFETCH(OptMode, hovered);
        QFETCH(OptMode, active);
        QFETCH(OptMode, highlighted);
        QCOMPARE(rules::highlightedTab(hovered, active), highlighted);
    }

    void tabCounts_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("shown"); // empty: none
        // Only search hides a zero; the other tabs show "0".
        QTest::newRow("search without results") << Mode::search << 0 << QString();
        QTest::newRow("search with one") << Mode::search << 1 << QStringLiteral("1");
        QTest::newRow("annotations at 0") << Mode::annotations << 0 << QStringLiteral("0");
        QTest::newRow("questions at 0") << Mode::questions << 0 << QStringLiteral("0");
        QTest::newRow("citations at 12") << Mode::citations << 12 << QStringLiteral("12");
    }
    void tabCounts()
    {
        QFETCH(Mode, mode);
        QFETCH(int, count);
        QFETCH(QString, shown);
        // A missing text is turned into an empty string so that one QString column can describe
        // both outcomes.
        QCOMPARE(rules::tabCountText(mode, count).value_or(QString()), shown);
    }

    // Green annotations are dropped and the rest keep their order, so of the ids 1 to 4 only 2 and
    // 4 remain. A list with nothing but green comes back empty.
    void greenMarksNeverCountAsHighlights()
    {
        const QList<SourceAnnotation> all{annotation(1, SourceAnnotationColor::green),
                                          annotation(2, SourceAnnotationColor::pink),
                                          annotation(3, SourceAnnotationColor::green),
                                          annotation(4, SourceAnnotationColor::blue)};
        const QList<SourceAnnotation> visible = rules::visibleAnnotations(all);
        QCOMPARE(visible.size(), 2);
        QCOMPARE(visible[0].id, idOf(2));
        QCOMPARE(visible[1].id, idOf(4));
        QVERIFY(rules::visibleAnnotations({annotation(1, SourceAnnotationColor::green)}).isEmpty());
    }

    void tabsFollowTheStudyTools()
    {
        QCOMPARE(rules::barTabs(false), QList<Mode>{Mode::search});
        // The extra parentheses are needed because the preprocessor does not group by braces: the
        // commas in the list would otherwise split it into several macro arguments.
        QCOMPARE(rules::barTabs(true), (QList<Mode>{Mode::search, Mode::annotations, Mode::questions, Mode::citations}));
    }

    // The kind picks which count applies: pdfPages for a PDF, segments for a video, sections for a
    // deck or text. The other counts are filled in but must not affect the result. Only the PDF
    // and video forms enable the previous and next buttons.
    void navigation_data()
    {
        QTest::addColumn<OptKind>("kind");
        QTest::addColumn<qint64>("page");
        QTest::addColumn<qint64>("pdfPages");
        QTest::addColumn<int>("sections");
        QTest::addColumn<int>("segments");
        QTest::addColumn<rules::NavigationForm>("form");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("previous");
        QTest::addColumn<bool>("next");
        using F = rules::NavigationForm;
        QTest::newRow("new pdf before its count") << OptKind(SourceKind::pdf) << qint64(1) << qint64(1) << 0 << 0 << F::pdfPages
                                                  << QStringLiteral("Page 1 of 1") << false << false;
        QTest::newRow("pdf last page") << OptKind(SourceKind::pdf) << qint64(5) << qint64(5) << 0 << 0 << F::pdfPages
                                       << QStringLiteral("Page 5 of 5") << true << false;
        // A PDF position is not clamped in the text, so page 9 of 5 is shown as held. Next is off
        // because the page is already past the count, while previous stays on as a way back.
        QTest::newRow("pdf page past the count shown as held") << OptKind(SourceKind::pdf) << qint64(9) << qint64(5) << 0 << 0
                                                               << F::pdfPages << QStringLiteral("Page 9 of 5") << true << false;
        // Zero segments count as one, which leaves nowhere to step.
        QTest::newRow("video without captions") << OptKind(SourceKind::youtube) << qint64(1) << qint64(1) << 1 << 0
                                                << F::videoSegments << QStringLiteral("Segment 1 of 1") << false << false;
        // Unlike a PDF page, the video position is clamped: 7 with three segments reads as 3 of 3.
        QTest::newRow("video past its segments") << OptKind(SourceKind::youtube) << qint64(7) << qint64(1) << 1 << 3
                                                 << F::videoSegments << QStringLiteral("Segment 3 of 3") << true << false;
        // The wording follows the kind, "Slide" for a deck and "Section" for text. Both buttons
        // stay off even in the middle of the deck.
        QTest::newRow("deck slide 3 of 12") << OptKind(SourceKind::powerpoint) << qint64(3) << qint64(1) << 12 << 0
                                            << F::sectionText << QStringLiteral("Slide 3 of 12") << false << false;
        QTest::newRow("text past its sections") << OptKind(SourceKind::text) << qint64(9) << qint64(1) << 4 << 0
                                                << F::sectionText << QStringLiteral("Section 4 of 4") << false << false;
        QTest::newRow("web page without sections") << OptKind(SourceKind::website) << qint64(1) << qint64(1) << 0 << 0
                                                   << F::none << QString() << false << false;
    }
    void navigation()
    {
        QFETCH(OptKind, kind);
        QFETCH(qint64, page);
        QFETCH(qint64, pdfPages);
        QFETCH(int, sections);
        QFETCH(int, segments);
        QFETCH(rules::NavigationForm, form);
        QFETCH(QString, text);
        QFETCH(bool, previous);
        QFETCH(bool, next);
        const rules::Navigation n = rules::navigation(kind, page, pdfPages, sections, segments);
        QCOMPARE(n.form, form);
        QCOMPARE(n.positionText, text);
        QCOMPARE(n.previousEnabled, previous);
        QCOMPARE(n.nextEnabled, next);
    }

    // The numbers after the kind are the current page, the PDF page count and the segment count. A
    // step stops at the end of the count that fits the kind, so a video on 3 of 3 stays at 3
    // although its PDF count is 1. With no segments the page stays at 1, and stepping back also
    // stops at 1.
    void steps()
    {
        QCOMPARE(rules::nextPage(SourceKind::pdf, 4, 5, 0), 5);
        QCOMPARE(rules::nextPage(SourceKind::pdf, 5, 5, 0), 5);
        QCOMPARE(rules::nextPage(SourceKind::youtube, 3, 1, 3), 3);
        QCOMPARE(rules::nextPage(SourceKind::youtube, 1, 1, 0), 1);
        QCOMPARE(rules::previousPage(SourceKind::youtube, 1), 1);
        QCOMPARE(rules::previousPage(SourceKind::pdf, 4), 3);
        QCOMPARE(rules::zoomText(125), QStringLiteral("125%"));
    }

    void timestampLabel_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("label");
        QTest::newRow("zero") << 0.0 << QStringLiteral("0:00");
        QTest::newRow("truncated") << 75.9 << QStringLiteral("1:15");
        // Rounding would turn 59.99 into a full minute, so the fraction is dropped before the
        // split into minutes and seconds.
        QTest::newRow("just under a minute") << 59.99 << QStringLiteral("0:59");
        QTest::newRow("ten minutes") << 600.0 << QStringLiteral("10:00");
        // There is no hours part: 3725 is 62 * 60 + 5.
        QTest::newRow("minutes go past 59") << 3725.0 << QStringLiteral("62:05");
        QTest::newRow("an hour less half a second") << 3599.5 << QStringLiteral("59:59");
        QTest::newRow("an hour") << 3600.0 << QStringLiteral("60:00");
        QTest::newRow("negative") << -4.0 << QStringLiteral("0:00");
        // NaN compares false with everything, so a plain "less than zero" test would let it
        // through to the integer conversion, which is undefined for it.
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << QStringLiteral("0:00");
        QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity() << QStringLiteral("0:00");
        // Huge values are capped before they become a 64-bit integer, since converting one out of
        // range is undefined. The expected label is 153333333333333333 * 60 + 20 =
        // 9200000000000000000 seconds, just under the largest signed 64-bit value.
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << QStringLiteral("153333333333333333:20");
        QTest::newRow("past the 64-bit range") << 1e300 << QStringLiteral("153333333333333333:20");
    }
    void timestampLabel()
    {
        QFETCH(double, seconds);
        QFETCH(QString, label);
        QCOMPARE(rules::timestampLabel(seconds), label);
    }

    // In a window the inset is the trailing edge of the buttons plus 12, so 72 gives 84, and 0
    // leaves just the 12. In full screen it is the leading edge itself, with no gap added.
    void captionInset_data()
    {
        QTest::addColumn<bool>("fullScreen");
        QTest::addColumn<double>("leading");
        QTest::addColumn<double>("trailing");
        QTest::addColumn<double>("inset");
        QTest::newRow("windowed past the buttons") << false << 9.0 << 72.0 << 84.0;
        QTest::newRow("full screen at their leading edge") << true << 9.0 << 72.0 << 9.0;
        QTest::newRow("native title bar: no buttons inside") << false << 0.0 << 0.0 << 12.0;
    }
    void captionInset()
    {
        QFETCH(bool, fullScreen);
        QFETCH(double, leading);
        QFETCH(double, trailing);
        QFETCH(double, inset);
        QCOMPARE(rules::captionLeadingInset(fullScreen, leading, trailing), inset);
    }

    void headerKindFallsBack()
    {
        const QUuid open = idOf(1);
        const QList<CanvasSourceSummary> linked{summary(1, QStringLiteral("Lecture"), QStringLiteral("text/plain"))};
        // Loaded: the content's kind.
        QCOMPARE(rules::headerKind(SourceKind::markdown, open, linked, {}), SourceKind::markdown);
        // Not loaded: the workspace item's kind (its storage path counts), then the summary's own.
        QCOMPARE(rules::headerKind(std::nullopt, open, linked,
                                   {item(1, QStringLiteral("Lecture"), QStringLiteral("text/plain"),
                                         QStringLiteral("ws/abc-youtube-xyz"))}),
                 SourceKind::youtube);
        QCOMPARE(rules::headerKind(std::nullopt, open, linked, {}), SourceKind::text);
        // With no MIME type the title's extension decides. A PDF result also shows that the
        // summary was read, since the final fallback is text.
        QCOMPARE(rules::headerKind(std::nullopt, open, {summary(1, QStringLiteral("slides.pdf"), QString())}, {}),
                 SourceKind::pdf);
        // Not among the linked files: text.
        QCOMPARE(rules::headerKind(std::nullopt, idOf(9), linked, {}), SourceKind::text);
    }

    // Files already linked are removed by id, not by title: the linked file is called "b" and its
    // workspace entry "f2". The other eight keep their order, so id 3 follows id 1.
    void addableSourcesKeepWorkspaceOrder()
    {
        const QList<CanvasSourceSummary> linked{summary(2, QStringLiteral("b"), QString())};
        QList<SourceDirectoryItem> workspace;
        for (int n = 1; n <= 9; ++n)
            workspace << item(n, QStringLiteral("f%1").arg(n));
        const QList<SourceDirectoryItem> addable = rules::addableWorkspaceSources(linked, workspace);
        QCOMPARE(addable.size(), 8);
        QCOMPARE(addable.first().id, idOf(1));
        QCOMPARE(addable.at(1).id, idOf(3));
        QVERIFY(rules::addableWorkspaceSources({summary(1, QString(), QString())}, {item(1, QString())}).isEmpty());
        // The button needs at least one file, linked or in the workspace. A linked file is enough
        // even if nothing can be added.
        QVERIFY(!rules::switchButtonEnabled({}, {}));
        QVERIFY(rules::switchButtonEnabled({}, {item(1, QString())}));
        QVERIFY(rules::switchButtonEnabled(linked, {}));
    }

    // A deck is shown as slides only if slides are wanted and a preview exists; otherwise it falls
    // back to the readable text, whether or not it has a signed link. For a PDF the link alone
    // decides between the document and the preparing state.
    void contentChoice_data()
    {
        QTest::addColumn<SourceKind>("kind");
        QTest::addColumn<bool>("slides");
        QTest::addColumn<bool>("preview");
        QTest::addColumn<bool>("signedURL");
        QTest::addColumn<rules::ContentChoice>("choice");
        QTest::addColumn<bool>("slideNotice");
        using C = rules::ContentChoice;
        QTest::newRow("video") << SourceKind::youtube << true << false << false << C::video << false;
        QTest::newRow("deck with preview") << SourceKind::powerpoint << true << true << true << C::slides << false;
        // The notice appears only here, where slides were asked for but have no preview. The
        // outline row falls back to text by choice and gets none.
        QTest::newRow("deck without preview") << SourceKind::powerpoint << true << false << true << C::readable << true;
        QTest::newRow("deck outline") << SourceKind::powerpoint << false << true << true << C::readable << false;
        QTest::newRow("pdf without link") << SourceKind::pdf << true << false << false << C::preparingPDF << false;
        QTest::newRow("pdf with link") << SourceKind::pdf << true << false << true << C::pdf << false;
        QTest::newRow("web page") << SourceKind::website << true << false << false << C::readable << false;
        QTest::newRow("markdown") << SourceKind::markdown << true << false << true << C::readable << false;
    }
    void contentChoice()
    {
        QFETCH(SourceKind, kind);
        QFETCH(bool, slides);
        QFETCH(bool, preview);
        QFETCH(bool, signedURL);
        QFETCH(rules::ContentChoice, choice);
        QFETCH(bool, slideNotice);
        QCOMPARE(rules::contentChoice(kind, slides, preview, signedURL), choice);
        QCOMPARE(rules::showsSlidePreviewNotice(kind, slides, preview), slideNotice);
    }

    // One result makes 0 the only valid index. The index just past the end, a negative one and a
    // missing one all give an empty result instead of reading outside the list.
    void focusedSearchResultStaysInRange()
    {
        SourceReaderSearchResult a;
        a.id = QStringLiteral("s:0:1");
        const QList<SourceReaderSearchResult> results{a};
        QCOMPARE(rules::focusedSearchResult(results, 0)->id, QStringLiteral("s:0:1"));
        QVERIFY(!rules::focusedSearchResult(results, 1));
        QVERIFY(!rules::focusedSearchResult(results, -1));
        QVERIFY(!rules::focusedSearchResult(results, std::nullopt));
    }

    // An address needs both an http or https scheme and a host. The last row has the right scheme,
    // but its three slashes leave the host empty.
    void openOriginalOnlyForWebAddresses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("offered");
        QTest::newRow("https") << QStringLiteral("https://example.org/article") << true;
        QTest::newRow("http") << QStringLiteral("http://example.org/") << true;
        QTest::newRow("file") << QStringLiteral("file:///etc/passwd") << false;
        QTest::newRow("javascript") << QStringLiteral("javascript:alert(1)") << false;
        QTest::newRow("custom scheme") << QStringLiteral("tovan://auth-callback") << false;
        QTest::newRow("https without host") << QStringLiteral("https:///path") << false;
    }
    void openOriginalOnlyForWebAddresses()
    {
        QFETCH(QString, url);
        QFETCH(bool, offered);
        QCOMPARE(rules::canOpenOriginal(QUrl(url)), offered);
        // A source with no address offers nothing to open; this check does not depend on the row.
        QVERIFY(!rules::canOpenOriginal(std::nullopt));
    }
};

TOVAN_TEST(SourceReaderScreenRulesTest)

} // namespace sourcereaderscreenrulestest

#include "tst_SourceReaderScreenRules.moc"
