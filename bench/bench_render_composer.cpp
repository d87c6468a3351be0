// Renders the notebook canvas's composer offscreen into PNGs, light and dark, so its look can be
// checked by eye:
//   bench_render_composer <folder> [--scale N] [--only name]
// Each picture is written as <folder>/<name>-light.png and <name>-dark.png.

#include "OfflineCanvasRepository.h"
#include "PictureProgram.h"
#include "canvas/model/NotebookCanvasComposerState.h"
#include "canvas/model/NotebookCanvasModel.h"
#include "canvas/view/composer/CanvasAttachmentPreview.h"
#include "canvas/view/composer/CanvasComposerControls.h"
#include "canvas/view/composer/NotebookCanvasComposer.h"
#include "canvas/view/composer/NotebookCanvasComposerContext.h"
#include "canvas/view/composer/NotebookCanvasScreenshotCapture.h"
#include "foundation/ContinuousClock.h"
#include "ui-kit/TovanAnimationClock.h"
#include "ui-kit/TovanDropdownMenuButton.h"
#include "ui-kit/TovanMotionPreference.h"

#include <QApplication>
#include <QBoxLayout>
#include <QBuffer>
#include <QClipboard>
#include <QLinearGradient>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QTimeZone>

using namespace tovan;

namespace {
namespace composerpictures {

using tovan::pictures::Picture;

// Builds the canvas composer in a range of states, and attachment cards and previews by
// themselves, as pictures for runPictureProgram. Composer pictures start from composerScene, which
// stacks a dotted backdrop and the composer on the stage over a small model; they then change the
// model or the state and the composer follows. Steps that open a menu or drag a selection go
// through later, so they run once the builder has returned. Attachment pictures skip that scene
// and put their widgets straight on the stage.
QUuid sampleID(int n) { return QUuid(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'))); }

// Draws a 96 by 72 picture, a diagonal gradient from a to b with a white ring at its centre, and
// returns it encoded as PNG, so no image file is needed on disk.
QByteArray samplePng(QColor a, QColor b)
{
    QImage image(96, 72, QImage::Format_ARGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 96, 72);
    g.setColorAt(0, a);
    g.setColorAt(1, b);
    // Covers the whole image, which is needed because a QImage made from a size and a format
    // starts with undefined pixels.
    p.fillRect(image.rect(), g);
    p.setPen(QPen(Qt::white, 3));
    p.drawEllipse(QPoint(48, 36), 18, 18);
    // Drawing is closed before the image is encoded, so the saved bytes hold the finished picture.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The size is whatever the caller states and is not measured from the bytes, so a tiny sample can
// be labelled as 2 MB. The data URL names image/png whatever mime says, and with empty bytes it
// ends right after the comma.
CanvasQuestionAttachment sampleAttachment(int n, const QString& name, const QString& mime, qint64 size, const QByteArray& png)
{
    return CanvasQuestionAttachment{QStringLiteral("file-%1").arg(n), name, mime, size,
                                    QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64())};
}

// The canvas stand-in behind the composer: a dotted field.
class CanvasBackdrop : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // Light or dark is read from the palette's window colour, not from the ColorScheme that
        // the picture builders receive and ignore.
        const bool dark = palette().color(QPalette::Window).lightnessF() < 0.5;
        p.fillRect(rect(), palette().color(QPalette::Window));
        p.setPen(Qt::NoPen);
        p.setBrush(dark ? QColor(255, 255, 255, 28) : QColor(0, 0, 0, 26));
        // Dots sit at 12, 34, 56 and so on in both directions: a stage of 860 by 240 gets 39
        // columns and 11 rows.
        for (int y = 12; y < height(); y += 22)
            for (int x = 12; x < width(); x += 22)
                p.drawEllipse(QPointF(x, y), 1.1, 1.1);
    }
};

// Borrowed pointers, owned by the stage. The struct is small and is captured by value in delayed
// steps, which outlive the local variable they copy.
struct Scene {
    NotebookCanvasModel* model;
    NotebookCanvasComposerState* state;
    NotebookCanvasComposer* composer;
};

// Sets up what the pictures refer to by id: question 1 as a possible parent or selection, and
// source 400 for the source chip. The model, the state, the backdrop and the composer all belong
// to the stage and go away with it.
Scene composerScene(QWidget* stage)
{
    // Made once and shared by all scenes; static, since the models keep living with their stages
    // after this function has returned.
    static pictures::OfflineCanvasRepository repository;
    auto* model = new NotebookCanvasModel(sampleID(900), std::nullopt, std::nullopt, repository,
                                          [] { return QDateTime(QDate(2026, 3, 20), QTime(12, 0), QTimeZone::utc()); }, stage);
    CanvasQuestion question;
    question.id = sampleID(1);
    question.canvasId = sampleID(900);
    question.questionText = QStringLiteral("Why is the sky blue?");
    question.answerStatus = CanvasAnswerStatus::ready;
    model->setQuestions({question});
    CanvasSourceSummary source;
    source.id = sampleID(400);
    source.title = QStringLiteral("Optics, ch. 3");
    model->setSources({source});
    auto* state = new NotebookCanvasComposerState(*model, stage);
    // Made before the composer because sibling widgets stack in the order of their creation, so
    // the composer lies on top.
    new CanvasBackdrop(stage);
    // The stage has no other CanvasBackdrop, so the search finds the one just made. It is sized by
    // hand, as no layout manages it.
    stage->findChild<CanvasBackdrop*>()->setGeometry(stage->rect());
    auto* composer = new NotebookCanvasComposer(*state, ContinuousClock::system(), stage);
    composer->setGeometry(stage->rect());
    return {model, state, composer};
}

// Fills the composer's context with a source, a quoted passage, a gap and three attachments. It
// leaves the text alone, so callers set that themselves, and it relies on source 400 from
// composerScene.
void withEveryChip(const Scene& s)
{
    s.model->setComposerSourceID(sampleID(400));
    CanvasSourceAnchor anchor;
    anchor.pageNumber = 42;
    anchor.quoteText = QStringLiteral("Shorter wavelengths are scattered far more strongly than longer ones, "
                                      "which is why the daytime sky looks blue.");
    s.model->setComposerAnchor(anchor);
    CanvasLearningGap gap;
    gap.id = sampleID(701);
    gap.principleTitleSnapshot = QStringLiteral("Rayleigh scattering");
    // The gap goes into the model's list first, so that the id chosen on the next line has an
    // entry to match.
    s.model->setGaps({gap});
    s.model->setComposerGapID(gap.id);
    // Two attachments carry image bytes and the PDF carries none; the long file name tests how a
    // chip copes with little room.
    s.model->setComposerAttachments(
        {sampleAttachment(1, QStringLiteral("sunset-over-the-bay.png"), QStringLiteral("image/png"), 48'600,
                          samplePng(QColor(250, 150, 60), QColor(120, 40, 140))),
         sampleAttachment(2, QStringLiteral("prism-diagram-with-a-very-long-name.jpg"), QStringLiteral("image/jpeg"),
                          1'284'000, samplePng(QColor(40, 120, 220), QColor(30, 200, 160))),
         sampleAttachment(3, QStringLiteral("notes.pdf"), QStringLiteral("application/pdf"), 2'097'152, QByteArray())});
}

// A zero timer fires when control is back in the event loop, after the builder has returned. Tying
// it to the stage means the step is dropped if the stage is deleted first.
void later(QWidget* stage, std::function<void()> step)
{
    QTimer::singleShot(0, stage, std::move(step));
}

// The learner pastes a text too long to lay out at once (Ctrl+V, the text on the clipboard).
void longPaste(QWidget* stage, ColorScheme)
{
    const Scene s = composerScene(stage);
    QString words;
    // The phrase has 28 characters, so the loop stops after 21,429 rounds at 600,012, and the cut
    // below brings that to exactly 600,000, ending inside a word.
    while (words.size() < 600000)
        words += QStringLiteral("light bends around the lens ");
    words.truncate(600000);
    // Replaces whatever the clipboard held, and must come before the key press that reads it.
    QApplication::clipboard()->setText(words);
    ComposerTextField* field = s.composer->card()->textField();
    field->setFocus();
    // Sends a real key event, so the text takes the field's own paste path instead of being set
    // through the model. It runs at once, without later.
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
}

QList<Picture> pictures()
{
    // Each entry holds a name, a stage size and a builder. The builder makes its scene anew on
    // each call, so pictures do not share widgets or models.
    return {
        {QStringLiteral("composer-idle"), QSize(860, 240), [](QWidget* stage, ColorScheme) { composerScene(stage); }},
        {QStringLiteral("composer-ready"), QSize(860, 260),
         [](QWidget* stage, ColorScheme) {
             const Scene s = composerScene(stage);
             s.model->setComposerText(QStringLiteral("How does the size of a particle change the colour of the light it scatters?"));
             s.model->setComposerParentID(sampleID(1));
         }},
        {QStringLiteral("composer-drop-targeted"), QSize(860, 240),
         [](QWidget* stage, ColorScheme) { composerScene(stage).state->setComposerDropTargeted(true); }},
        {QStringLiteral("composer-context"), QSize(860, 420),
         [](QWidget* stage, ColorScheme) {
             const Scene s = composerScene(stage);
             s.model->setComposerText(QStringLiteral("Explain this passage"));
             withEveryChip(s);
         }},
        {QStringLiteral("composer-principle"), QSize(860, 300),
         [](QWidget* stage, ColorScheme) {
             const Scene s = composerScene(stage);
             CanvasPrinciple principle;
             principle.id = sampleID(20);
             principle.title = QStringLiteral("Energy is conserved in every collision");
             // The list is set before the id is picked from it, as with the gap in withEveryChip.
             s.model->setPrinciples({principle});
             s.model->setComposerPrincipleID(principle.id);
             s.model->setComposerParentID(sampleID(1));
             s.model->setComposerEdgeType(CanvasEdgeType::tangent);
         }},
        {QStringLiteral("composer-slash-menu"), QSize(860, 520),
         [](QWidget* stage, ColorScheme) {
             const Scene s = composerScene(stage);
             // The selected question gives follow-up and tangent something to branch from; the
             // refused picture below leaves this out.
             s.model->setSelectedQuestionID(sampleID(1));
             s.model->setComposerText(QStringLiteral("/"));
             // Comes after the slash is typed, since that text is what calls up the commands; the
             // highlight then moves one step from its starting place.
             s.state->moveSlashCommandHighlight(1);
         }},
        {QStringLiteral("composer-slash-refused"), QSize(860, 520),
         [](QWidget* stage, ColorScheme) {
             // No question to branch from: follow-up and tangent are greyed.
             composerScene(stage).model->setComposerText(QStringLiteral("/"));
         }},
        {QStringLiteral("composer-relationship-menu"), QSize(860, 420),
         [](QWidget* stage, ColorScheme) {
             const Scene s = composerScene(stage);
             s.model->setSelectedQuestionID(sampleID(1));
             s.model->setComposerParentID(sampleID(1));
             // The menu is opened from the event loop, not while the stage is still being built.
             // The scene is copied into the step because s is gone by then.
             later(stage, [s] { s.composer->card()->relationshipMenu()->dropdown()->showMenu(); });
         }},
        {QStringLiteral("composer-relationship-refused"), QSize(860, 420),
         [](QWidget* stage, ColorScheme) {
             // Nothing selected: the branch options cannot be chosen.
             const Scene s = composerScene(stage);
             later(stage, [s] { s.composer->card()->relationshipMenu()->dropdown()->showMenu(); });
         }},
        {QStringLiteral("composer-thread-pane"), QSize(520, 260),
         [](QWidget* stage, ColorScheme) {
             const Scene s = composerScene(stage);
             // No placement is given, and the narrow stage with three lines of text shows the
             // field at more than one line high.
             s.composer->setPlacement(std::nullopt, true);
             s.model->setComposerText(QStringLiteral("Line one\nLine two\nLine three"));
         }},
        // 600,000 characters of words pasted into the composer, in windows of the three sizes.
        {QStringLiteral("composer-long-paste-980"), QSize(980, 680), longPaste},
        {QStringLiteral("composer-long-paste-800"), QSize(800, 600), longPaste},
        {QStringLiteral("composer-long-paste-1600"), QSize(1600, 1000), longPaste},
        {QStringLiteral("screenshot-selection"), QSize(860, 420),
         [](QWidget* stage, ColorScheme) {
             const Scene s = composerScene(stage);
             withEveryChip(s);
             // The chips are set at once, but the selection waits for the event loop, because it
             // sends mouse events to a widget that should be in place by then.
             later(stage, [s] {
                 s.state->beginScreenshotSelection();
                 // Asked for only after the selection has begun, as the selector belongs to that
                 // mode.
                 QWidget* selector = s.composer->screenshotCapture()->selector();
                 // Press and move with no release, so the drag is still open when the picture is
                 // taken: a frame from (140, 130) to (520, 300), 380 wide and 170 high.
                 QTest::mousePress(selector, Qt::LeftButton, Qt::NoModifier, QPoint(140, 130));
                 QTest::mouseMove(selector, QPoint(520, 300));
             });
         }},
        {QStringLiteral("attachment-cards"), QSize(460, 220),
         [](QWidget* stage, ColorScheme) {
             auto* column = new QVBoxLayout(stage);
             column->setContentsMargins(20, 20, 20, 20);
             column->setSpacing(10);
             const QByteArray png = samplePng(QColor(250, 150, 60), QColor(120, 40, 140));
             column->addWidget(new ComposerAttachmentCard(
                 sampleAttachment(1, QStringLiteral("sunset.png"), QStringLiteral("image/png"), 48'600, png), [] {}, stage));
             auto broken = sampleAttachment(2, QStringLiteral("damaged-upload.png"), QStringLiteral("image/png"), 512, png);
             // Replaces the good data with text that is not valid base64, since an asterisk is
             // outside its alphabet, to show the card of an image that cannot be decoded.
             broken.dataUrl = QStringLiteral("data:image/png;base64,not*base64");
             column->addWidget(new ComposerAttachmentCard(broken, [] {}, stage));
             // Carries the same PNG bytes as the first card, so the name, the type and the stated
             // size are what set it apart.
             column->addWidget(new ComposerAttachmentCard(
                 sampleAttachment(3, QStringLiteral("lecture-notes-week-three-final.pdf"), QStringLiteral("application/pdf"),
                                  3'400'000, png),
                 [] {}, stage));
             // The stretch takes up the spare height, so the cards keep their own height at the
             // top of the stage.
             column->addStretch(1);
         }},
        {QStringLiteral("attachment-previews"), QSize(460, 170),
         [](QWidget* stage, ColorScheme) {
             auto* column = new QVBoxLayout(stage);
             column->setContentsMargins(20, 20, 20, 20);
             const QColor accent = QColor::fromRgbF(0.2f, 0.43f, 0.78f);
             const QByteArray png = samplePng(QColor(250, 150, 60), QColor(120, 40, 140));
             column->addWidget(new CanvasAttachmentPreview(
                 sampleAttachment(1, QStringLiteral("Screenshot.png"), QStringLiteral("image/png"), 148'200, png), accent, stage));
             // The long name and the larger size show how the caption fits the same width as the
             // short one above.
             column->addWidget(new CanvasAttachmentPreview(
                 sampleAttachment(2, QStringLiteral("a-very-long-attachment-name-from-the-field-trip-2026.png"),
                                  QStringLiteral("image/png"), 2'097'152, png),
                 accent, stage));
             column->addStretch(1);
         }},
        {QStringLiteral("attachment-preview-sheet"), QSize(680, 500),
         [](QWidget* stage, ColorScheme) {
             auto* sheet = new CanvasAttachmentPreviewSheet(
                 sampleAttachment(1, QStringLiteral("sunset-over-the-bay.png"), QStringLiteral("image/png"), 48'600,
                                  samplePng(QColor(250, 150, 60), QColor(120, 40, 140))),
                 QColor::fromRgbF(0.2f, 0.43f, 0.78f), stage);
             // Plain widget flags keep the sheet inside the stage as a child instead of a window
             // of its own, so a picture of the stage includes it.
             sheet->setWindowFlags(Qt::Widget);
             // A child widget does not fill its background by itself as a window does, so the
             // stage would show through without this.
             sheet->setAutoFillBackground(true);
             sheet->move(0, 0);
         }},
        {QStringLiteral("attachment-preview-unavailable"), QSize(680, 500),
         [](QWidget* stage, ColorScheme) {
             auto broken = sampleAttachment(1, QStringLiteral("damaged-upload.png"), QStringLiteral("image/png"), 512, QByteArray());
             // A line break stands where the comma should divide header from data, so this is not
             // a well-formed data URL and the sheet has no image to show.
             broken.dataUrl = QStringLiteral("data:image/png;base64\nAAAA");
             auto* sheet = new CanvasAttachmentPreviewSheet(broken, QColor::fromRgbF(0.2f, 0.43f, 0.78f), stage);
             sheet->setWindowFlags(Qt::Widget);
             sheet->setAutoFillBackground(true);
             sheet->move(0, 0);
         }},
    };
}

} // namespace composerpictures
} // namespace

int main(int argc, char** argv)
{
    pictures::PictureRun run;
    run.prepare = [] {
        TovanMotionPreference::shared().setOverride(true);
        // Holds animated parts at one fixed moment, so they look the same from run to run.
        TovanAnimationClock::shared().setTimeOverride(1.3);
        // The dropdown's panel inside the stage, so the picture holds it.
        TovanDropdownMenuButton::setPanelHostingOverride(TovanDropdownMenuButton::PanelHosting::windowOverlay);
    };
    return pictures::runPictureProgram(argc, argv, "bench_render_composer", composerpictures::pictures, run);
}
