#include "foundation/FileEndMarks.h"

#include <QFile>

#include <algorithm>

namespace tovan {

namespace {

// ---- PDF ------------------------------------------------------------------------------------------

constexpr qsizetype pdfEndWindow = 1024;

bool isPdfWhiteSpace(char c)
{
    return c == '\0' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

bool pdfEndsWhole(QByteArrayView tail, qint64 fileSize)
{
    qsizetype end = tail.size();
    while (end > 0 && isPdfWhiteSpace(tail.at(end - 1)))
        --end;
    const QByteArrayView eof("%%EOF");
    if (tail.size() - end + eof.size() > pdfEndWindow || !tail.first(end).endsWith(eof))
        return false;
    // Before it: white space, the cross-reference offset, white space, "startxref".
    qsizetype at = end - eof.size();
    const qsizetype afterOffset = at;
    while (at > 0 && isPdfWhiteSpace(tail.at(at - 1)))
        --at;
    if (at == afterOffset)
        return false;
    const qsizetype offsetEnd = at;
    while (at > 0 && tail.at(at - 1) >= '0' && tail.at(at - 1) <= '9')
        --at;
    const qsizetype digits = offsetEnd - at;
    if (digits == 0 || digits > 18)
        return false;
    const qint64 offset = tail.sliced(at, digits).toLongLong();
    const qsizetype beforeOffset = at;
    while (at > 0 && isPdfWhiteSpace(tail.at(at - 1)))
        --at;
    const QByteArrayView startxref("startxref");
    if (at == beforeOffset || !tail.first(at).endsWith(startxref))
        return false;
    // The cross-reference section starts somewhere before its own pointer.
    const qint64 startxrefAt = fileSize - tail.size() + at - startxref.size();
    return offset < startxrefAt;
}

// ---- ZIP ------------------------------------------------------------------------------------------

constexpr quint32 endRecordSignature = 0x06054b50;
constexpr quint32 zip64LocatorSignature = 0x07064b50;
constexpr quint32 zip64EndRecordSignature = 0x06064b50;
constexpr quint32 directoryHeaderSignature = 0x02014b50;
constexpr qsizetype endRecordBytes = 22;
constexpr qsizetype zip64LocatorBytes = 20;
constexpr qsizetype zip64EndRecordBytes = 56;

quint64 littleEndian(QByteArrayView bytes, qsizetype at, int width)
{
    quint64 value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | quint8(bytes.at(at + i));
    return value;
}

// Reads the end of a ZIP through the tail, which starts `base` bytes into the file.
struct ZipEnd {
    QByteArrayView tail;
    qint64 base;

    bool holds(quint64 offset, quint64 length) const
    {
        return offset >= quint64(base) && offset - quint64(base) <= quint64(tail.size())
            && length <= quint64(tail.size()) - (offset - quint64(base));
    }
    quint64 read(quint64 offset, int width) const { return littleEndian(tail, qsizetype(offset - quint64(base)), width); }

    // The central directory of `size` bytes at `offset` ends at `end`, and starts with a
    // directory header when that lies in the tail.
    bool directoryEndsAt(quint64 offset, quint64 size, quint64 end) const
    {
        if (offset > end || size != end - offset)
            return false;
        if (size > 0 && holds(offset, 4) && read(offset, 4) != directoryHeaderSignature)
            return false;
        return true;
    }

    // The ZIP64 records in front of the end record at `record`.
    bool zip64EndsAt(quint64 record) const
    {
        if (record < zip64LocatorBytes || !holds(record - zip64LocatorBytes, zip64LocatorBytes))
            return false;
        const quint64 locator = record - zip64LocatorBytes;
        if (read(locator, 4) != zip64LocatorSignature)
            return false;
        // One disk: the records are on disk 0 (of 1; some writers say 0).
        if (read(locator + 4, 4) != 0 || read(locator + 16, 4) > 1)
            return false;
        const quint64 endRecord = read(locator + 8, 8);
        if (!holds(endRecord, zip64EndRecordBytes) || read(endRecord, 4) != zip64EndRecordSignature)
            return false;
        // Its own size (after the first 12 bytes) brings it to the locator.
        const quint64 recordSize = read(endRecord + 4, 8);
        if (recordSize < zip64EndRecordBytes - 12 || locator - endRecord < 12 || recordSize != locator - endRecord - 12)
            return false;
        if (read(endRecord + 16, 4) != 0 || read(endRecord + 20, 4) != 0)
            return false;
        return directoryEndsAt(read(endRecord + 48, 8), read(endRecord + 40, 8), endRecord);
    }

    bool endsAt(quint64 record) const
    {
        // One disk only, as every export is.
        const quint64 disk = read(record + 4, 2);
        const quint64 directoryDisk = read(record + 6, 2);
        if ((disk != 0 && disk != 0xFFFF) || (directoryDisk != 0 && directoryDisk != 0xFFFF))
            return false;
        if (zip64EndsAt(record))
            return true;
        return disk == 0 && directoryDisk == 0 && directoryEndsAt(read(record + 16, 4), read(record + 12, 4), record);
    }
};

bool zipEndsWhole(QByteArrayView tail, qint64 fileSize)
{
    if (tail.size() < endRecordBytes)
        return false;
    const ZipEnd zip{tail, fileSize - tail.size()};
    // The end record is followed by its comment (up to 65,535 bytes), which must run to the end.
    for (qsizetype at = tail.size() - endRecordBytes; at >= 0 && tail.size() - endRecordBytes - at <= 0xFFFF; --at) {
        if (littleEndian(tail, at, 4) != endRecordSignature
            || qsizetype(littleEndian(tail, at + 20, 2)) != tail.size() - endRecordBytes - at)
            continue;
        if (zip.endsAt(quint64(zip.base) + quint64(at)))
            return true;
    }
    return false;
}

} // namespace

bool fileEndsWhole(FileEndMark mark, QByteArrayView tail, qint64 fileSize)
{
    if (tail.size() > fileSize)
        return false;
    switch (mark) {
    case FileEndMark::pdf: return pdfEndsWhole(tail, fileSize);
    case FileEndMark::zip: return zipEndsWhole(tail, fileSize);
    }
    return false;
}

bool fileAtPathEndsWhole(FileEndMark mark, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    const qint64 start = std::max<qint64>(0, size - fileEndMarkTailBytes);
    if (!file.seek(start))
        return false;
    const QByteArray tail = file.read(size - start);
    return tail.size() == size - start && fileEndsWhole(mark, tail, size);
}

} // namespace tovan
