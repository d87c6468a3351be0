/*
 * Checks how transcript text turns into captions, segments and paragraphs, and how a video
 * identifier is found from a link or a storage path. The helpers write caption lines and wrap them
 * in a SourceReaderContent; a test builds a YouTubeTranscript from that, or calls one of its
 * static functions, and compares the result. Qt Test runs a slot once per row of the slot with the
 * same name plus _data, so a case is added as a row there. Two tests hold a quick path against a
 * slower reference: the hand-written line reader against a regular expression, and the segment
 * count against the built segments. The tests share no state, so their order does not matter.
 */
#include "TestRegistry.h"

#include "sources/model/YouTubeTranscript.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

namespace youtubetranscripttest {
using namespace tovan;
using Caption = YouTubeTranscript::Caption;

// The defaults give no identifier source: there is no link, and the storage path has no "youtube-"
// part. A test that wants a video identifier must pass one of the two.
SourceReaderContent video(QList<SourceReaderSection> sections, std::optional<QUrl> original = std::nullopt,
                          const QString& storagePath = QStringLiteral("ws/video"))
{
    SourceReaderContent c;
    c.title = QStringLiteral("Lecture");
    c.storagePath = storagePath;
    c.mimeType = QStringLiteral("text/plain");
    c.sections = std::move(sections);
    c.originalURL = std::move(original);
    return c;
}

QString line(const QString& start, const QString& end, const QString& text)
{
    // The three-argument arg() fills the places in one pass, so a "%1" inside the text would stay
    // as it is. The link is the same for every line; times are read from the brackets and after
    // the dash, not from its "t=1".
    return QStringLiteral("- [%1](https://youtu.be/x?t=1) – %2 %3").arg(start, end, text);
}

// Captions with the given starts, each `length` seconds long, with short texts.
QList<Caption> timed(const QList<double>& starts, double length = 3, const QString& text = QStringLiteral("word"))
{
    QList<Caption> out;
    // The size before the append serves as the id, so ids run 0, 1, 2 in list order. The offsets
    // stay 0 because paragraphs(), which takes these captions, is tested on ids, times and text
    // alone.
    for (double s : starts)
        out.append(Caption{qint64(out.size()), s, s + length, text, QStringLiteral("S"), 0, 0});
    return out;
}

// Q_OBJECT in a .cpp file needs the .moc include at the end of the file; without it the class does
// not link.
class YouTubeTranscriptTest : public QObject {
    Q_OBJECT
private slots:
    void captionLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isCaption");
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("end");
        QTest::addColumn<QString>("cleaned");
        QTest::newRow("plain") << line("0:05", "0:09", "Hello there") << true << 5.0 << 9.0 << "Hello there";
        QTest::newRow("bullet dot, em dash") << QStringLiteral("• [1:00](l) — 1:04 Dot bullet") << true << 60.0 << 64.0
                                             << "Dot bullet";
        QTest::newRow("hyphen dash, no blanks around it") << QStringLiteral("- [0:01](l)-0:02 x y") << true << 1.0 << 2.0
                                                          << "x y";
        QTest::newRow("leading and trailing blanks") << QStringLiteral("   - [0:01](l) – 0:02   padded   ") << true << 1.0
                                                     << 2.0 << "padded";
        QTest::newRow("no-break space after the bullet") << QStringLiteral("-\u00a0[0:01](l) – 0:02 nbsp") << true << 1.0
                                                         << 2.0 << "nbsp";
        // The end, 3721 s, lies before the start, 3723 s, and is raised to it, so a caption's
        // length is never negative here.
        QTest::newRow("end before start") << line("1:02:03", "1:02:01", "back") << true << 3723.0 << 3723.0 << "back";
        // Minutes and seconds may pass 59: 1:75 is 60 + 75 = 135 s, and 90:00 is 90 * 60 = 5400 s.
        QTest::newRow("pieces without bound") << line("1:75", "90:00", "long") << true << 135.0 << 5400.0 << "long";
        // Empty pieces between colons are dropped, so 1::05 reads as 1:05 and gives 65 s, not an
        // hour and five seconds.
        QTest::newRow("doubled colon") << line("1::05", "1:06", "double") << true << 65.0 << 66.0 << "double";
        // The order of replacement shows in the last word: "&amp;lt;" first becomes "&lt;" and
        // then "<". Were &amp; replaced last, "&lt;" would be left in the text.
        QTest::newRow("entities, &amp; first") << line("0:01", "0:02", "a &amp; b &quot;q&quot; it&#39;s &amp;lt;x&gt;")
                                               << true << 1.0 << 2.0 << "a & b \"q\" it's <x>";
        QTest::newRow("other entity stays") << line("0:01", "0:02", "&nbsp;x") << true << 1.0 << 2.0 << "&nbsp;x";
        // A time needs two or three pieces. The line has the right shape otherwise, so this row
        // and the next show that a bad time alone rejects the whole line.
        QTest::newRow("one-piece time") << line("75", "80", "bare") << false << 0.0 << 0.0 << "";
        QTest::newRow("four-piece time") << line("1:2:3:4", "1:2:3:5", "four") << false << 0.0 << 0.0 << "";
        QTest::newRow("no link") << QStringLiteral("- [0:01] – 0:02 text") << false << 0.0 << 0.0 << "";
        QTest::newRow("no text") << QStringLiteral("- [0:01](l) – 0:02") << false << 0.0 << 0.0 << "";
        QTest::newRow("no bullet") << QStringLiteral("[0:01](l) – 0:02 text") << false << 0.0 << 0.0 << "";
        QTest::newRow("heading") << QStringLiteral("## Transcript") << false << 0.0 << 0.0 << "";
        // 400 nines go beyond the range of a double (about 1.8e308), and the line is then no
        // caption. Compare hugeStartStaysInLastSegment, where 300 digits still fit.
        QTest::newRow("overflowing digits") << line(QString(400, u'9') + ":00", "0:01", "huge") << false << 0.0 << 0.0 << "";
    }
    void captionLines()
    {
        QFETCH(QString, text);
        QFETCH(bool, isCaption);
        QFETCH(double, start);
        QFETCH(double, end);
        QFETCH(QString, cleaned);
        const YouTubeTranscript t(video({{QStringLiteral("S"), text}}));
        QCOMPARE(t.captions().size(), isCaption ? 1 : 0);
        // The start, end and cleaned columns of a rejected row are only fillers, and first() on an
        // empty list would assert.
        if (!isCaption)
            return;
        const Caption& c = t.captions().first();
        QCOMPARE(c.start, start);
        QCOMPARE(c.end, end);
        QCOMPARE(c.text, cleaned);
        QCOMPARE(c.sectionLabel, QStringLiteral("S"));
    }

    // The caption line is read by hand; it must take exactly the lines, times and text the
    // expression of the caption-line format takes: the rows above, lines near them, and many lines
    // made of the format's own pieces in random order.
    void captionLineReadAsTheExpressionReadsIt()
    {
        // The reference for the format. Unicode properties let \s take blanks such as the no-break
        // space. Group 1 is the start, 3 the end and 4 the text; the lazy group 4 leaves trailing
        // blanks to the final \s*, so the text length must leave them out too.
        const QRegularExpression expression(
            QStringLiteral("^\\s*[-\u2022]\\s+\\[([0-9:]+)\\]\\(([^)]+)\\)\\s*[\u2013\u2014-]\\s*([0-9:]+)\\s+(.+?)\\s*$"),
            QRegularExpression::UseUnicodePropertiesOption);
        // Near misses and odd blanks. U+180E is the awkward one: the expression's \s takes it,
        // while QChar::isSpace() does not, so a reader built on isSpace() alone would differ here.
        QStringList lines{line("0:05", "0:09", "Hello there"), QStringLiteral("• [1:00](l) — 1:04 Dot bullet"),
                          QStringLiteral("- [0:01](l)-0:02 x y"), QStringLiteral("   - [0:01](l) – 0:02   padded   "),
                          QStringLiteral("-\u00a0[0:01](l) – 0:02 nbsp"), QStringLiteral("-\u180e[0:01](l)\u180e–0:02\u180ex\u180e"),
                          QStringLiteral("- [0:01](l) – 0:02"), QStringLiteral("- [0:01](l) – 0:02 \u3000"),
                          QStringLiteral("- [0:01]() – 0:02 x"), QStringLiteral("- [](l) – 0:02 x"),
                          QStringLiteral("- [0:01](a(b)c) – 0:02 x"), QStringLiteral("- [0:01](l) – -0:02 x"),
                          QStringLiteral("-- [0:01](l) – 0:02 x"), QStringLiteral("- [0:01](l) –0:02x"),
                          QStringLiteral("- [0:01](l) – 0:02 \U0001F3AC film \U0001F3AC")};
        // The format's pieces, shuffled: most lines fail somewhere, many only near the end.
        const QStringList pieces{QStringLiteral("- "), QStringLiteral("\u2022"), QStringLiteral(" "), QStringLiteral("\u00a0"),
                                 QStringLiteral("\t"), QStringLiteral("["), QStringLiteral("]"), QStringLiteral("("),
                                 QStringLiteral(")"), QStringLiteral("0"), QStringLiteral("1:2"), QStringLiteral(":"),
                                 QStringLiteral("\u2013"), QStringLiteral("\u2014"), QStringLiteral("-"), QStringLiteral("x"),
                                 QStringLiteral("&amp;"), QStringLiteral("\u180e"), QStringLiteral("- [0:01](l) – 0:02 ")};
        // The fixed seed yields the same lines on each run, so a line that fails can be
        // reproduced. Changing the seed or the list of pieces changes all the random lines.
        QRandomGenerator random(84);
        for (int n = 0; n < 20000; ++n) {
            // Every third line gets a head start with the bullet and the bracket, so that more
            // lines get past the first checks.
            QString made = n % 3 == 0 ? QStringLiteral("- [") : QString();
            // bounded(14) gives 0 to 13, so a line has 1 to 14 pieces after its optional start.
            const int count = 1 + int(random.bounded(14));
            for (int k = 0; k < count; ++k)
                made += pieces.at(random.bounded(int(pieces.size())));
            lines.append(made);
        }
        int matched = 0;
        for (const QString& text : std::as_const(lines)) {
            const QRegularExpressionMatch expected = expression.match(text);
            // A text of blanks only matches the expression, and cleans to nothing: no caption either way.
            const bool visible = expected.hasMatch()
                && std::any_of(expected.capturedView(4).begin(), expected.capturedView(4).end(),
                               [](QChar c) { return !c.isSpace() && c != u'\u180e'; });
            const auto read = YouTubeTranscript::matchCaptionLine(text);
            // The message is the line itself, as it is the only way to tell which of some 20,000
            // lines was read differently.
            QVERIFY2(read.has_value() == visible, qPrintable(text));
            if (!read)
                continue;
            ++matched;
            QCOMPARE(read->start, expected.capturedView(1));
            QCOMPARE(read->end, expected.capturedView(3));
            // Positions are UTF-16 units from the start of the line, as capturedStart() counts
            // them, before any entity is replaced.
            QCOMPARE(read->textStart, expected.capturedStart(4));
            QCOMPARE(read->textLength, expected.capturedLength(4));
        }
        QVERIFY(matched > 100); // the random lines reach the end of the format often enough
    }

    // The reader bar and the preview count segments without building the transcript.
    void segmentCountAsBuilt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("window");
        QTest::newRow("none") << QStringLiteral("## Notes only\nno captions") << 180.0;
        // With windows of 180 s the starts 5, 190 and 540 fall in windows 0, 1 and 3. Window 2
        // holds nothing and must not be counted.
        QTest::newRow("three windows, one empty between")
            << line("0:05", "0:09", "a") + u'\n' + line("3:10", "3:12", "b") + u'\n' + line("9:00", "9:01", "c") << 180.0;
        // Were the blank line at 240 s counted, it would add window 1 and make the count one too
        // high.
        QTest::newRow("blank texts are no captions") << line("0:05", "0:09", "a") + u'\n' + line("4:00", "4:01", "\u3000")
                                                     << 180.0;
        QTest::newRow("short window counts as 60") << line("0:05", "0:09", "a") + u'\n' + line("1:05", "1:09", "b")
                                                   << 10.0;
        // Starts 540, 5 and 550 fall in windows 3, 0 and 3. A count that only compared each
        // caption with the one before it would find three segments instead of two.
        QTest::newRow("out of order") << line("9:00", "9:01", "c") + u'\n' + line("0:05", "0:09", "a") + u'\n'
                                             + line("9:10", "9:12", "d")
                                      << 180.0;
    }
    void segmentCountAsBuilt()
    {
        QFETCH(QString, text);
        QFETCH(double, window);
        // The second section puts a caption at 1200 s in every row, so counting must go on over
        // sections and even the "none" row has one segment.
        const SourceReaderContent content = video({{QStringLiteral("S"), text}, {QStringLiteral("T"), line("20:00", "20:01", "t")}});
        QCOMPARE(YouTubeTranscript::segmentCount(content, window), YouTubeTranscript(content, window).segments().size());
    }

    // Offsets are UTF-16 positions of the raw text (entities included) inside the section text,
    // across lines of any terminator; ids run on over sections; an empty text gives up its id.
    void offsetsAndIds()
    {
        // One text mixes \r\n, U+2028 and \r as line ends, has a wide character before the first
        // caption, and holds a middle caption whose text is only blanks.
        const QString first = QStringLiteral("Intro \U0001F3AC heading\r\n") + line("0:05", "0:09", "Tom &amp; Jerry ")
                              + QStringLiteral("\u2028") + line("0:10", "0:11", "   ") + QStringLiteral("\r")
                              + line("0:12", "0:13", "next");
        const QString second = line("0:20", "0:21", "other section");
        const YouTubeTranscript t(video({{QStringLiteral("One"), first}, {QStringLiteral("Two"), second}}));
        QCOMPARE(t.captions().size(), 3);
        const Caption& a = t.captions()[0];
        QCOMPARE(a.id, 0);
        QCOMPARE(a.text, QStringLiteral("Tom & Jerry"));
        // The offsets span the 15 units of the raw text, while the cleaned text has 11. Code that
        // marks a caption in the section must use the offsets, not the length of the text. The
        // trailing blank is outside the span.
        QCOMPARE(first.mid(a.startOffset, a.endOffset - a.startOffset), QStringLiteral("Tom &amp; Jerry"));
        // The emoji before it counts two units.
        QCOMPARE(a.startOffset, first.indexOf(QStringLiteral("Tom")));
        // The blank caption at 0:10 takes no number, so the next one follows with 1 and ids stay
        // without gaps.
        QCOMPARE(t.captions()[1].id, 1);
        QCOMPARE(t.captions()[1].text, QStringLiteral("next"));
        QCOMPARE(first.mid(t.captions()[1].startOffset, 4), QStringLiteral("next"));
        QCOMPARE(t.captions()[2].id, 2);
        QCOMPARE(t.captions()[2].sectionLabel, QStringLiteral("Two"));
        // Offsets start again at 0 in each section's text, unlike the ids, which run on.
        QCOMPARE(second.mid(t.captions()[2].startOffset, t.captions()[2].endOffset - t.captions()[2].startOffset),
                 QStringLiteral("other section"));
    }

    void segments_data()
    {
        QTest::addColumn<QList<double>>("starts");
        QTest::addColumn<double>("window");
        QTest::addColumn<QList<QList<qint64>>>("expected"); // caption ids per segment
        // Starts 0 and 170 share window 0, 190 is in window 1 and 600 in window 3. Segment ids are
        // still 1, 2, 3, because they number the segments and not the windows.
        QTest::newRow("empty window leaves no gap")
            << QList<double>{0, 170, 190, 600} << 180.0 << QList<QList<qint64>>{{0, 1}, {2}, {3}};
        // The window has a floor of 60 s: 0 and 59 stay together and 61 opens the next. With a
        // true 30 s window these would be three segments.
        QTest::newRow("30 s counts as 60") << QList<double>{0, 59, 61} << 30.0 << QList<QList<qint64>>{{0, 1}, {2}};
        // NaN compares false with everything, so a plain "less than 60" check would let it
        // through; it must end at the floor as well.
        QTest::newRow("NaN counts as 60") << QList<double>{0, 59, 61} << qQNaN() << QList<QList<qint64>>{{0, 1}, {2}};
        // Windows are 2, 0, 2, 0. The segment of 400 s comes first because it was met first, and
        // 420 s joins it although another segment was opened between them.
        QTest::newRow("first met order, not sorted")
            << QList<double>{400, 10, 420, 20} << 180.0 << QList<QList<qint64>>{{0, 2}, {1, 3}};
    }
    void segments()
    {
        QFETCH(QList<double>, starts);
        QFETCH(double, window);
        QFETCH(QList<QList<qint64>>, expected);
        QString text;
        // Seconds are not padded, so 61 becomes "1:1", which reads as 61 s all the same. The end
        // of 99:00 lies after every start used in the rows.
        for (double s : starts)
            text += line(QStringLiteral("%1:%2").arg(qint64(s) / 60).arg(qint64(s) % 60), QStringLiteral("99:00"), "x") + u'\n';
        const YouTubeTranscript t(video({{QStringLiteral("S"), text}}), window);
        QCOMPARE(t.segments().size(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            // Segment ids start at 1, caption ids at 0.
            QCOMPARE(t.segments()[i].id, i + 1);
            QList<qint64> ids;
            for (const Caption& c : t.segments()[i].captions)
                ids.append(c.id);
            QCOMPARE(ids, expected[i]);
        }
    }

    // A start far beyond any 64-bit window key still lands in a segment instead of wrapping.
    void hugeStartStaysInLastSegment()
    {
        const QString huge = QString(300, u'9');
        // The two huge starts differ tenfold, yet both must land in the same last segment. Casting
        // such a quotient to an integer without a limit is undefined in C++, so the window key has
        // to be capped first.
        const YouTubeTranscript t(video({{QStringLiteral("S"), line("0:01", "0:02", "a") + u'\n'
                                                                  + line(huge + ":00", huge + ":01", "b") + u'\n'
                                                                  + line(huge + "0:00", "0:01", "c")}}));
        QCOMPARE(t.captions().size(), 3);
        QCOMPARE(t.segments().size(), 2);
        QCOMPARE(t.segments()[1].captions.size(), 2);
        QCOMPARE(t.segmentID(2), 2);
    }

    void paragraphs_data()
    {
        QTest::addColumn<QList<Caption>>("captions");
        QTest::addColumn<QList<qint64>>("firstIDs");
        // Captions last 3 s and follow without silence. The one at 21 s stays although it ends at
        // 24 s, since starts are compared; the one at 24 s is at least 23 s from the first start
        // and opens a new paragraph, whose span is then measured from 24 s.
        QTest::newRow("23 s from the first start")
            << timed({0, 3, 6, 9, 12, 15, 18, 21, 24, 27, 30}) << QList<qint64>{0, 8};
        QList<Caption> gap = timed({0, 10.5});
        // The first caption ends at 3 s and the next starts at 10.5 s. The row below leaves
        // exactly 7 s, which does not split: the silence must be longer than that.
        QTest::newRow("7.5 s silence") << gap << QList<qint64>{0, 1};
        QTest::newRow("exactly 7 s silence") << timed({0, 10}) << QList<qint64>{0};
        QTest::newRow("empty") << QList<Caption>{} << QList<qint64>{};
        // 170 + 1 + 170 = 341: the second closes the first.
        QTest::newRow("would reach 341") << timed({0, 1}, 1, QString(170, u'a')) << QList<qint64>{0, 1};
        // 169 + 1 + 169 = 339, where the 1 is the blank that joins two captions.
        QTest::newRow("stays below 341") << timed({0, 1}, 1, QString(169, u'a')) << QList<qint64>{0};
        QList<Caption> alone = timed({0, 1, 2}, 1, QStringLiteral("ab"));
        alone[1].text = QString(341, u'z');
        // A caption that reaches the limit by itself is kept whole in its own paragraph. Its short
        // neighbours cannot join it either, as 2 + 1 + 341 is past the limit.
        QTest::newRow("341 alone") << alone << QList<qint64>{0, 1, 2};
        // Graphemes, not code units: 120 flags are 240 units but 120 characters.
        QList<Caption> flags = timed({0, 1}, 1, QString());
        for (Caption& c : flags)
            for (int i = 0; i < 120; ++i)
                c.text += QStringLiteral("\U0001F1EB\U0001F1F7");
        // 120 + 1 + 120 = 241 characters stay below 341. A flag is made of two code points, so
        // counting those would give 240 + 1 + 240 = 481 and split the pair.
        QTest::newRow("grapheme lengths") << flags << QList<qint64>{0};
    }
    void paragraphs()
    {
        QFETCH(QList<Caption>, captions);
        QFETCH(QList<qint64>, firstIDs);
        QList<qint64> ids;
        for (const auto& p : YouTubeTranscript::paragraphs(captions)) {
            ids.append(p.id);
            QCOMPARE(p.id, p.captions.first().id);
        }
        QCOMPARE(ids, firstIDs);
    }

    void paragraphLookups()
    {
        QString text;
        // "0:200" reads as 200 s, since seconds have no upper bound. The silence before 40 s
        // splits the first three captions into two paragraphs, and the one at 200 s makes the
        // third.
        for (int s : {0, 3, 40, 200})
            text += line(QStringLiteral("0:%1").arg(s), QStringLiteral("0:%1").arg(s + 2), QStringLiteral("c%1").arg(s)) + u'\n';
        const YouTubeTranscript t(video({{QStringLiteral("S"), text}}));
        QCOMPARE(t.allParagraphs().size(), 3);
        // The lookup takes the id of any caption in the paragraph, not only the first: caption 1
        // is found in the paragraph with id 0.
        QCOMPARE(t.paragraph(1)->id, 0);
        QCOMPARE(t.paragraph(1)->text(), QStringLiteral("c0 c3"));
        QCOMPARE(t.paragraph(3)->id, 3);
        QCOMPARE(t.segmentID(3), 2);
        // Unknown ids give an empty result, so callers must test it before they dereference it.
        QVERIFY(!t.segmentID(9));
        QVERIFY(!t.paragraph(9));
    }

    void identifiers_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("storagePath");
        QTest::addColumn<QString>("expected"); // empty: none
        // An identifier has eleven characters. Rows with a link mostly leave the storage path
        // empty, so that the path cannot supply what the link should.
        const QString id = QStringLiteral("dQw4w9WgXcQ");
        QTest::newRow("short link with query") << "https://youtu.be/dQw4w9WgXcQ?t=42" << "" << id;
        QTest::newRow("short link, no component") << "https://youtu.be/" << "" << "";
        QTest::newRow("watch") << "https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=1" << "" << id;
        QTest::newRow("mobile watch") << "https://m.youtube.com/watch?v=dQw4w9WgXcQ" << "" << id;
        QTest::newRow("music watch") << "https://music.youtube.com/watch?v=dQw4w9WgXcQ" << "" << id;
        QTest::newRow("host in capitals") << "https://WWW.YouTube.com/watch?v=dQw4w9WgXcQ" << "" << id;
        QTest::newRow("embed") << "https://www.youtube.com/embed/dQw4w9WgXcQ" << "" << id;
        QTest::newRow("shorts") << "https://youtube.com/shorts/dQw4w9WgXcQ" << "" << id;
        QTest::newRow("live") << "https://youtube.com/live/dQw4w9WgXcQ?feature=share" << "" << id;
        QTest::newRow("other first component") << "https://youtube.com/channel/dQw4w9WgXcQ" << "" << "";
        // The ten characters in the link are refused, and the search goes on to the storage path
        // instead of giving up.
        QTest::newRow("ten characters, then storage path")
            << "https://www.youtube.com/watch?v=dQw4w9WgXc" << "ws/abc-youtube-dQw4w9WgXcQ.txt" << id;
        QTest::newRow("foreign host") << "https://vimeo.com/watch?v=dQw4w9WgXcQ" << "" << "";
        // The host ends in the text "youtube.com" but is a different domain, so a bare suffix
        // check would wrongly accept it.
        QTest::newRow("lookalike host") << "https://notyoutube.com/watch?v=dQw4w9WgXcQ" << "" << "";
        // %3C decodes to "<", which makes eleven characters in all; the length is right and only
        // the character set rejects it.
        QTest::newRow("invalid characters") << "https://youtu.be/dQw4w9WgX%3CQ" << "" << "";
        QTest::newRow("only the last path component counts")
            << "" << "youtube-dQw4w9WgXcQ/file.txt" << "";
        QTest::newRow("storage path, no link") << "" << "ws/2024-youtube-abcdefghijk" << "abcdefghijk";
        QTest::newRow("storage path, too short") << "" << "ws/youtube-abc" << "";
    }
    void identifiers()
    {
        QFETCH(QString, url);
        QFETCH(QString, storagePath);
        QFETCH(QString, expected);
        // An empty url column stands for no link at all, not for an empty QUrl.
        const SourceReaderContent c = video({}, url.isEmpty() ? std::nullopt : std::optional<QUrl>(QUrl(url)), storagePath);
        const std::optional<QString> id = YouTubeTranscript::videoIdentifier(c);
        QCOMPARE(id.value_or(QString()), expected);
        // The constructor must find the same identifier as the static function, even with no
        // sections to read.
        QCOMPARE(YouTubeTranscript(c).videoID(), id);
    }

    void timestamps_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("seconds"); // -1: invalid
        QTest::newRow("m:s") << "0:05" << 5.0;
        QTest::newRow("h:m:s") << "1:02:03" << 3723.0;
        QTest::newRow("leading colon") << ":1:05" << 65.0;
        QTest::newRow("one piece") << "75" << -1.0;
        QTest::newRow("four pieces") << "1:2:3:4" << -1.0;
        QTest::newRow("only colons") << "::" << -1.0;
    }
    void timestamps()
    {
        QFETCH(QString, text);
        QFETCH(double, seconds);
        const std::optional<double> value = YouTubeTranscript::seconds(text);
        // -1 can stand for "invalid" because times are made of digits and colons and cannot be
        // negative.
        QCOMPARE(value.value_or(-1), seconds);
    }

    void noCaptionsKeepsIdentifier()
    {
        const YouTubeTranscript t(video({{QStringLiteral("S"), QStringLiteral("no captions here")}},
                                        QUrl(QStringLiteral("https://youtu.be/dQw4w9WgXcQ"))));
        QVERIFY(t.captions().isEmpty());
        QVERIFY(t.segments().isEmpty());
        QCOMPARE(t.videoID(), QStringLiteral("dQw4w9WgXcQ"));
    }
};

TOVAN_TEST(YouTubeTranscriptTest)

} // namespace youtubetranscripttest

#include "tst_YouTubeTranscript.moc"
