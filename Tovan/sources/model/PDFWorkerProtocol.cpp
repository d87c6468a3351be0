/*
 * Turns the requests and answers exchanged with the PDF helper into bytes and back. A message is
 * built in two layers: the encoders write a payload with QDataStream, and framed() puts a length
 * in front that takeFrame() uses to cut messages out of a growing buffer. Answers share one head
 * of id and success flag, so a receiver can match an answer with decodeAnswerHead before picking
 * the decoder for its kind. No field names or type tags are written, so each encoder and its
 * decoder must list the same fields in the same order and widths. Decoders check counts, sizes and
 * slots before using them, and return nullopt for a frame that ends early or has bytes left over.
 */
#include "sources/model/PDFWorkerProtocol.h"

#include <QDataStream>
#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace tovan::pdfworker {

namespace {
namespace protocol_detail {

// The byte layout of Qt types depends on this version, so both processes must use the same one.
// Each stream here is set to it instead of taking the default of the Qt it runs with.
constexpr QDataStream::Version streamVersion = QDataStream::Qt_6_4;
// More lines or links than this on one page is not a page anyone reads.
constexpr qint32 maximumListLength = 1 << 20;

// Writes at the end of `out`.
struct Writer {
    // The stream keeps a pointer to the caller's array, so that array must outlive the Writer.
    QDataStream stream;
    explicit Writer(QByteArray& out) : stream(&out, QIODevice::Append) { stream.setVersion(streamVersion); }
};

// Five bytes: the id as four big-endian bytes, then the flag. Id 7 that worked gives 00 00 00 07
// 01. A result is appended after these.
QByteArray head(quint32 id, bool ok)
{
    QByteArray out;
    Writer(out).stream << id << quint8(ok ? 1 : 0);
    return out;
}

// The stream after a successful answer's head; nullopt when the head is missing or says it failed.
struct Reader {
    QDataStream stream;
    explicit Reader(const QByteArray& frame) : stream(frame) { stream.setVersion(streamVersion); }
    // Leaves the stream at the first byte of the result. The id is read only to get past it;
    // matching it to a request is left to the caller.
    bool skipHead()
    {
        quint32 id = 0;
        quint8 ok = 0;
        stream >> id >> ok;
        return stream.status() == QDataStream::Ok && ok == 1;
    }
    bool good() const { return stream.status() == QDataStream::Ok; }
    // Requiring the end as well as a good status refuses a frame that is longer than its fields
    // account for, such as an answer of another kind that happens to start alike.
    bool finished() const { return good() && stream.atEnd(); }
};

// Call this before reserving or looping on a count from a frame: it turns away negative counts and
// those above 1,048,576.
bool readLength(QDataStream& stream, qint32& length)
{
    stream >> length;
    return stream.status() == QDataStream::Ok && length >= 0 && length <= maximumListLength;
}

void writeFound(QDataStream& stream, const FoundText& found)
{
    // The line count goes before the lines because decodeFoundText needs it to know where they
    // stop and the bounds begin.
    stream << qint32(found.start) << qint32(found.end) << qint32(found.lines.size());
    for (const QRectF& line : found.lines)
        stream << line;
    stream << found.bounds << found.text;
}

// A successful answer that carries a counted list, each element written as QDataStream writes it.
template <class T>
QByteArray listAnswer(quint32 id, const QList<T>& items)
{
    QByteArray out = head(id, true);
    Writer writer(out);
    writer.stream << qint32(items.size());
    for (const T& item : items)
        writer.stream << item;
    return out;
}

// T needs a default constructor and a QDataStream operator that reads what listAnswer wrote.
template <class T>
std::optional<QList<T>> decodeList(const QByteArray& frame)
{
    Reader reader(frame);
    qint32 count = 0;
    if (!reader.skipHead() || !readLength(reader.stream, count))
        return std::nullopt;
    QList<T> items;
    // The count has passed readLength, so for QSizeF at 16 bytes each this takes 16 MiB at most.
    items.reserve(count);
    // Stops at the first failed read, so a short frame that announces a million items doesn't run
    // through them all; finished() then rejects it.
    for (qint32 i = 0; i < count && reader.good(); ++i) {
        T item;
        reader.stream >> item;
        items.append(std::move(item));
    }
    if (!reader.finished())
        return std::nullopt;
    return items;
}

} // namespace protocol_detail
} // namespace

using namespace protocol_detail;

QByteArray encode(const Request& request)
{
    QByteArray out;
    Writer writer(out);
    QDataStream& stream = writer.stream;
    // Nine bytes that every request begins with: id (4), kind (1), page (4). The int fields are
    // cast to fixed widths so that the layout doesn't hang on the platform's int.
    stream << request.id << quint8(request.kind) << qint32(request.page);
    switch (request.kind) {
    case RequestKind::open: {
        const FirstPage& first = request.firstPage;
        stream << request.bytes << qint32(first.page) << first.viewWidth << qint64(first.zoomPercent)
               << first.minimumScale << first.maximumScale << first.devicePixelRatio << request.drawnID;
        break;
    }
    case RequestKind::render: stream << request.scaledSize << request.clip << qint32(request.slot); break;
    case RequestKind::selection: stream << request.from << request.to; break;
    case RequestKind::selectionAt: stream << qint32(request.start) << qint32(request.length); break;
    case RequestKind::pageSizes:
    case RequestKind::pageTexts:
        stream << qint32(request.batch.pages) << qint64(request.batch.bytes) << qint32(request.batch.milliseconds);
        break;
    case RequestKind::pageText:
    case RequestKind::links:
    // These need only the page, so the nine bytes are the whole request.
    case RequestKind::textExtent: break;
    }
    return out;
}

std::optional<Request> decodeRequest(const QByteArray& frame)
{
    QDataStream stream(frame);
    stream.setVersion(streamVersion);
    Request request;
    quint8 kind = 0;
    qint32 page = 0;
    stream >> request.id >> kind >> page;
    // The kinds run without gaps from open (1) to pageTexts (9), so 0 and 10 are refused before
    // the cast. A kind added after pageTexts must move this upper bound, or its requests are
    // turned away here.
    if (stream.status() != QDataStream::Ok || kind < quint8(RequestKind::open) || kind > quint8(RequestKind::pageTexts))
        return std::nullopt;
    request.kind = RequestKind(kind);
    request.page = page;
    switch (request.kind) {
    case RequestKind::open: {
        FirstPage& first = request.firstPage;
        // This is the page to draw first, apart from the outer `page` that every request carries.
        // -1 means none.
        qint32 page = -1;
        qint64 zoom = 100;
        stream >> request.bytes >> page >> first.viewWidth >> zoom >> first.minimumScale >> first.maximumScale
            >> first.devicePixelRatio >> request.drawnID;
        first.page = page;
        first.zoomPercent = zoom;
        break;
    }
    case RequestKind::render: {
        qint32 slot = -1;
        stream >> request.scaledSize >> request.clip >> slot;
        // -1 is allowed and asks for the picture through the pipe; otherwise the slot must be 0 to
        // 7, since it becomes an offset into the shared memory.
        if (slot < -1 || slot >= pictureSlots)
            return std::nullopt;
        request.slot = slot;
        break;
    }
    case RequestKind::selection: stream >> request.from >> request.to; break;
    case RequestKind::selectionAt: {
        qint32 start = 0, length = 0;
        stream >> start >> length;
        request.start = start;
        request.length = length;
        break;
    }
    case RequestKind::pageSizes:
    case RequestKind::pageTexts: {
        qint32 pages = 0, milliseconds = 0;
        qint64 bytes = 0;
        stream >> pages >> bytes >> milliseconds;
        // A batch has to allow at least one page, one byte and one millisecond.
        if (pages < 1 || bytes < 1 || milliseconds < 1)
            return std::nullopt;
        request.batch = {pages, bytes, milliseconds};
        break;
    }
    case RequestKind::pageText:
    case RequestKind::links:
    case RequestKind::textExtent: break;
    }
    // The reads in the switch aren't checked one by one: a failed stream stays failed, so this
    // catches arguments that were cut short in any of them.
    if (stream.status() != QDataStream::Ok || !stream.atEnd())
        return std::nullopt;
    return request;
}

std::optional<AnswerHead> decodeAnswerHead(const QByteArray& frame)
{
    QDataStream stream(frame);
    stream.setVersion(streamVersion);
    AnswerHead answer;
    quint8 ok = 0;
    stream >> answer.id >> ok;
    // Bytes after the head are expected here, so the end isn't checked. A flag other than 0 or 1
    // marks the frame as malformed.
    if (stream.status() != QDataStream::Ok || ok > 1)
        return std::nullopt;
    answer.ok = ok == 1;
    return answer;
}

QByteArray failedAnswer(quint32 id) { return head(id, false); }
QByteArray doneAnswer(quint32 id) { return head(id, true); }

QByteArray openAnswer(quint32 id, const QList<QSizeF>& pageSizes)
{
    return listAnswer(id, pageSizes);
}

QByteArray imageAnswer(quint32 id, const QImage& source)
{
    // Raw rows, not an encoded picture: the tile is shown at once, and the bytes only cross a pipe.
    const QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QByteArray out = head(id, true);
    Writer writer(out);
    QDataStream& stream = writer.stream;
    stream << qint32(image.width()) << qint32(image.height());
    // Four bytes a pixel, so a tile 512 wide has rows of 2048 bytes. writeRawData adds no length,
    // and decodeImage works out the same row size from the width.
    const qsizetype row = qsizetype(image.width()) * 4;
    for (int y = 0; y < image.height(); ++y)
        stream.writeRawData(reinterpret_cast<const char*>(image.constScanLine(y)), int(row));
    return out;
}

QByteArray slotImageAnswer(quint32 id, QSize size, int slot)
{
    QByteArray out = head(id, true);
    // Carries no pixels. They must already be in the slot when this is sent, as the receiver may
    // read them as soon as it arrives.
    Writer(out).stream << qint32(size.width()) << qint32(size.height()) << qint32(slot);
    return out;
}

QByteArray textAnswer(quint32 id, const QString& text)
{
    QByteArray out = head(id, true);
    Writer writer(out);
    QDataStream& stream = writer.stream;
    stream << text;
    return out;
}

QByteArray linksAnswer(quint32 id, const QList<PDFPageLink>& links)
{
    QByteArray out = head(id, true);
    Writer writer(out);
    QDataStream& stream = writer.stream;
    stream << qint32(links.size());
    for (const PDFPageLink& link : links)
        stream << link.bounds << link.url << qint32(link.page) << link.location;
    return out;
}

QByteArray foundTextAnswer(quint32 id, const FoundText& found)
{
    QByteArray out = head(id, true);
    Writer writer(out);
    QDataStream& stream = writer.stream;
    writeFound(stream, found);
    return out;
}

QByteArray extentAnswer(quint32 id, const TextExtent& extent)
{
    QByteArray out = head(id, true);
    Writer writer(out);
    QDataStream& stream = writer.stream;
    stream << extent.hull << extent.first << extent.last << qint32(extent.length);
    return out;
}

// QDataStream writes a text as a 4-byte length and two bytes for each UTF-16 unit, so "abc" takes
// 10 bytes. The server counts its batch limit by the same sum.
QByteArray textsAnswer(quint32 id, const QList<QString>& texts)
{
    return listAnswer(id, texts);
}

std::optional<QList<QString>> decodeTexts(const QByteArray& frame)
{
    return decodeList<QString>(frame);
}

std::optional<QList<QSizeF>> decodeOpen(const QByteArray& frame)
{
    return decodeList<QSizeF>(frame);
}

std::optional<QImage> decodeImage(const QByteArray& frame)
{
    Reader reader(frame);
    qint32 width = 0, height = 0;
    if (!reader.skipHead())
        return std::nullopt;
    reader.stream >> width >> height;
    // Checked before the image is allocated, which keeps it to 512 x 512 x 4 bytes, or 1 MiB.
    if (!reader.good() || width < 1 || height < 1 || width > tileSide || height > tileSide)
        return std::nullopt;
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    const int row = width * 4;
    for (int y = 0; y < height; ++y)
        if (reader.stream.readRawData(reinterpret_cast<char*>(image.scanLine(y)), row) != row)
            return std::nullopt;
    if (!reader.finished())
        return std::nullopt;
    return image;
}

std::optional<SlotImage> decodeSlotImage(const QByteArray& frame)
{
    Reader reader(frame);
    qint32 width = 0, height = 0, slot = -1;
    if (!reader.skipHead())
        return std::nullopt;
    reader.stream >> width >> height >> slot;
    // Unlike in a request, -1 is refused: this answer means that the picture is in a slot.
    if (!reader.finished() || width < 1 || height < 1 || width > tileSide || height > tileSide || slot < 0
        || slot >= pictureSlots)
        return std::nullopt;
    return SlotImage{QSize(width, height), slot};
}

std::optional<QString> decodeText(const QByteArray& frame)
{
    Reader reader(frame);
    QString text;
    if (!reader.skipHead())
        return std::nullopt;
    reader.stream >> text;
    if (!reader.finished())
        return std::nullopt;
    return text;
}

std::optional<QList<PDFPageLink>> decodeLinks(const QByteArray& frame)
{
    Reader reader(frame);
    qint32 count = 0;
    if (!reader.skipHead() || !readLength(reader.stream, count))
        return std::nullopt;
    QList<PDFPageLink> links;
    for (qint32 i = 0; i < count && reader.good(); ++i) {
        PDFPageLink link;
        qint32 page = -1;
        // Same order as in linksAnswer. The page goes through a qint32 to match the width written
        // there.
        reader.stream >> link.bounds >> link.url >> page >> link.location;
        link.page = page;
        links.append(link);
    }
    if (!reader.finished())
        return std::nullopt;
    return links;
}

std::optional<FoundText> decodeFoundText(const QByteArray& frame)
{
    Reader reader(frame);
    FoundText found;
    qint32 start = 0, end = 0, count = 0;
    if (!reader.skipHead())
        return std::nullopt;
    reader.stream >> start >> end;
    if (!readLength(reader.stream, count))
        return std::nullopt;
    for (qint32 i = 0; i < count && reader.good(); ++i) {
        QRectF line;
        reader.stream >> line;
        found.lines.append(line);
    }
    // If the loop stopped early these reads fail too, and the check below drops the half-filled
    // result.
    reader.stream >> found.bounds >> found.text;
    if (!reader.finished())
        return std::nullopt;
    found.start = start;
    found.end = end;
    return found;
}

std::optional<TextExtent> decodeExtent(const QByteArray& frame)
{
    Reader reader(frame);
    TextExtent extent;
    qint32 length = 0;
    if (!reader.skipHead())
        return std::nullopt;
    reader.stream >> extent.hull >> extent.first >> extent.last >> length;
    // Zero is valid: a page without text has length 0 and empty rectangles for its first and last
    // characters.
    if (!reader.finished() || length < 0)
        return std::nullopt;
    extent.length = length;
    return extent;
}

QByteArray framed(const QByteArray& payload)
{
    QByteArray out(4, Qt::Uninitialized);
    // The length leaves out its own four bytes: a 5-byte payload becomes 05 00 00 00 and the
    // payload, 9 bytes in all. It is little-endian, while the integers within the payload are
    // big-endian.
    qToLittleEndian(quint32(payload.size()), out.data());
    out.append(payload);
    return out;
}

// On nullopt the offset stays put, so the caller can append more bytes and call again. Only
// `tooLarge` tells a frame that will never be accepted from one still arriving.
std::optional<QByteArray> takeFrame(const QByteArray& buffer, qsizetype& offset, bool& tooLarge)
{
    tooLarge = false;
    if (buffer.size() - offset < 4)
        return std::nullopt;
    const quint32 length = qFromLittleEndian<quint32>(buffer.constData() + offset);
    // Tested before waiting for the payload; otherwise the caller would go on buffering towards a
    // length that is refused anyway.
    if (length > maximumFrameBytes) {
        tooLarge = true;
        return std::nullopt;
    }
    if (buffer.size() - offset - 4 < qsizetype(length))
        return std::nullopt;
    QByteArray frame = buffer.mid(offset + 4, length);
    offset += 4 + qsizetype(length);
    return frame;
}

QByteArray sanitizerOptions(const QByteArray& inherited, qint64 memoryBytes)
{
    // The shift rounds down: 3,000,000 bytes give 2 MiB, and anything under 1 MiB would give 0,
    // which the sanitizer takes as no limit, hence the floor of 1.
    const qint64 mib = std::max<qint64>(1, memoryBytes >> 20);
    const QByteArray limit = "hard_rss_limit_mb=" + QByteArray::number(mib);
    // Options are separated by colons and a later one overrides an earlier one, so our limit goes
    // last to win over an inherited one.
    return inherited.isEmpty() ? limit : inherited + ':' + limit;
}

} // namespace tovan::pdfworker
