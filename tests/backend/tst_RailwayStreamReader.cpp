/*
 * Checks, without a network, the two steps that turn an answer's bytes into events.
 * RailwayStreamLineReader is fed the same bytes cut in many ways and must give the same lines each
 * time; it is fed read by read and then finished once, which releases a last line without a
 * terminator. RailwayStreamDecoder takes such lines one by one and remembers the event name until
 * a data line uses it. A further group decodes delta payloads both by the quick path and through a
 * JSON document and demands the same outcome from both.
 */
#include "StreamTestSupport.h"
#include "TestJson.h"
#include "TestRegistry.h"

#include "backend/RailwayClientError.h"
#include "backend/RailwayStreamDecoder.h"
#include "backend/RailwayStreamLineReader.h"

#include <QTest>

using namespace tovan;
using namespace tovan::test;

namespace {

// Feeds `chunks` and returns the lines joined with "|".
QString linesOf(const QByteArrayList& chunks)
{
    // The reader keeps an unfinished line between calls of feed(), so one reader serves all the
    // chunks, and each call of this helper starts with a new one.
    RailwayStreamLineReader reader;
    QStringList lines;
    // The callback returns true to go on with the next line. The view is turned into a QString at
    // once, so nothing here depends on how long its bytes stay valid.
    auto onLine = [&](QByteArrayView line) {
        lines.append(QString::fromUtf8(line));
        return true;
    };
    for (const QByteArray& chunk : chunks)
        reader.feed(chunk, onLine);
    // Hands over what is left after the last terminator. Without it, "a\nb" would give only "a".
    reader.finish(onLine);
    return lines.join(u'|');
}

// Cuts the text into consecutive pieces, the last one possibly shorter: 7 bytes by 3 give 3, 3 and
// 1. The size must be above zero, or a non-empty text would keep the loop running.
QByteArrayList pieces(const QByteArray& text, int size)
{
    QByteArrayList out;
    for (qsizetype i = 0; i < text.size(); i += size)
        out.append(text.mid(i, size));
    return out;
}

// The events the lines give, then "end" or the error that stops them.
QString decodeLines(const QByteArrayList& lines)
{
    // One decoder for all the lines of a row, because the event name from one line applies to a
    // later one. A new one for each call keeps a name left over from reaching the next row.
    RailwayStreamDecoder decoder;
    QStringList out;
    try {
        // Lines that only change the decoder's state, or that are ignored, return no event and
        // leave no trace in the text. An exception ends the loop, so the lines after it are not
        // fed and "end" is not added.
        for (const QByteArray& line : lines)
            if (auto e = decoder.handleLine(line))
                out.append(describeEvent(*e));
        out.append(QStringLiteral("end"));
    } catch (const RailwayClientError& e) {
        if (e.errorCase() == RailwayClientError::Case::server)
            out.append(QStringLiteral("server(%1|%2|%3)").arg(e.code(), e.serverMessage(), e.retryable() ? "true" : "false"));
        else
            out.append(RailwayClientError::caseName(e.errorCase()));
    } catch (const DecodingError&) {
        out.append(QStringLiteral("decodingError"));
    }
    // Joined with a space, which also occurs inside texts: a delta of " a  b " followed by the end
    // reads "delta: a  b  end".
    return out.join(u' ');
}

// One payload decoded under the delta name: the event, or what was thrown, with every detail.
template <typename Decode> QString streamReaderOutcome(Decode&& decode)
{
    // Runs the passed decoding and turns an event, no event or a thrown error into one comparable
    // string, so that two ways of decoding can be held against each other.
    try {
        const std::optional<CanvasStreamEvent> event = decode();
        if (!event)
            return QStringLiteral("no event");
        const auto* delta = event->as<CanvasStreamEvent::Delta>();
        // The question id is included because describeEvent() writes only the text of a delta, and
        // a wrong id would then go unnoticed. Passing both values in one arg() call also keeps a
        // "%2" inside the first from being replaced by the second.
        return delta ? QStringLiteral("delta(%1|%2)").arg(delta->questionID.toString(QUuid::WithoutBraces), delta->text)
                     : describeEvent(*event);
    } catch (const RailwayClientError& e) {
        return RailwayClientError::caseName(e.errorCase());
    } catch (const DecodingError& e) {
        // Indexed by the numeric value of the error's kind, so the order of these names has to
        // follow the order of the enumerators. A kind added beyond the fourth would read past the
        // array.
        const char* const kinds[] = {"dataCorrupted", "keyNotFound", "valueNotFound", "typeMismatch"};
        // The key path stands between colons, so a refusal of the whole payload, which has no
        // path, starts with "decodingError:dataCorrupted::" and one at a member with, for example,
        // "decodingError:typeMismatch:text:".
        return QStringLiteral("decodingError:%1:%2: %3").arg(QLatin1String(kinds[int(e.kind())]), e.keyPath(), e.description());
    }
}

} // namespace

// Readers and decoders keep state between calls, so each test or helper that needs one makes its
// own.
class RailwayStreamReaderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row is a list of reads and the lines expected from them together, joined with "|".
    // Where the last read has no terminator, the last line comes from finish().
    void lines_data()
    {
        QTest::addColumn<QByteArrayList>("chunks");
        QTest::addColumn<QString>("expected");
        QTest::newRow("LF") << QByteArrayList{"a\nb\n"} << "a|b";
        QTest::newRow("CR") << QByteArrayList{"a\rb\r"} << "a|b";
        QTest::newRow("CRLF") << QByteArrayList{"a\r\nb\r\n"} << "a|b";
        QTest::newRow("mixed") << QByteArrayList{"a\nb\rc\r\nd"} << "a|b|c|d";
        // The bytes are LF, CR LF and CR: three line ends, hence three empty lines, which show as
        // two bars with nothing around them.
        QTest::newRow("empty lines") << QByteArrayList{"\n\r\n\r"} << "||";
        // The LF at the start of the second read belongs to the CR before it. If the reader forgot
        // that CR between reads, an empty line would appear and give "a||b".
        QTest::newRow("CR LF split across reads") << QByteArrayList{"a\r", "\nb\n"} << "a|b";
        QTest::newRow("CR then another line") << QByteArrayList{"a\r", "b\n"} << "a|b";
        // Only an LF is swallowed after a CR. The second CR is a line end of its own and gives an
        // empty line.
        QTest::newRow("CR then CR") << QByteArrayList{"a\r", "\rb"} << "a||b";
        // Just one LF is taken as the rest of the CR LF pair. The next one ends an empty line,
        // which is the nothing after the bar.
        QTest::newRow("CR at end of a read, LF alone in the next") << QByteArrayList{"a\r", "\n", "\n"} << "a|";
        QTest::newRow("line across reads") << QByteArrayList{"da", "ta: x", "yz\n"} << "data: xyz";
        QTest::newRow("last line without terminator") << QByteArrayList{"a\nb"} << "a|b";
        // A read without bytes must neither end the pending line nor lose it.
        QTest::newRow("empty reads") << QByteArrayList{"", "a", "", "\n"} << "a";
        // The two bytes of "é" come in different reads. The reader joins bytes and not characters,
        // and text is made only from the whole line.
        QTest::newRow("UTF-8 split inside a character") << QByteArrayList{"caf\xc3", "\xa9\n"} << QString::fromUtf8("café");
        // The pair counts only in the order CR LF. In reverse, the LF ends "a" and the CR ends an
        // empty line.
        QTest::newRow("LF CR is two terminators") << QByteArrayList{"a\n\rb"} << "a||b";
        // Holds all three kinds of line end and a blank line, seen as "||" in the expected text.
        // The rows below cut it into pieces of different sizes and expect the same seven lines.
        const QByteArray mixed = "event: x\r\ndata: {\"a\":1}\r\n\r\n:comment\rid: 7\nevent: y\r\ndata: 2\n";
        const QString mixedLines = "event: x|data: {\"a\":1}||:comment|id: 7|event: y|data: 2";
        QTest::newRow("byte by byte") << pieces(mixed, 1) << mixedLines;
        QTest::newRow("pairs of bytes") << pieces(mixed, 2) << mixedLines;
        QTest::newRow("three bytes") << pieces(mixed, 3) << mixedLines;
        QTest::newRow("whole") << QByteArrayList{mixed} << mixedLines;
    }
    void lines()
    {
        QFETCH(QByteArrayList, chunks);
        QFETCH(QString, expected);
        QCOMPARE(linesOf(chunks), expected);
    }

    // Lines of every length up to 70 bytes, so that terminators fall at every place of the blocks
    // the reader scans at once, cut into two reads at every point and into reads of sizes around
    // those blocks: always the lines of the whole.
    void everySplitGivesTheLinesOfTheWhole_data()
    {
        QTest::addColumn<QByteArray>("text");
        const char* const terminators[] = {"\n", "\r\n", "\r"};
        for (int kind = 0; kind < 3; ++kind) {
            QByteArray text;
            // The terminator index shifts with the row, so over the three rows each length meets
            // each terminator. Length 5 ends with CR in row 0, LF in row 1 and CR LF in row 2. The
            // fill letter changes with the length, which makes neighbouring lines differ.
            for (int length = 0; length <= 70; ++length)
                text += QByteArray(length, char('a' + length % 26)) + terminators[(kind + length) % 3];
            QTest::addRow("terminators from %d", kind) << text;
        }
        // The terminators set below divide the 200 bytes into lines of 37, 61, 30 and 68 bytes,
        // the last one open at the end.
        QByteArray longLine(200, 'x');
        longLine[37] = '\r';
        longLine[38] = '\n';
        longLine[100] = '\n';
        longLine[131] = '\r';
        QTest::newRow("long lines, no terminator at the end") << longLine;
        // Read from left to right, with CR LF taken as one, these 15 bytes are 11 line ends and so
        // 11 empty lines. A pair torn apart or joined wrongly changes that count.
        QTest::newRow("only terminators") << QByteArray("\n\r\n\r\r\n\n\n\r\r\r\n\r\n\n");
    }
    void everySplitGivesTheLinesOfTheWhole()
    {
        QFETCH(QByteArray, text);
        // The result of a single read is the reference for all the cuts. That alone would only
        // prove the reader consistent with itself, so the reference is checked against a separate
        // split at the end.
        const QString whole = linesOf({text});
        // Starts at 1 and stops before the size, so both reads hold at least one byte. The failing
        // position is printed.
        for (qsizetype at = 1; at < text.size(); ++at)
            QVERIFY2(linesOf({text.left(at), text.mid(at)}) == whole, qPrintable(QString::number(at)));
        for (int size : {15, 16, 17, 31, 32, 33, 47})
            QVERIFY2(linesOf(pieces(text, size)) == whole, qPrintable(QString::number(size)));
        // The whole split at the terminators by hand.
        QByteArray line;
        QStringList lines;
        for (qsizetype i = 0; i < text.size(); ++i) {
            // Either character ends the line, even an empty one, so two terminators in a row add
            // an empty entry.
            if (text[i] == '\n' || text[i] == '\r') {
                lines.append(QString::fromUtf8(line));
                line.clear();
                // An LF right after a CR is skipped as part of the same line end, the rule the
                // reader has to follow across reads as well.
                if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                    ++i;
            } else {
                line += text[i];
            }
        }
        // Only a non-empty rest is added. A text that ends with a terminator therefore gets no
        // extra empty line, as with finish().
        if (!line.isEmpty())
            lines.append(QString::fromUtf8(line));
        QCOMPARE(whole, lines.join(u'|'));
    }

    // The rows stand on both sides of the border: a line of exactly maximumLineBytes passes, one
    // byte more does not, whether it comes in one read or in several.
    void aLineIsHeldToItsMaximum_data()
    {
        QTest::addColumn<qsizetype>("length");
        QTest::addColumn<int>("pieces");
        QTest::addColumn<bool>("accepted");
        const qsizetype most = RailwayStreamLineReader::maximumLineBytes;
        QTest::newRow("at the maximum, one read") << most << 1 << true;
        QTest::newRow("at the maximum, many reads") << most << 7 << true;
        QTest::newRow("one byte more, one read") << most + 1 << 1 << false;
        QTest::newRow("one byte more, many reads") << most + 1 << 7 << false;
    }
    void aLineIsHeldToItsMaximum()
    {
        QFETCH(qsizetype, length);
        QFETCH(int, pieces);
        QFETCH(bool, accepted);
        // The terminator is not part of the line's length. The short line after it shows that the
        // reader goes on normally after a line at the maximum.
        const QByteArray bytes = QByteArray(length, 'x') + "\nnext\n";
        RailwayStreamLineReader reader;
        QList<qsizetype> lines;
        // Rounds up so that the loop needs no more reads than the row asks for. With 12 bytes and
        // 7 pieces the step is 2, which makes 6 reads; with 1 piece the step exceeds the size and
        // a single read takes everything.
        const qsizetype step = bytes.size() / pieces + 1;
        bool go = true;
        // Stops at the first refusal. The length is cut to what remains, because sliced() requires
        // a range inside the view.
        for (qsizetype at = 0; go && at < bytes.size(); at += step)
            go = reader.feed(QByteArrayView(bytes).sliced(at, std::min(step, bytes.size() - at)), [&](QByteArrayView line) {
                lines.append(line.size());
                return true;
            });
        QCOMPARE(go, accepted);
        // feed() also returns false when the callback stops it, so overflowed() is what names the
        // reason.
        QCOMPARE(reader.overflowed(), !accepted);
        // After an overflow the list must be empty: the long line is not passed on, not even in
        // part, and "next" is not reached. Otherwise both lines arrive, the second with its 4
        // bytes.
        QCOMPARE(lines, accepted ? (QList<qsizetype>{length, 4}) : QList<qsizetype>{});
        // What the reader holds stays within the maximum even when the line was refused, so its
        // memory use is bounded.
        QVERIFY(reader.pendingSize() <= RailwayStreamLineReader::maximumLineBytes);
        // Nothing more is read once the line was too long.
        if (!accepted)
            QVERIFY(!reader.feed("more\n", [](QByteArrayView) { return true; }));
    }

    // The callback returns true for "a" and false for "b". The line that it refuses has already
    // been delivered, "c" is not, and feed() reports the stop by returning false.
    void stoppingDropsTheRest()
    {
        RailwayStreamLineReader reader;
        QStringList seen;
        const bool go = reader.feed("a\nb\nc\n", [&](QByteArrayView line) {
            seen.append(QString::fromUtf8(line));
            return seen.size() < 2;
        });
        QVERIFY(!go);
        QCOMPARE(seen, (QStringList{"a", "b"}));
    }

    void decode_data()
    {
        QTest::addColumn<QByteArrayList>("lines");
        QTest::addColumn<QString>("expected");
        // The two spaces inside the text show that white space within the payload is left as it
        // is.
        const QByteArray delta = "data: " + deltaJson("Hello, world  again");
        QTest::newRow("delta") << QByteArrayList{"event: canvas.answer.delta", delta} << "delta:Hello, world  again end";
        QTest::newRow("name right after colon") << QByteArrayList{"event:canvas.answer.delta", delta}
                                                << "delta:Hello, world  again end";
        QTest::newRow("name with spaces and tab") << QByteArrayList{"event:   canvas.answer.delta\t", delta}
                                                  << "delta:Hello, world  again end";
        // White space around the JSON is removed, but the text's own outer spaces stay. In the
        // expected string, one of the two spaces before "end" belongs to the text and the other to
        // the join.
        QTest::newRow("payload trimmed around, kept inside")
            << QByteArrayList{"event: canvas.answer.delta", "data:  \t" + deltaJson(" a  b ") + " \t"} << "delta: a  b  end";
        // U+00A0 stands before the payload and U+2003 after it. JSON does not allow either as
        // white space, so without the trimming this would be a decodingError.
        QTest::newRow("payload with non-breaking spaces around")
            << QByteArrayList{"event: canvas.answer.delta", "data:\xc2\xa0" + deltaJson("x") + "\xe2\x80\x83"}
            << "delta:x end";
        // A data line without a name before it gives no event. It is no error either, as long as
        // its header is valid.
        QTest::newRow("data without event line") << QByteArrayList{delta} << "end";
        // A later event line replaces the name before it; the names do not queue up.
        QTest::newRow("second event name applies")
            << QByteArrayList{"event: canvas.answer.followups", "event: canvas.answer.delta", delta}
            << "delta:Hello, world  again end";
        // The first data line uses the name up, so the second has none and gives nothing.
        QTest::newRow("name applies to first data line only")
            << QByteArrayList{"event: canvas.answer.delta", delta, delta} << "delta:Hello, world  again end";
        // The header is checked even on a data line that has no name and could not give an event,
        // so a missing contract is still refused.
        QTest::newRow("second data line still needs a header")
            << QByteArrayList{"event: canvas.answer.delta", delta, "data: {\"schemaVersion\":1}"}
            << "delta:Hello, world  again unsupportedQuestionAnswerContract";
        // The blank line matters most here: in the event stream standard it ends an event and
        // resets the name, but this decoder acts on the data line itself and keeps the name until
        // then.
        QTest::newRow("blank, comment, id and retry keep the name")
            << QByteArrayList{"event: canvas.answer.delta", "", ": keep-alive", "id: 42", "retry: 1000", delta}
            << "delta:Hello, world  again end";
        // Field names are matched by case. If "DATA: {}" were read as data, its missing header
        // would raise an error and the delta would not appear.
        QTest::newRow("upper-case prefixes skipped")
            << QByteArrayList{"Event: canvas.answer.delta", "DATA: {}", "event: canvas.answer.delta", delta}
            << "delta:Hello, world  again end";
        // A field name has to start the line. Read as data, "{}" or "x" would have thrown, so the
        // delta at the end shows that both lines were skipped.
        QTest::newRow("leading white space skipped")
            << QByteArrayList{"event: canvas.answer.delta", " data: {}", "\tdata: x", delta} << "delta:Hello, world  again end";
        QTest::newRow("name with non-breaking spaces around")
            << QByteArrayList{"event:\xc2\xa0" "canvas.answer.delta" "\xe2\x80\x83", delta} << "delta:Hello, world  again end";
        // The name must match as a whole; this row and the next rule out a comparison by prefix
        // from either side.
        QTest::newRow("name longer than a known one gives no event")
            << QByteArrayList{"event: canvas.answer.delta.extra", delta} << "end";
        QTest::newRow("name cut short gives no event") << QByteArrayList{"event: canvas.answer.delt", delta} << "end";
        QTest::newRow("name with a byte that is not UTF-8 gives no event")
            << QByteArrayList{"event: canvas.answer.delta\xff", delta} << "end";
        // The unknown name is used up by the first data line without an event. The second pair, in
        // the right case, shows that the decoder goes on.
        QTest::newRow("name in other case gives no event")
            << QByteArrayList{"event: Canvas.Answer.Delta", delta, "event: canvas.answer.delta", delta}
            << "delta:Hello, world  again end";
        QTest::newRow("bare word") << QByteArrayList{"event: canvas.answer.delta", "data: hello"} << "decodingError";
        QTest::newRow("array payload") << QByteArrayList{"data: [1]"} << "decodingError";
        // An empty payload is not skipped like an empty line: it is no JSON value and is refused.
        QTest::newRow("empty payload") << QByteArrayList{"event: canvas.answer.delta", "data:"} << "decodingError";
        // A header member of the wrong type is a decodingError. A member that is missing or has
        // another value, as in the rows below, means an unsupported contract instead.
        QTest::newRow("schema as string")
            << QByteArrayList{"data: {\"schemaVersion\":\"1\",\"contractVersion\":\"claim-citations-v1\"}"} << "decodingError";
        QTest::newRow("header lacks contract, unknown name")
            << QByteArrayList{"event: something.else", "data: {\"schemaVersion\":1}"} << "unsupportedQuestionAnswerContract";
        QTest::newRow("header lacks schema")
            << QByteArrayList{"data: {\"contractVersion\":\"claim-citations-v1\"}"} << "unsupportedQuestionAnswerContract";
        QTest::newRow("schema 2")
            << QByteArrayList{"data: {\"schemaVersion\":2,\"contractVersion\":\"claim-citations-v1\"}"}
            << "unsupportedQuestionAnswerContract";
        QTest::newRow("wrong contract on delta")
            << QByteArrayList{"event: canvas.answer.delta", "data: " + deltaJson("x", "claim-citations-v2")}
            << "unsupportedQuestionAnswerContract";
        // An unknown name with a valid header is passed over without an error, so the service can
        // send further kinds of event without breaking this client.
        QTest::newRow("unknown name with valid header") << QByteArrayList{"event: canvas.answer.thinking", delta} << "end";
        // The header is valid here, so the failure comes from the delta's own members. Since the
        // header is checked first, a wrong contract would hide such an error.
        QTest::newRow("delta without text")
            << QByteArrayList{"event: canvas.answer.delta",
                              QByteArray("data: {\"schemaVersion\":1,\"contractVersion\":\"claim-citations-v1\","
                                         "\"questionId\":\"")
                                  + questionId + "\"}"}
            << "decodingError";
        QTest::newRow("delta with bad id")
            << QByteArrayList{"event: canvas.answer.delta",
                              "data: {\"schemaVersion\":1,\"contractVersion\":\"claim-citations-v1\",\"questionId\":\"x\","
                              "\"text\":\"t\"}"}
            << "decodingError";
        QTest::newRow("created") << QByteArrayList{"event: canvas.question.created", "data: " + createdJson(true)}
                                 << "created:cached end";
        // The cached flag is required: leaving it out is an error and does not count as false.
        QTest::newRow("created without cached")
            << QByteArrayList{"event: canvas.question.created",
                              "data: {\"schemaVersion\":1,\"contractVersion\":\"claim-citations-v1\",\"question\":"
                                  + streamQuestionJson() + "}"}
            << "decodingError";
        QTest::newRow("created with a broken question")
            << QByteArrayList{"event: canvas.question.created",
                              "data: {\"schemaVersion\":1,\"contractVersion\":\"claim-citations-v1\",\"question\":{},"
                              "\"cached\":true}"}
            << "decodingError";
        QTest::newRow("followups") << QByteArrayList{"event: canvas.answer.followups", "data: " + followupsJson()}
                                   << "followups:Why?,How? end";
        QTest::newRow("completed") << QByteArrayList{"event: canvas.answer.completed", "data: " + completedJson()}
                                   << "completed:1 citations end";
        QTest::newRow("failed") << QByteArrayList{"event: canvas.answer.failed", "data: " + failedJson()}
                                << "server(openai_stream_failed|The model stopped.|true)";
        // The contract is checked before the failure is read, so the server's code and message do
        // not come through.
        QTest::newRow("failed with other contract")
            << QByteArrayList{"event: canvas.answer.failed", "data: " + failedJson("claim-citations-v0")}
            << "unsupportedQuestionAnswerContract";
        // The failure is thrown from handleLine(), which ends decodeLines(). The complete delta
        // after it is therefore not in the expected text.
        QTest::newRow("failed after deltas")
            << QByteArrayList{"event: canvas.answer.delta", delta, "event: canvas.answer.failed", "data: " + failedJson(),
                              "event: canvas.answer.delta", delta}
            << "delta:Hello, world  again server(openai_stream_failed|The model stopped.|true)";
    }
    void decode()
    {
        QFETCH(QByteArrayList, lines);
        QFETCH(QString, expected);
        QCOMPARE(decodeLines(lines), expected);
    }

    // The delta payload is read without a document where it can be; it must give exactly what the
    // document gives, refusals and their key paths included.
    void quickDeltaGivesWhatTheDocumentGives_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("expected"); // the outcome, or the start of an error's
        const QByteArray header = "\"schemaVersion\":1,\"contractVersion\":\"claim-citations-v1\"";
        const QByteArray id = QByteArray("\"questionId\":\"") + questionId + "\"";
        // Puts a valid header and id in front of the given members, so a row varies only what
        // follows them.
        const auto withText = [&](const QByteArray& members) { return "{" + header + "," + id + "," + members + "}"; };
        // Takes both values as raw JSON, so a string has to bring its own quotes. That lets rows
        // pass numbers, null or unusual spellings.
        const auto withHeader = [&](const QByteArray& schema, const QByteArray& contract) {
            return "{\"schemaVersion\":" + schema + ",\"contractVersion\":" + contract + "," + id + ",\"text\":\"x\"}";
        };
        // The outcome prints the id through QUuid, which writes lower case whatever case the
        // payload used.
        const QString lowerId = QString::fromLatin1(questionId).toLower();
        const auto delta = [&](const QString& text) { return QStringLiteral("delta(%1|%2)").arg(lowerId, text); };

        QTest::newRow("compact") << withText("\"text\":\"Hello\"") << delta("Hello");
        QTest::newRow("spaced as Python writes it")
            << QByteArray("{\"schemaVersion\": 1, \"contractVersion\": \"claim-citations-v1\", \"questionId\": \"") + questionId
                   + "\", \"text\": \" the cell\"}"
            << delta(" the cell");
        QTest::newRow("white space of every kind between tokens")
            << QByteArray(" \t{ \"schemaVersion\"\t:\r\n1 ,\"contractVersion\" : \"claim-citations-v1\" , \"questionId\":\"")
                   + questionId + "\" ,\"text\":\"x\" } \n"
            << delta("x");
        QTest::newRow("every escape")
            << withText("\"text\":\"a\\\"b\\\\c\\/d\\b\\f\\n\\r\\t\\u0041\\u00e9\\u2019\"")
            << delta(QString::fromUtf8("a\"b\\c/d\b\f\n\r\tA\xc3\xa9\xe2\x80\x99"));
        // The NUL must stay inside the text and not end it, so the expected string is put together
        // with an explicit QChar(0).
        QTest::newRow("escaped NUL") << withText("\"text\":\"a\\u0000b\"") << delta(QStringLiteral("a") + QChar(0) + u'b');
        // The two escapes of a pair form one character, U+1F600. It is written once with small and
        // once with capital hex digits, so it appears twice.
        QTest::newRow("surrogate pair, either case")
            << withText("\"text\":\"\\ud83d\\ude00\\uD83D\\uDE00\"") << delta(QString::fromUtf8("\xf0\x9f\x98\x80\xf0\x9f\x98\x80"));
        QTest::newRow("non-ASCII text") << withText("\"text\":\"\xc3\xa9lan \xe6\x9b\xb4\xe5\xa4\x9a\"")
                                        << delta(QString::fromUtf8("\xc3\xa9lan \xe6\x9b\xb4\xe5\xa4\x9a"));
        // 128 plain characters come first, so the escape and the two-byte character are met only
        // after a long run that needs no conversion.
        QTest::newRow("long text, an escape and a character near its end")
            << withText("\"text\":\"" + QByteArray("0123456789abcdef").repeated(8) + "\\n\xc3\xa9\"")
            << delta(QString::fromLatin1(QByteArray("0123456789abcdef").repeated(8)) + QString::fromUtf8("\n\xc3\xa9"));
        // For a repeated key the last value wins, for the id as well as for the text.
        QTest::newRow("repeated keys read their last value")
            << withText("\"text\":\"first\",\"questionId\":\"00000000-0000-0000-0000-000000000000\",\"text\":\"last\"")
            << QStringLiteral("delta(00000000-0000-0000-0000-000000000000|last)");
        // Only the last value counts, so the good string before it does not save the payload.
        QTest::newRow("last of a repeated key is the wrong type")
            << withText("\"text\":\"first\",\"text\":7") << QStringLiteral("decodingError:typeMismatch:text:");
        QTest::newRow("other members of every plain kind")
            << withText("\"id\":\"x\",\"seq\":-0,\"final\":false,\"more\":true,\"none\":null,\"text\":\"x\"") << delta("x");
        // With the header, the id and the text this makes nine members. The outcome must not
        // depend on which path reads them.
        QTest::newRow("more members than read quickly")
            << withText("\"a\":1,\"b\":2,\"c\":3,\"d\":4,\"e\":5,\"text\":\"x\"") << delta("x");
        QTest::newRow("a nested member") << withText("\"meta\":{\"a\":[1.5]},\"text\":\"x\"") << delta("x");
        // The number has 23 digits and fits no 64-bit integer, but it belongs to a member the
        // delta does not use and must not spoil the rest.
        QTest::newRow("an integer beyond 64 bits among them")
            << withText("\"n\":12345678901234567890123,\"text\":\"x\"") << delta("x");
        // The escape stands for "x", so this key is "text" and has to be found as such.
        QTest::newRow("an escaped key") << withText("\"te\\u0078t\":\"x\"") << delta("x");
        QTest::newRow("a non-ASCII key") << withText("\"cl\xc3\xa9\":\"v\",\"text\":\"x\"") << delta("x");
        // Both this spelling and the next are the number 1 in JSON, so the schema is accepted by
        // value and not by its digits.
        QTest::newRow("schema written 1.0") << withHeader("1.0", "\"claim-citations-v1\"") << delta("x");
        QTest::newRow("schema written 1e0") << withHeader("1e0", "\"claim-citations-v1\"") << delta("x");
        QTest::newRow("schema as a string")
            << withHeader("\"1\"", "\"claim-citations-v1\"") << QStringLiteral("decodingError:typeMismatch:schemaVersion:");
        // A leading zero is not valid JSON, so the whole payload is refused with an empty key path
        // and not the schema member.
        QTest::newRow("schema with a leading zero")
            << withHeader("01", "\"claim-citations-v1\"") << QStringLiteral("decodingError:dataCorrupted::");
        QTest::newRow("schema 2") << withHeader("2", "\"claim-citations-v1\"") << QStringLiteral("unsupportedQuestionAnswerContract");
        // Null is treated like a missing schema and not like a wrong type: it gives the contract
        // error.
        QTest::newRow("schema null") << withHeader("null", "\"claim-citations-v1\"")
                                     << QStringLiteral("unsupportedQuestionAnswerContract");
        QTest::newRow("contract with an escape") << withHeader("1", "\"claim-citations-v\\u0031\"") << delta("x");
        QTest::newRow("contract as a number")
            << withHeader("1", "1") << QStringLiteral("decodingError:typeMismatch:contractVersion:");
        QTest::newRow("id in lower case")
            << "{" + header + ",\"questionId\":\"" + QByteArray(questionId).toLower() + "\",\"text\":\"x\"}" << delta("x");
        // The escape is the digit 6 and takes the place of the id's first character, which mid(1)
        // leaves out, so the id read is the same.
        QTest::newRow("id with an escape")
            << "{" + header + ",\"questionId\":\"\\u0036" + QByteArray(questionId).mid(1) + "\",\"text\":\"x\"}" << delta("x");
        // QUuid itself accepts an id in braces, so this refusal has to come from the decoder's own
        // check.
        QTest::newRow("id in braces") << "{" + header + ",\"questionId\":\"{" + questionId + "}\",\"text\":\"x\"}"
                                      << QStringLiteral("decodingError:dataCorrupted:questionId:");
        QTest::newRow("text a number") << withText("\"text\":5") << QStringLiteral("decodingError:typeMismatch:text:");
        // Null and a missing member are told apart: valueNotFound here, keyNotFound in the next
        // row.
        QTest::newRow("text null") << withText("\"text\":null") << QStringLiteral("decodingError:valueNotFound:text:");
        QTest::newRow("text missing") << "{" + header + "," + id + "}" << QStringLiteral("decodingError:keyNotFound:text:");
        QTest::newRow("lone high surrogate") << withText("\"text\":\"\\ud83d x\"") << QStringLiteral("decodingError:dataCorrupted::");
        QTest::newRow("lone low surrogate") << withText("\"text\":\"\\ude00\"") << QStringLiteral("decodingError:dataCorrupted::");
        QTest::newRow("high surrogate then another escape")
            << withText("\"text\":\"\\ud83d\\u0041\"") << QStringLiteral("decodingError:dataCorrupted::");
        QTest::newRow("invalid UTF-8") << withText("\"text\":\"a\xff\"") << QStringLiteral("decodingError:dataCorrupted::");
        // These bytes would be U+D800 written as UTF-8. Surrogates are not allowed there, so the
        // payload is refused like any invalid byte.
        QTest::newRow("encoded surrogate") << withText("\"text\":\"\xed\xa0\x80\"") << QStringLiteral("decodingError:dataCorrupted::");
        // Strict JSON forbids a raw control character in a string, but both paths accept it here
        // and keep the tab.
        QTest::newRow("unescaped tab in the text") << withText("\"text\":\"a\tb\"") << delta("a\tb");
        QTest::newRow("trailing comma") << withText("\"text\":\"x\",") << QStringLiteral("decodingError:dataCorrupted::");
        QTest::newRow("two values") << withText("\"text\":\"x\"") + " {}" << QStringLiteral("decodingError:dataCorrupted::");
        QTest::newRow("byte order mark") << "\xef\xbb\xbf" + withText("\"text\":\"x\"") << QStringLiteral("decodingError:dataCorrupted::");
        // Takes away the closing quote and brace, so the payload ends inside the string.
        QTest::newRow("cut short") << withText("\"text\":\"x\"").chopped(2) << QStringLiteral("decodingError:dataCorrupted::");
    }
    void quickDeltaGivesWhatTheDocumentGives()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QString, expected);
        const QString name = QString::fromLatin1(CanvasStreamEvent::deltaEventName);
        const QString quick = streamReaderOutcome([&] { return RailwayStreamDecoder::decodeStreamEvent(name, payload); });
        const QString document =
            streamReaderOutcome([&] { return RailwayStreamDecoder::decodeStreamEventThroughDocument(name, payload); });
        // The two paths are compared in full, the error's description included, before either is
        // held against the row.
        QCOMPARE(quick, document);
        // An error's row gives only the start, because the wording of the description is not fixed
        // here. An event has to match completely.
        if (expected.startsWith(u"delta("))
            QCOMPARE(quick, expected);
        else
            QVERIFY2(quick.startsWith(expected), qPrintable(quick));
    }

    // A stream keeps the last delta's question id to compare the next one's text with: each delta
    // still gets its own id, and a bad id after a good one is still refused.
    void eachDeltaCarriesItsOwnQuestionId()
    {
        // The two ids differ, so a decoder that reused the kept id without comparing would show up
        // in the list.
        const QByteArray a = questionId;
        const QByteArray b = "00000000-0000-4000-8000-000000000900";
        const auto line = [](const QByteArray& id) {
            return "data: {\"schemaVersion\":1,\"contractVersion\":\"claim-citations-v1\",\"questionId\":\"" + id
                   + "\",\"text\":\"t\"}";
        };
        RailwayStreamDecoder decoder;
        QList<QUuid> ids;
        // The order covers a repeated id, a change, the first id again in lower case, and its
        // usual spelling after that. The name line is sent before each data line because a data
        // line uses the name up.
        for (const QByteArray& id : {a, a, b, a.toLower(), a})
            for (const QByteArray& l : {QByteArray("event: canvas.answer.delta"), line(id)})
                if (const std::optional<CanvasStreamEvent> e = decoder.handleLine(l))
                    ids.append(e->as<CanvasStreamEvent::Delta>()->questionID);
        const QUuid idA = QUuid::fromString(QLatin1String(a));
        // The lower-case spelling yields the same QUuid as the other, since the value and not the
        // text is compared.
        QCOMPARE(ids, (QList<QUuid>{idA, idA, QUuid::fromString(QLatin1String(b)), idA, idA}));
        decoder.handleLine("event: canvas.answer.delta");
        // Shares its first 35 characters with the id kept from the last delta and ends in a letter
        // that is no hex digit. Comparing only a part of the text would let it through as the old
        // id.
        QVERIFY_THROWS_EXCEPTION(DecodingError, decoder.handleLine(line(a.left(35) + "G")));
    }

    // Calls the static decoding directly with a name and a payload, without lines, and looks at
    // the fields that the textual descriptions above leave out.
    void eventsCarryTheirPayload()
    {
        const auto delta = RailwayStreamDecoder::decodeStreamEvent("canvas.answer.delta", deltaJson("piece"));
        QCOMPARE(delta, std::optional(CanvasStreamEvent::delta(QUuid::fromString(QLatin1String(questionId)), "piece")));
        const auto completed = RailwayStreamDecoder::decodeStreamEvent("canvas.answer.completed", completedJson());
        QVERIFY(completed.has_value());
        // as() gives a null pointer when the event is of another kind, so the pointer is checked
        // before its fields are read.
        const auto* c = completed->as<CanvasStreamEvent::Completed>();
        QVERIFY(c);
        QCOMPARE(c->question.id, QUuid::fromString(QLatin1String(questionId)));
        QCOMPARE(c->followups, QStringList{"Next?"});
        QCOMPARE(c->citations.size(), 1);
        QCOMPARE(c->citations.first().sourceTitle, QStringLiteral("Optics"));
    }
};

// The include after this line brings in the code that moc generates for the class above, which is
// needed as the class is declared in a source file and not in a header.
TOVAN_TEST(RailwayStreamReaderTest)
#include "tst_RailwayStreamReader.moc"
