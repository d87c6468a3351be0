/*
 * Feeds compressed bodies piece by piece to a ContentDecoder and checks both the bytes that come
 * out and the verdict on the stream. The helper decoding() reduces the decoder's answers to one
 * word, which the first table sets against a coding name, a body, a piece size and a limit. The
 * bodies are made at run time, then cut, joined or altered to reach each way a stream can end. A
 * second table checks which coding names give a decoder, which need none and which are refused by
 * exception.
 */
#include "Gzipped.h"
#include "TestRegistry.h"

#include "foundation/ContentDecoder.h"
#include "foundation/TovanError.h"

#include <QTest>

using namespace tovan;

namespace contentdecodertest {

// What a decoder made of `bytes`, fed in pieces of `piece` bytes: "whole", "cut" (no end yet),
// "refused" (a piece failed), "past its limit".
QString decoding(const QByteArray& coding, const QByteArray& bytes, qsizetype piece, qint64 limit, QByteArray* out)
{
    // Null means that there is nothing to decode. A coding that is not supported throws instead,
    // and that exception passes through this helper.
    const auto decoder = ContentDecoder::forCoding(coding);
    if (!decoder)
        return QStringLiteral("no decoder");
    // A negative limit in the table stands for setting none.
    if (limit >= 0)
        decoder->setLimit(limit);
    // `piece` must be above zero or the loop would not advance. The last piece is cut to what is
    // left: 250 bytes in pieces of 100 go in as 100, 100 and 50. The first failing piece ends the
    // run, and pastLimit() then tells too much output from bad input.
    for (qsizetype at = 0; at < bytes.size(); at += piece)
        if (!decoder->decode(QByteArrayView(bytes).sliced(at, std::min(piece, bytes.size() - at)), *out))
            return decoder->pastLimit() ? QStringLiteral("past its limit") : QStringLiteral("refused");
    // Missing input is no failure of decode(), since more could still follow. Only after the last
    // piece does ended() tell a whole stream from a cut one.
    return decoder->ended() ? QStringLiteral("whole") : QStringLiteral("cut");
}

} // namespace contentdecodertest

class ContentDecoderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decoding_data()
    {
        QTest::addColumn<QByteArray>("coding");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qsizetype>("piece");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QByteArray>("decoded"); // what a whole one decodes to: the text unless given
        // 37 bytes repeated 500 times: 18500 bytes of text.
        const QByteArray text = QByteArray("Cells are the smallest unit of life.\n").repeated(500);
        const QByteArray gzip = test::gzipped(text);
        // qCompress puts a four-byte length before the zlib stream; a deflate body does not have
        // it.
        const QByteArray zlib = qCompress(text).sliced(4);
        QTest::newRow("gzip, at once") << QByteArray("gzip") << gzip << gzip.size() << qint64(-1) << "whole" << QByteArray();
        // The upper case here and the spaces in the next row check that a coding's name is matched
        // regardless of either.
        QTest::newRow("gzip, a byte at a time") << QByteArray("GZIP") << gzip << qsizetype(1) << qint64(-1) << "whole" << QByteArray();
        QTest::newRow("x-gzip") << QByteArray(" x-gzip ") << gzip << qsizetype(100) << qint64(-1) << "whole" << QByteArray();
        // Gzip ends with four bytes of CRC and four of length. All the text is there without the
        // length, yet the stream has not ended.
        QTest::newRow("gzip without its length") << QByteArray("gzip") << gzip.chopped(4) << qsizetype(100) << qint64(-1) << "cut" << QByteArray();
        QTest::newRow("gzip cut in its data") << QByteArray("gzip") << gzip.first(gzip.size() / 2) << qsizetype(100) << qint64(-1) << "cut" << QByteArray();
        QByteArray wrongCrc = gzip;
        // The eighth byte from the end is the first of the CRC. Flipping one bit makes it wrong
        // whatever its value was.
        wrongCrc[wrongCrc.size() - 8] = char(wrongCrc[wrongCrc.size() - 8] ^ 1);
        QTest::newRow("gzip with a wrong CRC") << QByteArray("gzip") << wrongCrc << qsizetype(100) << qint64(-1) << "refused" << QByteArray();
        QTest::newRow("gzip with bytes after its end") << QByteArray("gzip") << gzip + "x" << qsizetype(100) << qint64(-1) << "refused" << QByteArray();
        // With pieces as long as the gzip data, the stray byte comes alone in a second call, after
        // the stream has already ended once.
        QTest::newRow("gzip, a second piece after its end") << QByteArray("gzip") << gzip + "x" << gzip.size() << qint64(-1) << "refused" << QByteArray();
        QTest::newRow("not gzip") << QByteArray("gzip") << text << qsizetype(100) << qint64(-1) << "refused" << QByteArray();
        QTest::newRow("deflate") << QByteArray("deflate") << zlib << qsizetype(100) << qint64(-1) << "whole" << QByteArray();
        // The last four bytes of a zlib stream are its check sum, so the data is complete but the
        // end is not.
        QTest::newRow("deflate without its check sum") << QByteArray("deflate") << zlib.chopped(4) << qsizetype(100) << qint64(-1) << "cut" << QByteArray();
        // The limit is inclusive: 18500 bytes pass a limit of 18500, and the next row fails at
        // 18499.
        QTest::newRow("within its limit") << QByteArray("gzip") << gzip << qsizetype(100) << qint64(text.size()) << "whole" << QByteArray();
        QTest::newRow("past its limit") << QByteArray("gzip") << gzip << qsizetype(100) << qint64(text.size() - 1) << "past its limit" << QByteArray();
        // Two members one after another are one file (what zcat gives), in any pieces.
        const QByteArray second = QByteArray("Tissues are groups of cells.\n").repeated(300);
        const QByteArray members = gzip + test::gzipped(second);
        QTest::newRow("gzip, two members") << QByteArray("gzip") << members << qsizetype(100) << qint64(-1) << "whole"
                                           << text + second;
        QTest::newRow("gzip, two members at once") << QByteArray("gzip") << members << members.size() << qint64(-1)
                                                   << "whole" << text + second;
        // Twenty bytes are the second member's eight-byte trailer and twelve bytes of its data.
        // The complete first member must not make the whole count as ended.
        QTest::newRow("gzip, cut in its second member")
            << QByteArray("gzip") << members.chopped(20) << qsizetype(100) << qint64(-1) << "cut" << QByteArray();
        // Deflate as many servers send it, without its zlib wrapper: its last block ends it.
        const QByteArray bare = zlib.sliced(2).chopped(4);
        // What remains is zlib's stream without its two header bytes and its check sum. The
        // coding's name is the same for both forms, so they can be told apart only by the bytes.
        QTest::newRow("bare deflate") << QByteArray("deflate") << bare << qsizetype(100) << qint64(-1) << "whole" << QByteArray();
        // The first call carries a single byte, less than the two-byte zlib header that would
        // settle which form it is.
        QTest::newRow("bare deflate, a byte at a time") << QByteArray("deflate") << bare << qsizetype(1) << qint64(-1) << "whole" << QByteArray();
        QTest::newRow("bare deflate, cut") << QByteArray("deflate") << bare.first(bare.size() / 2) << qsizetype(100) << qint64(-1) << "cut" << QByteArray();
        // Only the limit bounds what a body expands to: a real 16 MB guide compresses past 40 times.
        const QByteArray guide = QByteArray("# Cells\n\nCells are the smallest unit of life.\n").repeated(16 * 1024 * 1024 / 48);
        const QByteArray packed = test::gzipped(guide);
        // Checks the row's own premise: were the text to compress less well, the row would no
        // longer test a high ratio.
        QVERIFY(guide.size() > 40 * packed.size());
        // The text is 46 bytes repeated 349525 times, about 16 million bytes, well under the limit
        // of 64 MB.
        QTest::newRow("a guide compressed past 40 times")
            << QByteArray("gzip") << packed << qsizetype(64 * 1024) << qint64(64 * 1024 * 1024) << "whole" << guide;
        // 64 MB of zeros deflate to about 64 KB: stopped at the download's own limit.
        const QByteArray zeros = test::gzipped(QByteArray(64 * 1024 * 1024, '\0'));
        // The packed bytes fill only a piece or two, so the limit has to act while a piece is
        // being expanded, not just between pieces.
        QTest::newRow("a bomb") << QByteArray("gzip") << zeros << qsizetype(64 * 1024) << qint64(16 * 1024 * 1024)
                                << "past its limit" << QByteArray();
    }
    void decoding()
    {
        QFETCH(QByteArray, coding);
        QFETCH(QByteArray, bytes);
        QFETCH(qsizetype, piece);
        QFETCH(qint64, limit);
        QFETCH(QString, expected);
        QFETCH(QByteArray, decoded);
        QByteArray out;
        QCOMPARE(contentdecodertest::decoding(coding, bytes, piece, limit, &out), expected);
        // Output is compared only for whole streams; what a cut or refused one left behind is not
        // checked. A null `decoded` stands for the usual text, which is why isNull() is asked and
        // not isEmpty().
        if (expected == QLatin1String("whole"))
            QVERIFY(out == (decoded.isNull() ? QByteArray("Cells are the smallest unit of life.\n").repeated(500) : decoded));
    }

    void codings_data()
    {
        QTest::addColumn<QByteArray>("coding");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << QByteArray() << "none";
        QTest::newRow("identity") << QByteArray("Identity") << "none";
        QTest::newRow("gzip") << QByteArray("gzip") << "decoder";
        QTest::newRow("br") << QByteArray("br") << "refused";
        QTest::newRow("zstd") << QByteArray("zstd") << "refused";
        // A list of codings is refused even though each one in it is supported alone.
        QTest::newRow("two in a row") << QByteArray("gzip, gzip") << "refused";
    }
    void codings()
    {
        QFETCH(QByteArray, coding);
        QFETCH(QString, expected);
        QString got;
        try {
            // Three outcomes become three words: a decoder, a null result, or the exception caught
            // below. An exception of another type is not caught and fails the test.
            got = ContentDecoder::forCoding(coding) ? QStringLiteral("decoder") : QStringLiteral("none");
        } catch (const UndecodableFileError&) {
            got = QStringLiteral("refused");
        }
        QCOMPARE(got, expected);
    }
};

TOVAN_TEST(ContentDecoderTest)
#include "tst_ContentDecoder.moc"
