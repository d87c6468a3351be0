// Renders the notes Markdown renderer and the learning record panel offscreen into PNGs, light and
// dark, so their look can be checked by eye:
//   bench_render_learning_record <folder> [--scale N] [--only name]
// Each picture is written as <folder>/<name>-light.png and <name>-dark.png.

#include "OfflineCanvasRepository.h"
#include "PictureProgram.h"
#include "backend/RailwayClientError.h"
#include "backend/RailwayEventStream.h"
#include "backend/repositories/NotebookCanvasRepository.h"
#include "canvas/model/NotebookCanvasModel.h"
#include "canvas/view/CanvasInsightsPanel.h"
#include "contracts/canvas/CanvasFollowupBackfillResponse.h"
#include "contracts/canvas/CanvasMutationResponse.h"
#include "contracts/canvas/CanvasPrinciplesResponse.h"
#include "contracts/canvas/CanvasSimplerResponse.h"
#include "contracts/canvas/NotebookCanvasSnapshot.h"
#include "ui-kit/NotesMarkdownView.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanPalette.h"

#include <QApplication>
#include <QDir>
#include <QTimeZone>
#include <QTest>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>

using namespace tovan;

namespace {
namespace learningrecordpictures {

using tovan::pictures::Picture;

// The sample packs one case of each kind into a single page: a heading, inline styles, a link,
// bullets that switch from "-" to "+" with no blank line between, an ordered list that begins at 3
// rather than 1, a quote with a second marker inside, and a code line wider than the picture.
// Removing one of them drops that case from the check.
const char* kMarkdownSample =
    "## Why the sky is blue\n"
    "Sunlight is **scattered** by air molecules; *shorter* wavelengths scatter more, as `I ∝ 1/λ⁴` says. "
    "See [the optics notes](https://example.org/optics) or ~~the old draft~~.\n"
    "\n"
    "- Rayleigh scattering dominates for small particles\n"
    "- Mie scattering takes over for droplets\n"
    "+ Both depend on wavelength\n"
    "\n"
    "3. Measure the angle\n"
    "4. Compare with *theory*\n"
    "\n"
    "> The colour of the sky is the colour of the light that the air sends sideways.\n"
    "> > A nested marker stays text.\n"
    "\n"
    "```cpp\n"
    "std::vector<double> intensity(const std::vector<double>& wavelengths) { return scale(wavelengths, -4.0); }\n"
    "    // indented, unwrapped, scrolls sideways\n"
    "```\n";

void buildMarkdownSample(QWidget* stage, ColorScheme)
{
    auto* layout = new QVBoxLayout(stage);
    layout->setContentsMargins(24, 24, 24, 24);
    // The literal holds characters outside ASCII, such as ∝, λ and ⁴, so it has to be read as
    // UTF-8.
    layout->addWidget(new NotesMarkdownView(QString::fromUtf8(kMarkdownSample), true, TovanFonts::font(TextStyle::callout), stage));
    // The stretch takes the height that the text leaves over, so the view stays at the top of the
    // stage.
    layout->addStretch(1);
}

// Pads n with zeros to the twelve digits of the last UUID group: sampleID(13) is
// 00000000-0000-4000-8000-000000000013. Equal numbers give equal IDs, which is how the records
// below refer to one another. Questions use 1 to 3, notes 10 to 15, principles 20 to 23 and the
// canvas 900, so a new record needs a number not yet taken.
QUuid sampleID(int n) { return QUuid(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'))); }

CanvasQuestion sampleQuestion(int n, const QString& text)
{
    CanvasQuestion question;
    question.id = sampleID(n);
    question.canvasId = sampleID(900);
    question.questionText = text;
    question.answerStatus = CanvasAnswerStatus::ready;
    // A fixed UTC time keeps the clock and time zone of the machine out of the sample data.
    question.createdAt = QDateTime(QDate(2026, 3, 5), QTime(15, 0), QTimeZone::utc());
    question.updatedAt = question.createdAt;
    return question;
}

// The parent is given as a sample number, not as an ID, and nullopt leaves parentId unset for a
// top-level note. Positions count among siblings, so note 13 under note 12 starts again at 0.
CanvasNoteBlock sampleNote(int n, std::optional<int> parent, qint64 position, const QString& kind, const QString& title,
                           const QString& body)
{
    CanvasNoteBlock block;
    block.id = sampleID(n);
    block.canvasId = sampleID(900);
    if (parent)
        block.parentId = sampleID(*parent);
    block.kind = kind;
    block.title = title;
    block.bodyMarkdown = body;
    block.position = position;
    return block;
}

// Both parent and rootQuestion are sample numbers. The latter should be one of the questions 1 to
// 3 that sampleModel sets, or the principle points at a question the model doesn't have.
CanvasPrinciple samplePrinciple(int n, std::optional<int> parent, qint64 position, int rootQuestion, const QString& title,
                                const QString& reason)
{
    CanvasPrinciple principle;
    principle.id = sampleID(n);
    principle.canvasId = sampleID(900);
    principle.rootQuestionId = sampleID(rootQuestion);
    if (parent)
        principle.parentId = sampleID(*parent);
    principle.title = title;
    principle.reason = reason;
    principle.position = position;
    return principle;
}

// Handed to the panels as their factory for Markdown text, so the notes inside a panel are drawn
// by the same view, with the same flag, as the plain Markdown picture.
QWidget* markdownViews(const QString& markdown, const QFont& font, QWidget* parent)
{
    return new NotesMarkdownView(markdown, true, font, parent);
}

NotebookCanvasModel* sampleModel(QWidget* stage)
{
    // One static repository serves all the models and lives until the program ends, so it outlasts
    // the stages and the models built on them.
    static pictures::OfflineCanvasRepository repository;
    // The model's clock stands still at 20 March 2026, 12:00 UTC, which is 14 days and 21 hours
    // after the sample questions were created. Anything the model derives from the current time
    // therefore comes out the same on each run.
    auto* model = new NotebookCanvasModel(sampleID(900), std::nullopt, std::nullopt, repository,
                                          [] { return QDateTime(QDate(2026, 3, 20), QTime(12, 0), QTimeZone::utc()); }, stage);
    model->setQuestions({sampleQuestion(1, QStringLiteral("Why is the sky blue rather than violet?")),
                         sampleQuestion(2, QStringLiteral("How does the size of a particle change how it scatters light?")),
                         sampleQuestion(3, QStringLiteral("What makes sunsets red?"))});
    return model;
}

void buildNotesPanel(QWidget* stage, ColorScheme)
{
    NotebookCanvasModel* model = sampleModel(stage);
    // Notes 12, 13 and 14 form a chain three levels deep, while note 15 has a title and an empty
    // body.
    model->setNotes({
        sampleNote(10, std::nullopt, 0, QStringLiteral("overview"), QStringLiteral("Bird's eye view"),
                   QStringLiteral("Light from the sun is **scattered** by the air; short wavelengths scatter most.")),
        sampleNote(11, std::nullopt, 1, QStringLiteral("overview"), QStringLiteral("Major terms"),
                   QStringLiteral("- *Rayleigh scattering*: small particles\n- *Mie scattering*: droplets and dust")),
        sampleNote(12, std::nullopt, 2, QStringLiteral("section"), QStringLiteral("Scattering of sunlight"),
                   QStringLiteral("Intensity grows as the fourth power of frequency, so blue light is scattered about "
                                  "five times more than red.")),
        sampleNote(13, 12, 0, QStringLiteral("question"), QStringLiteral("Why not violet?"),
                   QStringLiteral("> The eye is less sensitive to violet, and sunlight holds less of it.")),
        sampleNote(14, 13, 0, QStringLiteral("detail"), QStringLiteral("Cone sensitivity"),
                   QStringLiteral("1. S cones peak near 440 nm\n2. M and L cones add a little")),
        sampleNote(15, std::nullopt, 3, QStringLiteral("section"), QStringLiteral("Sunsets"), QString()),
    });
    // Each entry holds its own ID, then a question, then a note. The first two link question 1 to
    // note 13 and question 2 to note 12. Question 77 is not among the model's questions, so the
    // third covers a link whose question can't be found.
    model->setNoteEvidence({CanvasNoteEvidence{sampleID(40), sampleID(1), sampleID(13)},
                            CanvasNoteEvidence{sampleID(41), sampleID(2), sampleID(12)},
                            CanvasNoteEvidence{sampleID(42), sampleID(77), sampleID(12)}});
    // Data and mode are set before the panel is built, so it finds the model complete from the
    // start.
    model->setInsightMode(NotebookCanvasModel::InsightMode::notes);
    auto* layout = new QVBoxLayout(stage);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new CanvasInsightsPanel(*model, [] {}, markdownViews, ContinuousClock::system(), stage));
}

void buildPrinciplesPanel(QWidget* stage, ColorScheme)
{
    NotebookCanvasModel* model = sampleModel(stage);
    // Principle 20 is the root, 21 and 22 are its children, and 23 sits below 22 with an empty
    // reason.
    model->setPrinciples({
        samplePrinciple(20, std::nullopt, 0, 1, QStringLiteral("Light scattering by the atmosphere"),
                        QStringLiteral("Everything about the sky's colour follows from how air scatters light.")),
        samplePrinciple(21, 20, 0, 1, QStringLiteral("Rayleigh scattering grows with frequency"),
                        QStringLiteral("Shorter wavelengths are scattered far more strongly than longer ones.")),
        samplePrinciple(22, 20, 1, 2, QStringLiteral("Particle size decides the regime"),
                        QStringLiteral("Droplets scatter all colours alike, which is why clouds are white.")),
        samplePrinciple(23, 22, 0, 3, QStringLiteral("Path length through air"), QString()),
    });
    auto record = [](int principle, PrincipleEvidenceState state) {
        CanvasPrincipleEvidenceProjectionRecord r;
        r.principleTopicId = sampleID(principle);
        r.state = state;
        return r;
    };
    // Principle 23 gets no record here, so the picture also covers a principle without a known
    // state.
    model->setPrincipleEvidenceProjections({record(20, PrincipleEvidenceState::practiced),
                                            record(21, PrincipleEvidenceState::encountered),
                                            record(22, PrincipleEvidenceState::fading)});
    // Evidence, citation and gap all lead to principle 21. The evidence ties it to question 2, and
    // the citation hangs on that same question, so changing one of these numbers alone breaks the
    // chain from principle to quote.
    CanvasPrincipleEvidence evidence;
    evidence.id = sampleID(50);
    evidence.questionId = sampleID(2);
    evidence.principleTopicId = sampleID(21);
    model->setPrincipleEvidence({evidence});
    CanvasCitation citation;
    citation.id = sampleID(60);
    citation.questionId = sampleID(2);
    citation.sourceTitle = QStringLiteral("Optics");
    citation.pageNumber = 12;
    citation.quoteText = QStringLiteral("The intensity of scattered light varies inversely with the fourth power of the wavelength.");
    // The key has to be the citation's own questionId, here sampleID(2).
    model->setCitationsByQuestion({{sampleID(2), {citation}}});
    CanvasLearningGap gap;
    gap.id = sampleID(70);
    gap.principleTopicId = sampleID(21);
    gap.principleTopicIdSnapshot = sampleID(21);
    // A hand-written copy of the title of principle 21, to be changed together with it.
    gap.principleTitleSnapshot = QStringLiteral("Rayleigh scattering grows with frequency");
    gap.reason = QStringLiteral("You have not yet explained why the sky is not violet.");
    gap.status = QStringLiteral("open");
    model->setGaps({gap});
    model->setInsightMode(NotebookCanvasModel::InsightMode::principles);
    auto* layout = new QVBoxLayout(stage);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* panel = new CanvasInsightsPanel(*model, [] {}, markdownViews, ContinuousClock::system(), stage);
    // The toggled state belongs to the panel, so this can't come before the panel exists.
    // Principle 21 is chosen because it carries the evidence and the gap.
    panel->state().togglePrinciple(sampleID(21));
    layout->addWidget(panel);
}

// The model still holds the three sample questions, but no notes or principles are set, so either
// mode has nothing of its own to list.
void buildEmptyPanel(QWidget* stage, NotebookCanvasModel::InsightMode mode)
{
    NotebookCanvasModel* model = sampleModel(stage);
    model->setInsightMode(mode);
    auto* layout = new QVBoxLayout(stage);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new CanvasInsightsPanel(*model, [] {}, markdownViews, ContinuousClock::system(), stage));
}

QList<Picture> pictures()
{
    // The names become part of the file names, so they must differ from one another. The last two
    // entries wrap buildEmptyPanel in a lambda because a builder receives just the stage and the
    // colour scheme, with no room for the mode.
    return {
        {QStringLiteral("notes-markdown"), QSize(560, 620), buildMarkdownSample},
        {QStringLiteral("learning-record-notes"), QSize(720, 980), buildNotesPanel},
        {QStringLiteral("learning-record-principles"), QSize(720, 980), buildPrinciplesPanel},
        {QStringLiteral("learning-record-empty-notes"), QSize(480, 520),
         [](QWidget* stage, ColorScheme) { buildEmptyPanel(stage, NotebookCanvasModel::InsightMode::notes); }},
        {QStringLiteral("learning-record-empty-principles"), QSize(480, 520),
         [](QWidget* stage, ColorScheme) { buildEmptyPanel(stage, NotebookCanvasModel::InsightMode::principles); }},
    };
}

} // namespace learningrecordpictures
} // namespace

int main(int argc, char** argv)
{
    pictures::PictureRun run;
    // Overrides the shared motion preference, so the pictures don't depend on the setting of the
    // machine. No settle hook is needed here, since the builders leave their panels in the final
    // state themselves.
    run.prepare = [] { TovanMotionPreference::shared().setOverride(true); };
    return pictures::runPictureProgram(argc, argv, "bench_render_learning_record", learningrecordpictures::pictures, run);
}
