// The reader's text matcher and search at the sizes the goals name: locatePassage of a 40-word
// quote absent from a 20,000-character page (every window is tried), and searchSections over 2 MB
// of section text. Prints figures only.

#include "BenchTiming.h"

#include "sources/model/SourceReaderText.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTextStream>


namespace benchreadertext {

// Builds exactly that many characters of made-up prose, the same for the same seed, so every run
// searches the same text. About one separator in twelve is a line break, and the accented words
// and punctuation give the matcher more than plain letters.
QString prose(qsizetype characters, quint32 seed)
{
    // Neither "absentword" nor "zygote" can turn up in text made from these words, which is what
    // makes the miss cases real misses. The count must stay in step with rng.bounded(20) below.
    static const char* const words[] = {"the", "cell", "membrane", "regulates", "transport,", "while", "énergie",
                                        "flows", "through", "mitochondria;", "proteins", "fold", "into", "shapes.",
                                        "Über", "diffusion", "gradients", "drive", "ions", "across"};
    QRandomGenerator rng(seed);
    QString out;
    // The last word may overshoot: the longest has 13 characters and its separator adds one, so 32
    // spare covers it.
    out.reserve(characters + 32);
    while (out.size() < characters) {
        out += QString::fromUtf8(words[rng.bounded(20)]);
        out += rng.bounded(12) == 0 ? QStringLiteral("\n") : QStringLiteral(" ");
    }
    // This can cut the last word short.
    out.truncate(characters);
    return out;
}

using tovan::benchtiming::Figure;
using tovan::benchtiming::median;
using tovan::benchtiming::ms;

} // namespace benchreadertext

int main(int argc, char** argv)
{
    using namespace benchreadertext;
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QString page = prose(20000, 1);
    QStringList quoteWords;
    for (int i = 0; i < 40; ++i)
        quoteWords << QStringLiteral("absentword%1").arg(i);
    const QString quote = quoteWords.join(u' ');
    bool found = false;
    const Figure locate = median(9, [&] { found = tovan::readertext::locatePassage(quote, page).has_value(); });
    out << "locatePassage, absent 40-word quote, 20,000-character page: " << ms(locate) << " (goal <= 20 ms)"
        << (found ? " [found?]" : "") << "\n";

    QList<tovan::SourceReaderSection> sections;
    for (int i = 0; i < 200; ++i)
        sections.append({QStringLiteral("Section %1").arg(i + 1), prose(5 * 1024, 100 + i)}); // 200 × 10 KB of UTF-16
    qsizetype hits = 0;
    // Each run overwrites hits, so the printed count belongs to one search, not to the sum of the
    // runs.
    const Figure search = median(9, [&] { hits = tovan::readertext::searchSections(sections, "mitochondria").size(); });
    out << "searchSections, 2 MB of text, \"mitochondria\": " << ms(search) << ", " << hits << " hits (goal <= 50 ms)\n";
    const Figure rare = median(9, [&] { hits = tovan::readertext::searchSections(sections, "zygote").size(); });
    out << "searchSections, 2 MB of text, absent query: " << ms(rare) << "\n";
    return 0;
}
