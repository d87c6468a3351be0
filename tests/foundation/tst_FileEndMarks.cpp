/*
 * Checks how a file is judged whole or cut short from its bytes, for ZIP, PDF and UTF-8 text. The
 * data functions take whole files and cut, extend or alter them at chosen offsets, and the test of
 * the same name compares the verdict with the expected one. Most rows are judged twice, in memory
 * and through onDisk(), which writes them to a temporary file, and both verdicts must agree. For
 * ZIP and PDF ends the in-memory check gets only the last fileEndMarkTailBytes together with the
 * full size.
 */
#include "DamagedZip.h"
#include "TestPDF.h"
#include "TestRegistry.h"

#include "foundation/FileEndMarks.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tovan;

namespace fileendmarkstest {

// A file of tests/fixtures/exports, written by other tools (make-exports.py there).
QByteArray fixture(const char* name)
{
    QFile file(QStringLiteral(TOVAN_FIXTURES_DIR "/exports/") + QString::fromLatin1(name));
    // A fixture that cannot be opened comes back empty, so the data functions verify some known
    // bytes before they cut at offsets found in it.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Finds the first directory header's signature. In a ZIP that holds another one stored, the first
// match would lie in the inner ZIP. The result is used as a length, so the signature must be
// present.
qsizetype directoryStart(const QByteArray& zip) { return zip.indexOf("PK\x01\x02"); }

// `zip` with `gap` bytes between its last entry and its central directory, the end record's
// directory offset moved along: still whole, and longer than the end that is read.
QByteArray withGapBeforeDirectory(const QByteArray& zip, qsizetype gap)
{
    const qsizetype directory = directoryStart(zip);
    QByteArray out = zip.first(directory) + QByteArray(gap, '\0') + zip.sliced(directory);
    // Searched in the new bytes, since the gap has moved the end record along.
    const qsizetype record = out.lastIndexOf("PK\x05\x06");
    const quint32 offset = quint32(directory + gap);
    // The directory offset is the four bytes at 16 in the end record, lowest byte first: a
    // directory at 200 with a gap of 64 gives 264, stored as 08 01 00 00.
    for (int i = 0; i < 4; ++i)
        out[record + 16 + i] = char((offset >> (8 * i)) & 0xFF);
    return out;
}

// Reads a little-endian number from its highest byte down: the bytes 34 12 with width 2 give 0x12,
// then 0x1234. The cast to quint8 keeps bytes above 0x7F from being sign-extended, and width must
// not exceed 4, the size of the result.
quint32 le(const QByteArray& bytes, qsizetype at, int width)
{
    quint32 value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | quint8(bytes.at(at + i));
    return value;
}

// `zip` with the 4-byte field at `offset` of both the first local header and the first directory
// header (`directoryOffset` into it) raised by one: the two still agree.
QByteArray withBothRaised(QByteArray zip, qsizetype localOffset, qsizetype directoryOffset)
{
    const qsizetype directory = zip.indexOf("PK\x01\x02");
    // The first local header starts at byte 0, so its field offset is already a file position,
    // while the directory's has to be added to where the directory begins.
    for (const qsizetype at : {localOffset, directory + directoryOffset}) {
        // Raised as a whole number so that a carry reaches the next byte: ff 00 00 00 becomes 00
        // 01 00 00.
        const quint32 value = le(zip, at, 4) + 1;
        for (int i = 0; i < 4; ++i)
            zip[at + i] = char((value >> (8 * i)) & 0xFF);
    }
    return zip;
}

// A PDF as Qt writes it.
QByteArray qtPDF() { return test::makePDF({{QStringLiteral("Cells"), QStringLiteral("Tissues")}}); }

} // namespace fileendmarkstest

using namespace fileendmarkstest;

class FileEndMarksTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void zipEnds_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("whole");
        const QByteArray plain = fixture("plain.zip");
        QVERIFY(plain.startsWith("PK\x03\x04"));
        QTest::newRow("whole") << plain << true;
        QTest::newRow("cut mid-entry") << plain.first(60) << false;
        QTest::newRow("cut after the entries") << plain.first(directoryStart(plain)) << false;
        // A directory header is at least 46 bytes long, so 30 bytes in is still inside the first
        // one.
        QTest::newRow("cut in the central directory") << plain.first(directoryStart(plain) + 30) << false;
        QTest::newRow("cut in the end record") << plain.chopped(5) << false;
        QTest::newRow("one byte short") << plain.chopped(1) << false;
        // The end record states the length of the comment after it, so a byte it does not account
        // for means the file does not end there.
        QTest::newRow("a byte after the end record") << plain + '\n' << false;
        const QByteArray commented = fixture("commented.zip");
        QVERIFY(commented.endsWith("Exported by Tovan"));
        QTest::newRow("with a comment") << commented << true;
        // The record still announces the full comment, and three of its bytes are gone.
        QTest::newRow("cut in its comment") << commented.chopped(3) << false;
        const QByteArray zip64 = fixture("zip64.zip");
        QVERIFY(zip64.contains("PK\x06\x06"));
        QTest::newRow("ZIP64 end records") << zip64 << true;
        // The ZIP64 record and its locator are still there, but the ordinary end record that must
        // follow them is not.
        QTest::newRow("cut after the ZIP64 locator") << zip64.first(zip64.lastIndexOf("PK\x05\x06")) << false;
        // The ZIP64 end record takes at least 56 bytes, so this cut falls inside it.
        QTest::newRow("cut in the ZIP64 end record") << zip64.first(zip64.indexOf("PK\x06\x06") + 30) << false;
        const QByteArray streamed = fixture("streamed.zip");
        QTest::newRow("streamed, sizes after each entry") << streamed << true;
        QTest::newRow("streamed, cut after an entry's sizes") << streamed.first(directoryStart(streamed)) << false;
        // The end of the ZIP inside is no end of the one around it.
        const QByteArray nested = fixture("nested.zip");
        const qsizetype inner = nested.indexOf(plain);
        // Finding the bytes verbatim also shows that the inner ZIP is stored, not deflated.
        // Without a match the cut below would fall at some unrelated place.
        QVERIFY(inner > 0);
        QTest::newRow("holding a ZIP") << nested << true;
        // What is left ends in a complete end record, but its offsets count from the start of the
        // inner ZIP, not from the start of this file.
        QTest::newRow("cut right after the ZIP it holds") << nested.first(inner + plain.size()) << false;
        // The gap alone is longer than the tail, so the entries lie outside it and the offsets
        // only make sense against the full file size.
        const QByteArray large = withGapBeforeDirectory(plain, fileEndMarkTailBytes + 4096);
        QTest::newRow("longer than the end read") << large << true;
        // An end record without a comment is 22 bytes, so dropping 30 reaches into the directory.
        QTest::newRow("longer than the end read, cut in its directory") << large.chopped(30) << false;
        // The smallest ZIP is a bare end record of 4 + 18 = 22 bytes, with zero entries and a
        // directory of size zero.
        QTest::newRow("empty archive") << QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0') << true;
        QTest::newRow("a PDF") << qtPDF() << false;
        QTest::newRow("nothing") << QByteArray() << false;
    }
    void zipEnds()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, whole);
        // The tail is capped at the file's size because last() must not be asked for more bytes
        // than there are, as with the short and empty rows.
        QCOMPARE(fileEndsWhole(FileEndMark::zip, QByteArrayView(file).last(std::min<qsizetype>(file.size(), fileEndMarkTailBytes)),
                               file.size()),
                 whole);
        QCOMPARE(onDisk(FileEndMark::zip, file), whole);
    }

    void pdfEnds_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("whole");
        const QByteArray pdf = qtPDF();
        // The cuts below rely on this ending: one byte off removes just the line end, three bytes
        // off leave "%%E".
        QVERIFY(pdf.endsWith("%%EOF\n"));
        const qsizetype eof = pdf.lastIndexOf("%%EOF");
        QTest::newRow("as Qt writes it") << pdf << true;
        QTest::newRow("no line end after %%EOF") << pdf.chopped(1) << true;
        QTest::newRow("white space after %%EOF") << pdf + QByteArray(200, ' ') + "\r\n" << true;
        QTest::newRow("more than 1024 bytes of white space after %%EOF") << pdf + QByteArray(1100, '\n') << false;
        QTest::newRow("cut in %%EOF") << pdf.chopped(3) << false;
        QTest::newRow("cut before %%EOF") << pdf.first(eof) << false;
        QTest::newRow("cut mid-file") << pdf.first(pdf.size() / 2) << false;
        // An end mark on its own proves nothing: here it follows half a file, with no startxref
        // leading up to it.
        QTest::newRow("a stray %%EOF without startxref") << pdf.first(pdf.size() / 2) + "(100%%EOF)\n%%EOF\n" << false;
        // The number after startxref is the position of the cross-reference data, which has to
        // come before startxref itself.
        const QByteArray farPointer = pdf.first(pdf.lastIndexOf("startxref")) + "startxref\n99999999\n%%EOF\n";
        QTest::newRow("startxref pointing past itself") << farPointer << false;
        const QByteArray updated = fixture("incremental.pdf");
        // The 6 is the length of the mark with its line end, so firstEnd is the first byte after
        // the first revision. A failed search gives -1 + 6 = 5, which the check below rejects.
        const qsizetype firstEnd = updated.indexOf("%%EOF\n") + 6;
        // At least 100 bytes must follow the first revision, so that the cut 60 bytes further on
        // lands inside the update.
        QVERIFY(firstEnd > 6 && firstEnd < updated.size() - 100);
        QTest::newRow("updated in place") << updated << true;
        // The first revision's mark is still near the end, but bytes of the unfinished update
        // follow it.
        QTest::newRow("updated in place, cut in the update") << updated.first(firstEnd + 60) << false;
        QTest::newRow("updated in place, cut before its last %%EOF") << updated.first(updated.lastIndexOf("%%EOF")) << false;
        // Cut exactly at the first revision's end, what is left is that revision, whole.
        QTest::newRow("updated in place, cut right after the first revision") << updated.first(firstEnd) << true;
        const QByteArray large = test::flatPDF(1500);
        // More than twice the tail, so that the half left by the cut below is also longer than
        // what is read.
        QVERIFY(large.size() > 2 * fileEndMarkTailBytes);
        QTest::newRow("longer than the end read") << large << true;
        QTest::newRow("longer than the end read, cut mid-file") << large.first(large.size() / 2) << false;
        QTest::newRow("a ZIP") << fixture("plain.zip") << false;
        QTest::newRow("nothing") << QByteArray() << false;
    }
    void pdfEnds()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, whole);
        QCOMPARE(fileEndsWhole(FileEndMark::pdf, QByteArrayView(file).last(std::min<qsizetype>(file.size(), fileEndMarkTailBytes)),
                               file.size()),
                 whole);
        QCOMPARE(onDisk(FileEndMark::pdf, file), whole);
    }

    // End records can be whole above damaged entries: each entry the directory lists must agree
    // with its local header, and a stored one's bytes with its CRC.
    void zipEntries_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("whole");
        const QByteArray plain = fixture("plain.zip");
        const qsizetype directory = directoryStart(plain);
        QTest::newRow("whole") << plain << true;
        for (const char* name : {"commented.zip", "zip64.zip", "streamed.zip", "nested.zip"})
            QTest::newRow(name) << fixture(name) << true;
        // Unused bytes between the entries and the directory are no damage as long as the offsets
        // fit.
        QTest::newRow("a gap before the directory") << withGapBeforeDirectory(plain, 64) << true;
        QByteArray renamed = plain;
        // A local header has 30 fixed bytes and then the name, so this changes the name's first
        // letter and leaves the directory's copy as it was.
        renamed[30] = 'K';
        QTest::newRow("a local name unlike the directory's") << renamed << false;
        QByteArray method = plain;
        // The compression method is at byte 8, and 0 means stored, while the directory still says
        // deflated.
        method[8] = 0;
        QTest::newRow("a local method unlike the directory's") << method << false;
        QByteArray crc = plain;
        // Flipping a bit, unlike writing a fixed value, is sure to change the byte whatever the
        // fixture holds.
        crc[14] = char(crc[14] ^ 0x01);
        QTest::newRow("a local CRC unlike the directory's") << crc << false;
        QByteArray moved = plain;
        // Bytes 42 to 45 of a directory header say where the local header starts. The first
        // entry's is at 0, so 1 points just past the start of its signature.
        moved[directory + 42] = 1;
        QTest::newRow("a local header not where the directory says") << moved << false;
        QByteArray overwritten = plain;
        overwritten.replace(0, 4, "XXXX");
        QTest::newRow("a local header overwritten") << overwritten << false;
        QByteArray oversized = plain;
        // The compressed size is the four bytes at 20, lowest first, so 0x7F in the second makes
        // it at least 0x7F00, or 32512.
        oversized[directory + 21] = char(0x7F); // the first entry's compressed size runs into the directory
        QTest::newRow("an entry's data running into the directory") << oversized << false;
        QByteArray counted = plain;
        // The end record counts entries twice, in total at 10 and for this disk at 8. Both are
        // changed so that they agree and only the directory itself contradicts them.
        counted[plain.lastIndexOf("PK\x05\x06") + 10] = 3;
        counted[plain.lastIndexOf("PK\x05\x06") + 8] = 3;
        QTest::newRow("more entries counted than listed") << counted << false;
        const QByteArray nested = fixture("nested.zip");
        QByteArray changed = nested;
        // No header changes here, so it takes the CRC of the stored bytes to notice.
        changed[nested.indexOf("Cells")] = 'c';
        QTest::newRow("a stored entry's byte changed") << changed << false;
        QByteArray streamed = fixture("streamed.zip");
        // A streamed entry's local header leaves sizes and CRC to the record after the data, but
        // its name is there from the start and can still be compared.
        streamed[30] = 'D';
        QTest::newRow("streamed, a local name unlike the directory's") << streamed << false;
        // Deflated entries (decks, DOCX) are inflated: their bytes must come to their size and CRC.
        QTest::newRow("a deflated entry's bytes flipped") << test::withFirstEntryFlipped(plain) << false;
        QTest::newRow("streamed, a deflated entry's bytes flipped") << test::withFirstEntryFlipped(fixture("streamed.zip")) << false;
        QTest::newRow("ZIP64, a deflated entry's bytes flipped") << test::withFirstEntryFlipped(fixture("zip64.zip")) << false;
        QByteArray localCompressed = plain;
        // In a local header the compressed size is at 18 and the uncompressed size at 22. Each is
        // altered alone, with the directory's value left intact.
        localCompressed[18] = char(localCompressed[18] ^ 0x01);
        QTest::newRow("a local compressed size unlike the directory's") << localCompressed << false;
        QByteArray localSize = plain;
        localSize[22] = char(localSize[22] ^ 0x01);
        QTest::newRow("a local size unlike the directory's") << localSize << false;
        // The uncompressed size is at 22 in the local header and 24 in the directory's, the CRC at
        // 14 and 16. With both copies raised the headers agree, so only inflating the entry shows
        // the mismatch.
        QTest::newRow("a size both headers give, unlike what the entry inflates to") << withBothRaised(plain, 22, 24) << false;
        QTest::newRow("a CRC both headers give, unlike the entry's bytes") << withBothRaised(plain, 14, 16) << false;
    }
    void zipEntries()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, whole);
        QCOMPARE(onDisk(FileEndMark::zip, file), whole);
        QCOMPARE(bytesAreWhole(FileEndMark::zip, file), whole);
    }

    // Text ends anywhere but inside a character.
    void utf8TextEnds_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("whole");
        // The text ends in characters of two, three and four bytes, each after a space, so a cut
        // can be placed inside any of them.
        const QByteArray text = "Zellen \xc3\xbc \xe2\x82\xac \xf0\x9f\x93\x9a";
        QTest::newRow("ends after a four-byte character") << text << true;
        QTest::newRow("cut in a four-byte character") << text.chopped(1) << false;
        // Of the last character's four bytes only the first is left.
        QTest::newRow("cut after its lead byte") << text.chopped(3) << false;
        QTest::newRow("ends after a three-byte character") << text.first(text.indexOf("\xe2") + 3) << true;
        QTest::newRow("cut in a three-byte character") << text.first(text.indexOf("\xe2") + 2) << false;
        QTest::newRow("ends after a two-byte character") << text.first(text.indexOf("\xc3") + 2) << true;
        QTest::newRow("cut in a two-byte character") << text.first(text.indexOf("\xc3") + 1) << false;
        QTest::newRow("plain ASCII") << QByteArray("# Cells\n") << true;
        QTest::newRow("a stray continuation byte") << QByteArray("Cells\x80") << false;
        // A lead byte is followed by at most three continuation bytes, so a run of five cannot end
        // a character.
        QTest::newRow("five continuation bytes") << QByteArray("\xf0\x80\x80\x80\x80\x80") << false;
        // Unlike an empty ZIP or PDF, which lacks its end mark, an empty text has no character cut
        // short.
        QTest::newRow("nothing") << QByteArray() << true;
    }
    void utf8TextEnds()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, whole);
        QCOMPARE(fileEndsWhole(FileEndMark::utf8Text, file, file.size()), whole);
        QCOMPARE(onDisk(FileEndMark::utf8Text, file), whole);
    }

    // A guide is kept only when it is UTF-8 throughout; a cut in its last character is told apart
    // (a cut transfer makes it), anything else is no UTF-8 text at all.
    void utf8TextStates_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("expected");
        // Each line is 21 bytes, so 50000 of them make 1,050,000, just over the 1,048,576 checked
        // below.
        const QByteArray text = QByteArray("# Zellen \xc3\xbc \xe2\x82\xac \xf0\x9f\x93\x9a\n").repeated(50000);
        QVERIFY(text.size() > 1024 * 1024); // across the pieces it is read in
        QTest::newRow("valid throughout") << text << "whole";
        // The lead byte announces four bytes and only two are there. Since nothing follows, this
        // counts as a cut and not as foreign bytes.
        QTest::newRow("cut in its last character") << text + "\xf0\x9f" << "cut";
        QTest::newRow("nothing") << QByteArray() << "whole";
        QByteArray stray = text;
        // Byte 525,000 is the start of a line, so the stray byte replaces a "#" and breaks no
        // longer character.
        stray[text.size() / 2] = char(0xFF);
        QTest::newRow("a byte no UTF-8 holds, in the middle") << stray << "not UTF-8";
        // The length is given because the bytes contain zeros, and without it the array would stop
        // before the first one.
        QTest::newRow("gzip bytes") << QByteArray("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff\xed\xc1\x01\x0d\x00\x00", 16) << "not UTF-8";
        QTest::newRow("an overlong slash") << QByteArray("a\xc0\xafb") << "not UTF-8";
        QTest::newRow("a surrogate") << QByteArray("a\xed\xa0\x80b") << "not UTF-8";
        // These four bytes are well formed but stand for U+110000, one past the last code point.
        QTest::newRow("past U+10FFFF") << QByteArray("a\xf4\x90\x80\x80") << "not UTF-8";
        QTest::newRow("a character cut in the middle") << QByteArray("a\xe2\x82b") << "not UTF-8";
    }
    void utf8TextStates()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, expected);
        QBuffer buffer(&file);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        const TextState state = utf8TextState(buffer);
        QCOMPARE(state == TextState::whole ? QStringLiteral("whole")
                 : state == TextState::cutInItsLastCharacter ? QStringLiteral("cut")
                                                               : QStringLiteral("not UTF-8"),
                 expected);
        // The yes-or-no check does not tell the two failures apart: a cut text and one that is not
        // UTF-8 are both not whole.
        QCOMPARE(bytesAreWhole(FileEndMark::utf8Text, file), expected == QLatin1String("whole"));
    }

    void unreadableFileIsNotWhole()
    {
        QTemporaryDir dir;
        QVERIFY(!fileAtPathIsWhole(FileEndMark::pdf, dir.filePath(QStringLiteral("missing.pdf"))));
        // The path exists but is a folder, which cannot be opened for reading as a file.
        QVERIFY(!fileAtPathIsWhole(FileEndMark::zip, dir.path()));
    }

private:
    // The same file judged from disk, reading its end only.
    static bool onDisk(FileEndMark mark, const QByteArray& bytes)
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("received"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return !fileEndsWhole(mark, bytes, bytes.size()); // fails the comparison
        // Closing writes out what is still buffered. Otherwise the check, which opens the path
        // anew, could see a shorter file.
        file.close();
        return fileAtPathIsWhole(mark, path);
    }
};

TOVAN_TEST(FileEndMarksTest)
#include "tst_FileEndMarks.moc"
