// Export download, parking and writing in place without stalling the main thread: a study guide of
// 300 MB (by default) is served from a thread of its own, downloaded through the media model (the
// body streamed into a file as it arrives, parked by a rename), copied into the hidden sibling on a
// worker and renamed over the destination. A 1 ms timer on the main thread measures the longest gap
// between its ticks; the goal is that no gap passes 16 ms. Prints figures only.
//
//   bench_export_download [MEGABYTES]

#include "BenchTiming.h"
#include "LoopbackServer.h"
#include "backend/RailwayAPIClient.h"
#include "backend/repositories/RailwayWorkspaceMediaRepository.h"
#include "exports/model/ExportDestinationChoosing.h"
#include "exports/model/WorkspaceMediaModel.h"
#include "foundation/PrivateFiles.h"
#include "ui-kit/BackgroundActivityManager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <vector>

using namespace tovan;

namespace {

// The same id stands in upper case in the options answer below; read as UUIDs the two are equal,
// since hex digits compare without regard to case.
const QByteArray kWorkspace = "aaaaaaaa-0000-4000-8000-0000000000fe";
// Sent twice, in the options' JSON and in the file's header, so that both answers speak of the
// same content.
const QString kFingerprint = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");

// Answers the options and the study guide; lives on its own thread so that writing the body costs
// the main thread nothing.
class ExportServer : public LoopbackServer {
public:
    explicit ExportServer(qint64 bodyBytes) : m_bodyBytes(bodyBytes) {}

private:
    // Gathers one request and answers it once: a GET gets the options, any other method the file.
    // Both answers say Connection: close, so no second request is looked for on the same socket.
    void serve(QTcpSocket* socket) override
    {
        // Held by the lambda, since the request may arrive over several readyRead signals, long
        // after serve has returned.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray head = buffer->left(end);
            const QByteArray requestLine = head.left(head.indexOf("\r\n"));
            qint64 length = 0;
            // Splitting on the line feed leaves a carriage return at each line's end, which
            // trimmed() drops; the 15 skipped characters are the header's name and colon. Without
            // this header the length stays 0 and the request ends at its blank line.
            for (const QByteArray& line : head.split('\n'))
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            // The 4 is the blank line's own bytes: a head of 200 bytes with a body of 50 is
            // complete at 254. Until then the next readyRead tries again.
            if (buffer->size() < end + 4 + length)
                return;
            // Stops reading before the answer begins, so that bytes arriving later can't start a
            // second one.
            disconnect(socket, &QTcpSocket::readyRead, socket, nullptr);
            if (requestLine.startsWith("GET"))
                answerOptions(socket);
            else
                answerFile(socket);
        });
        // Frees the socket and, with its connections, the buffer and the count of bytes left that
        // their lambdas hold.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
    void answerOptions(QTcpSocket* socket)
    {
        const QByteArray body =
            "{\"schemaVersion\":1,\"contractVersion\":\"learning-export-v1\",\"rendererVersion\":\"learning-export-renderer-v1\","
            "\"snapshotAt\":\"2025-03-04T05:06:07Z\",\"contentFingerprint\":\"" + kFingerprint.toLatin1() +
            "\",\"workspace\":{\"id\":\"AAAAAAAA-0000-4000-8000-0000000000FE\",\"name\":\"Biology\"},"
            "\"notebooks\":[{\"id\":\"BBBBBBBB-0000-4000-8000-00000000000A\",\"title\":\"Cells\",\"noteCount\":3,\"cardCount\":3}],"
            "\"totals\":{\"noteCount\":3,\"cardCount\":3}}";
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\n\r\n" + body);
        // Closes only after the pending bytes have been written, so the answer isn't cut short.
        socket->disconnectFromHost();
    }
    void answerFile(QTcpSocket* socket)
    {
        // The versions, snapshot time and fingerprint repeat those of the options answer; change
        // them in both places together.
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/pdf\r\nConnection: close\r\n"
                      "Content-Disposition: attachment; filename=\"big-study-guide.pdf\"\r\n"
                      "X-Tovan-Export-Schema-Version: 1\r\nX-Tovan-Export-Contract-Version: learning-export-v1\r\n"
                      "X-Tovan-Export-Renderer-Version: learning-export-renderer-v1\r\n"
                      "X-Tovan-Export-Snapshot-At: 2025-03-04T05:06:07Z\r\n"
                      "X-Tovan-Export-Content-Fingerprint: " + kFingerprint.toLatin1() +
                      "\r\nContent-Length: " + QByteArray::number(m_bodyBytes) + "\r\n\r\n");
        // Shared because the lambda is copied into the connection and also called directly: both
        // copies must count down the same number.
        auto left = std::make_shared<qint64>(m_bodyBytes);
        const QByteArray piece(1 << 20, 'x');
        const auto more = [socket, left, piece] {
            // Kept a few pieces ahead of the socket, never the whole body in memory.
            while (*left > 0 && socket->bytesToWrite() < 4 * piece.size()) {
                const qint64 n = std::min<qint64>(*left, piece.size());
                // With an empty socket buffer four pieces of 1 MiB go in before the loop stops;
                // each bytesWritten then tops it up.
                socket->write(piece.constData(), n);
                *left -= n;
            }
            // Even an empty body ends here: the header is still waiting at the first call, and its
            // bytesWritten brings the second.
            if (*left == 0 && socket->bytesToWrite() == 0)
                socket->disconnectFromHost();
        };
        connect(socket, &QTcpSocket::bytesWritten, socket, more);
        more();
    }

    qint64 m_bodyBytes;
};

// Takes the place of asking where to save: it answers at once with the given path and ignores both
// arguments, so the run never waits for a person.
class FixedPlace final : public ExportDestinationChoosing {
public:
    explicit FixedPlace(QString path) : m_path(std::move(path)) {}
    QCoro::Task<std::optional<QString>> destination(QString, QString) override { co_return m_path; }

private:
    QString m_path;
};

QCoro::Task<QString> token() { co_return QStringLiteral("bench-token"); }

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // An argument that isn't a number reads as 0, which makes the body empty.
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 300;
    QTemporaryDir root;
    files::setRootOverride(root.path());
    QTextStream out(stdout);

    QThread serverThread;
    // Made without a parent, because an object with one can't be moved to another thread.
    auto* server = new ExportServer(megabytes * 1024 * 1024);
    server->moveToThread(&serverThread);
    serverThread.start();
    quint16 port = 0;
    // Starts listening on the server's own thread and waits for it, because the port is needed in
    // the next statement. The thread must already be running, or this call would never return.
    QMetaObject::invokeMethod(server, [&] { port = server->start(); }, Qt::BlockingQueuedConnection);

    RailwayAPIClient client(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)), RailwayAPIClient::makeSession(),
                            RailwayClientIdentity::make(QStringLiteral("1.0"), QStringLiteral("1")), token, token);
    BackgroundActivityManager manager(std::nullopt, std::nullopt);
    WorkspaceMediaModel::Services services;
    services.workspaceID = QUuid::fromString(QString::fromLatin1(kWorkspace));
    services.repository = std::make_shared<RailwayWorkspaceMediaRepository>(client);
    services.backgroundActivities = &manager;
    const QString destination = root.filePath(QStringLiteral("big-study-guide.pdf"));
    services.destinationChooser = std::make_shared<FixedPlace>(destination);
    auto model = WorkspaceMediaModel::create(std::move(services));

    // The longest gaps between 1 ms ticks while the export runs.
    benchtiming::TickGaps gaps;
    // The same ticks with nothing running: what the machine's own scheduling costs.
    const auto longestIdleGap = [&] {
        // Runs the event loop in the same way as the export's wait below, so that the two longest
        // gaps can be compared.
        QElapsedTimer idle;
        idle.start();
        gaps.start();
        while (idle.elapsed() < 1000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        gaps.stop();
        return gaps.longest();
    };
    const double idleBefore = longestIdleGap();

    QElapsedTimer total;
    bool started = false;
    // The lambda captures nothing and takes what it needs as parameters: those are copied into the
    // coroutine's frame, while captures would be gone with the temporary lambda at the first
    // suspension.
    [](std::shared_ptr<WorkspaceMediaModel> m, bool* s) -> QCoro::Task<void> {
        co_await m->load(true);
        StudyGuideExportSelection selection(m->loadedOptions()->notebooks, StudyGuideExportFormat::pdf);
        *s = co_await m->exportStudyGuide(selection);
    }(model, &started);
    // Fetching the options is over before the clock and the ticks start, so it isn't in the
    // figures.
    while (!model->loadedOptions() || !started)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    total.start();
    gaps.start();
    // An empty list ends the wait but doesn't tell whether the export succeeded; the file's size
    // decides that below.
    while (!model->exportTaskIDs().isEmpty())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    gaps.stop();
    const double seconds = total.nsecsElapsed() / 1e9;

    const auto activities = manager.visibleActivities();
    const bool written = QFileInfo(destination).size() == megabytes * 1024 * 1024;
    const double worst = gaps.longest();
    const double p99 = gaps.percentile99();
    out << "export of " << megabytes << " MB: " << QString::number(seconds, 'f', 2) << " s, "
        << QString::number(megabytes / seconds, 'f', 0) << " MB/s; written whole: " << (written ? "yes" : "NO")
        << "; card: " << (activities.isEmpty() ? QStringLiteral("none") : activities.first().title) << "\n";
    out << "main thread: " << gaps.ticks() << " ticks, longest gap " << QString::number(worst, 'f', 2)
        << " ms, 99th percentile " << QString::number(p99, 'f', 2) << " ms (goal: no gap over 16 ms: "
        << (worst <= 16 ? "met" : "MISSED") << ")\n";
    out << "the same ticks for 1 s with nothing running: longest gap " << QString::number(idleBefore, 'f', 2)
        << " ms (the machine's own share of the figure above)\n";
    out.flush();

    // Deleted on the thread it lives on, and before quit(), because the queued call needs that
    // thread's event loop still running.
    QMetaObject::invokeMethod(server, [server] { delete server; }, Qt::BlockingQueuedConnection);
    serverThread.quit();
    // A QThread must have finished before it is destroyed at the end of main.
    serverThread.wait();
    // The exit code tells only whether the file has its full size; a missed 16 ms goal is printed
    // but doesn't fail the run.
    return written ? 0 : 1;
}
