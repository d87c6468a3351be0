// tovan-pdf-worker: the helper process that opens, reads and draws PDFs for Tovan's page view.
// Requests come on standard input and answers go to standard output (see PDFWorkerProtocol.h);
// the window sets the limits it runs under and stops it when a request takes too long.
#include "sources/model/PDFWorkerServer.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    qint64 memoryBytes = 0;
    for (int i = 1; i + 1 < argc; ++i)
        if (QString::fromLocal8Bit(argv[i]) == QStringLiteral("--memory-limit"))
            memoryBytes = QString::fromLocal8Bit(argv[i + 1]).toLongLong();
    tovan::pdfworker::applyProcessLimits(memoryBytes);
    QCoreApplication app(argc, argv);
    tovan::pdfworker::Server server;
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
