// tovan-pdf-worker: the helper process that opens, reads and draws PDFs for Tovan's page view.
// Requests come on standard input and answers go to standard output (see PDFWorkerProtocol.h);
// the window sets the limits it runs under and stops it when a request takes too long.
#include "sources/model/PDFWorkerServer.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    qint64 memoryBytes = 0;
    bool sharedPictures = false;
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (argument == QStringLiteral("--memory-limit") && i + 1 < argc)
            memoryBytes = QString::fromLocal8Bit(argv[i + 1]).toLongLong();
        else if (argument == QStringLiteral("--picture-memory"))
            sharedPictures = true;
    }
    tovan::pdfworker::applyProcessLimits(memoryBytes);
    QCoreApplication app(argc, argv);
    tovan::pdfworker::Server server;
    // The window's picture memory, when it handed one over of the size agreed; else the pipe.
    using tovan::pdfworker::pictureMemoryBytes;
    using tovan::pdfworker::pictureMemoryDescriptor;
    struct stat shared {};
    if (sharedPictures && ::fstat(pictureMemoryDescriptor, &shared) == 0 && shared.st_size == pictureMemoryBytes) {
        // Populated now, while the helper waits for its document: the first tiles written into
        // fresh shared memory would fault in and zero every page of it on the way.
        void* memory = ::mmap(nullptr, size_t(pictureMemoryBytes), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE,
                              pictureMemoryDescriptor, 0);
        if (memory != MAP_FAILED)
            server.usePictureMemory(static_cast<uchar*>(memory));
    }
    if (sharedPictures)
        ::close(pictureMemoryDescriptor);
    // Answers go to the real standard output; anything the libraries print goes to standard error.
    const int answers = ::dup(STDOUT_FILENO);
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    // Room for a whole tile (and the document in fewer pieces) in each pipe: the window then takes
    // an answer in one wake-up instead of one per 64 KiB. Where the system allows less, less.
    for (const int fd : {STDIN_FILENO, answers})
        for (const int size : {2 << 20, 1 << 20})
            if (::fcntl(fd, F_SETPIPE_SZ, size) >= 0)
                break;
    // Ready before the first document: a helper started ahead spends its wait here.
    server.warmUp();
    return server.serve(STDIN_FILENO, answers);
}
