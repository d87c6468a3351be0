// Streamed-answer reader throughput: a 50 MB answer stream of answer-text deltas, fed to the line
// reader in 1 KiB and 64 KiB network reads, once for line framing alone and once with every event
// decoded and contract-checked. Prints figures only.
//
//   bench_stream_reader                 the generated stream, both read sizes
//   bench_stream_reader FILE READ_SIZE [PASSES]
//                                       a recorded stream read READ_SIZE bytes at a time (decoding);
//                                       with PASSES > 1 the median of the passes after the first

#include "backend/RailwayStreamDecoder.h"
#include "backend/RailwayStreamLineReader.h"
#include "foundation/TovanError.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTextStream>

#include <algorithm>
#include <vector>

using namespace tovan;

namespace {

// Deltas as a model writes them: a few words at a time, some punctuation, escapes and non-ASCII
// text, CRLF or LF endings, and the odd keep-alive comment.
QByteArray makeStream(qsizetype targetBytes, qsizetype* events)
{
    static const char* const words[] = {"the", "energy", "of", "a", "photon", "is", "proportional", "to", "its",
                                        "frequency,", "so", "E = hf", "where", "h", "is", "Planck\\u2019s", "constant.",
                                        "Consider", "\\\"quanta\\\"", "électron", "über", "更多", "→", "\\n\\n"};
    const int wordCount = int(sizeof(words) / sizeof(words[0]));
    QRandomGenerator rng(42);
    QByteArray out;
    out.reserve(targetBytes + 512);
    *events = 0;
    out += "event: canvas.question.created\ndata: {\"schemaVersion\":1,\"contractVersion\":\"claim-citations-v1\","
           "\"question\":{\"id\":\"6F9619FF-8B86-D011-B42D-00C04FC964FF\",\"canvasId\":"
           "\"00000000-0000-4000-8000-000000000900\",\"questionText\":\"Why?\",\"answerStatus\":\"streaming\","
           "\"savedAsFlashcard\":false,\"savedAsNote\":false,\"questionRevision\":1,"
           "\"createdAt\":\"2026-03-01T10:00:00Z\",\"updatedAt\":\"2026-03-01T10:00:00Z\"},\"cached\":false}\n\n";
    ++*events;
    while (out.size() < targetBytes) {
        QByteArray text;
        const int n = 1 + int(rng.bounded(6));
        for (int i = 0; i < n; ++i) {
            text += words[rng.bounded(wordCount)];
            text += ' ';
        }
        const QByteArray eol = rng.bounded(4) == 0 ? QByteArray("\r\n") : QByteArray("\n");
        out += "event: canvas.answer.delta" + eol
               + "data: {\"schemaVersion\":1,\"contractVersion\":\"claim-citations-v1\",\"questionId\":"
                 "\"6F9619FF-8B86-D011-B42D-00C04FC964FF\",\"text\":\""
               + text + "\"}" + eol + eol;
        ++*events;
        if (rng.bounded(200) == 0)
            out += ": keep-alive" + eol;
    }
    return out;
}

struct Figures {
    double seconds = 0;
    qsizetype lines = 0;
    qsizetype events = 0;
    qsizetype refused = 0; // events whose payload did not decode (a recorded stream may hold some)
};

Figures run(const QByteArray& stream, qsizetype chunk, bool decode)
{
    RailwayStreamLineReader reader;
    RailwayStreamDecoder decoder;
    Figures f;
    auto onLine = [&](QByteArrayView line) {
        ++f.lines;
        if (!decode)
            return true;
        try {
            if (decoder.handleLine(line))
                ++f.events;
        } catch (const TovanError&) {
            ++f.refused;
        }
        return true;
    };
    QElapsedTimer timer;
    timer.start();
    for (qsizetype at = 0; at < stream.size(); at += chunk)
        reader.feed(QByteArrayView(stream).sliced(at, std::min(chunk, stream.size() - at)), onLine);
    reader.finish(onLine);
    f.seconds = double(timer.nsecsElapsed()) / 1e9;
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    if (argc == 3 || argc == 4) {
        QFile file(QString::fromLocal8Bit(argv[1]));
        const qsizetype chunk = QByteArray(argv[2]).toLongLong();
        const int passes = argc == 4 ? QByteArray(argv[3]).toInt() : 1;
        if (!file.open(QIODevice::ReadOnly) || chunk <= 0 || passes <= 0) {
            out << "usage: bench_stream_reader [FILE READ_SIZE [PASSES]]\n";
            return 2;
        }
        const QByteArray stream = file.readAll();
        // As the yardstick counts: the first pass is the cold one; with more, the figure is the
        // median of the warm passes after it.
        std::vector<Figures> runs;
        for (int pass = 0; pass < passes; ++pass)
            runs.push_back(run(stream, chunk, true));
        const double firstSeconds = runs.front().seconds;
        std::vector<Figures> warm(runs.size() > 1 ? runs.begin() + 1 : runs.begin(), runs.end());
        std::sort(warm.begin(), warm.end(), [](const Figures& a, const Figures& b) { return a.seconds < b.seconds; });
        const Figures median = warm[warm.size() / 2];
        const double mb = double(stream.size()) / 1e6; // megabytes of 10^6 bytes, as the yardstick counts them
        out << "{\"events\": " << median.events << ", \"refused\": " << median.refused << ", \"mb\": "
            << QString::number(mb, 'f', 1) << ", \"passes\": " << passes << ", \"seconds\": "
            << QString::number(median.seconds, 'f', 4) << ", \"mb_per_s\": "
            << QString::number(mb / median.seconds, 'f', 1) << ", \"events_per_s\": "
            << QString::number(double(median.events) / median.seconds, 'f', 0) << ", \"first_mb_per_s\": "
            << QString::number(mb / firstSeconds, 'f', 1) << "}\n";
        return 0;
    }
    qsizetype events = 0;
    const QByteArray stream = makeStream(50 * 1024 * 1024, &events);
    const double megabytes = double(stream.size()) / (1024.0 * 1024.0);
    out << "answer stream: " << QString::number(megabytes, 'f', 1) << " MB, " << events << " events\n";
    for (const qsizetype chunk : {qsizetype(1024), qsizetype(64 * 1024)}) {
        for (const bool decode : {false, true}) {
            Figures best;
            for (int round = 0; round < 3; ++round) { // best of three
                const Figures f = run(stream, chunk, decode);
                if (round == 0 || f.seconds < best.seconds)
                    best = f;
            }
            const qsizetype counted = decode ? best.events : events;
            out << (chunk == 1024 ? "1 KiB reads " : "64 KiB reads") << (decode ? "  framing+decoding: " : "  framing only:     ")
                << QString::number(double(counted) / best.seconds, 'f', 0) << " events/s, "
                << QString::number(megabytes / best.seconds, 'f', 1) << " MB/s"
                << (decode && best.events != events ? "  (event count mismatch!)" : "") << "\n";
        }
    }
    return 0;
}
