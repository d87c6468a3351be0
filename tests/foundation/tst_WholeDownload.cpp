/*
 * Checks which downloaded bodies are kept and which are refused, and with what error. The judged
 * rows hand finished bytes straight to checkWhole, with a flag for whether the transfer itself
 * proved them complete. The decoded rows send a body in a content coding down two paths, wholeBody
 * in one call and a DownloadIntake fed in pieces, and expect the same ending from both. The helper
 * ending turns each outcome into a short word, so one expected column covers success and the
 * different exceptions.
 */
#include "DamagedZip.h"
#include "Gzipped.h"
#include "TestPDF.h"
#include "TestRegistry.h"

#include "foundation/TovanError.h"
#include "foundation/WholeDownload.h"

#include <QBuffer>
#include <QFile>
#include <QTest>

using namespace tovan;

namespace wholedownloadtest {

// An unreadable fixture comes back as empty bytes, not as an error here.
QByteArray fixture(const char* name)
{
    QFile file(QStringLiteral(TOVAN_FIXTURES_DIR "/exports/") + QString::fromLatin1(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Any name not listed, including the rows' "none", gives nullopt, so a misspelt format would
// quietly be tested as a file with no end mark.
std::optional<FileEndMark> formatNamed(const QString& name)
{
    if (name == QLatin1String("pdf"))
        return FileEndMark::pdf;
    if (name == QLatin1String("zip"))
        return FileEndMark::zip;
    if (name == QLatin1String("text"))
        return FileEndMark::utf8Text;
    return std::nullopt;
}

// What the learner is told, by the error's kind.
QString ending(const std::function<void()>& step)
{
    // Other exception types are not caught and fail the test by escaping.
    try {
        step();
        return QStringLiteral("kept");
    } catch (const DamagedFileError&) {
        return QStringLiteral("damaged");
    } catch (const UndecodableFileError&) {
        return QStringLiteral("undecodable");
    } catch (const TransportError& e) {
        if (e.kind() == TransportError::Kind::networkConnectionLost)
            return QStringLiteral("lost");
        if (e.kind() == TransportError::Kind::dataLengthExceedsMaximum)
            return QStringLiteral("too large");
        // A kind without a word of its own keeps its name, so a failed comparison shows which
        // error came instead.
        return TransportError::kindName(e.kind());
    }
}

// Bytes producers and mail gateways leave after a PDF's "%%EOF".
QList<QPair<const char*, QByteArray>> trailingBytes()
{
    return {{"2,000 bytes of text", QByteArray("Sent through the school's mail gateway; ").repeated(50).first(2000)},
            {"1,100 NULs", QByteArray(1100, '\0')},
            {"an end-of-document comment", QByteArray("%EndOfDocument\n")},
            {"an HTML line", QByteArray("<html><body>Scanned by MailGuard</body></html>\n")}};
}

QByteArray flippedDeck() { return test::withFirstEntryFlipped(fixture("plain.zip")); }

} // namespace wholedownloadtest

using namespace wholedownloadtest;

class WholeDownloadTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A transfer proven whole is kept unless its format shows damage; the format's own end is the
    // proof only where the transfer proves nothing.
    void judged_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("proven");
        QTest::addColumn<QString>("expected");
        const QByteArray pdf = test::makePDF({{QStringLiteral("Cells")}, {QStringLiteral("Tissues")}, {QStringLiteral("Organs")},
                                              {QStringLiteral("Systems")}, {QStringLiteral("Bodies")}});
        QTest::newRow("PDF, proven") << "pdf" << pdf << true << "kept";
        QTest::newRow("PDF, by its trailer alone") << "pdf" << pdf << false << "kept";
        // Each trailer runs twice with the same bytes: proven, the file is kept; not proven, the
        // extra bytes hide the PDF's own end and it counts as lost. addRow formats like printf, so
        // %%%% prints as %%.
        for (const auto& [kind, bytes] : trailingBytes()) {
            QTest::addRow("PDF with %s after %%%%EOF, proven", kind) << "pdf" << pdf + bytes << true << "kept";
            QTest::addRow("PDF with %s after %%%%EOF, not proven", kind) << "pdf" << pdf + bytes << false << "lost";
        }
        // "startxref" itself contains "xref", so the search starts one byte before it and finds
        // the keyword of the table instead. Everything from that table on is cut away.
        const QByteArray noTrailer = pdf.first(pdf.lastIndexOf("xref", pdf.lastIndexOf("startxref") - 1));
        QTest::newRow("PDF without its trailer, proven: the engine decides") << "pdf" << noTrailer << true << "kept";
        QTest::newRow("PDF without its trailer, not proven") << "pdf" << noTrailer << false << "lost";

        const QByteArray deck = fixture("plain.zip");
        QTest::newRow("ZIP, by its end alone") << "zip" << deck << false << "kept";
        QTest::newRow("ZIP, proven") << "zip" << deck << true << "kept";
        // A ZIP closes with an end record of at least 22 bytes, so dropping 10 always breaks it.
        // Without proof the transfer is blamed; with proof the file itself is.
        QTest::newRow("ZIP cut, not proven") << "zip" << deck.chopped(10) << false << "lost";
        QTest::newRow("ZIP cut, proven") << "zip" << deck.chopped(10) << true << "damaged";
        QTest::newRow("ZIP, a deflated entry flipped, proven") << "zip" << flippedDeck() << true << "damaged";
        // Its end came whole: no cut made the damage.
        QTest::newRow("ZIP, a deflated entry flipped, not proven") << "zip" << flippedDeck() << false << "damaged";

        const QByteArray text = "# Zellen \xc3\xbc\n";
        QTest::newRow("text, not proven") << "text" << text << false << "kept";
        // Dropping two bytes removes the newline and \xbc, leaving the lead byte \xc3 without its
        // continuation. That is what a cut looks like, hence "lost" unless the transfer was proven
        // whole.
        QTest::newRow("text cut in its last character, not proven") << "text" << text.chopped(2) << false << "lost";
        QTest::newRow("text cut in its last character, proven") << "text" << text.chopped(2) << true << "damaged";
        const QByteArray gzip = test::gzipped(QByteArray("# Cells\n").repeated(100));
        // The second byte of gzip data, 0x8b, cannot begin a UTF-8 character. The fault is not an
        // unfinished last character, so both rows expect damage whatever the transfer proved.
        QTest::newRow("gzip bytes as text, proven") << "text" << gzip << true << "damaged";
        QTest::newRow("gzip bytes as text, not proven") << "text" << gzip << false << "damaged";

        QTest::newRow("no end of its own, proven") << "none" << QByteArray("\xd0\xcf\x11\xe0") << true << "kept";
        QTest::newRow("no end of its own, not proven") << "none" << QByteArray("\xd0\xcf\x11\xe0") << false << "lost";
    }
    void judged()
    {
        QFETCH(QString, format);
        QFETCH(QByteArray, body);
        QFETCH(bool, proven);
        QFETCH(QString, expected);
        // The buffer reads from body without owning it, so body must outlive it.
        QBuffer buffer(&body);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        QCOMPARE(ending([&] { download::checkWhole(buffer, formatNamed(format), proven); }), expected);
    }

    // A body in a coding is undone whatever a browser would undo, bounded by the download's own
    // limit alone; what cannot be undone is said to be so.
    void decoded_data()
    {
        // Values for this column are wrapped in QByteArray in the rows, because Qt Test stores a
        // bare string literal as a QString, which would not match the column's type.
        QTest::addColumn<QByteArray>("coding");
        QTest::addColumn<QByteArray>("received");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QByteArray>("file"); // what is kept
        QTest::addColumn<QString>("expected");
        // The line is 46 bytes long and 16 * 1024 * 1024 / 48 is 349,525, so the guide has
        // 16,078,150 bytes, well under the 32 MB maximum in decoded().
        const QByteArray guide = QByteArray("# Cells\n\nCells are the smallest unit of life.\n").repeated(16 * 1024 * 1024 / 48);
        const QByteArray first = guide.first(guide.size() / 3);
        const QByteArray rest = guide.sliced(first.size());
        // The format allows several gzip members in a row. A decoder that stopped after the first
        // would return only a third of the guide.
        QTest::newRow("two gzip members") << QByteArray("gzip") << test::gzipped(first) + test::gzipped(rest) << "text" << guide
                                          << "kept";
        const QByteArray pdf = test::makePDF({{QStringLiteral("Cells")}});
        // qCompress writes a 4-byte length, a 2-byte zlib header, the deflate data and a 4-byte
        // checksum. Removing 6 bytes in front and 4 behind leaves bare deflate; the next row
        // removes only the length and keeps the zlib wrapping.
        QTest::newRow("bare deflate") << QByteArray("deflate") << qCompress(pdf).sliced(6).chopped(4) << "pdf" << pdf << "kept";
        QTest::newRow("wrapped deflate") << QByteArray("deflate") << qCompress(pdf).sliced(4) << "pdf" << pdf << "kept";
        const QByteArray packed = test::gzipped(guide);
        // Guards the next row's premise: if the guide compressed less well, that row would no
        // longer exercise a high ratio.
        QVERIFY(guide.size() > 40 * packed.size());
        QTest::newRow("a 16 MB guide compressed past 40 times") << QByteArray("gzip") << packed << "text" << guide << "kept";
        // A gzip member ends in 8 bytes of checksum and length; with 5 missing, the end cannot be
        // confirmed.
        QTest::newRow("gzip cut") << QByteArray("gzip") << packed.chopped(5) << "text" << QByteArray() << "lost";
        QTest::newRow("brotli") << QByteArray("br") << pdf << "pdf" << QByteArray() << "undecodable";
        QTest::newRow("named gzip, not gzip") << QByteArray("gzip") << pdf << "pdf" << QByteArray() << "undecodable";
        // 64 MB of zeros in 64 KB: past what the download accepts, whatever the ratio.
        QTest::newRow("a bomb") << QByteArray("gzip") << test::gzipped(QByteArray(64 * 1024 * 1024, '\0')) << "none"
                                << QByteArray() << "too large";
        // One byte over the maximum, with no coding, so the limit also has to hold for bytes that
        // need no decoding.
        QTest::newRow("identity, past the maximum") << QByteArray() << QByteArray(32 * 1024 * 1024 + 1, 'x') << "none"
                                                    << QByteArray() << "too large";
    }
    void decoded()
    {
        QFETCH(QByteArray, coding);
        QFETCH(QByteArray, received);
        QFETCH(QString, format);
        QFETCH(QByteArray, file);
        QFETCH(QString, expected);
        constexpr qint64 maximum = 32 * 1024 * 1024;
        QByteArray kept;
        // When wholeBody throws, the assignment never happens and kept stays empty, which is why
        // refused rows list an empty file.
        QCOMPARE(ending([&] { kept = download::wholeBody(received, coding, false, formatNamed(format), maximum); }), expected);
        QVERIFY(kept == file);
        // The intake, on its own thread, comes to the same.
        const auto intake = download::DownloadIntake::intoMemory(maximum);
        // The coding is set before the first piece is taken.
        intake->setCoding(coding);
        // Pieces of 307,200 bytes split the data at arbitrary places, and mid() shortens the last
        // one. The 33,554,433-byte row makes 110 pieces, the last of 69,633 bytes.
        for (qsizetype at = 0; at < received.size(); at += 300 * 1024)
            intake->take(received.mid(at, 300 * 1024));
        QFuture<std::exception_ptr> judging = intake->finish(false, formatNamed(format));
        // Blocks until the judgement is in. A null pointer means the body was accepted; otherwise
        // it is rethrown below so that ending() can name it.
        const std::exception_ptr refused = judging.result();
        QCOMPARE(ending([&] {
                     if (refused)
                         std::rethrow_exception(refused);
                 }),
                 expected);
        if (!refused)
            QVERIFY(intake->takeBytes() == file);
    }
};

TOVAN_TEST(WholeDownloadTest)
#include "tst_WholeDownload.moc"
