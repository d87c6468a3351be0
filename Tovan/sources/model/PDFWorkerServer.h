#pragma once

#include "sources/model/PDFWorkerProtocol.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>

#include <memory>
#include <optional>

class QBuffer;
class QPdfDocument;

// The helper process's side: one document, opened from bytes, answering one request at a time.
// Everything QtPdf does with a file from outside happens here, in a process the window can stop.
namespace tovan::pdfworker {

class Server {
public:
    Server();
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // The answer frame's payload for one request frame's payload; a malformed request or one for
    // a page that does not exist gets a failed answer (id 0 when even the id cannot be read).
    QByteArray answer(const QByteArray& requestFrame);
    // What the last request left to answer after its own answer went: for an open with a first
    // page, that page drawn whole at the view's size (answered with its drawnID), else nothing.
    std::optional<QByteArray> followUp();
    // Pages drawn whole so far (each tile of a page at one size is cut from one drawing).
    int wholePagesDrawn() const { return m_wholePagesDrawn; }

    // Opens and draws a small page of its own, so that the engine and its fonts are ready before
    // the first real document comes (a helper started ahead does this while it waits).
    void warmUp();

    // Pictures asked in a slot are written to `memory` (pictureMemoryBytes, shared with the window)
    // from now on; without it every picture goes through the pipe.
    void usePictureMemory(uchar* memory) { m_pictures = memory; }

    // Reads framed requests from `inFd` and writes framed answers to `outFd` until the input ends.
    // Returns the process's exit status.
    int serve(int inFd, int outFd);

private:
    QByteArray answer(const Request& request);
    bool pageExists(int page) const;

    std::unique_ptr<QPdfDocument> m_document;
    QBuffer* m_buffer = nullptr; // the document's child
    // The last page drawn whole at one size: the view asks for it tile by tile, and a page parsed
    // and drawn once serves all its tiles. Only pages up to this many pixels are drawn whole.
    static constexpr qint64 wholePagePixels = qint64(2560) * 2560;
    struct WholePage {
        int page = -1;
        QSize scaled;
        QImage image;
    };
    WholePage m_wholePage;
    bool drawWhole(int page, QSize scaled);
    int m_wholePagesDrawn = 0;
    std::optional<Request> m_firstPageAfterOpen;
    uchar* m_pictures = nullptr;
    QByteArray pictureAnswer(const Request& request, const QImage& image, QRect part);
};

// A PDF of `objects` (numbered from 1, the first the catalog) with its cross-reference table.
QByteArray plainPDF(const QList<QByteArray>& objects);

// Limits for the process itself: address space in bytes (0 leaves it), and death with the parent.
void applyProcessLimits(qint64 memoryBytes);

} // namespace tovan::pdfworker
