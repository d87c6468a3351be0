#include "sources/model/PDFWorkerServer.h"

#include "sources/model/PDFPageTreeCheck.h"

#include <QBuffer>
#include <QDataStream>
#include <QElapsedTimer>
#include <QPdfDocument>
#include <QPdfDocumentRenderOptions>
#include <QPdfSelection>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <malloc.h>
#include <csignal>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace tovan::pdfworker {

namespace {
namespace server_detail {

FoundText foundOf(const QPdfSelection& selection)
{
    FoundText found;
    found.start = selection.startIndex();
    found.end = selection.endIndex();
    for (const QPolygonF& polygon : selection.bounds())
        found.lines.append(polygon.boundingRect());
    found.bounds = selection.boundingRectangle();
    found.text = selection.text();
    return found;
}

bool readAll(int fd, char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t got = ::read(fd, data, size_t(size));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        data += got;
        size -= got;
    }
    return true;
}

bool writeAll(int fd, const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size_t(size));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        data += put;
        size -= put;
    }
    return true;
}

} // namespace server_detail
} // namespace

using namespace server_detail;

Server::Server() = default;
Server::~Server() = default;

bool Server::pageExists(int page) const { return m_document && page >= 0 && page < m_document->pageCount(); }

QByteArray Server::answer(const QByteArray& requestFrame)
{
    const std::optional<Request> request = decodeRequest(requestFrame);
    if (!request) {
        quint32 id = 0;
        if (requestFrame.size() >= 4) {
            QDataStream stream(requestFrame);
            stream >> id;
        }
        return failedAnswer(id);
    }
    return answer(*request);
}

QByteArray Server::answer(const Request& request)
{
    const quint32 id = request.id;
    m_firstPageAfterOpen.reset();
    if (request.kind == RequestKind::open) {
        m_document.reset();
        m_wholePage = {};
        // The engine would walk such a tree until the window's limit stops this process.
        if (pageTreeIsUnreadable(request.bytes))
            return failedAnswer(id);
        auto document = std::make_unique<QPdfDocument>();
        m_buffer = new QBuffer(document.get());
        m_buffer->setData(request.bytes);
        if (!m_buffer->open(QIODevice::ReadOnly))
            return failedAnswer(id);
        document->load(m_buffer);
        if (document->status() != QPdfDocument::Status::Ready || document->pageCount() < 1)
            return failedAnswer(id);
        QList<QSizeF> sizes;
        sizes.reserve(document->pageCount());
        for (int page = 0; page < document->pageCount(); ++page)
            sizes.append(page < pagesSizedAtOpen ? document->pagePointSize(page) : sizes.last());
        m_document = std::move(document);
        if (request.drawnID != 0)
            m_firstPageAfterOpen = request;
        return openAnswer(id, sizes);
    }
    if (!pageExists(request.page))
        return failedAnswer(id);
    const int page = request.page;
    switch (request.kind) {
    case RequestKind::open: break;
    case RequestKind::render: {
        const QSize scaled = request.scaledSize;
        const QRect clip = request.clip;
        if (scaled.width() < 1 || scaled.height() < 1 || scaled.width() > maximumScaledSide
            || scaled.height() > maximumScaledSide || clip.isEmpty() || clip.width() > tileSide
            || clip.height() > tileSide || !QRect(QPoint(0, 0), scaled).contains(clip))
            return failedAnswer(id);
        QPdfDocumentRenderOptions options;
        options.setRenderFlags(QPdfDocumentRenderOptions::RenderFlag::Annotations);
        options.setScaledSize(scaled);
        if (qint64(scaled.width()) * scaled.height() <= wholePagePixels) {
            if (!drawWhole(page, scaled))
                return failedAnswer(id);
            return pictureAnswer(request, m_wholePage.image, clip);
        }
        options.setScaledClipRect(clip);
        QImage image = m_document->render(page, clip.size(), options);
        if (image.isNull())
            return failedAnswer(id);
        const QRect drawn = image.rect();
        return pictureAnswer(request, std::move(image).convertToFormat(QImage::Format_ARGB32_Premultiplied), drawn);
    }
    case RequestKind::pageSizes: {
        QList<QSizeF> sizes;
        QElapsedTimer clock;
        clock.start();
        const int end = int(std::min<qint64>(m_document->pageCount(), qint64(page) + request.batch.pages));
        for (int each = page; each < end; ++each) {
            sizes.append(m_document->pagePointSize(each));
            if (clock.elapsed() >= request.batch.milliseconds || qint64(sizes.size()) * 16 >= request.batch.bytes)
                break;
        }
        return openAnswer(id, sizes);
    }
    case RequestKind::pageTexts: {
        QList<QString> texts;
        qint64 bytes = 0;
        QElapsedTimer clock;
        clock.start();
        const int end = int(std::min<qint64>(m_document->pageCount(), qint64(page) + request.batch.pages));
        for (int each = page; each < end; ++each) {
            texts.append(m_document->getAllText(each).text());
            bytes += 4 + 2 * texts.last().size(); // as it is written in the answer
            if (clock.elapsed() >= request.batch.milliseconds || bytes >= request.batch.bytes)
                break;
        }
        return textsAnswer(id, texts);
    }
    case RequestKind::pageText: return textAnswer(id, m_document->getAllText(page).text());
    case RequestKind::links: return linksAnswer(id, pdfPageLinks(m_document.get(), page));
    case RequestKind::selection:
        return foundTextAnswer(id, foundOf(m_document->getSelection(page, request.from, request.to)));
    case RequestKind::selectionAt:
        if (request.start < 0 || request.length < 1)
            return failedAnswer(id);
        return foundTextAnswer(id, foundOf(m_document->getSelectionAtIndex(page, request.start, request.length)));
    case RequestKind::textExtent: {
        TextExtent extent;
        const QPdfSelection all = m_document->getAllText(page);
        extent.hull = all.boundingRectangle();
        extent.length = int(all.text().size());
        if (extent.length > 0) {
            extent.first = m_document->getSelectionAtIndex(page, 0, 1).boundingRectangle();
            extent.last = m_document->getSelectionAtIndex(page, extent.length - 1, 1).boundingRectangle();
        }
        return extentAnswer(id, extent);
    }
    }
    return failedAnswer(id);
}

bool Server::drawWhole(int page, QSize scaled)
{
    if (m_wholePage.page == page && m_wholePage.scaled == scaled)
        return true;
    m_wholePage = {};
    QPdfDocumentRenderOptions options;
    options.setRenderFlags(QPdfDocumentRenderOptions::RenderFlag::Annotations);
    options.setScaledSize(scaled);
    QImage whole = m_document->render(page, scaled, options);
    ++m_wholePagesDrawn;
    if (whole.isNull() || whole.size() != scaled)
        return false;
    // Premultiplied in place: a copy of the page would be a few megabytes of new memory to fault in.
    m_wholePage = {page, scaled, std::move(whole).convertToFormat(QImage::Format_ARGB32_Premultiplied)};
    return true;
}

std::optional<QByteArray> Server::followUp()
{
    const std::optional<Request> open = std::exchange(m_firstPageAfterOpen, std::nullopt);
    if (!open)
        return std::nullopt;
    // The size the view will ask for, worked out as the view does; a page too large to draw
    // whole, or a request that makes no sense, is left to the view's own pictures.
    const FirstPage& first = open->firstPage;
    if (!pageExists(first.page) || !(first.viewWidth > 0) || !(first.devicePixelRatio > 0)
        || !(first.minimumScale > 0) || !(first.maximumScale >= first.minimumScale))
        return doneAnswer(open->drawnID);
    const double scale = scaleFor(readableFitScale(first.viewWidth, m_document->pagePointSize(0).width()), first.zoomPercent,
                                  first.minimumScale, first.maximumScale);
    const QSizeF points = m_document->pagePointSize(first.page);
    const QSize scaled = scaledPageSize(points, heldPixelScale(points, scale * first.devicePixelRatio));
    if (qint64(scaled.width()) * scaled.height() > wholePagePixels)
        return doneAnswer(open->drawnID);
    return drawWhole(first.page, scaled) ? doneAnswer(open->drawnID) : failedAnswer(open->drawnID);
}

QByteArray Server::pictureAnswer(const Request& request, const QImage& image, QRect part)
{
    part &= image.rect();
    if (!m_pictures || request.slot < 0 || request.slot >= pictureSlots
        || image.format() != QImage::Format_ARGB32_Premultiplied)
        return imageAnswer(request.id, part == image.rect() ? image : image.copy(part));
    // Straight from the page drawn into the slot: no copy of the tile, nothing large in the pipe.
    uchar* slot = m_pictures + request.slot * pictureSlotBytes;
    const qsizetype row = qsizetype(part.width()) * 4;
    for (int y = 0; y < part.height(); ++y)
        std::memcpy(slot + y * row, image.constScanLine(part.top() + y) + qsizetype(part.left()) * 4, size_t(row));
    return slotImageAnswer(request.id, part.size(), request.slot);
}

QByteArray plainPDF(const QList<QByteArray>& objects)
{
    QByteArray out = "%PDF-1.7\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets.append(out.size());
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
           + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

void Server::warmUp()
{
    // One letter page with a line of Helvetica, drawn whole at about the size a reader shows a
    // page: the memory for the first real page is then taken and touched already (the process
    // keeps it, see applyProcessLimits), instead of faulted in page by page while it is drawn.
    const QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F 5 0 R >> >> >>",
        "<< /Length 37 >>\nstream\nBT /F 12 Tf 72 700 Td (Warm up) Tj ET\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    Request open;
    open.bytes = plainPDF(objects);
    answer(open);
    Request render;
    render.kind = RequestKind::render;
    render.scaledSize = QSize(1280, 1656);
    render.clip = QRect(0, 0, tileSide, tileSide);
    answer(render);
    Request text;
    text.kind = RequestKind::pageText;
    answer(text);
    m_document.reset();
    m_wholePage = {};
}

int Server::serve(int inFd, int outFd)
{
    for (;;) {
        char lengthBytes[4];
        if (!readAll(inFd, lengthBytes, 4))
            return 0; // the window closed its end
        const quint32 length = qFromLittleEndian<quint32>(lengthBytes);
        if (length > maximumFrameBytes)
            return 2;
        QByteArray frame(qsizetype(length), Qt::Uninitialized);
        if (!readAll(inFd, frame.data(), frame.size()))
            return 0;
        const QByteArray out = framed(answer(frame));
        if (!writeAll(outFd, out.constData(), out.size()))
            return 0;
        if (const std::optional<QByteArray> more = followUp()) {
            const QByteArray next = framed(*more);
            if (!writeAll(outFd, next.constData(), next.size()))
                return 0;
        }
    }
}

void applyProcessLimits(qint64 memoryBytes)
{
    // A helper whose window went away (even by a crash) goes with it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() == 1)
        ::_exit(0);
    // Qt converts a large picture on a few threads, and each thread's own malloc arena reserves
    // 64 MiB of address space: under the limit below, the threads could not start and the
    // conversion waited for them for ever. Two arenas leave the threads their stacks only.
    ::mallopt(M_ARENA_MAX, 2);
    // Pages drawn (a few megabytes each) come from the heap and go back to it, not to the system:
    // a fresh mapping for each would be faulted in and zeroed again while the window waits.
    // Larger pictures are still mapped of their own and returned when freed.
    ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 64 << 20);
    // Under the sanitizer no address-space limit leaves room to run; its own limit applies instead.
    if (memoryBytes > 0 && !underAddressSanitizer) {
        rlimit limit{rlim_t(memoryBytes), rlim_t(memoryBytes)};
        ::setrlimit(RLIMIT_AS, &limit);
    }
    // A crash leaves no core file of somebody's document behind.
    rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
}

} // namespace tovan::pdfworker
