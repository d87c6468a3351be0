// The reader's own download without stalling the window: a source's slide deck of 60 MB (by
// default) and a gzip bomb (2 GB once undone, 2 MB on the wire) are served from a thread of their
// own and fetched through SourceReaderModel::load, as opening the source does: the body is taken a
// piece a turn, undone, held, checked (each of the deck's entries inflated) and written off the
// main thread. A 1 ms timer on the main thread measures the longest gap between its ticks; the
// goal is that no gap passes 100 ms. Prints figures only.
//
//   bench_reader_downloads [DECK_MEGABYTES]

#include "../tests/sources/FakeSourceRepository.h"
#include "BenchTiming.h"
#include "LoopbackServer.h"
#include "ManualClock.h"
#include "foundation/Crc32.h"
#include "foundation/PrivateFiles.h"
#include "sources/model/SourceReaderModel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextStream>

#include <zlib.h>

#include <algorithm>

using namespace tovan;

namespace {

void putLE(QByteArray& out, quint64 value, int width)
{
    for (int i = 0; i < width; ++i)
        out += char((value >> (8 * i)) & 0xFF);
}

QByteArray rawDeflate(const QByteArray& bytes, int level)
{
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&z, uLong(bytes.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = uInt(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

// A deck as a presentation program writes one: slides' pictures in deflated entries (pictures
// hardly compress, so the file is as large on the wire), a central directory and its end record.
QByteArray deckOf(qint64 megabytes)
{
    QByteArray zip;
    QByteArray directory;
    int entries = 0;
    QRandomGenerator random(7);
    for (qint64 left = megabytes << 20; left > 0; ++entries) {
        QByteArray picture(qsizetype(std::min<qint64>(left, 2 << 20)), Qt::Uninitialized);
        random.fillRange(reinterpret_cast<quint32*>(picture.data()), picture.size() / 4);
        left -= picture.size();
        const QByteArray packed = rawDeflate(picture, 1);
        const QByteArray name = "ppt/media/image" + QByteArray::number(entries) + ".png";
        const quint32 crc = crc32::of(picture);
        QByteArray head;
        putLE(head, 8, 2);           // method: deflate
        putLE(head, 0, 4);           // time and date
        putLE(head, crc, 4);
        putLE(head, quint64(packed.size()), 4);
        putLE(head, quint64(picture.size()), 4);
        putLE(head, quint64(name.size()), 2);
        putLE(head, 0, 2);           // extra
        const qsizetype offset = zip.size();
        zip += QByteArray("PK\x03\x04\x14\x00\x00\x00", 8) + head + name + packed;
        directory += QByteArray("PK\x01\x02\x14\x00\x14\x00\x00\x00", 10) + head;
        directory += QByteArray(10, '\0'); // comment, disk, internal and external attributes
        putLE(directory, quint64(offset), 4);
        directory += name;
    }
    const qsizetype directoryAt = zip.size();
    zip += directory + QByteArray("PK\x05\x06\0\0\0\0", 8);
    putLE(zip, quint64(entries), 2);
    putLE(zip, quint64(entries), 2);
    putLE(zip, quint64(directory.size()), 4);
    putLE(zip, quint64(directoryAt), 4);
    putLE(zip, 0, 2);
    return zip;
}

// 2 GB of zeros as 32 gzip members of 64 MB each: about 2 MB to send.
QByteArray bomb()
{
    const QByteArray zeros(64 << 20, '\0');
    QByteArray member("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
    member += rawDeflate(zeros, Z_BEST_COMPRESSION);
    putLE(member, crc32::of(zeros), 4);
    putLE(member, quint64(zeros.size()), 4);
    return member.repeated(32);
}

// Serves /deck.pptx and /bomb.pptx with their lengths, a few pieces ahead of the socket.
class FileServer : public LoopbackServer {
public:
    FileServer(QByteArray deck, QByteArray bomb) : m_deck(std::move(deck)), m_bomb(std::move(bomb)) {}

private:
    void serve(QTcpSocket* socket) override
    {
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            if (!buffer->contains("\r\n\r\n"))
                return;
            disconnect(socket, &QTcpSocket::readyRead, socket, nullptr);
            const bool isBomb = buffer->startsWith("GET /bomb");
            const QByteArray& body = isBomb ? m_bomb : m_deck;
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n"
                          + QByteArray(isBomb ? "Content-Encoding: gzip\r\n" : "")
                          + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n");
            auto at = std::make_shared<qint64>(0);
            const auto more = [socket, at, &body] {
                while (*at < body.size() && socket->bytesToWrite() < (4 << 20)) {
                    const qint64 n = std::min<qint64>(body.size() - *at, 1 << 20);
                    socket->write(body.constData() + *at, n);
                    *at += n;
                }
                if (*at == body.size() && socket->bytesToWrite() == 0)
                    socket->disconnectFromHost();
            };
            connect(socket, &QTcpSocket::bytesWritten, socket, more);
            more();
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    QByteArray m_deck;
    QByteArray m_bomb;
};

const QUuid kSource = QUuid::fromString(QStringLiteral("BBBBBBBB-0000-4000-8000-000000000002"));
const QUuid kAccount = QUuid::fromString(QStringLiteral("ABCDEF01-0000-4000-8000-00000000000A"));

SourceReaderContent deckContent()
{
    SourceReaderContent c;
    c.sourceID = kSource;
    c.title = QStringLiteral("Slides.pptx");
    c.storagePath = QStringLiteral("ws/deck");
    c.mimeType = QStringLiteral("application/vnd.openxmlformats-officedocument.presentationml.presentation");
    c.sections = {{"Slide 1", "Outline"}};
    return c;
}

struct Run {
    double seconds = 0;
    double longestGap = 0;
    double p99 = 0;
    QString outcome;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 60;
    QTemporaryDir root;
    files::setRootOverride(root.path());
    QTextStream out(stdout);

    const QByteArray deck = deckOf(megabytes);
    const QByteArray bombBody = bomb();
    const LoopbackServerThread server(new FileServer(deck, bombBody));
    const quint16 port = server.port();

    benchtiming::TickGaps gaps;

    // Opens the source whose file is at `path`, as the reader does, measuring the ticks meanwhile.
    const auto open = [&](const char* path) {
        test::FakeSourceRepository repo;
        SourceReaderSessionCache cache;
        cache.setAccount(kAccount);
        test::ManualClock clock;
        repo.content.answer = deckContent();
        repo.signedURL.answer = QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(QLatin1String(path)));
        SourceReaderModel model(kSource, repo, false, cache, clock);
        bool done = false;
        QElapsedTimer total;
        total.start();
        gaps.start();
        [](SourceReaderModel& m, bool& finished) -> QCoro::Task<void> {
            co_await m.load();
            finished = true;
        }(model, done);
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        gaps.stop();
        Run run;
        run.seconds = total.nsecsElapsed() / 1e9;
        run.longestGap = gaps.longest();
        run.p99 = gaps.percentile99();
        if (const auto shown = model.powerPointPreviewURL())
            run.outcome = QStringLiteral("shown, %1 bytes written").arg(QFileInfo(shown->toLocalFile()).size());
        else
            run.outcome = model.readerError().value_or(QStringLiteral("nothing"));
        return run;
    };

    const auto print = [&](const QString& what, const Run& run) {
        out << what << ": " << QString::number(run.seconds, 'f', 2) << " s; longest gap "
            << QString::number(run.longestGap, 'f', 2) << " ms, 99th percentile " << QString::number(run.p99, 'f', 2)
            << " ms (goal: no gap over 100 ms: " << (run.longestGap <= 100 ? "met" : "MISSED") << "); " << run.outcome
            << "\n";
        out.flush();
    };
    print(QStringLiteral("deck of %1 MB through the reader's download").arg(megabytes), open("/deck.pptx"));
    print(QStringLiteral("gzip bomb of 2 GB (%1 MB on the wire) through the reader's download")
              .arg(QString::number(bombBody.size() / 1048576.0, 'f', 1)),
          open("/bomb.pptx"));
    files::setRootOverride(QString());
    return 0;
}
