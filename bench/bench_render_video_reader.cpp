// Renders the video reader offscreen into PNGs, light and dark, at 1600 × 1000 and 800 × 600, with
// the web view as its placeholder: the current and an annotated paragraph with a search, the video
// hidden, and a video without caption lines.
//   bench_render_video_reader <folder> [--scale N] [--only name]

#include "PictureProgram.h"

#include "sources/view/YouTubeSourceReader.h"

#include <QVBoxLayout>

namespace {
namespace videoreaderpictures {

using tovan::pictures::Picture;

// Builds one caption line in Markdown, with the start as a link and the end as plain text: 63 and
// 70 give "- [1:03](…t=63) – 1:10 " and then the text. Minutes are not carried into hours, so 3700
// gives 61:40. The text is added after the formatting, so a percent sign in it is not taken for a
// format code.
QString line(int start, int end, const QString& text)
{
    return QString::asprintf("- [%d:%02d](https://youtu.be/dQw4w9WgXcQ?t=%d) – %d:%02d ", start / 60, start % 60, start,
                             end / 60, end % 60)
           + text + u'\n';
}

tovan::SourceReaderContent lecture(bool captions)
{
    tovan::SourceReaderContent c;
    c.title = QStringLiteral("Entropy and the second law — lecture 4 of the thermodynamics course");
    c.storagePath = QStringLiteral("ws/lecture-youtube-dQw4w9WgXcQ");
    c.mimeType = QStringLiteral("text/plain");
    // The same video id stands in the storage path, here and in the links that line() writes;
    // change them together.
    c.originalURL = QUrl(QStringLiteral("https://www.youtube.com/watch?v=dQw4w9WgXcQ"));
    QString text = QStringLiteral("## Transcript\n");
    if (captions) {
        // The first sentence carries an HTML entity, so the pictures show how the reader draws
        // one.
        const QStringList sentences{
            QStringLiteral("Welcome back. Today we look at entropy &amp; why heat flows one way."),
            QStringLiteral("Picture a cup of coffee cooling on the table."),
            QStringLiteral("The energy does not vanish; it spreads into the room."),
            QStringLiteral("That spreading is what entropy measures."),
            QStringLiteral("Boltzmann wrote it as S equals k log W."),
            QStringLiteral("W counts the microstates that look the same from outside."),
            QStringLiteral("More ways to arrange the energy means more entropy."),
            QStringLiteral("Now, the second law says the total never decreases."),
            QStringLiteral("In a closed system, left alone, entropy grows or stays."),
            QStringLiteral("That is why the coffee never warms itself back up."),
            QStringLiteral("Let us work an example with two blocks of copper."),
            QStringLiteral("One starts at eighty degrees, the other at twenty."),
            QStringLiteral("Heat moves from the hot block to the cold one until they match."),
            QStringLiteral("We can add up the entropy change of each block."),
            QStringLiteral("The cold block gains more than the hot block loses."),
            QStringLiteral("So the sum is positive, exactly as the law demands."),
        };
        // A line starts every 9 seconds and lasts 7, which leaves gaps of 2. The sixteen sentences
        // run from 0 to 142 seconds, the last one starting at 135.
        for (int i = 0; i < sentences.size(); ++i)
            text += line(i * 9, i * 9 + 7, sentences[i]);
        // Starts 58 seconds after the line before it ends, a long stretch without captions.
        text += line(200, 205, QStringLiteral("In the next segment we turn to engines."));
    } else {
        // A plain sentence without the timed form that line() writes, so there is no caption for
        // the reader to find.
        text += QStringLiteral("This video has no timed captions.\n");
    }
    c.sections = {{QStringLiteral("Lecture 4"), text}};
    return c;
}

// The pictures fill this by position, and the first three fields are all bool: swapping two of
// them would still build and silently change the pictures.
struct Setup {
    bool captions = true;
    bool hidden = false;
    bool annotated = true;
    QString query;
    double time = 0;
};

void place(QWidget* stage, const Setup& setup)
{
    auto* layout = new QVBoxLayout(stage);
    layout->setContentsMargins(0, 0, 0, 0);
    tovan::YouTubeSourceReader::Services services;
    // Without a player factory no web player is made, and the reader draws its placeholder.
    services.playerFactory = []() -> tovan::YouTubePlayerFactory* { return nullptr; };
    auto* reader = new tovan::YouTubeSourceReader(stage, services);
    tovan::YouTubeSourceReader::Inputs in;
    in.content = lecture(setup.captions);
    if (setup.annotated) {
        tovan::SourceAnnotation a;
        a.id = QUuid::createUuid();
        // Word for word the eleventh sentence of lecture(), which runs from 90 to 97 seconds; the
        // highlight has only this text to find its paragraph by.
        a.selectedText = QStringLiteral("Let us work an example with two blocks of copper.");
        a.color = tovan::SourceAnnotationColor::pink;
        in.annotations = {a};
    }
    in.saveHighlight = [](const tovan::SourceReaderSelection&, tovan::SourceAnnotationColor) {};
    reader->setInputs(in);
    layout->addWidget(reader);
    // Time, query and the hidden state are not applied here but left on the reader as properties,
    // which the settle step in main reads by the same names. A name misspelt on one side would
    // read as 0, empty or false without any error.
    reader->setProperty("pictureTime", setup.time);
    reader->setProperty("pictureQuery", setup.query);
    reader->setProperty("pictureHidden", setup.hidden);
}

QList<Picture> pictures()
{
    QList<Picture> list;
    for (const QSize size : {QSize(1600, 1000), QSize(800, 600)}) {
        const QString suffix = QStringLiteral("-%1x%2").arg(size.width()).arg(size.height());
        // Second 31 falls in the line from 27 to 34, "That spreading is what entropy measures.",
        // so the current paragraph also holds a hit of the search.
        list.append({QStringLiteral("video-reader-rows") + suffix, size,
                     [](QWidget* stage, tovan::ColorScheme) { place(stage, {true, false, true, QStringLiteral("entropy"), 31}); }});
        // Second 95 falls in the line from 90 to 97, so here the current paragraph is the
        // annotated one.
        list.append({QStringLiteral("video-reader-hidden") + suffix, size,
                     [](QWidget* stage, tovan::ColorScheme) { place(stage, {true, true, true, QString(), 95}); }});
        list.append({QStringLiteral("video-reader-unavailable") + suffix, size,
                     [](QWidget* stage, tovan::ColorScheme) { place(stage, {false, false, false, QString(), 0}); }});
    }
    return list;
}

} // namespace videoreaderpictures
} // namespace

int main(int argc, char** argv)
{
    tovan::pictures::PictureRun run;
    run.settle = [](QWidget* stage) {
        if (auto* reader = stage->findChild<tovan::YouTubeSourceReader*>()) {
            // toggleVideo flips the state, so this counts on a fresh reader that still shows its
            // video, and on settle running once for each stage.
            if (reader->property("pictureHidden").toBool())
                reader->toggleVideo();
            reader->setCurrentTime(reader->property("pictureTime").toDouble());
            reader->setTranscriptQuery(reader->property("pictureQuery").toString());
        }
        // The wait keeps the event loop turning, so changes that the three calls above put off are
        // done before the picture is taken.
        QTest::qWait(500);
    };
    return tovan::pictures::runPictureProgram(argc, argv, "bench_render_video_reader", videoreaderpictures::pictures, run);
}
