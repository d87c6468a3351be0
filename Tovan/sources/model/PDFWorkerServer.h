#pragma once

#include "sources/model/PDFWorkerProtocol.h"

#include <QByteArray>

#include <memory>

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

    // Reads framed requests from `inFd` and writes framed answers to `outFd` until the input ends.
    // Returns the process's exit status.
    int serve(int inFd, int outFd);

private:
    QByteArray answer(const Request& request);
    bool pageExists(int page) const;

    std::unique_ptr<QPdfDocument> m_document;
    QBuffer* m_buffer = nullptr; // the document's child
};

// Limits for the process itself: address space in bytes (0 leaves it), and death with the parent.
void applyProcessLimits(qint64 memoryBytes);

} // namespace tovan::pdfworker
