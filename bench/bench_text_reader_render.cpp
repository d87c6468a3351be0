// The text reader at the size its goals name: a 1 MB Markdown source (100 sections of 10,000
// characters with headings, code lines and web addresses) with 1,000 marks (600 highlights and 250
// question anchors placed by offsets, 150 citations found by their quotes) and a query, rendered
// into a fresh reader (goal <= 300 ms); then an update whose inputs leave the render signature
// unchanged (goal <= 1 ms). Prints figures only.

#include "BenchTiming.h"

#include "sources/view/SourceTextReader.h"

#include <QApplication>
#include <QRandomGenerator>
#include <QTextStream>

#include <memory>
#include <vector>

namespace benchtextreaderrender {

using tovan::benchtiming::Figure;
using tovan::benchtiming::median;
using tovan::benchtiming::ms;

// Returns exactly the asked number of UTF-16 units, by appending until the length is reached and
// cutting off the excess. Each index seeds its own generator, so sections differ from one another
// yet are identical in every run; index 0 opens with "# Chapter 1".
QString markdownSection(int index, qsizetype characters)
{
    static const char* const words[] = {"the", "cell", "membrane", "regulates", "transport,", "while", "énergie",
                                        "flows", "through", "mitochondria;", "proteins", "fold", "into", "shapes.",
                                        "Über", "diffusion", "gradients", "drive", "ions", "across"};
    QRandomGenerator rng(quint32(1000 + index));
    QString out = QStringLiteral("# Chapter %1\n").arg(index + 1);
    // The 64 spare units cover the last round's overshoot: the longest is an address with its
    // spaces (35) plus "mitochondria;" and a separator (14), 49 in all.
    out.reserve(characters + 64);
    while (out.size() < characters) {
        // Three of the 60 values insert something, so about one word in twenty follows a heading,
        // a code line or an address.
        const int roll = int(rng.bounded(60));
        if (roll == 0)
            out += QStringLiteral("\n## Part %1\n").arg(out.size());
        else if (roll == 1)
            out += QStringLiteral("\n    code = cell.wall + %1\n").arg(rng.bounded(100));
        else if (roll == 2)
            out += QStringLiteral(" see https://example.com/cells/%1 ").arg(rng.bounded(1000));
        // The bound 20 is the length of the word list and has to change with it.
        out += QString::fromUtf8(words[rng.bounded(20)]);
        // About one word in fourteen ends its line, which gives lines of uneven length.
        out += rng.bounded(14) == 0 ? QStringLiteral("\n") : QStringLiteral(" ");
    }
    out.truncate(characters);
    return out;
}

// Builds the one set of inputs that the blocks in main share. Taking i % 100 as the section
// spreads the marks evenly, ten to a section: the first has 6 highlights, 3 questions and 1
// citation, the last 6, 2 and 2. Texts and offsets are seeded, while the ids are new on each call.
tovan::SourceTextReaderInputs inputs()
{
    tovan::SourceTextReaderInputs in;
    in.kind = tovan::SourceKind::markdown;
    for (int i = 0; i < 100; ++i)
        in.content.sections.append({QStringLiteral("Chapter %1").arg(i + 1), markdownSection(i, 10000)});
    in.query = QStringLiteral("mitochondria");
    QRandomGenerator rng(7);
    for (int i = 0; i < 1000; ++i) {
        const int section = i % 100;
        const QString& text = in.content.sections.at(section).text;
        // Keeping 200 units clear of the end means a mark never runs past the text: the largest
        // start is 9,799 and the longest mark 139, so the largest end is 9,938 of 10,000.
        const qint64 start = qint64(rng.bounded(int(text.size() - 200)));
        const qint64 end = start + 20 + qint64(rng.bounded(120));
        tovan::SourceAnnotationLocator locator;
        // Pages count from 1 and sections from 0, so section index 50 is page 51.
        locator.pageNumber = section + 1;
        locator.startOffset = start;
        locator.endOffset = end;
        if (i < 600) {
            tovan::SourceAnnotation a;
            a.id = QUuid::createUuid();
            a.pageNumber = section + 1;
            a.selectedText = text.mid(start, end - start);
            // Cycles through six colours, a hundred highlights of each; allCases must hold at
            // least six entries.
            a.color = tovan::sourceAnnotationColor::allCases.at(std::size_t(i) % 6);
            a.locator = locator;
            in.annotations.append(a);
        } else if (i < 850) {
            tovan::SourceQuestionAnchor q;
            q.questionID = QUuid::createUuid();
            q.quoteText = text.mid(start, end - start);
            q.locator = locator;
            in.questions.append(q);
        } else {
            // The locator computed above is not handed over here; a citation gets only its page
            // and quote.
            tovan::SourceAnswerCitation c;
            c.id = QUuid::createUuid();
            c.pageNumber = section + 1;
            c.quoteText = text.mid(start, end - start);
            in.citations.append(c);
        }
    }
    // The first citation comes from i = 850, so it lies in section index 50, page 51. That is
    // beyond the selected page 40, and the label printed for the "inside" block relies on both
    // numbers.
    in.focusedCitationID = in.citations.constFirst().id;
    in.selectedPage = 40;
    return in;
}

// Median of five renders into fresh readers; `once` tells whether each rendered exactly once more.
// With `painted`, the first screen is also painted (into a pixmap), as the window would show it.
Figure firstRender(const tovan::SourceTextReaderInputs& in, bool& once, bool painted = false)
{
    // Starts true and is only ever combined with "and" below, so a single run with a wrong render
    // count leaves it false for the caller.
    once = true;
    // Kept until the figure is taken: taking down a reader is no part of rendering.
    std::vector<std::unique_ptr<tovan::SourceTextReader>> made;
    // Each run needs a new reader, since one that already holds these inputs would have nothing to
    // render. The reference stays valid when the vector grows, because only the owning pointers
    // move. The count is read after show() so that only renders from setInputs onwards are
    // checked.
    return median(5, [&] {
        auto& reader = *made.emplace_back(std::make_unique<tovan::SourceTextReader>());
        reader.resize(900, 700);
        reader.show();
        const int before = reader.renderCount();
        reader.setInputs(in);
        if (painted)
            reader.grab();
        once = once && reader.renderCount() == before + 1;
        reader.hide();
    });
}

// The pure steps of a render on their own, for reading the figures below.
void printPureSteps(QTextStream& out, const tovan::SourceTextReaderInputs& in)
{
    using namespace tovan;
    // Filled by position: annotation, question, then citation.
    const sourcetext::FocusIDs focus{in.focusedAnnotationID, in.focusedQuestionID, in.focusedCitationID};
    // Computed once outside the timed calls, so the figure for placing marks leaves out the cost
    // of the spans.
    const auto spans = sourcetext::sectionSpans(in.content.sections);
    out << "  signature (texts hashed): " << ms(median(5, [&] {
               sourcetext::renderSignature(in.content.sections, in.annotations, in.questions, in.citations, in.query,
                                           focus, std::nullopt);
           }))
        << "\n";
    // One figure for three passes over all 100 sections; a rise here does not tell which of the
    // three got slower.
    out << "  line styles, web addresses and hits: " << ms(median(5, [&] {
               for (const auto& s : in.content.sections) {
                   sourcetext::styledLines(s.text);
                   sourcetext::webAddresses(s.text);
                   sourcetext::queryHits(s.text, in.query);
               }
           }))
        << "\n";
    out << "  marks placed: " << ms(median(5, [&] {
               sourcetext::drawnMarks(spans, in.content.sections, in.annotations, in.questions, in.citations, focus);
           }))
        << "\n";
    out.flush();
}

} // namespace benchtextreaderrender

// `bench_text_reader_render [top|inside|update]` runs one block alone (for a profiler).
int main(int argc, char** argv)
{
    using namespace benchtextreaderrender;
    using namespace tovan;
    // Has to come before QApplication is constructed, which is when Qt picks its platform. A value
    // already set in the environment is kept, so the bench can also run on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    // With no argument every block runs. A word that names no block matches none, so the program
    // prints the summary line and returns before the update block.
    const auto runs = [&](const char* block) { return only.isEmpty() || only == QLatin1String(block); };
    QTextStream out(stdout);
    const SourceTextReaderInputs scrolled = inputs();
    // Copied from scrolled rather than built by a second inputs() call, so both cases carry the
    // same marks with the same ids and differ only in where the reader opens.
    SourceTextReaderInputs top = scrolled;
    top.selectedPage = 1;
    top.focusedCitationID.reset();
    qsizetype characters = 0;
    for (const auto& s : top.content.sections)
        characters += s.text.size();
    out << characters << " characters in " << top.content.sections.size() << " sections, "
        << (top.annotations.size() + top.questions.size() + top.citations.size()) << " marks, query \"" << top.query
        << "\"\n";
    // The separate steps are measured only in a full run, which keeps them out of a profile of a
    // single block.
    if (only.isEmpty())
        printPureSteps(out, scrolled);

    bool once = false;
    if (runs("top")) {
        const Figure atTop = firstRender(top, once);
        out << "render, opened at the top: " << ms(atTop) << " (goal <= 300 ms)" << (once ? "" : " [render count?]")
            << "\n";
        // This call overwrites once, so the result of the render before it must already have been
        // printed.
        const Figure painted = firstRender(top, once, true);
        out << "render and the first screen painted: " << ms(painted) << (once ? "" : " [render count?]") << "\n";
        out.flush();
    }
    if (runs("inside")) {
        const Figure inside = firstRender(scrolled, once);
        out << "render, opened at section 40 with a focused citation in section 51 (the text is laid out up to it): "
            << ms(inside) << (once ? "" : " [render count?]") << "\n";
        out.flush();
    }
    if (!runs("update"))
        return 0;

    SourceTextReader reader;
    reader.resize(900, 700);
    reader.show();
    // The full render happens here, outside the timing, so that the calls below are pure updates.
    reader.setInputs(scrolled);
    SourceTextReaderInputs same = scrolled;
    same.annotations[0].selectedText = QStringLiteral("changed under the same id"); // not in the signature
    const int before = reader.renderCount();
    // Only the first of the 101 calls brings the altered text; the rest pass the same inputs
    // again. The render count is compared after all of them, so a rebuild in any one call shows up
    // as "[rebuilt?]".
    const Figure unchanged = median(101, [&] { reader.setInputs(same); });
    out << "update with an unchanged signature: " << ms(unchanged, 3) << " (goal <= 1 ms)"
        << (reader.renderCount() == before ? "" : " [rebuilt?]") << "\n";
    return 0;
}
