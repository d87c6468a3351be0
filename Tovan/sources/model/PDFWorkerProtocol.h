#pragma once

#include "sources/model/PDFPageLinks.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

// What the page view and the PDF helper process (tovan-pdf-worker) say to each other. Each message
// is a frame: a 32-bit little-endian length, then that many bytes. A request carries its id and
// kind, then its arguments; the answer carries the same id, whether it worked, then its result.
namespace tovan::pdfworker {

// Larger frames are refused whole by either side: the document itself is the largest thing sent.
inline constexpr quint32 maximumFrameBytes = 512u * 1024u * 1024u;
// Built with AddressSanitizer (both sides are built alike): the sanitizer reserves terabytes of
// address space before main, so the helper's memory limit is its resident-memory limit instead.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool underAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool underAddressSanitizer = true;
#else
inline constexpr bool underAddressSanitizer = false;
#endif
#else
inline constexpr bool underAddressSanitizer = false;
#endif
// The sanitizer options a helper under `memoryBytes` starts with, after `inherited` (the window's
// own ASAN_OPTIONS): the limit in whole MiB, at least one.
QByteArray sanitizerOptions(const QByteArray& inherited, qint64 memoryBytes);
// Pages are drawn in square tiles of this many device pixels at most.
inline constexpr int tileSide = 512;
// The largest page the view asks to have drawn, in device pixels along either side.
inline constexpr int maximumScaledSide = 1 << 16;
// Pictures come through memory the window shares with the helper, in slots of one tile each: a
// megabyte through the pipe took the window several wake-ups and copies. A slot is used again
// only after the pictures sent after it were answered (at most four are out at once), and the
// window takes each picture out of its slot as it reads the answer.
inline constexpr int pictureSlots = 8;
inline constexpr qsizetype pictureSlotBytes = qsizetype(tileSide) * tileSide * 4;
inline constexpr qsizetype pictureMemoryBytes = pictureSlotBytes * pictureSlots;
// The shared memory's descriptor in the helper, which it maps when started with --picture-memory.
inline constexpr int pictureMemoryDescriptor = 3;

enum class RequestKind : quint8 {
    open = 1,      // bytes -> page sizes
    render,        // page, scaled page size, clip in it -> image of the clip
    pageText,      // page -> its text
    links,         // page -> its links
    selection,     // page, two points -> the text between them
    selectionAt,   // page, start, length -> that range of the text
    textExtent,    // page -> its text's hull, length and first and last characters
    pageSizes,     // first page, a batch -> the sizes of the pages measured from it
    pageTexts,     // first page, a batch -> the texts of the pages read from it
};

// A batch of pages read from one first page: at most `pages` of them, and the helper stops after
// the page that brings its answer to `bytes` or its time to `milliseconds`, so that no answer comes
// near the request's own limits however long the document is. Always at least one page.
struct Batch {
    int pages = 0;
    qint64 bytes = 0;
    int milliseconds = 0;
    bool operator==(const Batch&) const = default;
};

// How the view scales a page: fitted to the view's width less its margins, at a zoom, within the
// view's limits. The helper uses the same to draw the first page at the size the view will ask.
inline double fitScale(double viewWidth, double pageWidth) { return std::max((viewWidth - 52.0) / pageWidth, 0.1); }
// What a PDF's 100 % stands for: the fit, but never below 0.75. In the source pane beside the canvas
// of a small window the fit is about 0.45 and a page's body text a few pixels high; the page then
// runs past the view's width and scrolls sideways.
inline constexpr double readableFitFloor = 0.75;
inline double readableFitScale(double viewWidth, double pageWidth)
{
    return std::max(fitScale(viewWidth, pageWidth), readableFitFloor);
}
inline double scaleFor(double fit, qint64 zoomPercent, double minimumScale, double maximumScale)
{
    return std::min(std::max(fit * double(zoomPercent) / 100.0, minimumScale), maximumScale);
}
// Device pixels per point for a page drawn at `pixelScale`, held so that no side passes what the
// helper draws, and the page's size in device pixels at it.
inline double heldPixelScale(QSizeF points, double pixelScale)
{
    const double longest = std::max(points.width(), points.height());
    return longest * pixelScale > maximumScaledSide ? maximumScaledSide / longest : pixelScale;
}
inline QSize scaledPageSize(QSizeF points, double pixelScale)
{
    return QSize(std::max(1, int(std::lround(points.width() * pixelScale))),
                 std::max(1, int(std::lround(points.height() * pixelScale))));
}

// With an open, the page the view will show first and how it will scale it: the helper answers the
// open, then draws that page whole at once, so the view's first pictures are only cut from it.
struct FirstPage {
    int page = -1; // none
    double viewWidth = 0;
    qint64 zoomPercent = 100;
    double minimumScale = 0;
    double maximumScale = 0;
    double devicePixelRatio = 1;
    bool operator==(const FirstPage&) const = default;
};

// An open measures this many pages at most and gives the rest the last one's size: measuring
// every page of a long document would keep its first page waiting. pageSizes tells them all.
inline constexpr int pagesSizedAtOpen = 16;

// Text found on a page: the character range, one rectangle per line (page points) and the text.
struct FoundText {
    int start = 0;
    int end = 0;
    QList<QRectF> lines;
    QRectF bounds;
    QString text;
};

// Where a page's text lies, for drags that begin or end off it.
struct TextExtent {
    QRectF hull;
    QRectF first; // first character
    QRectF last;  // last character
    int length = 0;
};

struct Request {
    quint32 id = 0;
    RequestKind kind = RequestKind::open;
    int page = 0;
    QByteArray bytes;  // open
    QSize scaledSize;  // render
    QRect clip;        // render
    int slot = -1;     // render: the picture's slot in the shared memory; -1 through the pipe
    FirstPage firstPage; // open
    quint32 drawnID = 0; // open with a first page: the id its drawing is answered with
    QPointF from, to;  // selection
    int start = 0;     // selectionAt
    int length = 0;    // selectionAt
    Batch batch;       // pageSizes, pageTexts (from `page`)
};

QByteArray encode(const Request& request);
// nullopt for anything malformed.
std::optional<Request> decodeRequest(const QByteArray& frame);

// An answer's head: the request it answers and whether it worked; the rest is its kind's result.
struct AnswerHead {
    quint32 id = 0;
    bool ok = false;
};
std::optional<AnswerHead> decodeAnswerHead(const QByteArray& frame);

QByteArray failedAnswer(quint32 id);
QByteArray doneAnswer(quint32 id); // worked, with nothing more to say
QByteArray openAnswer(quint32 id, const QList<QSizeF>& pageSizes);
QByteArray imageAnswer(quint32 id, const QImage& image);
// A picture written in the shared memory's `slot`: its rows one after another, 4 bytes a pixel.
QByteArray slotImageAnswer(quint32 id, QSize size, int slot);
QByteArray textAnswer(quint32 id, const QString& text);
QByteArray linksAnswer(quint32 id, const QList<PDFPageLink>& links);
QByteArray foundTextAnswer(quint32 id, const FoundText& found);
QByteArray extentAnswer(quint32 id, const TextExtent& extent);
// The texts of consecutive pages from the batch's first page.
QByteArray textsAnswer(quint32 id, const QList<QString>& texts);

// Each nullopt when the frame is malformed or is not a successful answer of that kind.
std::optional<QList<QSizeF>> decodeOpen(const QByteArray& frame);
std::optional<QImage> decodeImage(const QByteArray& frame);
struct SlotImage {
    QSize size;
    int slot = 0;
};
std::optional<SlotImage> decodeSlotImage(const QByteArray& frame);
std::optional<QString> decodeText(const QByteArray& frame);
std::optional<QList<PDFPageLink>> decodeLinks(const QByteArray& frame);
std::optional<FoundText> decodeFoundText(const QByteArray& frame);
std::optional<TextExtent> decodeExtent(const QByteArray& frame);
std::optional<QList<QString>> decodeTexts(const QByteArray& frame);

// Adds the frame's length in front.
QByteArray framed(const QByteArray& payload);
// Takes one whole frame from the front of `buffer` (from `offset`, which moves past it); nullopt
// while the frame is incomplete. `tooLarge` is set for a length past maximumFrameBytes.
std::optional<QByteArray> takeFrame(const QByteArray& buffer, qsizetype& offset, bool& tooLarge);

} // namespace tovan::pdfworker
