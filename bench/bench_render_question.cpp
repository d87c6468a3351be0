// Renders the question views offscreen into PNGs, light and dark, so their look can be checked by eye:
//   bench_render_question <folder> [--scale N] [--only name]
// The opened card while streaming, with claims and chips, waiting for a simpler answer, on older
// context and failed; a chip with its passage preview, also of a removed source; the toolbar hovered; the delete menu and
// sheet; the thread panel.

#include "PictureProgram.h"
#include "QuestionPictureSamples.h"
#include "canvas/view/question/CanvasCitationChip.h"
#include "canvas/view/question/ExpandedToolbarActionButton.h"
#include "canvas/view/question/ExpandedToolbarDeleteMenu.h"
#include "canvas/view/question/QuestionCardActions.h"
#include "canvas/view/question/QuestionExpandedContent.h"
#include "canvas/view/thread/QuestionThreadPanel.h"
#include "ui-kit/DestructiveDeleteConfirmationView.h"
#include "ui-kit/TovanAnimationClock.h"
#include "ui-kit/TovanDropdownMenuButton.h"
#include "ui-kit/TovanMotionPreference.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimeZone>
#include <QVBoxLayout>

using namespace tovan;

namespace questionpictures {

using tovan::pictures::Picture;

// Draws the opened question card, its citation chips, the delete dialogs and the thread panel from
// fixed sample values. Most card pictures take cardValues(), change the fields their state needs
// and pass the result to addCard(), which puts the content in a drawn frame. Hover and open states
// are set by calling the widgets directly, since there is no pointer. main() fixes motion,
// animation time and panel hosting before the shared runner draws the list.
QUuid pictureID(int n) { return pictures::pictureUuid(n); }

// Gives back the same question each time, apart from the status. The answer text is filled in
// whatever the status, so a picture of a question without an answer has to clear it.
CanvasQuestion pictureQuestion(CanvasAnswerStatus status)
{
    CanvasQuestion q;
    q.id = pictureID(1);
    q.canvasId = pictureID(90);
    q.parentId = pictureID(2);
    q.edgeType = CanvasEdgeType::followup;
    q.questionText = QStringLiteral("Why does the sky look blue at noon but red at sunset?");
    q.answerStatus = status;
    // Holds bold text, separate paragraphs, a list and a quote, so one answer shows several kinds
    // of Markdown.
    q.answerText = QStringLiteral(
        "Sunlight is **scattered** by the molecules of the air. Shorter wavelengths scatter far more than longer "
        "ones, so blue light reaches us from every direction of the sky.\n\n"
        "At sunset the light crosses much more air before it reaches you:\n\n"
        "- most of the blue is scattered away on the long path\n"
        "- the reds and oranges are left\n\n"
        "> The colour of the sky is the colour of the light the air sends sideways.");
    // The same source id as in pictureCitation() and in the source summary of the thread panel.
    q.sourceId = pictureID(50);
    const CanvasSourceAnchor anchor = pictures::anchorWithSpectrumImage(
        QStringLiteral("Rayleigh scattering is inversely proportional to the fourth power of the wavelength."));
    q.sourceAnchor = anchor;
    // A fixed time in UTC keeps pictures alike from run to run and from one time zone to another.
    q.createdAt = QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
    q.updatedAt = q.createdAt;
    return q;
}

// Makes one citation of the sample question. The number n tells citations apart, while claim
// groups them: citations with the same claim share a claim id.
CanvasCitation pictureCitation(int n, int claim, const QString& claimText, std::optional<qint64> page, bool available = true)
{
    CanvasCitation c;
    // The ids use separate hundreds: n 3 with claim 1 gives 103 for the citation, 201 for the
    // claim and 303 for the chunk. Keep both numbers below 100, or the ranges run into each other.
    c.id = pictureID(100 + n);
    c.questionId = pictureID(1);
    c.claimId = pictureID(200 + claim);
    c.claimMarkdown = claimText;
    c.chunkId = pictureID(300 + n);
    c.sourceId = pictureID(50);
    // Odd numbers get the first title and even numbers the second, so neighbouring chips read
    // differently, though the source id stays the same.
    c.sourceTitle = n % 2 ? QStringLiteral("Atmospheric Optics") : QStringLiteral("Light and Colour");
    c.pageNumber = page;
    // A citation has either a page or a section label, so leaving out the page also switches to
    // the other kind of place.
    c.sectionLabel = page ? QString() : QStringLiteral("Scattering");
    c.quoteText = QStringLiteral("Light of shorter wavelength is scattered much more strongly than light of longer "
                                 "wavelength, which is why a clear sky looks blue.");
    c.sourceAvailable = available;
    return c;
}

// The common starting point for the card pictures: an available source, a gap context and four
// follow-up prompts. Callers get their own copy and may change it freely.
QuestionCardValues cardValues(CanvasAnswerStatus status)
{
    QuestionCardValues v;
    v.question = pictureQuestion(status);
    v.sourceTitle = QStringLiteral("Atmospheric Optics");
    v.sourceAvailable = true;
    CanvasQuestionGapContext gap;
    gap.principleTitle = QStringLiteral("Wavelength and scattering");
    v.gapContext = gap;
    // One prompt more than the card is meant to show, so a picture also reveals whether the extra
    // one is left out.
    v.followups = {QStringLiteral("How does the size of the particles change the colour of scattered light?"),
                   QStringLiteral("Why are clouds white rather than blue?"),
                   QStringLiteral("Would the sky on Mars look different, and why?"),
                   QStringLiteral("A fourth prompt that is not shown")};
    v.displayScale = 1.0;
    return v;
}

// The opened card's frame around the content, as the canvas draws it.
class PictureCardFrame : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // The half-unit inset puts the middle of the one-unit outline inside the widget. At 1200
        // by 710 the shape runs from 0.5 to 1199.5 across, so the line is not cut in half at the
        // edges.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 22, 22);
        // Filled before the outline is drawn, or the fill would cover the inner half of the line.
        painter.fillPath(shape, TovanPalette::windowBackground());
        painter.strokePath(shape, QPen(TovanPalette::withAlpha(TovanPalette::label(), 0.12), 1));
    }
};

// Builds the frame and the content inside it, and returns the content so that a caller can set
// hover states. The stage owns the frame and the frame owns the content, so callers must not
// delete either.
QuestionExpandedContent* addCard(QWidget* stage, QuestionCardValues values, CanvasCardState state = {})
{
    auto* frame = new PictureCardFrame(stage);
    // The size is fixed and does not follow the stage: in the toolbar picture, 120 high, only the
    // top of the card is visible.
    frame->setGeometry(0, 0, 1200, 710);
    auto* layout = new QVBoxLayout(frame);
    // A margin of one keeps the content from painting over the outline of the frame.
    layout->setContentsMargins(1, 1, 1, 1);
    auto* content = new QuestionExpandedContent(std::move(values), {}, state, frame);
    layout->addWidget(content);
    return content;
}

QList<Picture> pictures()
{
    const QSize card(1200, 710);
    return {
        {QStringLiteral("question-expanded-streaming"), card,
         [](QWidget* stage, ColorScheme) {
             QuestionCardValues v = cardValues(CanvasAnswerStatus::streaming);
             // Breaks off in the middle of a sentence, as a partly received answer does.
             v.streamedAnswer = QStringLiteral("Sunlight is scattered by the molecules of the air. Shorter wavelengths "
                                               "scatter far more than longer ones, so blue");
             addCard(stage, v);
         }},
        {QStringLiteral("question-expanded-claims"), card,
         [](QWidget* stage, ColorScheme) {
             QuestionCardValues v = cardValues(CanvasAnswerStatus::ready);
             // Citations 1 and 3 share a claim, and just the first carries its text; 3 also has a
             // source that is no longer available. Citation 2 has no page, so it shows the section
             // label instead.
             v.citations = {pictureCitation(1, 1, QStringLiteral("Air molecules scatter **short** wavelengths more strongly."), 12),
                            pictureCitation(2, 2, QStringLiteral("At sunset the path through the air is much longer."), std::nullopt),
                            pictureCitation(3, 1, QString(), 14, false)};
             v.followups.clear();
             addCard(stage, v);
         }},
        {QStringLiteral("question-expanded-simpler-pending"), card,
         [](QWidget* stage, ColorScheme) {
             // The state is filled by position, so these values depend on the order of its fields.
             // The question itself stays ready while the simpler answer is awaited.
             addCard(stage, cardValues(CanvasAnswerStatus::ready), CanvasCardState{false, {}, {}, QuestionAnswerLens::simpler});
         }},
        {QStringLiteral("question-expanded-stale"), card,
         [](QWidget* stage, ColorScheme) {
             // Keeps the old answer and adds an error, so both have to find room on the card.
             QuestionCardValues v = cardValues(CanvasAnswerStatus::stale);
             v.error = QStringLiteral("The request timed out.");
             addCard(stage, v);
         }},
        {QStringLiteral("question-expanded-failed"), card,
         [](QWidget* stage, ColorScheme) {
             QuestionCardValues v = cardValues(CanvasAnswerStatus::error);
             // Without this the sample answer would still be there and the card would not show a
             // failure with nothing to read.
             v.question.answerText.reset();
             v.error = QStringLiteral("The answer service is busy. Try again in a moment.");
             addCard(stage, v);
         }},
        {QStringLiteral("question-expanded-editing"), card,
         [](QWidget* stage, ColorScheme) {
             QuestionCardValues v = cardValues(CanvasAnswerStatus::ready);
             // The values are copied, not moved, because the same call also reads the question
             // text from them and the order in which arguments are evaluated is not fixed.
             addCard(stage, v, CanvasCardState{true, v.question.questionText, {}, QuestionAnswerLens::answer});
         }},
        {QStringLiteral("question-toolbar-hovered"), QSize(1200, 120),
         [](QWidget* stage, ColorScheme) {
             auto* content = addCard(stage, cardValues(CanvasAnswerStatus::streaming));
             // The button is found by its label, so this text has to match the one on the toolbar.
             // Two controls are lit at once, which a real pointer could not do.
             content->toolbarButton(QStringLiteral("Re-answer"))->setHovered(true);
             content->deleteMenu()->setHovered(true);
         }},
        {QStringLiteral("question-chip-preview"), QSize(520, 420),
         [](QWidget* stage, ColorScheme) {
             auto* chip = new CanvasCitationChip(pictureCitation(1, 1, QString(), 12), 1.0, {}, stage);
             // Placed low, at 340 of 420, which leaves the space above the chip free for the
             // preview.
             chip->move(40, 340);
             auto* gone = new CanvasCitationChip(pictureCitation(2, 1, QString(), std::nullopt, false), 1.0, {}, stage);
             gone->move(260, 340);
             // Just this chip is hovered; the other one shows how a chip for a removed source
             // looks at rest.
             chip->setHovered(true);
         }},
        {QStringLiteral("question-chip-preview-unavailable"), QSize(520, 460),
         [](QWidget* stage, ColorScheme) {
             auto* gone = new CanvasCitationChip(pictureCitation(2, 1, QString(), std::nullopt, false), 1.0, {}, stage);
             gone->move(150, 390);
             // Here the chip of the removed source is the hovered one, so its preview is the one
             // shown.
             gone->setHovered(true);
         }},
        {QStringLiteral("question-delete-menu"), QSize(320, 240),
         [](QWidget* stage, ColorScheme) {
             auto* menu = new ExpandedToolbarDeleteMenu(1.0, {}, stage);
             menu->move(140, 20);
             menu->setHovered(true);
             auto* popover = new ExpandedToolbarDeletePopover(menu, stage);
             // Turns the popover from a window of its own into an ordinary child of the stage. As
             // a separate window it would not be part of the picture, and move() would not count
             // from the corner of the stage.
             popover->setWindowFlags(Qt::Widget);
             popover->setParent(stage);
             popover->move(52, 70);
             // Reports the hover directly, so the promote option is shown as if the pointer were
             // over it.
             menu->optionHoverChanged(CanvasDeleteMode::promote, true);
         }},
        {QStringLiteral("question-delete-sheet"), QSize(520, 300),
         [](QWidget* stage, ColorScheme) {
             // Title, message and button label come from the same helpers for the same delete
             // mode, so the three agree with each other.
             auto* sheet = new DestructiveDeleteConfirmationView(
                 questionCardActions::deleteTitle(CanvasDeleteMode::promote),
                 questionCardActions::deleteMessage(CanvasDeleteMode::promote), QStringLiteral("question"), std::nullopt,
                 true, false, questionCardActions::deleteTitle(CanvasDeleteMode::promote), {}, stage);
             sheet->setWindowFlags(Qt::Widget);
             sheet->setParent(stage);
             sheet->move(40, 20);
             // Comes last, because changing the window flags or the parent hides a widget until it
             // is shown again.
             sheet->show();
         }},
        {QStringLiteral("delete-sheet-typed"), QSize(520, 380),
         [](QWidget* stage, ColorScheme) {
             // Unlike the sheet above, this one has an error text and its second flag set, and its
             // picture is 80 higher to hold them.
             auto* sheet = new DestructiveDeleteConfirmationView(
                 QStringLiteral("Delete 2 Sources"),
                 QStringLiteral("These sources and their highlights will be deleted. This cannot be undone."),
                 QStringLiteral("source"), QStringLiteral("The sources could not be deleted."), true, true,
                 QStringLiteral("Delete"), {}, stage);
             sheet->setWindowFlags(Qt::Widget);
             sheet->setParent(stage);
             sheet->move(40, 20);
             sheet->show();
         }},
        {QStringLiteral("question-thread-panel"), QSize(440, 1250),
         [](QWidget* stage, ColorScheme) {
             QuestionThreadValues v;
             v.question = pictureQuestion(CanvasAnswerStatus::ready);
             CanvasSourceSummary source;
             // Matches the source id of the question and of its citation, so all three point to
             // one source.
             source.id = pictureID(50);
             source.title = QStringLiteral("Atmospheric Optics");
             source.available = true;
             v.source = source;
             CanvasQuestionGapContext gap;
             gap.principleTitle = QStringLiteral("Wavelength and scattering");
             v.gapContext = gap;
             v.citations = {pictureCitation(1, 1, QStringLiteral("Air molecules scatter short wavelengths more strongly."), 12)};
             // Takes the first two of the four sample prompts, so the panel and the card use the
             // same wording.
             v.followups = cardValues(CanvasAnswerStatus::ready).followups.mid(0, 2);
             CanvasQuestion child = pictureQuestion(CanvasAnswerStatus::streaming);
             // Both children start as copies of the sample question, so they need ids of their
             // own; otherwise they would share id 1 with the question that the panel is about.
             child.id = pictureID(3);
             child.questionText = QStringLiteral("How does this change at high altitude?");
             CanvasQuestion tangent = pictureQuestion(CanvasAnswerStatus::error);
             tangent.id = pictureID(4);
             // The first child keeps the follow-up edge from the sample, so the panel shows one
             // child of each of these two kinds.
             tangent.edgeType = CanvasEdgeType::tangent;
             // Long on purpose to show how a row copes with more text than its neighbour has.
             tangent.questionText = QStringLiteral("Is the ocean blue for the same reason, or does the water absorb "
                                                   "red light instead of scattering blue?");
             v.children = {child, tangent};
             auto* layout = new QVBoxLayout(stage);
             layout->setContentsMargins(0, 0, 0, 0);
             auto* panel = new QuestionThreadPanel(v, {}, stage);
             layout->addWidget(panel);
             // Must name one of the children above; 4 is the tangent.
             panel->childHoverChanged(pictureID(4), true);
         }},
    };
}

} // namespace questionpictures

int main(int argc, char** argv)
{
    pictures::PictureRun run;
    run.prepare = [] {
        TovanMotionPreference::shared().setOverride(true);
        // Holds animations at one moment, so parts that move, such as those of a streaming answer,
        // look the same in each run.
        TovanAnimationClock::shared().setTimeOverride(0.3);
        // The preview is drawn inside the picture's window.
        TovanDropdownMenuButton::setPanelHostingOverride(TovanDropdownMenuButton::PanelHosting::windowOverlay);
    };
    return pictures::runPictureProgram(argc, argv, "bench_render_question", questionpictures::pictures, run);
}
