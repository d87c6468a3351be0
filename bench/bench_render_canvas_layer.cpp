// Renders the notebook canvas layer offscreen into PNGs, light and dark, so its look can be checked
// by eye: the overview (trees on both sides, a tangent, a collapsed branch, a selected card, a
// streaming answer), the focus on a question with a parent and several children, and the opened
// card's own content on the canvas: streaming into it, and answered with cited claims and chips.
//   bench_render_canvas_layer <folder> [--scale N] [--only name]

#include "OfflineCanvasRepository.h"
#include "PictureProgram.h"
#include "QuestionPictureSamples.h"
#include "canvas/model/NotebookCanvasModel.h"
#include "canvas/view/card/CanvasCardStateStore.h"
#include "canvas/view/layer/CanvasLayerPlacement.h"
#include "canvas/view/layer/NotebookCanvasLayer.h"
#include "ui-kit/TovanMotionPreference.h"

#include <QTimeZone>

using namespace tovan;

namespace {
namespace canvaslayerpictures {

// Builds scenes of a NotebookCanvasLayer over one sample notebook and gives them to
// runPictureProgram. A scene starts in layerPictureScene, which makes the model, the layer state
// and the layer on the stage; the picture then changes the model, the state or the card states,
// and the layer shows the outcome. Small numbers turned into ids tie questions, parents, sources
// and citations together, and question 3 is the one that gets selected, edited, focused or opened.
// Question times and the model's clock are fixed, so they do not vary with the day of the run.
QUuid layerPictureID(int n) { return pictures::pictureUuid(n); }

// Without a parent the question is a root and the edge argument is ignored. Only a ready question
// gets answer text here, so question 6, which is streaming, starts with none.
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
    // Creation times follow the numbers, one minute apart: question 3 is made at 10:03 and
    // question 9 at 10:09, all before the model's clock, which stands at 12:00.
    q.createdAt = QDateTime(QDate(2026, 3, 20), QTime(10, 0), QTimeZone::utc()).addSecs(n * 60);
    q.updatedAt = q.createdAt;
    return q;
}

// Two trees: root 1 has 3 and the tangent 4, and 3 has 5 and 6; root 2 has 7 and 9, and 7 has 8.
// Keep question 3 in third place, because layerPictureOpenedCard finds it by its position in the
// list.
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

// Borrowed pointers: the stage owns all three objects, so copies of this struct may be passed
// around but must not be used after the stage is gone.
struct LayerPictureScene {
    NotebookCanvasModel* model;
    NotebookCanvasLayerState* state;
    NotebookCanvasLayer* layer;
};

LayerPictureScene layerPictureScene(QWidget* stage)
{
    // Made on the first call and shared by the models of later scenes. It is static because the
    // models go on living with their stages after this function returns.
    static pictures::OfflineCanvasRepository repository;
    auto* model = new NotebookCanvasModel(layerPictureID(900), std::nullopt, std::nullopt, repository,
                                          [] { return QDateTime(QDate(2026, 3, 20), QTime(12, 0), QTimeZone::utc()); },
                                          stage);
    // The questions are in the model before the layer is built over it, so a picture can ask the
    // layer for its nodes straight after this function.
    model->setQuestions(layerPictureNotebook());
    auto* state = new NotebookCanvasLayerState(stage);
    auto* layer = new NotebookCanvasLayer(*model, *state, stage);
    // No layout manages the layer, so it takes the size that the stage has at this moment.
    layer->setGeometry(stage->rect());
    return {model, state, layer};
}

// Question 3 opened with its context, a gap, follow-ups and a source, as the model holds them.
void layerPictureOpenedCard(const LayerPictureScene& s, CanvasAnswerStatus status)
{
    // Changes are made to a fresh copy of the notebook, which then replaces the model's questions
    // as a whole.
    const QUuid id = layerPictureID(3);
    QList<CanvasQuestion> questions = layerPictureNotebook();
    // Index 2 is question 3 in the notebook's order. The reference points into the local list, so
    // the edits to q have to come before setQuestions.
    CanvasQuestion& q = questions[2];
    q.answerStatus = status;
    q.answerText = QStringLiteral("Rayleigh scattering is the scattering of light by particles much smaller than its "
                                  "wavelength, such as the molecules of the air.");
    // Id 50 is used three times, here, in the source summary and in the citations, so that they
    // all lead to the same source.
    q.sourceId = layerPictureID(50);
    const CanvasSourceAnchor anchor = pictures::anchorWithSpectrumImage(
        QStringLiteral("The intensity of scattered light varies as the inverse fourth power of the wavelength."));
    q.sourceAnchor = anchor;
    s.model->setQuestions(questions);
    CanvasSourceSummary source;
    source.id = layerPictureID(50);
    source.title = QStringLiteral("Atmospheric Optics");
    source.available = true;
    s.model->setSources({source});
    CanvasQuestionGapContext gap;
    gap.questionId = id;
    gap.principleTitle = QStringLiteral("Wavelength and scattering");
    // Keyed by question id, like the follow-ups, the citations and the streaming text below, so
    // these reach question 3 alone.
    s.model->setQuestionGapContextsByQuestion({{id, gap}});
    s.model->setFollowupsByQuestion({{id,
                                      {QStringLiteral("Why does the sky not look violet?"),
                                       QStringLiteral("Are clouds white for the same reason?"),
                                       QStringLiteral("Would the sky on Mars look different?")}}});
    QList<CanvasCitation> citations;
    // The third text repeats the first on purpose: it is the same claim backed by a second
    // citation.
    const QStringList claims{QStringLiteral("Air molecules scatter **short** wavelengths far more strongly."),
                             QStringLiteral("The effect grows with the inverse fourth power of the wavelength."),
                             QStringLiteral("Air molecules scatter **short** wavelengths far more strongly.")};
    for (int n = 0; n < claims.size(); ++n) {
        CanvasCitation c;
        c.id = layerPictureID(100 + n);
        c.questionId = id;
        // Gives claim ids 200, 201 and 200 for n = 0, 1 and 2, so three citations stand for two
        // claims. Citation ids (100 to 102), chunks (300 to 302) and pages (12 to 14) still
        // differ, which keeps the two citations of the shared claim apart.
        c.claimId = layerPictureID(n == 2 ? 200 : 200 + n);
        c.claimMarkdown = claims[n];
        c.chunkId = layerPictureID(300 + n);
        c.sourceId = layerPictureID(50);
        c.sourceTitle = QStringLiteral("Atmospheric Optics");
        c.pageNumber = 12 + n;
        c.quoteText = QStringLiteral("Light of shorter wavelength is scattered much more strongly.");
        c.sourceAvailable = true;
        citations.append(c);
    }
    // Claims come with the finished answer; while it streams the text grows on its own.
    if (status == CanvasAnswerStatus::ready)
        s.model->setCitationsByQuestion({{id, citations}});
    // The text breaks off in the middle of a sentence, as a partly received answer does.
    if (status == CanvasAnswerStatus::streaming)
        s.model->setStreamingText({{id, QStringLiteral("Rayleigh scattering is the scattering of light by particles "
                                                        "much smaller than its wavelength. Shorter waves")}});
    // Focus comes last, when the model already holds the answer, source, gap and follow-ups that
    // the opened card shows.
    s.model->focusQuestion(id);
}

QList<pictures::Picture> layerPictures()
{
    return {
        {QStringLiteral("canvas-overview"), QSize(1400, 860),
         [](QWidget* stage, ColorScheme) {
             // Collapsing question 7 hides its one child, question 8.
             const LayerPictureScene s = layerPictureScene(stage);
             s.state->setCollapsedBranchIDs({layerPictureID(7)});
             s.model->setSelectedQuestionID(layerPictureID(3));
             // Both sides of the hub at a zoom that shows them.
             CanvasViewport v;
             v.zoom = 0.52;
             // Half of the 1400 by 860 stage, which puts the canvas origin at the middle of the
             // picture.
             v.offset = {700, 430};
             s.state->setViewport(v);
             // Set together with the viewport in the two pictures that choose their own; the
             // focused ones leave both alone.
             s.state->setViewportInitialized(true);
         }},
        {QStringLiteral("canvas-card-editing"), QSize(1000, 560),
         [](QWidget* stage, ColorScheme) {
             const LayerPictureScene s = layerPictureScene(stage);
             s.model->setSelectedQuestionID(layerPictureID(3));
             // Centres the view on the card to be edited. This needs question 3 among the layer's
             // visible nodes, so the layer must exist with its questions first.
             s.state->setViewport(canvasLayerPlacement::centeredViewport(
                 s.layer->visibleNodes().value(layerPictureID(3)).center, QSizeF(stage->size())));
             s.state->setViewportInitialized(true);
             // A collapsed card being edited: its editor lies where its text and pills were.
             CanvasCardState editing;
             editing.editing = true;
             // The draft is longer than the stored question, which stays unchanged in the model.
             editing.editText = QStringLiteral("What is Rayleigh scattering, and why does it favour blue?");
             s.layer->cardStates().setState(layerPictureID(3), editing);
         }},
        {QStringLiteral("canvas-focus"), QSize(1200, 800),
         [](QWidget* stage, ColorScheme) {
             const LayerPictureScene s = layerPictureScene(stage);
             s.model->focusQuestion(layerPictureID(3));
         }},
        {QStringLiteral("canvas-expanded-streaming"), QSize(1200, 800),
         [](QWidget* stage, ColorScheme) {
             layerPictureOpenedCard(layerPictureScene(stage), CanvasAnswerStatus::streaming);
         }},
        {QStringLiteral("canvas-expanded-claims"), QSize(1400, 900),
         [](QWidget* stage, ColorScheme) { layerPictureOpenedCard(layerPictureScene(stage), CanvasAnswerStatus::ready); }},
    };
}

} // namespace canvaslayerpictures
} // namespace

int main(int argc, char** argv)
{
    pictures::PictureRun run;
    // The motion preference is one object shared by the whole process, so a single override covers
    // every picture. It sits in a callback, leaving runPictureProgram to choose when it runs.
    run.prepare = [] { TovanMotionPreference::shared().setOverride(true); };
    return pictures::runPictureProgram(argc, argv, "bench_render_canvas_layer", canvaslayerpictures::layerPictures, run);
}
