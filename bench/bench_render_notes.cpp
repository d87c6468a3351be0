// Renders the workspace Notes section offscreen into PNGs, light and dark, so its look can be
// checked by eye:
//   bench_render_notes <folder> [--scale N] [--only name]
// Each picture is written as <folder>/<name>-light.png and <name>-dark.png.

#include "PictureProgram.h"
#include "backend/RailwayClientError.h"
#include "foundation/UuidText.h"
#include "notes/model/WorkspaceNotesModel.h"
#include "notes/view/WorkspaceNotesView.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanMotionPreference.h"

#include <QLabel>
#include <QVBoxLayout>

#include <memory>
#include <vector>

using namespace tovan;

namespace {
namespace notespictures {

using tovan::pictures::Picture;

// Draws the notes view over a repository that holds fixed records, so a picture depends on its
// data, its size and the colour scheme. Each entry in pictures() pairs a size with a lambda that
// calls build(), which sets up a repository, then a model that reads from it, then a view on that
// model that fills the stage. Sample blocks, evidence and notebooks refer to one another through
// ids from one numbering helper. main() hands the list to the shared picture runner, with one step
// to prepare and one to settle.
QUuid pid(int kind, int n)
{
    // For example, kind 2 and n 1 give 5eed0002-0000-4000-8000-000000000001. The parse result is
    // dereferenced directly, so kind must fit in four digits and n in twelve.
    return *uuid::parse(QStringLiteral("5eed%1-0000-4000-8000-%2").arg(kind, 4, 10, QLatin1Char('0')).arg(n, 12, 10, QLatin1Char('0')));
}
// The kind keeps the groups apart: 2 is the workspace, 3 canvases, 5 evidence questions, 6 blocks
// and 7 evidence links. The same n under two kinds gives two different ids.
const QUuid kWorkspace = pid(2, 1);
const QUuid kCells = pid(3, 1);
const QUuid kMembranes = pid(3, 2);

// Answers at once with what it holds, or fails.
class PictureRepository : public WorkspaceNotesRepository {
public:
    // build() sets both fields before the model gets the repository; fetching is const and just
    // reads them.
    QList<WorkspaceLearningRecord> records;
    bool failing = false;
    QCoro::Task<QList<WorkspaceLearningRecord>> fetchLearningRecords(QUuid, QList<WorkspaceNotesCanvas>,
                                                                     std::stop_token) const override
    {
        // The co_return below makes this a coroutine, so the error is stored in the task and
        // reaches whoever awaits it rather than escaping from the call itself.
        if (failing)
            throw TransportError(TransportError::Kind::notConnectedToInternet);
        co_return records;
    }
};

// Makes one block from small numbers. The parent is given as the number of another block, and an
// empty one makes a top-level block. Blocks of another canvas must name it, because the default is
// kCells.
NoteBlock block(int n, NoteBlockKind kind, std::optional<int> parent, qint64 position, QString title, QString body,
                const QUuid& canvas = kCells)
{
    NoteBlock b;
    b.id = pid(6, n);
    b.canvasID = canvas;
    // A parent id is computed, not looked up, so it has to match the n of a block in the same
    // record.
    if (parent)
        b.parentID = pid(6, *parent);
    b.blockKey = QStringLiteral("k%1").arg(n);
    b.kind = kind;
    b.title = std::move(title);
    b.bodyMarkdown = std::move(body);
    // Positions count among siblings: in the samples they restart at 0 under each parent.
    b.position = position;
    return b;
}

QList<WorkspaceLearningRecord> sampleRecords()
{
    WorkspaceLearningRecord cells;
    cells.canvasID = kCells;
    cells.canvasTitle = QStringLiteral("Energy in the Cell");
    // Blocks 1, 2, 3 and 8 are top level; 4 and 5 sit under 3, 6 under 5 and 7 under 6, which
    // gives a tree four levels deep. The terms body mixes bold, code, commas, semicolons and line
    // breaks as separators.
    cells.blocks = {
        block(1, NoteBlockKind::overview, {}, 0, QStringLiteral("Overview"),
              QStringLiteral("How a cell turns the energy in **glucose** into ATP: glycolysis in the cytoplasm, then the "
                             "citric acid cycle and oxidative phosphorylation in the *mitochondria*.")),
        block(2, NoteBlockKind::terms, {}, 1, QStringLiteral("Terms"),
              QStringLiteral("- **Mitochondrion**\n- ATP, `glycolysis`; Oxidative phosphorylation.\n- Cristae; NADH")),
        block(3, NoteBlockKind::section, {}, 2, QStringLiteral("The mitochondrion"),
              QStringLiteral("The mitochondrion is where most of the cell's ATP is made. Its inner membrane is folded "
                             "into *cristae*, which give the electron transport chain room to work.")),
        block(4, NoteBlockKind::question, 3, 0, QStringLiteral("What does the mitochondrion do?"),
              QStringLiteral("It oxidises the products of glycolysis and uses the energy released to pump protons.")),
        block(5, NoteBlockKind::section, 3, 1, QStringLiteral("Making ATP from glucose"),
              QStringLiteral("1. Glycolysis splits glucose into two pyruvate.\n2. The citric acid cycle strips their "
                             "electrons.\n3. The electron transport chain turns them into a proton gradient.")),
        block(6, NoteBlockKind::question, 5, 0, QStringLiteral("How does the cell make ATP from glucose?"),
              QStringLiteral("Mostly by oxidative phosphorylation: about 30 ATP per glucose, against 2 from glycolysis alone.")),
        block(7, NoteBlockKind::question, 6, 0, QStringLiteral("Why is oxygen needed?"),
              QStringLiteral("Oxygen takes the electrons at the end of the chain.")),
        block(8, NoteBlockKind::section, {}, 3, QStringLiteral("Without oxygen"),
              QStringLiteral("Yeast ferments pyruvate to ethanol and carbon dioxide, which regenerates NAD+.")),
    };
    // These repeat the titles of question blocks 4 and 6 but have ids of their own, of kind 5.
    const NoteEvidenceQuestion q1{pid(5, 1), kCells, QStringLiteral("What does the mitochondrion do?"), std::nullopt};
    const NoteEvidenceQuestion q2{pid(5, 2), kCells, QStringLiteral("How does the cell make ATP from glucose?"), std::nullopt};
    // Each question is keyed by its own id, the same id that the links below carry.
    cells.evidenceQuestions = {{q1.id, q1}, {q2.id, q2}};
    // The first question is linked to blocks 3 and 4, the second to block 6.
    cells.evidenceLinks = {{pid(7, 1), kCells, q1.id, pid(6, 3)}, {pid(7, 2), kCells, q1.id, pid(6, 4)},
                           {pid(7, 3), kCells, q2.id, pid(6, 6)}};

    WorkspaceLearningRecord membranes;
    membranes.canvasID = kMembranes;
    membranes.canvasTitle = QStringLiteral("Membranes");
    // Both blocks pass kMembranes, since block() would otherwise file them under the other canvas.
    membranes.blocks = {block(11, NoteBlockKind::terms, {}, 0, QStringLiteral("Terms"),
                              QStringLiteral("Osmosis, Diffusion, Lipid bilayer"), kMembranes),
                        block(12, NoteBlockKind::section, {}, 1, QStringLiteral("What the membrane controls"),
                              QStringLiteral("Small non-polar molecules diffuse through the bilayer."), kMembranes)};
    return {cells, membranes};
}

// The notebook ids are the canvas ids of the sample records, and the titles match too. The second
// is a copy of the first, so both belong to the same workspace.
QList<WorkspaceNotebook> notebooks()
{
    WorkspaceNotebook a;
    a.id = kCells;
    a.workspaceID = kWorkspace;
    a.title = QStringLiteral("Energy in the Cell");
    WorkspaceNotebook b = a;
    b.id = kMembranes;
    b.title = QStringLiteral("Membranes");
    return {a, b};
}

// Models outlive their stages' views: they go at exit.
std::vector<std::unique_ptr<WorkspaceNotesModel>>& models()
{
    // Holding pointers keeps each model at its address when the vector grows, so views built
    // earlier still refer to a valid model.
    static std::vector<std::unique_ptr<WorkspaceNotesModel>> kept;
    return kept;
}

QWidget* header(QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(32, 24, 32, 4);
    auto* caption = new QLabel(QStringLiteral("Cell Biology"), box);
    caption->setFont(TovanFonts::font(TextStyle::subheadline, FontWeight::medium));
    auto* title = new QLabel(QStringLiteral("Notes"), box);
    title->setFont(TovanFonts::font(TextStyle::largeTitle, FontWeight::bold));
    layout->addWidget(caption);
    layout->addWidget(title);
    return box;
}

void build(QWidget* stage, QList<WorkspaceLearningRecord> records, bool failing, std::optional<QUuid> initialBlock)
{
    auto repository = std::make_shared<PictureRepository>();
    repository->records = std::move(records);
    repository->failing = failing;
    models().push_back(std::make_unique<WorkspaceNotesModel>(kWorkspace, repository, std::nullopt, initialBlock));
    auto* layout = new QVBoxLayout(stage);
    layout->setContentsMargins(0, 0, 0, 0);
    // The notebooks are passed even when there are no records, so the empty and failed pictures
    // still show a workspace that has notebooks.
    layout->addWidget(new WorkspaceNotesView(header(nullptr), *models().back(), notebooks(), {}, stage));
}

QList<Picture> pictures()
{
    // Starts at block 4, a question inside section 3, using the same id that block() gave it.
    const auto nested = [](QWidget* stage, ColorScheme) { build(stage, sampleRecords(), false, pid(6, 4)); };
    const auto all = [](QWidget* stage, ColorScheme) { build(stage, sampleRecords(), false, std::nullopt); };
    const auto empty = [](QWidget* stage, ColorScheme) { build(stage, {}, false, std::nullopt); };
    // Holds no records, like the empty case; the difference is that fetching throws instead of
    // returning an empty list.
    const auto failed = [](QWidget* stage, ColorScheme) { build(stage, {}, true, std::nullopt); };
    // The names become file names, so they must stay unique or one picture overwrites another.
    return {
        {QStringLiteral("notes-nested-1600"), {1600, 1000}, nested},
        {QStringLiteral("notes-nested-800"), {800, 600}, nested},
        // Below 700 points the orientation table stacks each label above its value.
        {QStringLiteral("notes-compact-680"), {680, 600}, nested},
        {QStringLiteral("notes-all-1600"), {1600, 1000}, all},
        {QStringLiteral("notes-all-800"), {800, 600}, all},
        {QStringLiteral("notes-empty-1600"), {1600, 1000}, empty},
        {QStringLiteral("notes-empty-800"), {800, 600}, empty},
        {QStringLiteral("notes-failed-1600"), {1600, 1000}, failed},
        {QStringLiteral("notes-failed-800"), {800, 600}, failed},
    };
}

} // namespace notespictures
} // namespace

int main(int argc, char** argv)
{
    tovan::pictures::PictureRun run;
    run.prepare = [] { TovanMotionPreference::shared().setOverride(true); };
    // qWait keeps the event loop running, so queued work and timers go on during the 400 ms; a
    // plain sleep would hold them up.
    run.settle = [](QWidget*) { QTest::qWait(400); };
    return tovan::pictures::runPictureProgram(argc, argv, "bench_render_notes", notespictures::pictures, run);
}
