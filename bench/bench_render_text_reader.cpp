// Renders the text reader offscreen into PNGs (highlights, a question, a focused citation and the
// query's hits; a selected passage with its toolbar) so its look can be checked by eye:
//   bench_render_text_reader <folder> [--scale N] [--only name]

#include "PictureProgram.h"

#include "sources/view/SourceKindBadge.h"
#include "sources/view/SourceTextReader.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedLayout>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

using namespace tovan;

namespace {
namespace rendertextreader_detail {

// Inputs shared by the first two pictures. Annotations, question and citation name their passages
// by page number 1 and quoted text, with no offsets, so each quote has to stay word for word in
// the first section: whoever edits the text there must edit the quotes as well.
SourceTextReaderInputs readerInputs()
{
    SourceTextReaderInputs in;
    in.kind = SourceKind::markdown;
    in.content.sections = {
        {QStringLiteral("Plant cells"),
         QStringLiteral("# Plant cells\n"
                        "Every plant cell is enclosed by a cell wall made mostly of cellulose. The wall keeps the "
                        "cell's shape and stops it from bursting when water flows in.\n"
                        "## Inside the wall\n"
                        "Chloroplasts capture light; the large central vacuole stores water and keeps the cell firm. "
                        "Markup such as <b>bold</b> or **stars** is shown as typed.\n"
                        "    cell.wall = cellulose + pectin\n"
                        "Read more at https://en.wikipedia.org/wiki/Cell_wall.")},
        {QStringLiteral("Methods"),
         QStringLiteral("We stained onion cells with iodine and measured the cell wall thickness twice under "
                        "the microscope.")},
    };
    // The word occurs in both sections, and its letters also stand inside longer words such as
    // "cellulose" and "cells".
    in.query = QStringLiteral("cell");
    SourceAnnotation a;
    a.id = QUuid::fromString(QStringLiteral("{aaaaaaaa-0000-0000-0000-000000000001}"));
    a.pageNumber = 1;
    a.selectedText = QStringLiteral("made mostly of cellulose");
    a.color = SourceAnnotationColor::yellow;
    // Copied from the first highlight to keep its page number; id, text and colour are then
    // replaced. The ids must differ for the two to count as separate highlights.
    SourceAnnotation b = a;
    b.id = QUuid::fromString(QStringLiteral("{aaaaaaaa-0000-0000-0000-000000000002}"));
    b.selectedText = QStringLiteral("the large central vacuole stores water");
    b.color = SourceAnnotationColor::blue;
    in.annotations = {a, b};
    SourceQuestionAnchor q;
    q.questionID = QUuid::fromString(QStringLiteral("{bbbbbbbb-0000-0000-0000-000000000001}"));
    q.quoteText = QStringLiteral("Chloroplasts capture light");
    q.locator.pageNumber = 1;
    in.questions = {q};
    SourceAnswerCitation c;
    c.id = QUuid::fromString(QStringLiteral("{cccccccc-0000-0000-0000-000000000001}"));
    c.pageNumber = 1;
    c.quoteText = QStringLiteral("stops it from bursting when water flows in");
    in.citations = {c};
    // The focus is given by id, so it has to match an entry of the citations list; an id found
    // nowhere in it would leave nothing to focus.
    in.focusedCitationID = c.id;
    return in;
}

// Numbers the lines from 1 and joins them without a line break at the end, so callers add their
// own before the next text. Two lines on "pumps" give "Note 1 on pumps, …" and "Note 2 on pumps,
// …"; zero lines give an empty string.
QString fillerLines(const QString& topic, int lines)
{
    QStringList out;
    for (int l = 0; l < lines; ++l)
        out << QStringLiteral("Note %1 on %2, which no answer cites.").arg(l + 1).arg(topic);
    return out.join(u'\n');
}

// A citation as an answer hands it over from the canvas: the quote, the label of the heading it
// stands under (empty for plain text), offsets into the file.
SourceAnswerCitation canvasCitation(const QString& body, const QString& quote, const QString& label)
{
    SourceAnswerCitation c;
    c.id = QUuid::fromString(QStringLiteral("{cccccccc-0000-0000-0000-000000000002}"));
    c.quoteText = quote;
    c.sectionLabel = label;
    SourceAnnotationLocator l;
    if (!label.isEmpty())
        l.sectionLabel = label;
    // Finds the first occurrence, so the quote must be in the body, and the first match must be
    // the one meant; a missing quote would give -1. The end is exclusive: "cd" in "ab cd" gives 3
    // and 5.
    l.startOffset = body.indexOf(quote);
    l.endOffset = *l.startOffset + quote.size();
    c.locator = l;
    return c;
}

// The reader made behind "Opening source…" and then shown, as the reader pane does once the
// source has loaded, with a citation from the canvas in focus.
void openCited(QWidget* stage, SourceKind kind, const QString& label, const QString& body, const QString& quote,
               const QString& citedLabel)
{
    // The first widget added to a stacked layout becomes its current page, so the stage opens on
    // the placeholder label.
    auto* stack = new QStackedLayout(stage);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(new QLabel(QStringLiteral("Opening source…"), stage));
    // Runs at the next turn of the event loop, after this function has returned, which is why the
    // strings are captured by value: references to the caller's locals would dangle. With the
    // stage as context the call is dropped if the stage goes first.
    QTimer::singleShot(0, stage, [stage, stack, kind, label, body, quote, citedLabel] {
        auto* reader = new SourceTextReader(stage);
        stack->addWidget(reader);
        SourceTextReaderInputs in;
        in.kind = kind;
        in.content.sections = {{label, body}};
        in.citations = {canvasCitation(body, quote, citedLabel)};
        // Taken from the list just filled, so the focus and the citation cannot disagree.
        in.focusedCitationID = in.citations.first().id;
        // The reader gets its inputs while the placeholder is still the current page, and is shown
        // only afterwards. That order is what these pictures are about: the citation far down the
        // text has to be in view although the reader was hidden when it was told of it.
        reader->setInputs(in);
        stack->setCurrentWidget(reader);
    });
}

QList<pictures::Picture> readerPictures()
{
    QList<pictures::Picture> list;
    list.append({QStringLiteral("text-reader-marks"), {760, 620}, [](QWidget* stage, ColorScheme) {
                     auto* layout = new QVBoxLayout(stage);
                     layout->setContentsMargins(0, 0, 0, 0);
                     auto* badges = new QHBoxLayout;
                     badges->setContentsMargins(12, 8, 12, 0);
                     // One badge for each source kind, so a new kind turns up in the picture by
                     // itself.
                     for (const auto kind : sourceKind::allCases)
                         badges->addWidget(new SourceKindBadge(kind, stage));
                     badges->addStretch();
                     layout->addLayout(badges);
                     auto* reader = new SourceTextReader(stage);
                     reader->setInputs(readerInputs());
                     // The stretch factor gives the reader all the height the row of badges
                     // leaves.
                     layout->addWidget(reader, 1);
                 }});
    // A passage selected in the second section, with the toolbar over it.
    list.append({QStringLiteral("text-reader-toolbar"), {760, 520}, [](QWidget* stage, ColorScheme) {
                     auto* layout = new QVBoxLayout(stage);
                     layout->setContentsMargins(0, 0, 0, 0);
                     auto* reader = new SourceTextReader(stage);
                     SourceTextReaderInputs in = readerInputs();
                     // The focused citation of readerInputs stands on page 1, so it is cleared
                     // here, where page 2 is asked for.
                     in.focusedCitationID.reset();
                     in.selectedPage = 2;
                     // Does nothing when called; it is there so that the reader has a handler for
                     // explaining a selection.
                     in.explainSelection = [](const SourceReaderSelection&) {};
                     reader->setInputs(in);
                     layout->addWidget(reader, 1);
                     // Put off to the next turn of the event loop, so the passage is selected
                     // after the reader has been laid out on the stage.
                     QTimer::singleShot(0, reader, [reader] {
                         // Spans and sections count from 0 while pages count from 1, so index 1 is
                         // the page 2 chosen above.
                         const auto& span = reader->spans().at(1);
                         const QString& text = reader->inputs().content.sections.at(1).text;
                         // The section's start in the document plus the word's place in the
                         // section's own text. This holds as long as the body is shown character
                         // for character from that start.
                         const qsizetype from = span.bodyRange.location + text.indexOf(QStringLiteral("measured"));
                         QTextCursor c(reader->textView()->document());
                         c.setPosition(int(from));
                         // The first setPosition moves cursor and anchor together; this one leaves
                         // the anchor behind and so makes the selection. The 38 characters are
                         // "measured the cell wall thickness twice"; a change to that sentence
                         // needs a new count.
                         c.setPosition(int(from + 38), QTextCursor::KeepAnchor);
                         reader->textView()->setTextCursor(c);
                     });
                 }});
    // A Markdown file (one section, no label) cited under one of its headings, far down.
    list.append({QStringLiteral("text-reader-cited-markdown"), {760, 520}, [](QWidget* stage, ColorScheme) {
                     // Kept in one variable that goes into both the body and the citation, so
                     // canvasCitation is sure to find it.
                     const QString quote = QStringLiteral("Active transport spends ATP to move substances into the cell.");
                     // Sixty filler lines stand above the cited heading, so the quote starts well
                     // below the visible part of a picture 520 high. The filler ends without a
                     // line break, hence the breaks that open the next piece.
                     const QString body =
                         QStringLiteral("# Membranes and Transport\n\n## The lipid bilayer\n\n"
                                        "The cell membrane is a double layer of lipids with proteins embedded in it.\n")
                         + fillerLines(QStringLiteral("the bilayer"), 60)
                         + QStringLiteral("\n\n## Active transport\n\n**Pumps** in the membrane move ions against "
                                          "their gradient.\n")
                         + quote + QStringLiteral("\nThe sodium potassium pump keeps the inside of the cell negative.\n")
                         + fillerLines(QStringLiteral("pumps"), 40);
                     openCited(stage, SourceKind::markdown, QString(), body, quote, QStringLiteral("Active transport"));
                 }});
    // A plain text file under its title, cited with an empty section label.
    list.append({QStringLiteral("text-reader-cited-text"), {760, 520}, [](QWidget* stage, ColorScheme) {
                     const QString quote = QStringLiteral("Respiration with oxygen makes about thirty ATP per glucose.");
                     // Seventy filler lines push the quote out of the first view. The section has
                     // a title but the citation's label is empty, so canvasCitation leaves the
                     // locator without a section label, and the offsets and the quote must lead to
                     // the place.
                     const QString body = QStringLiteral("Day one. We grew yeast in a sugar solution at thirty degrees.\n")
                                          + fillerLines(QStringLiteral("the flasks"), 70) + u'\n' + quote + u'\n'
                                          + fillerLines(QStringLiteral("day two"), 30);
                     openCited(stage, SourceKind::text, QStringLiteral("Lab Notes: Yeast Respiration"), body, quote,
                               QString());
                 }});
    return list;
}

} // namespace rendertextreader_detail
} // namespace

int main(int argc, char** argv)
{
    return pictures::runPictureProgram(argc, argv, "bench_render_text_reader", rendertextreader_detail::readerPictures);
}
