// The video reader at the sizes the goals name: building the transcript of a three-hour video
// (3,600 caption lines) and one position tick of the reader with its repaint; then the reader shown
// with 100,000 caption lines (83 hours, 1,667 segments) beside the three-hour one as the yardstick:
// the longest the event loop went without answering from the show until the transcript is painted
// (goal 100 ms), and the reader bar's segment count. Prints figures only.
//   bench_youtube_transcript [runs]

#include "BenchTiming.h"
#include "HostileProbe.h"

#include "sources/model/YouTubeTranscript.h"
#include "sources/view/YouTubeSourceReader.h"

#include <QApplication>
#include <QTest>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>

namespace benchyoutubetranscript {

using tovan::benchtiming::Figure;
using tovan::benchtiming::median;
using tovan::benchtiming::ms;

// One line every three seconds (3,600 for three hours), with bullets, entities and the odd bad line.
tovan::SourceReaderContent lecture(int lines = 3600)
{
    tovan::SourceReaderContent c;
    c.title = QStringLiteral("Three-hour lecture");
    c.storagePath = QStringLiteral("ws/lecture-youtube-dQw4w9WgXcQ");
    c.mimeType = QStringLiteral("text/plain");
    QString text;
    text.reserve(qsizetype(lines) * 90);
    const auto stamp = [](int s) { return QString::asprintf("%d:%02d:%02d", s / 3600, (s / 60) % 60, s % 60); };
    for (int i = 0; i < lines; ++i) {
        const int s = i * 3;
        text += (i % 2 ? QStringLiteral("• [") : QStringLiteral("- [")) + stamp(s) + QStringLiteral("](https://youtu.be/dQw4w9WgXcQ?t=")
                + QString::number(s) + QStringLiteral(") – ") + stamp(s + 3)
                + QStringLiteral(" energy &amp; entropy in closed systems, line %1\n").arg(i);
        if (i % 500 == 0)
            text += QStringLiteral("## Part heading\n");
    }
    c.sections = {{QStringLiteral("Captions"), text}};
    return c;
}

struct Shown {
    double worstGapMs = 0;
    double untilPaintedMs = 0;
};

// The reader made, shown and given the content, until its transcript is painted: the worst gap of
// the event loop meanwhile (a 5 ms timer's lateness) and the time it took.
Shown showOnce(const tovan::SourceReaderContent& content)
{
    tovan::YouTubeSourceReader::Services services;
    services.playerFactory = []() -> tovan::YouTubePlayerFactory* { return nullptr; };
    std::unique_ptr<tovan::YouTubeSourceReader> reader;
    tovan::hostileprobe::GapTimer gaps;
    bool started = false;
    QTimer::singleShot(0, [&] {
        started = true;
        reader = std::make_unique<tovan::YouTubeSourceReader>(nullptr, services);
        tovan::YouTubeSourceReader::Inputs in;
        in.content = content;
        reader->resize(1200, 900);
        reader->show();
        reader->setInputs(in);
        // The reader bar above it counts the segments of the same content.
        (void)tovan::YouTubeTranscript::segmentCount(content);
    });
    QTest::qWaitFor([&] {
        if (!started || !reader || reader->isBuildingTranscript())
            return false;
        reader->repaint();
        return true;
    }, 60000);
    Shown shown;
    shown.worstGapMs = gaps.finish();
    shown.untilPaintedMs = gaps.elapsedMs();
    return shown;
}

} // namespace benchyoutubetranscript

int main(int argc, char** argv)
{
    using namespace benchyoutubetranscript;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const tovan::SourceReaderContent content = lecture();
    qsizetype captions = 0;
    const Figure build = median(15, [&] { captions = tovan::YouTubeTranscript(content).captions().size(); });
    out << "YouTubeTranscript, 3,600 caption lines: " << ms(build) << ", " << captions << " captions (goal <= 5 ms)\n";

    tovan::YouTubeSourceReader::Services services;
    services.playerFactory = []() -> tovan::YouTubePlayerFactory* { return nullptr; };
    tovan::YouTubeSourceReader reader(nullptr, services);
    tovan::YouTubeSourceReader::Inputs in;
    in.content = content;
    reader.setInputs(in);
    reader.resize(1200, 900);
    reader.show();
    QApplication::processEvents();
    double t = 1.0;
    // A tick inside one paragraph (the usual case) and one that crosses into the next paragraph,
    // each with the repaint it schedules (only the rows that changed look), and with the whole
    // reader repainted as the worst case.
    const auto tick = [&](double step, bool full) {
        t += step;
        if (t > 170)
            t = 1;
        reader.setCurrentTime(t);
        if (full)
            reader.repaint();
        else
            QApplication::processEvents();
    };
    const Figure same = median(41, [&] { tick(0.001, false); });
    out << "position tick with its repaint, same paragraph: " << ms(same) << " (goal <= 2 ms)\n";
    const Figure crossing = median(41, [&] { tick(25, false); });
    out << "position tick with its repaint, next paragraph: " << ms(crossing) << " (goal <= 2 ms)\n";
    const Figure fullSame = median(41, [&] { tick(0.001, true); });
    out << "position tick with the whole reader repainted, same paragraph: " << ms(fullSame) << "\n";
    const Figure fullCrossing = median(41, [&] { tick(25, true); });
    out << "position tick with the whole reader repainted, next paragraph: " << ms(fullCrossing) << "\n";

    // Shown: the yardstick and the long one in turn, so both meet the same load.
    const tovan::SourceReaderContent longOne = lecture(100000);
    std::vector<double> shortGaps, longGaps, shortTook, longTook, counts;
    for (int run = 0; run < runs; ++run) {
        const Shown a = showOnce(content);
        shortGaps.push_back(a.worstGapMs);
        shortTook.push_back(a.untilPaintedMs);
        const Shown b = showOnce(longOne);
        longGaps.push_back(b.worstGapMs);
        longTook.push_back(b.untilPaintedMs);
        QElapsedTimer t;
        t.start();
        (void)tovan::YouTubeTranscript::segmentCount(longOne);
        counts.push_back(t.nsecsElapsed() / 1e6);
    }
    const auto med = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    out << QString::asprintf("shown, 3,600 caption lines (yardstick): worst gap %.1f ms, painted after %.1f ms\n",
                             med(shortGaps), med(shortTook));
    out << QString::asprintf("shown, 100,000 caption lines: worst gap %.1f ms (goal <= 100 ms), painted after %.1f ms; "
                             "its segments counted in %.1f ms (medians of %d)\n",
                             med(longGaps), med(longTook), med(counts), runs);
    return 0;
}
