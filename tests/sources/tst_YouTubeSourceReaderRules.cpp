/*
 * Checks the rules a YouTube transcript reader applies: player size, which caption, paragraph or
 * segment matches playback, time texts, search hits, annotated paragraphs, selections and the
 * watch page address. Where a whole transcript is needed, captions are written as text lines, put
 * in a SourceReaderContent and parsed by YouTubeTranscript, so those tests also depend on the
 * parser's ids and grouping. Annotation and selection tests build Caption and Paragraph values
 * directly. Table rows reach their test through QFETCH, and no state passes from one test to the
 * next.
 */
#include "TestRegistry.h"

#include "sources/model/YouTubeSourceReaderRules.h"

#include <QTest>

#include <limits>

namespace youtubereaderrulestest {
using namespace tovan;
using Timed = QList<std::tuple<double, double, QString>>;
using Caption = YouTubeTranscript::Caption;
using Paragraph = YouTubeTranscript::Paragraph;

// Writes one caption in the line form that YouTubeTranscript reads back. All three values go into
// a single arg() call, so a caption text that contains "%1" stays as it is.
QString line(double start, double end, const QString& text)
{
    // The casts drop fractions and nothing is padded: 65.9 becomes 1:5 and 600 becomes 10:0. Hours
    // are not split off, so 3600 gives 60:0.
    const auto stamp = [](double s) { return QStringLiteral("%1:%2").arg(qint64(s) / 60).arg(qint64(s) % 60); };
    return QStringLiteral("- [%1](l) – %2 %3\n").arg(stamp(start), stamp(end), text);
}

// Caption times end up as whole seconds, and the expectations below count caption ids from 0 in
// list order.
YouTubeTranscript transcriptOf(const QList<std::tuple<double, double, QString>>& captions,
                               std::optional<QUrl> original = std::nullopt)
{
    SourceReaderContent c;
    c.title = QStringLiteral("Video");
    c.storagePath = QStringLiteral("ws/v");
    QString text;
    for (const auto& [s, e, t] : captions)
        text += line(s, e, t);
    c.sections = {{QStringLiteral("Captions"), text}};
    c.originalURL = std::move(original);
    return YouTubeTranscript(c);
}

// Offsets follow from the id, which lets a test work them out by hand: caption 3 with the text
// "on" covers 300 to 302.
Caption caption(qint64 id, double start, const QString& text, const QString& label = QStringLiteral("S"))
{
    return Caption{id, start, start + 2, text, label, id * 100, id * 100 + text.size()};
}

// Without a timestamp the locator itself stays unset, so only the text can tie the annotation to a
// paragraph.
SourceAnnotation annotation(const QString& text, std::optional<double> timestamp = std::nullopt,
                            SourceAnnotationColor color = SourceAnnotationColor::yellow)
{
    SourceAnnotation a;
    a.id = QUuid::createUuid();
    a.selectedText = text;
    a.color = color;
    if (timestamp) {
        SourceAnnotationLocator locator;
        locator.timestamp = timestamp;
        a.locator = locator;
    }
    return a;
}

class YouTubeSourceReaderRulesTest : public QObject {
    Q_OBJECT
private slots:
    void playerSize_data()
    {
        QTest::addColumn<std::optional<double>>("preferred");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("expectedHeight");
        // 344 is 43 % of the height 800. It needs a width of about 611.6, still under the limit of
        // 680.
        QTest::newRow("1000 x 800") << std::optional<double>() << 1000.0 << 800.0 << 344.0;
        QTest::newRow("500 x 500, whatever is preferred") << std::optional<double>(400) << 500.0 << 500.0 << 200.0;
        // 168.75 high means 300 wide, 20 less than the width given. The least height of 200 gives
        // way here, since it would need a width of about 356.
        QTest::newRow("narrower than 336") << std::optional<double>() << 320.0 << 900.0 << 168.75;
        QTest::newRow("preferred within range") << std::optional<double>(300) << 1000.0 << 800.0 << 300.0;
        // 382.5 is 680 × 9 / 16, the height that belongs to the greatest width.
        QTest::newRow("preferred above greatest") << std::optional<double>(900) << 1000.0 << 800.0 << 382.5;
        QTest::newRow("preferred below least") << std::optional<double>(10) << 1000.0 << 800.0 << 200.0;
        QTest::newRow("wide screen stops at 680 wide") << std::optional<double>() << 2000.0 << 2000.0 << 382.5;
    }
    void playerSize()
    {
        QFETCH(std::optional<double>, preferred);
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(double, expectedHeight);
        const QSizeF size = youTubeSourceReader::playerSize(preferred, width, height);
        QCOMPARE(size.height(), expectedHeight);
        // QCOMPARE allows doubles a small relative difference, so rounding in the 16:9 division
        // does not fail a row.
        QCOMPARE(size.width(), expectedHeight * 16 / 9);
    }

    void compactBelow760()
    {
        QVERIFY(youTubeSourceReader::isCompact(759.5));
        QVERIFY(!youTubeSourceReader::isCompact(760));
    }

    void activeCaption_data()
    {
        QTest::addColumn<double>("time");
        QTest::addColumn<qint64>("expected"); // -1: none
        // Captions: 10–11 (a), 20–30 (b), 31–32 (c).
        QTest::newRow("before any") << 5.0 << qint64(-1);
        QTest::newRow("at a start") << 10.0 << qint64(0);
        // Caption a ends at 11 and stays active for 1.5 s more, until 12.5: 12.0 still belongs to
        // it, 12.6 no longer does.
        QTest::newRow("2 s after a short start") << 12.0 << qint64(0);
        QTest::newRow("just after that") << 12.6 << qint64(-1);
        QTest::newRow("within 1.5 s after a long end") << 30.9 << qint64(1);
        QTest::newRow("inside b") << 25.0 << qint64(1);
        // The 1.5 s after b would last until 31.5, but c takes over as soon as it starts.
        QTest::newRow("a later caption starts first") << 31.0 << qint64(2);
        QTest::newRow("after the last") << 33.6 << qint64(-1);
    }
    void activeCaption()
    {
        QFETCH(double, time);
        QFETCH(qint64, expected);
        const YouTubeTranscript t = transcriptOf({{10, 11, "a"}, {20, 30, "b"}, {31, 32, "c"}});
        // Ids start at 0, so -1 cannot be mistaken for a caption.
        QCOMPARE(youTubeSourceReader::activeCaptionID(t, time).value_or(-1), expected);
    }

    void currentParagraph_data()
    {
        QTest::addColumn<Timed>("captions");
        QTest::addColumn<double>("time");
        QTest::addColumn<qint64>("expected");
        // The last paragraph stays current for 2 s after its end, so the limit of 602 lies between
        // the two times tested.
        const Timed ends600{{0, 5, "a"}, {590, 600, "b"}};
        QTest::newRow("601.9 still the last") << ends600 << 601.9 << qint64(1);
        QTest::newRow("602.1 none") << ends600 << 602.1 << qint64(-1);
        QTest::newRow("before the first") << Timed{{4, 6, "a"}} << 2.0 << qint64(-1);
        // 48.9 is 8.9 s past the end of the first paragraph, well over the 2 s allowed after the
        // last one, yet it stays current because another paragraph follows.
        const Timed gap{{30, 40, "a"}, {49, 52, "b"}};
        QTest::newRow("silence keeps the first") << gap << 48.9 << qint64(0);
        QTest::newRow("next start") << gap << 49.0 << qint64(1);
    }
    void currentParagraph()
    {
        QFETCH(Timed, captions);
        QFETCH(double, time);
        QFETCH(qint64, expected);
        const YouTubeTranscript t = transcriptOf(captions);
        // The expected ids rest on how allParagraphs() groups captions, so a change to the
        // grouping can break these rows although the time rule is the same.
        QCOMPARE(youTubeSourceReader::currentParagraphID(t.captions(), t.allParagraphs(), time).value_or(-1), expected);
    }

    void clampSegment_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<qint64>("selected");
        QTest::addColumn<qint64>("expected"); // -1: leave it
        // Segments count from 1, unlike caption ids, so 0 is already out of range.
        QTest::newRow("zero") << qint64(3) << qint64(0) << qint64(1);
        QTest::newRow("negative") << qint64(3) << qint64(-4) << qint64(1);
        QTest::newRow("above") << qint64(3) << qint64(9) << qint64(3);
        QTest::newRow("inside") << qint64(3) << qint64(2) << qint64(2);
        // With no segments there is no valid number to clamp to, so the result is empty rather
        // than 0 or 1.
        QTest::newRow("no segments") << qint64(0) << qint64(5) << qint64(-1);
    }
    void clampSegment()
    {
        QFETCH(qint64, count);
        QFETCH(qint64, selected);
        QFETCH(qint64, expected);
        QCOMPARE(youTubeSourceReader::clampSelectedSegment(count, selected).value_or(-1), expected);
    }

    void followPlayback()
    {
        // The captions lie far enough apart to fall into segments 1 and 2, so caption id 1 belongs
        // to segment 2.
        const YouTubeTranscript t = transcriptOf({{10, 12, "a"}, {200, 202, "b"}});
        QCOMPARE(youTubeSourceReader::followPlayback(t, true, 1, 1), std::optional<qint64>(2));
        QCOMPARE(youTubeSourceReader::followPlayback(t, true, 1, 2), std::nullopt); // already there
        // An empty result means the selected segment stays: here because following is off, below
        // because no caption is given.
        QCOMPARE(youTubeSourceReader::followPlayback(t, false, 1, 1), std::nullopt);
        QCOMPARE(youTubeSourceReader::followPlayback(t, true, std::nullopt, 1), std::nullopt);
    }

    void timeTexts_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("duration");
        QTest::addColumn<QString>("transcript");
        QTest::newRow("0") << 0.0 << "0:00" << "00:00";
        // Seconds are cut, not rounded; rounding would show 1:00 here and 1:00:00 for 3599.99.
        QTest::newRow("59.9") << 59.9 << "0:59" << "00:59";
        QTest::newRow("754") << 754.0 << "12:34" << "12:34";
        QTest::newRow("3599.99") << 3599.99 << "59:59" << "59:59";
        QTest::newRow("3600") << 3600.0 << "1:00:00" << "01:00:00";
        QTest::newRow("360000") << 360000.0 << "100:00:00" << "100:00:00";
        QTest::newRow("negative") << -5.0 << "0:00" << "00:00";
        QTest::newRow("NaN") << qQNaN() << "--:--" << "--:--";
        QTest::newRow("infinity") << qInf() << "--:--" << "--:--";
        // Converting a double that does not fit the integer type is undefined in C++, so the range
        // must be tested before the cast.
        QTest::newRow("beyond 64 bits") << 1e300 << "--:--" << "--:--";
        // Minus infinity counts as a negative time and not as an unknown one, so a general check
        // for non-finite values must not catch it first.
        QTest::newRow("minus infinity") << -qInf() << "0:00" << "00:00";
    }
    void timeTexts()
    {
        QFETCH(double, seconds);
        QFETCH(QString, duration);
        QFETCH(QString, transcript);
        QCOMPARE(youTubeSourceReader::formatDuration(seconds), duration);
        QCOMPARE(youTubeSourceReader::formatTranscriptTime(seconds), transcript);
    }

    void marks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QList<qsizetype>>("starts");
        QTest::newRow("one character") << "a b a" << "a" << QList<qsizetype>{};
        // The query is trimmed to "an", which is found at 0 and at the start of "ant". With its
        // blanks kept it would match nowhere.
        QTest::newRow("blanks around two letters") << "an ant" << "  an " << QList<qsizetype>{0, 3};
        QTest::newRow("only blanks") << "   " << "    " << QList<qsizetype>{};
        QTest::newRow("capitals") << "Energy and ENERGY" << "energy" << QList<qsizetype>{0, 11};
        QTest::newRow("no diacritic folding") << "café cafe" << "cafe" << QList<qsizetype>{5};
        // After a hit the search goes on behind the whole match. Moving on by one character would
        // also report 1.
        QTest::newRow("never overlapping") << "aaaa" << "aa" << QList<qsizetype>{0, 2};
        // The text here is already joined, so a hit may span the blank; searchLooksInCaptions()
        // expects no hit for the same words in separate captions.
        QTest::newRow("across captions") << "end. Next" << ". Next" << QList<qsizetype>{3};
    }
    void marks()
    {
        QFETCH(QString, text);
        QFETCH(QString, query);
        QFETCH(QList<qsizetype>, starts);
        QList<qsizetype> found;
        for (const auto& [start, length] : youTubeSourceReader::matchRanges(text, query))
            found.append(start);
        QCOMPARE(found, starts);
    }

    // Search looks in single captions: a query across the blank between two finds nothing.
    void searchLooksInCaptions()
    {
        const YouTubeTranscript t = transcriptOf({{0, 2, "first end."}, {3, 4, "Next one"}, {200, 201, "Energy later"}});
        QCOMPARE(youTubeSourceReader::firstMatchingCaption(t, QStringLiteral("end. Next")), std::nullopt);
        // The result is the id of the caption, not a position in the text.
        QCOMPARE(youTubeSourceReader::firstMatchingCaption(t, QStringLiteral(" ENERGY ")), std::optional<qint64>(2));
        QCOMPARE(youTubeSourceReader::firstMatchingCaption(t, QStringLiteral("e")), std::nullopt);
    }

    void annotated_data()
    {
        QTest::addColumn<QList<SourceAnnotation>>("annotations");
        QTest::addColumn<bool>("expected");
        // The paragraph: captions at 12.75 s "Energy flows" and 14 s "through systems".
        QTest::newRow("time within 0.5") << QList<SourceAnnotation>{annotation("x", 12.25)} << true;
        // The time works out to 12.0, exactly 0.75 before the caption at 12.75. These numbers have
        // exact binary forms, so rounding cannot blur the limit.
        QTest::newRow("time exactly 0.75") << QList<SourceAnnotation>{annotation("x", 13.5 - 0.75 - 0.75)} << false;
        QTest::newRow("holds a caption's text, any case")
            << QList<SourceAnnotation>{annotation("we saw ENERGY FLOWS here")} << true;
        QTest::newRow("holds the joined text") << QList<SourceAnnotation>{annotation("Energy flows through systems")} << true;
        // The annotation must hold a whole caption text; lying inside one is not enough.
        QTest::newRow("part of a caption only") << QList<SourceAnnotation>{annotation("Energy")} << false;
        QTest::newRow("colour plays no part")
            << QList<SourceAnnotation>{annotation("through systems", std::nullopt, SourceAnnotationColor::pink)} << true;
        QTest::newRow("none") << QList<SourceAnnotation>{} << false;
    }
    void annotated()
    {
        QFETCH(QList<SourceAnnotation>, annotations);
        QFETCH(bool, expected);
        // Built by hand because line() would cut 12.75 down to 12 and shift the distances the rows
        // rely on.
        Paragraph p{0, {caption(0, 12.75, "Energy flows"), caption(1, 14, "through systems")}};
        QCOMPARE(youTubeSourceReader::paragraphIsAnnotated(p, annotations), expected);
    }

    void exactlyThreeQuartersIsNotByTime()
    {
        // The limit is strict: 13.0 − 12.25 is 0.75 and fails, while 12.2501 leaves 0.7499 and
        // passes. The text "x" does not hold "zzz", so time alone decides.
        Paragraph p{0, {caption(0, 13.0, "zzz")}};
        QVERIFY(!youTubeSourceReader::paragraphIsAnnotated(p, {annotation("x", 12.25)}));
        QVERIFY(youTubeSourceReader::paragraphIsAnnotated(p, {annotation("x", 12.2501)}));
    }

    void selection()
    {
        // The no-break space and the blank after it must shrink to one blank, and the label must
        // lose its outer blanks. The second caption keeps the label "S", which shows that the
        // first one's label is used.
        const QList<Caption> captions{caption(2, 40, "Energy\u00a0 flows", QStringLiteral("  Lecture 1 ")), caption(3, 42, "on")};
        const auto s = youTubeSourceReader::transcriptSelection(captions);
        QVERIFY(s);
        QCOMPARE(s->pageNumber, 1);
        QCOMPARE(s->text, QStringLiteral("Energy flows on"));
        QCOMPARE(s->sectionLabel, QStringLiteral("Lecture 1"));
        QCOMPARE(s->timestamp, 40.0);
        // The range runs from the first caption's start, 2 × 100, to the last one's end, 3 × 100 +
        // 2. It refers to the stored offsets, not to the length of the tidied text.
        QCOMPARE(s->startOffset, 200);
        QCOMPARE(s->endOffset, 302);
        // A single character is too short for a selection; "xy" below is enough.
        QVERIFY(!youTubeSourceReader::transcriptSelection({caption(0, 1, "x")}));
        QVERIFY(!youTubeSourceReader::transcriptSelection({caption(0, 1, "x", QStringLiteral("  "))}).has_value());
        const auto blankLabel = youTubeSourceReader::transcriptSelection({caption(0, 1, "xy", QStringLiteral(" "))});
        // A label of blanks only becomes no label, not an empty one.
        QCOMPARE(blankLabel->sectionLabel, std::nullopt);
        // Longer than 2000: the first 2000 characters, the offsets of the whole paragraph.
        const auto longOne = youTubeSourceReader::transcriptSelection({caption(0, 1, QString(1500, u'a')), caption(1, 2, QString(1500, u'b'))});
        // Joined with a blank the text has 3001 characters, so the cut keeps all of the first
        // caption, the blank and 499 characters of the second.
        QCOMPARE(longOne->text.size(), 2000);
        QCOMPARE(longOne->endOffset, 100 + 1500);
    }

    void watchPage_data()
    {
        QTest::addColumn<QString>("original");
        QTest::addColumn<QString>("storagePath");
        QTest::addColumn<QString>("expected");
        QTest::newRow("web original") << "https://youtu.be/dQw4w9WgXcQ" << "ws/v" << "https://youtu.be/dQw4w9WgXcQ";
        // Only the web address is taken over as it is. For other schemes the address is built from
        // the id behind "youtube-" in the storage path.
        QTest::newRow("script original, id from path")
            << "javascript:alert(1)" << "ws/youtube-dQw4w9WgXcQ" << "https://www.youtube.com/watch?v=dQw4w9WgXcQ";
        // Without an id in the path there is nothing to fall back on, so the result is empty.
        QTest::newRow("file original, no id") << "file:///etc/passwd" << "ws/v" << "";
        QTest::newRow("no original, id from path") << "" << "ws/youtube-dQw4w9WgXcQ"
                                                   << "https://www.youtube.com/watch?v=dQw4w9WgXcQ";
        QTest::newRow("nothing") << "" << "ws/v" << "";
    }
    void watchPage()
    {
        QFETCH(QString, original);
        QFETCH(QString, storagePath);
        QFETCH(QString, expected);
        SourceReaderContent c;
        c.storagePath = storagePath;
        // An empty column leaves originalURL unset, which is not the same as setting it to an
        // empty QUrl.
        if (!original.isEmpty())
            c.originalURL = QUrl(original);
        const YouTubeTranscript t(c);
        // A missing result turns into an empty string, which is what "" in the expected column
        // stands for.
        QCOMPARE(youTubeSourceReader::watchPageURL(c, t).value_or(QUrl()).toString(), expected);
    }
};

TOVAN_TEST(YouTubeSourceReaderRulesTest)

} // namespace youtubereaderrulestest

#include "tst_YouTubeSourceReaderRules.moc"
