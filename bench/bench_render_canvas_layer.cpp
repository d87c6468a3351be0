// Renders the notebook canvas layer offscreen into PNGs, light and dark, so its look can be checked
// by eye: the overview (trees on both sides, a tangent, a collapsed branch, a selected card, a
// streaming answer) and the focus on a question with a parent and several children.
//   bench_render_canvas_layer <folder> [--scale N] [--only name]

#include "OfflineCanvasRepository.h"
#include "PictureProgram.h"
#include "canvas/model/NotebookCanvasModel.h"
#include "canvas/view/layer/NotebookCanvasLayer.h"
#include "ui-kit/TovanMotionPreference.h"

#include <QTimeZone>

using namespace tovan;

namespace {
namespace canvaslayerpictures {

QUuid layerPictureID(int n) { return QUuid(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'))); }

CanvasQuestion layerPictureQuestion(int n, std::optional<int> parent, const QString& text,
                                    CanvasEdgeType edge = CanvasEdgeType::followup,
                                    CanvasAnswerStatus status = CanvasAnswerStatus::ready)
{
    CanvasQuestion q;
    q.id = layerPictureID(n);
    q.canvasId = layerPictureID(900);
    if (parent) {
        q.parentId = layerPictureID(*parent);
        q.edgeType = edge;
    }
    q.questionText = text;
    q.answerStatus = status;
    if (status == CanvasAnswerStatus::ready)
        q.answerText = QStringLiteral("Shorter wavelengths scatter more strongly.");
    q.createdAt = QDateTime(QDate(2026, 3, 20), QTime(10, 0), QTimeZone::utc()).addSecs(n * 60);
    q.updatedAt = q.createdAt;
    return q;
}

QList<CanvasQuestion> layerPictureNotebook()
{
    return {layerPictureQuestion(1, {}, QStringLiteral("Why is the sky blue?")),
            layerPictureQuestion(2, {}, QStringLiteral("What sets the colour of a sunset?")),
            layerPictureQuestion(3, 1, QStringLiteral("What is Rayleigh scattering?")),
            layerPictureQuestion(4, 1, QStringLiteral("Why not violet, if violet scatters more?"), CanvasEdgeType::tangent),
            layerPictureQuestion(5, 3, QStringLiteral("How does scattering depend on wavelength?")),
            layerPictureQuestion(6, 3, QStringLiteral("Does the same hold for clouds?"), CanvasEdgeType::followup,
                                 CanvasAnswerStatus::streaming),
            layerPictureQuestion(7, 2, QStringLiteral("How long is the path through the air at dusk?")),
            layerPictureQuestion(8, 7, QStringLiteral("Hidden: below a collapsed branch")),
            layerPictureQuestion(9, 2, QStringLiteral("Why are some sunsets red and others orange?"))};
}

struct LayerPictureScene {
    NotebookCanvasModel* model;
    NotebookCanvasLayerState* state;
    NotebookCanvasLayer* layer;
};

LayerPictureScene layerPictureScene(QWidget* stage)
{
    static pictures::OfflineCanvasRepository repository;
    auto* model = new NotebookCanvasModel(layerPictureID(900), std::nullopt, std::nullopt, repository,
                                          [] { return QDateTime(QDate(2026, 3, 20), QTime(12, 0), QTimeZone::utc()); },
                                          stage);
    model->setQuestions(layerPictureNotebook());
    auto* state = new NotebookCanvasLayerState(stage);
    auto* layer = new NotebookCanvasLayer(*model, *state, stage);
    layer->setGeometry(stage->rect());
    return {model, state, layer};
}

QList<pictures::Picture> layerPictures()
{
    return {
        {QStringLiteral("canvas-overview"), QSize(1400, 860),
         [](QWidget* stage, ColorScheme) {
             const LayerPictureScene s = layerPictureScene(stage);
             s.state->setCollapsedBranchIDs({layerPictureID(7)});
             s.model->setSelectedQuestionID(layerPictureID(3));
             // Both sides of the hub at a zoom that shows them.
             CanvasViewport v;
             v.zoom = 0.52;
             v.offset = {700, 430};
             s.state->setViewport(v);
             s.state->setViewportInitialized(true);
         }},
        {QStringLiteral("canvas-focus"), QSize(1200, 800),
         [](QWidget* stage, ColorScheme) {
             const LayerPictureScene s = layerPictureScene(stage);
             s.model->focusQuestion(layerPictureID(3));
         }},
    };
}

} // namespace canvaslayerpictures
} // namespace

int main(int argc, char** argv)
{
    pictures::PictureRun run;
    run.prepare = [] { TovanMotionPreference::shared().setOverride(true); };
    return pictures::runPictureProgram(argc, argv, "bench_render_canvas_layer", canvaslayerpictures::layerPictures, run);
}
