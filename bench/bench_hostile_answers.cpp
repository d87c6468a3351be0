// Hostile backend answers against the window: a 50 MB answer to the home, notes, review, quiz and
// search calls, and error answers (500) with a 200 MB body, with and without a declared length,
// each through the real call on the real client. A server on a thread of its own writes the body a
// few pieces ahead of the socket, so neither its memory nor its writing counts here. For each: the
// longest the event loop went without answering (a 5 ms timer measures how late it fires; goal
// under 100 ms), this process's peak resident memory (goal under 500 MB), how long the call took
// and what the learner would read (the failure presentation's title). Prints figures only:
//   bench_hostile_answers [MEGABYTES]
#include "HostileProbe.h"
#include "LoopbackServer.h"

#include "foundation/FreedMemory.h"
#include "backend/RailwayAPIClient.h"
#include "backend/TovanFailurePresentation.h"
#include "backend/client/RailwayNotesCalls.h"
#include "backend/client/RailwayProjectionCalls.h"
#include "backend/client/RailwayQuizCalls.h"
#include "backend/client/RailwayReviewCalls.h"
#include "backend/client/RailwaySearchCalls.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>

using namespace tovan;

namespace {

using hostileprobe::peakResidentMB;

// What the next request is answered with: a status and a JSON-looking body of `bytes`, its length
// declared or not (then the connection's end closes it).
struct Answer {
    int status = 200;
    qint64 bytes = 0;
    bool declared = true;
};

class AnswerServer : public LoopbackServer {
public:
    void setAnswer(Answer answer) { m_answer = answer; }

private:
    void serve(QTcpSocket* socket) override
    {
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            if (buffer->indexOf("\r\n\r\n") < 0)
                return;
            disconnect(socket, &QTcpSocket::readyRead, socket, nullptr);
            answer(socket, m_answer);
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
    static void answer(QTcpSocket* socket, Answer a)
    {
        const QByteArray opening = "{\"schemaVersion\":1,\"padding\":\"";
        const QByteArray closing = "\"}";
        QByteArray head = "HTTP/1.1 " + QByteArray::number(a.status) + " Status\r\nContent-Type: application/json\r\n"
                          "Connection: close\r\n";
        if (a.declared)
            head += "Content-Length: " + QByteArray::number(a.bytes) + "\r\n";
        socket->write(head + "\r\n" + opening);
        auto left = std::make_shared<qint64>(a.bytes - opening.size() - closing.size());
        auto closed = std::make_shared<bool>(false);
        const QByteArray piece(1 << 20, 'x');
        const auto more = [socket, left, closed, piece, closing] {
            while (*left > 0 && socket->bytesToWrite() < 4 * piece.size()) {
                const qint64 n = std::min<qint64>(*left, piece.size());
                socket->write(piece.constData(), n);
                *left -= n;
            }
            if (*left == 0 && !*closed) {
                *closed = true;
                socket->write(closing);
            }
            if (*closed && socket->bytesToWrite() == 0)
                socket->disconnectFromHost();
        };
        connect(socket, &QTcpSocket::bytesWritten, socket, more);
        more();
    }

    Answer m_answer;
};

QCoro::Task<QString> token() { co_return QStringLiteral("bench-token"); }

struct Probe {
    double worstGapMs = 0;
    double elapsedMs = 0;
    QString outcome;
};

// Starts `call` from the event loop and turns the loop until it ends, measuring how late a 5 ms
// timer fires.
template <typename T> Probe probe(std::function<QCoro::Task<T>()> call)
{
    Probe result;
    hostileprobe::GapTimer gaps;
    bool done = false;
    QTimer::singleShot(0, [&] {
        [](std::function<QCoro::Task<T>()> run, Probe& out, bool& finished) -> QCoro::Task<void> {
            try {
                co_await run();
                out.outcome = QStringLiteral("accepted");
            } catch (const std::exception& e) {
                const TovanFailurePresentation shown(e, QStringLiteral("your home"));
                out.outcome = QStringLiteral("\"%1\": \"%2\"").arg(shown.title, shown.message);
            }
            finished = true;
        }(call, result, done);
    });
    QElapsedTimer limit;
    limit.start();
    while (!done && limit.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    result.worstGapMs = gaps.finish();
    result.elapsedMs = gaps.elapsedMs();
    if (!done)
        result.outcome = QStringLiteral("did not end");
    return result;
}

void report(const QString& name, const Probe& p)
{
    std::printf("%-44s worst gap %7.1f ms  took %8.1f ms  peak RSS %6.1f MB  %s\n", qPrintable(name), p.worstGapMs,
                p.elapsedMs, peakResidentMB(), qPrintable(p.outcome));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    memory::handBackLargeBlocks(); // as the application's main() does
    QCoreApplication app(argc, argv);
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 50;
    QThread serverThread;
    auto* server = new AnswerServer;
    server->moveToThread(&serverThread);
    serverThread.start();
    quint16 port = 0;
    QMetaObject::invokeMethod(server, [&] { port = server->start(); }, Qt::BlockingQueuedConnection);
    const auto answerWith = [&](Answer a) {
        QMetaObject::invokeMethod(server, [server, a] { server->setAnswer(a); }, Qt::BlockingQueuedConnection);
    };

    const RailwayAPIClient client(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)), RailwayAPIClient::makeSession(),
                                  RailwayClientIdentity::make(QStringLiteral("1.0"), QStringLiteral("1")), token, token);
    const QUuid workspace = QUuid::createUuid();
    const qint64 large = megabytes * 1000 * 1000;
    using Call = std::function<QCoro::Task<void>()>;
    const QList<std::pair<QString, Call>> calls{
        {QStringLiteral("home"), [&]() -> QCoro::Task<void> { co_await fetchHomeProjection(client); }},
        {QStringLiteral("notes"), [&]() -> QCoro::Task<void> { co_await fetchLearningRecords(client, workspace); }},
        {QStringLiteral("review"),
         [&]() -> QCoro::Task<void> { co_await fetchWorkspaceReview(client, workspace, QStringLiteral("UTC")); }},
        {QStringLiteral("quizzes"), [&]() -> QCoro::Task<void> { co_await fetchWorkspaceQuizzes(client, workspace); }},
        {QStringLiteral("search"),
         [&]() -> QCoro::Task<void> { co_await globalSearch(client, QStringLiteral("cell"), GlobalSearchMode::quick); }},
    };
    for (const bool declared : {true, false})
        for (const auto& [name, call] : calls) {
            answerWith({200, large, declared});
            report(QStringLiteral("%1, %2 MB answer%3").arg(name).arg(megabytes).arg(declared ? "" : ", no length"),
                   probe<void>(call));
        }
    for (const bool declared : {true, false}) {
        answerWith({500, 4 * large, declared});
        report(QStringLiteral("home, 500 with a %1 MB body%2").arg(4 * megabytes).arg(declared ? "" : ", no length"),
               probe<void>(calls.first().second));
    }
    serverThread.quit();
    serverThread.wait();
    return 0;
}
