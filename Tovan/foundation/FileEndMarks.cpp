#include "foundation/FileEndMarks.h"

#include "foundation/Crc32.h"

#include <QBuffer>
#include <QFile>

#include <zlib.h>

#include <optional>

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

// ---- UTF-8 text -----------------------------------------------------------------------------------

bool utf8TextEndsWhole(QByteArrayView tail)
{
    // Back over the continuation bytes at the end to the byte that leads them.
    qsizetype at = tail.size();
    int continuations = 0;
    while (at > 0 && continuations < 4 && (quint8(tail.at(at - 1)) & 0xC0) == 0x80) {
        --at;
        ++continuations;
    }
    if (at == 0)
        return continuations == 0;
    const quint8 lead = quint8(tail.at(at - 1));
    const int following = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : -1;
    return following == continuations;
}

// The length of the UTF-8 sequence that `lead` starts, 0 when no sequence starts so.
int utf8SequenceBytes(quint8 lead)
{
    return lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
}

// Whether the continuation bytes `bytes[1…]` of a sequence led by `bytes[0]` are right so far:
// no overlong form, no surrogate, nothing past U+10FFFF.
bool utf8ContinuesRight(QByteArrayView bytes)
{
    const quint8 lead = quint8(bytes.at(0));
    for (qsizetype i = 1; i < bytes.size(); ++i) {
        const quint8 c = quint8(bytes.at(i));
        if ((c & 0xC0) != 0x80)
            return false;
        if (i == 1 && ((lead == 0xE0 && c < 0xA0) || (lead == 0xED && c > 0x9F) || (lead == 0xF0 && c < 0x90)
                       || (lead == 0xF4 && c > 0x8F)))
            return false;
    }
    return true;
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

// Where the end records put the central directory.
struct ZipDirectory {
    quint64 offset = 0;
    quint64 size = 0;
    quint64 entries = 0;
};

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

    // The central directory that the end record at `record` points to, when the records agree.
    std::optional<ZipDirectory> directoryBefore(quint64 record) const
    {
        // One disk only, as every export is.
        const quint64 disk = read(record + 4, 2);
        const quint64 directoryDisk = read(record + 6, 2);
        if ((disk != 0 && disk != 0xFFFF) || (directoryDisk != 0 && directoryDisk != 0xFFFF))
            return std::nullopt;
        if (zip64EndsAt(record)) {
            const quint64 endRecord = read(record - zip64LocatorBytes + 8, 8);
            return ZipDirectory{read(endRecord + 48, 8), read(endRecord + 40, 8), read(endRecord + 32, 8)};
        }
        if (disk == 0 && directoryDisk == 0 && directoryEndsAt(read(record + 16, 4), read(record + 12, 4), record))
            return ZipDirectory{read(record + 16, 4), read(record + 12, 4), read(record + 10, 2)};
        return std::nullopt;
    }
};

std::optional<ZipDirectory> zipDirectory(QByteArrayView tail, qint64 fileSize)
{
    if (tail.size() < endRecordBytes)
        return std::nullopt;
    const ZipEnd zip{tail, fileSize - tail.size()};
    // The end record is followed by its comment (up to 65,535 bytes), which must run to the end.
    for (qsizetype at = tail.size() - endRecordBytes; at >= 0 && tail.size() - endRecordBytes - at <= 0xFFFF; --at) {
        if (littleEndian(tail, at, 4) != endRecordSignature
            || qsizetype(littleEndian(tail, at + 20, 2)) != tail.size() - endRecordBytes - at)
            continue;
        if (const auto directory = zip.directoryBefore(quint64(zip.base) + quint64(at)))
            return directory;
    }
    return std::nullopt;
}

// ---- ZIP entries ------------------------------------------------------------------------------------

constexpr quint32 localHeaderSignature = 0x04034b50;
constexpr qsizetype directoryHeaderBytes = 46;
constexpr qsizetype localHeaderBytes = 30;
constexpr quint64 zip64Marker = 0xFFFFFFFF;
// Stored entries are summed in pieces of this size.
constexpr qint64 crcPieceBytes = 1 << 20;

// One entry as the central directory tells it.
struct DirectoryEntry {
    quint16 flags = 0;
    quint16 method = 0;
    quint32 crc = 0;
    quint64 compressedSize = 0;
    quint64 size = 0;
    quint64 localOffset = 0;
    QByteArrayView name;
};

// The entry of the directory header at `at`, its ZIP64 sizes and offset taken from its extra
// field; `next` is where the following header starts.
std::optional<DirectoryEntry> directoryEntry(QByteArrayView directory, qsizetype at, qsizetype& next)
{
    if (directory.size() - at < directoryHeaderBytes || littleEndian(directory, at, 4) != directoryHeaderSignature)
        return std::nullopt;
    DirectoryEntry entry;
    entry.flags = quint16(littleEndian(directory, at + 8, 2));
    entry.method = quint16(littleEndian(directory, at + 10, 2));
    entry.crc = quint32(littleEndian(directory, at + 16, 4));
    entry.compressedSize = littleEndian(directory, at + 20, 4);
    entry.size = littleEndian(directory, at + 24, 4);
    const qsizetype nameBytes = qsizetype(littleEndian(directory, at + 28, 2));
    const qsizetype extraBytes = qsizetype(littleEndian(directory, at + 30, 2));
    const qsizetype commentBytes = qsizetype(littleEndian(directory, at + 32, 2));
    entry.localOffset = littleEndian(directory, at + 42, 4);
    next = at + directoryHeaderBytes + nameBytes + extraBytes + commentBytes;
    if (next > directory.size())
        return std::nullopt;
    entry.name = directory.sliced(at + directoryHeaderBytes, nameBytes);
    const QByteArrayView extra = directory.sliced(at + directoryHeaderBytes + nameBytes, extraBytes);
    for (qsizetype field = 0; field + 4 <= extra.size();) {
        const quint64 id = littleEndian(extra, field, 2);
        const qsizetype length = qsizetype(littleEndian(extra, field + 2, 2));
        if (field + 4 + length > extra.size())
            return std::nullopt;
        if (id == 0x0001) {
            // Only the values marked in the header are there, in this order.
            qsizetype value = field + 4;
            for (quint64* target : {&entry.size, &entry.compressedSize, &entry.localOffset}) {
                if (*target != zip64Marker)
                    continue;
                if (value + 8 > field + 4 + length)
                    return std::nullopt;
                *target = littleEndian(extra, value, 8);
                value += 8;
            }
        }
        field += 4 + length;
    }
    return entry;
}

// A stored entry's bytes, read from the device's position, sum to its CRC.
bool storedSumsToItsCrc(QIODevice& device, const DirectoryEntry& entry)
{
    quint32 crc = 0;
    for (quint64 left = entry.size; left > 0;) {
        const QByteArray piece = device.read(qint64(std::min<quint64>(left, crcPieceBytes)));
        if (piece.isEmpty())
            return false;
        crc = crc32::update(crc, piece);
        left -= quint64(piece.size());
    }
    return crc == entry.crc;
}

// A deflated entry, read from the device's position, inflates in exactly its compressed bytes to
// exactly its size, summing to its CRC. Never more than its size is inflated, so an entry that
// claims little and expands to much stops there.
bool inflatesToItsCrc(QIODevice& device, const DirectoryEntry& entry)
{
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return false;
    struct End {
        z_stream& z;
        ~End() { inflateEnd(&z); }
    } end{z};
    QByteArray out(64 * 1024, Qt::Uninitialized);
    quint32 crc = 0;
    quint64 inflated = 0;
    bool ended = false;
    for (quint64 left = entry.compressedSize; !ended;) {
        const QByteArray piece = left > 0 ? device.read(qint64(std::min<quint64>(left, crcPieceBytes))) : QByteArray();
        if (left > 0 && piece.isEmpty())
            return false;
        left -= quint64(piece.size());
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
        z.avail_in = uInt(piece.size());
        do {
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = uInt(out.size());
            const int status = inflate(&z, Z_NO_FLUSH);
            const qsizetype produced = out.size() - qsizetype(z.avail_out);
            inflated += quint64(produced);
            if (inflated > entry.size)
                return false;
            crc = crc32::update(crc, QByteArrayView(out).first(produced));
            if (status == Z_STREAM_END) {
                ended = true;
                break;
            }
            if (status == Z_BUF_ERROR && z.avail_in == 0)
                break; // wants more input
            if (status != Z_OK)
                return false;
        } while (z.avail_in > 0 || z.avail_out == 0);
        // The stream must end with the last of its bytes, and its bytes must hold its end.
        if (ended && (z.avail_in > 0 || left > 0))
            return false;
        if (!ended && left == 0 && z.avail_in == 0 && piece.isEmpty())
            return false;
    }
    return inflated == entry.size && crc == entry.crc;
}

// Whether the entry's local header agrees with the directory (name, method, and the CRC and sizes
// unless they follow the data) and its data ends before the directory starts; its bytes, stored or
// deflated, are undone and summed against its CRC and size.
bool entryIsWhole(QIODevice& device, const DirectoryEntry& entry, quint64 directoryStart)
{
    if (entry.localOffset > directoryStart || directoryStart - entry.localOffset < quint64(localHeaderBytes))
        return false;
    if (!device.seek(qint64(entry.localOffset)))
        return false;
    const QByteArray header = device.read(localHeaderBytes + entry.name.size());
    if (header.size() != localHeaderBytes + entry.name.size() || littleEndian(header, 0, 4) != localHeaderSignature
        || littleEndian(header, 8, 2) != entry.method || quint64(littleEndian(header, 26, 2)) != quint64(entry.name.size())
        || QByteArrayView(header).sliced(localHeaderBytes) != entry.name)
        return false;
    // Without a data descriptor the local header carries the CRC and the sizes too (a ZIP64 size
    // stands in its extra field, marked here).
    if (!(entry.flags & 0x0008)) {
        const quint64 crc = littleEndian(header, 14, 4);
        const quint64 compressed = littleEndian(header, 18, 4);
        const quint64 size = littleEndian(header, 22, 4);
        if (crc != entry.crc || (compressed != zip64Marker && compressed != entry.compressedSize)
            || (size != zip64Marker && size != entry.size))
            return false;
    }
    const quint64 dataStart = entry.localOffset + quint64(localHeaderBytes) + quint64(entry.name.size())
                              + littleEndian(header, 28, 2);
    if (dataStart > directoryStart || entry.compressedSize > directoryStart - dataStart)
        return false;
    if (!device.seek(qint64(dataStart)))
        return false;
    switch (entry.method) {
    case 0: return entry.compressedSize == entry.size && storedSumsToItsCrc(device, entry);
    case 8: return inflatesToItsCrc(device, entry);
    default: return true; // a method nothing here undoes: its bytes are taken as they are
    }
}

// Every entry the directory lists, as many as the end records count, each whole.
bool zipEntriesAreWhole(QIODevice& device, const ZipDirectory& directory)
{
    if (directory.size > quint64(device.size()) || !device.seek(qint64(directory.offset)))
        return false;
    const QByteArray bytes = device.read(qint64(directory.size));
    if (quint64(bytes.size()) != directory.size)
        return false;
    quint64 count = 0;
    for (qsizetype at = 0; at < bytes.size(); ++count) {
        qsizetype next = 0;
        const auto entry = directoryEntry(bytes, at, next);
        if (!entry || !entryIsWhole(device, *entry, directory.offset))
            return false;
        at = next;
    }
    // The 16-bit count of a plain end record wraps past 65,535 entries.
    return count == directory.entries || (directory.entries == 0xFFFF && count > 0xFFFF);
}

} // namespace

bool fileEndsWhole(FileEndMark mark, QByteArrayView tail, qint64 fileSize)
{
    if (tail.size() > fileSize)
        return false;
    switch (mark) {
    case FileEndMark::pdf: return pdfEndsWhole(tail, fileSize);
    case FileEndMark::zip: return zipDirectory(tail, fileSize).has_value();
    case FileEndMark::utf8Text: return utf8TextEndsWhole(tail);
    }
    return false;
}

bool fileIsWhole(FileEndMark mark, QIODevice& device)
{
    const qint64 size = device.size();
    const qint64 start = std::max<qint64>(0, size - fileEndMarkTailBytes);
    if (!device.seek(start))
        return false;
    const QByteArray tail = device.read(size - start);
    if (tail.size() != size - start)
        return false;
    switch (mark) {
    case FileEndMark::pdf: return pdfEndsWhole(tail, size);
    case FileEndMark::zip: {
        const auto directory = zipDirectory(tail, size);
        return directory && zipEntriesAreWhole(device, *directory);
    }
    case FileEndMark::utf8Text: return utf8TextState(device) == TextState::whole;
    }
    return false;
}

TextState utf8TextState(QIODevice& device)
{
    if (!device.seek(0))
        return TextState::notUtf8;
    // A sequence cut by a piece's end is carried into the next piece.
    QByteArray carried;
    for (;;) {
        QByteArray piece = device.read(crcPieceBytes);
        if (piece.isEmpty())
            break;
        if (!carried.isEmpty())
            piece.prepend(carried);
        carried.clear();
        const qsizetype size = piece.size();
        const char* data = piece.constData();
        for (qsizetype at = 0; at < size;) {
            if (quint8(data[at]) < 0x80) {
                ++at;
                continue;
            }
            const int length = utf8SequenceBytes(quint8(data[at]));
            if (length == 0)
                return TextState::notUtf8;
            const qsizetype here = std::min<qsizetype>(length, size - at);
            if (!utf8ContinuesRight(QByteArrayView(data + at, here)))
                return TextState::notUtf8;
            if (here < length) {
                carried = piece.sliced(at);
                break;
            }
            at += length;
        }
    }
    if (device.pos() != device.size())
        return TextState::notUtf8;
    return carried.isEmpty() ? TextState::whole : TextState::cutInItsLastCharacter;
}

bool bytesAreWhole(FileEndMark mark, const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    return buffer.open(QIODevice::ReadOnly) && fileIsWhole(mark, buffer);
}

bool fileAtPathIsWhole(FileEndMark mark, const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && fileIsWhole(mark, file);
}

} // namespace tovan
