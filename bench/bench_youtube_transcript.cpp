// The video reader at the sizes the goals name: building the transcript of a three-hour video
// (3,600 caption lines) and one position tick of the reader with its repaint. Prints figures only.
//   bench_youtube_transcript

#include "BenchTiming.h"

#include "sources/model/YouTubeTranscript.h"
#include "sources/view/YouTubeSourceReader.h"

#include <QApplication>
#include <QTextStream>

namespace benchyoutubetranscript {

using tovan::benchtiming::Figure;
using tovan::benchtiming::median;
using tovan::benchtiming::ms;

// One line every three seconds for three hours, with bullets, entities and the odd bad line.
tovan::SourceReaderContent threeHours()
{
    tovan::SourceReaderContent c;
    c.title = QStringLiteral("Three-hour lecture");
    c.storagePath = QStringLiteral("ws/lecture-youtube-dQw4w9WgXcQ");
    c.mimeType = QStringLiteral("text/plain");
    QString text;
    text.reserve(3600 * 90);
    const auto stamp = [](int s) { return QString::asprintf("%d:%02d:%02d", s / 3600, (s / 60) % 60, s % 60); };
    for (int i = 0; i < 3600; ++i) {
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

} // namespace benchyoutubetranscript

int main(int argc, char** argv)
{
    using namespace benchyoutubetranscript;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const tovan::SourceReaderContent content = threeHours();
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
    return 0;
}
