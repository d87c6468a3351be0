// Renders question cards offscreen into PNGs, light and dark, so their look can be checked by eye:
//   bench_render_canvas_card <folder> [--scale N] [--only name]
// Each picture is written as <folder>/<name>-light.png and <name>-dark.png.

#include "OfflineCanvasRepository.h"
#include "PictureProgram.h"
#include "canvas/model/NotebookCanvasModel.h"
#include "canvas/view/card/CanvasCardStateStore.h"
#include "canvas/view/card/CanvasNodeCard.h"
#include "ui-kit/TovanAnimationClock.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanPalette.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QTimeZone>
#include <QVBoxLayout>

using namespace tovan;

namespace {
namespace canvascardpictures {

using tovan::pictures::Picture;

// Makes a fixed id from a small number, padded with zeros to twelve digits: cardID(20) ends in
// 000000000020. The number must not be negative. All kinds of record share this one range, so the
// builders keep them apart: questions stay below 100, citations start at 100, sources at 400, and
// the canvas is 900.
QUuid cardID(int n) { return QUuid(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'))); }

// Makes one question on canvas 900. The edge counts only when a parent is given; a parent without
// an edge makes a follow-up, and without a parent the question is a root.
CanvasQuestion cardQuestion(int n, const QString& text, CanvasAnswerStatus status, std::optional<int> parent = {},
                            std::optional<CanvasEdgeType> edge = {})
{
    CanvasQuestion q;
    q.id = cardID(n);
    q.canvasId = cardID(900);
    if (parent) {
        q.parentId = cardID(*parent);
        q.edgeType = edge.value_or(CanvasEdgeType::followup);
    }
    q.questionText = text;
    q.answerStatus = status;
    // A fixed date instead of the current time keeps the pictures the same from run to run. Adding
    // n seconds gives each question its own time, in the order of the numbers: question 5 is
    // created at 15:00:05.
    q.createdAt = QDateTime(QDate(2026, 3, 5), QTime(15, 0), QTimeZone::utc()).addSecs(n);
    q.updatedAt = q.createdAt;
    return q;
}

// The id also gives the file name, so "a" becomes a.png; ids must differ within a card for its
// attachments to be told apart.
CanvasQuestionAttachment cardImage(const QString& id)
{
    return {id, id + QStringLiteral(".png"), QStringLiteral("image/png"), 120, QStringLiteral("data:image/png;base64,AA==")};
}

// The citation number is shifted by 100 so that citation 1 does not get the id of question 1. The
// question and source numbers are those passed to cardQuestion and used for the source summaries.
CanvasCitation cardCitation(int n, int question, int source, std::optional<qint64> page)
{
    CanvasCitation c;
    c.id = cardID(100 + n);
    c.questionId = cardID(question);
    c.sourceId = cardID(source);
    c.sourceTitle = QStringLiteral("Optics");
    c.pageNumber = page;
    c.quoteText = QStringLiteral("Shorter wavelengths scatter more strongly.");
    c.sourceAvailable = true;
    return c;
}

// The question number must be the one whose key the entry is stored under in the map given to the
// model.
CanvasQuestionGapContext cardGap(int question, const QString& title)
{
    CanvasQuestionGapContext g;
    g.questionId = cardID(question);
    g.principleTitle = title;
    return g;
}

// One canvas: the model, the card states and a view of cards; the stage owns them all.
struct CardStage : QObject {
    // The order of these members matters. The model is built with a reference to the repository
    // and the cards with references to the model and the states. Members are destroyed in reverse,
    // so the scene deletes its cards first, while everything they refer to still exists.
    pictures::OfflineCanvasRepository repository;
    NotebookCanvasModel model{cardID(900), std::nullopt, std::nullopt, repository};
    CanvasCardStateStore states;
    QGraphicsScene scene;
    // Not owned here: the view is a child of the stage.
    QGraphicsView* view = nullptr;

    // Parenting itself to the stage is what frees this object, so builders create it with new and
    // never delete it.
    CardStage(QWidget* stage, ColorScheme scheme)
    {
        setParent(stage);
        view = new QGraphicsView(&scene, stage);
        view->setFrameShape(QFrame::NoFrame);
        // Without this a scroll bar could take room from the viewport and show in the picture when
        // the rectangle fills it exactly.
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        view->setBackgroundBrush(TovanPalette::color(SemanticColor::textBackground, scheme));
        auto* layout = new QVBoxLayout(stage);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
    }
    // Creates the card for question n with its origin at centre. The scene owns the card, so the
    // returned pointer is only for further setup. The builders give the model its questions before
    // they call this.
    CanvasNodeCard* place(int n, QPointF centre)
    {
        auto* card = new CanvasNodeCard(cardID(n), model, states);
        card->setPos(centre);
        scene.addItem(card);
        return card;
    }
    // Fixes the visible region. Left alone, the scene rectangle would grow from the items' bounds
    // and the picture would shift whenever a card's size changed. The rectangle is in scene units,
    // so its size times the view's scale should fit the picture size in pictures().
    void frame(const QRectF& rect)
    {
        scene.setSceneRect(rect);
        view->setSceneRect(rect);
    }
};

// Six closed cards in two rows of three, which between them cover the ready, pending, streaming,
// stale and error statuses, roots, follow-ups and tangents, and cards with and without sources,
// attachments, citations and gaps.
void buildCollapsedCards(QWidget* stage, ColorScheme scheme)
{
    auto* canvas = new CardStage(stage, scheme);
    NotebookCanvasModel& model = canvas->model;

    CanvasQuestion root = cardQuestion(1, QStringLiteral("Why is the sky blue during the day but red at sunset?"),
                                       CanvasAnswerStatus::ready);
    root.sourceId = cardID(400);
    // The anchor is empty by default and must be given a value before its fields are written
    // through the arrow.
    root.sourceAnchor = CanvasSourceAnchor{};
    root.sourceAnchor->pageNumber = 12;
    root.sourceAnchor->quoteText = QStringLiteral("Rayleigh scattering");
    root.sourceAnchor->attachments = QList<CanvasQuestionAttachment>{cardImage("a")};

    // The question is far longer than the others, to show what a closed card does with text that
    // does not fit.
    CanvasQuestion pending = cardQuestion(
        2,
        QStringLiteral("How does the length of the path that sunlight takes through the atmosphere change the colour we "
                       "see, and why does that make the horizon look paler than the zenith on a clear afternoon?"),
        CanvasAnswerStatus::pending, 1);
    // Source 401 is the one marked as not available below, so this card shows a removed source.
    pending.sourceId = cardID(401);

    CanvasQuestion streaming = cardQuestion(3, QStringLiteral("What would the sky look like on a planet with a thicker atmosphere?"),
                                            CanvasAnswerStatus::streaming, 1, CanvasEdgeType::tangent);
    streaming.sourceAnchor = CanvasSourceAnchor{};
    // Two images and a PDF, so the card has to deal with attachments of mixed kinds.
    streaming.sourceAnchor->attachments =
        QList<CanvasQuestionAttachment>{cardImage("b"), cardImage("c"),
                                        {QStringLiteral("d"), QStringLiteral("notes.pdf"), QStringLiteral("application/pdf"), 9,
                                         QStringLiteral("data:application/pdf;base64,AA==")}};

    CanvasQuestion stale = cardQuestion(4, QStringLiteral("Is Rayleigh scattering the same thing as Mie scattering?"),
                                        CanvasAnswerStatus::stale);

    CanvasQuestion failed = cardQuestion(5, QStringLiteral("Why are clouds white?"), CanvasAnswerStatus::error, 2);

    // The card with the most to fit in: a source with a long title, three images, two citations, a
    // gap and three children.
    CanvasQuestion crowded = cardQuestion(6, QStringLiteral("Which experiment first measured the wavelength dependence?"),
                                          CanvasAnswerStatus::ready, 3, CanvasEdgeType::tangent);
    crowded.sourceId = cardID(402);
    crowded.sourceAnchor = CanvasSourceAnchor{};
    crowded.sourceAnchor->attachments = QList<CanvasQuestionAttachment>{cardImage("e"), cardImage("f"), cardImage("g")};

    // These three exist only as children of question 6. They are in the model but never placed, so
    // they can affect card 6 without being drawn themselves.
    QList<CanvasQuestion> children;
    for (int n = 20; n < 23; ++n)
        children.append(cardQuestion(n, QStringLiteral("Child"), CanvasAnswerStatus::ready, 6));
    model.setQuestions(QList<CanvasQuestion>{root, pending, streaming, stale, failed, crowded} + children);

    CanvasSourceSummary optics;
    optics.id = cardID(400);
    optics.title = QStringLiteral("Optics");
    optics.available = true;
    CanvasSourceSummary removed;
    removed.id = cardID(401);
    removed.title = QStringLiteral("Atmosphere lecture slides");
    removed.available = false;
    CanvasSourceSummary lectures;
    lectures.id = cardID(402);
    lectures.title = QStringLiteral("Feynman Lectures on Physics, Volume I");
    lectures.available = true;
    model.setSources({optics, removed, lectures});
    // Keyed by question id, and each citation repeats that question's number as its second
    // argument; the two must agree. Card 1 cites pages 12 and 14 of one source, so it has two
    // citations but a single source.
    model.setCitationsByQuestion({{cardID(1), {cardCitation(1, 1, 400, 12), cardCitation(2, 1, 400, 14)}},
                                  {cardID(2), {cardCitation(3, 2, 401, 3)}},
                                  {cardID(6), {cardCitation(4, 6, 402, 212), cardCitation(5, 6, 402, 213)}}});
    // The long title on card 4 tests a gap label that is wider than its room, next to two short
    // ones.
    model.setQuestionGapContextsByQuestion({{cardID(1), cardGap(1, QStringLiteral("Scattering"))},
                                            {cardID(4), cardGap(4, QStringLiteral("Conservation of angular momentum in rigid bodies"))},
                                            {cardID(6), cardGap(6, QStringLiteral("Wave optics"))}});
    // Only question 3 has the streaming status, so only it gets a partial answer.
    model.setStreamingText({{cardID(3), QStringLiteral("A thicker atmosphere")}});
    model.setSelectedQuestionID(cardID(1));

    // The steps between card centres. With the 335 by 130 card size used in the frame below, they
    // leave gaps of 40 both ways: 375 - 335 and 170 - 130.
    const double dx = 375;
    const double dy = 170;
    canvas->place(1, {0, 0});
    canvas->place(2, {dx, 0});
    canvas->place(3, {2 * dx, 0});
    canvas->place(4, {0, dy});
    canvas->place(5, {dx, dy});
    canvas->place(6, {2 * dx, dy});
    // Starts half a card and a margin of 20 before the first centre. The width is 750 + 335 + 40 =
    // 1125 and the height 170 + 130 + 40 = 340. The picture is 1165 wide, and as a graphics view
    // centres a scene smaller than itself, 20 more is left on each side.
    canvas->frame(QRectF(-167.5 - 20, -65 - 20, 2 * dx + 335 + 40, dy + 130 + 40));
}

// One row that puts a selected root, a card being edited and a streaming tangent side by side, so
// their outlines can be compared.
void buildEditingAndSelected(QWidget* stage, ColorScheme scheme)
{
    auto* canvas = new CardStage(stage, scheme);
    canvas->model.setQuestions({cardQuestion(1, QStringLiteral("A root question, selected"), CanvasAnswerStatus::ready),
                                cardQuestion(2, QStringLiteral("A follow-up being edited"), CanvasAnswerStatus::ready, 1),
                                cardQuestion(3, QStringLiteral("A streaming tangent"), CanvasAnswerStatus::streaming, 1,
                                             CanvasEdgeType::tangent)});
    // The editing flag lives in the state store under the question's id, not in the card, so it
    // can be set before place() creates the card.
    CanvasCardState editing;
    editing.editing = true;
    canvas->states.setState(cardID(2), editing);
    canvas->model.setSelectedQuestionID(cardID(1));
    canvas->place(1, {0, 0});
    canvas->place(2, {375, 0});
    canvas->place(3, {750, 0});
    // The same sums as for the closed cards, for one row: 750 + 335 + 40 = 1125 wide and 130 + 40
    // = 170 high, which is exactly the picture size.
    canvas->frame(QRectF(-187.5, -85, 1125, 170));
}

// One opened card at a display scale of 0.8, with a long question. The view itself is not scaled,
// so the 1280 by 790 rectangle fills a picture of the same size.
void buildExpanded(QWidget* stage, ColorScheme scheme)
{
    auto* canvas = new CardStage(stage, scheme);
    CanvasQuestion q = cardQuestion(1,
                                    QStringLiteral("Why does the sky look blue during the day, yet turn orange and red "
                                                   "near the horizon at sunset, and what does that tell us about how light "
                                                   "travels through the atmosphere?"),
                                    CanvasAnswerStatus::ready, 9, CanvasEdgeType::followup);
    // The parent is in the model so that the follow-up's link leads to a real question, but it is
    // not placed and does not appear.
    canvas->model.setQuestions({cardQuestion(9, QStringLiteral("Parent"), CanvasAnswerStatus::ready), q});
    canvas->model.setSelectedQuestionID(cardID(1));
    auto* card = canvas->place(1, {0, 0});
    card->setExpanded(true);
    card->setDisplayScale(0.8);
    canvas->frame(QRectF(-640, -385, 1280, 790));
}

// The canvas zoomed out to half: the opened card keeps legible sizes (interface scale 1.4).
void buildExpandedZoomedOut(QWidget* stage, ColorScheme scheme)
{
    auto* canvas = new CardStage(stage, scheme);
    canvas->model.setQuestions({cardQuestion(1, QStringLiteral("Why is the sky blue?"), CanvasAnswerStatus::ready),
                                cardQuestion(2, QStringLiteral("What sets the colour of a sunset?"),
                                             CanvasAnswerStatus::ready, 1, CanvasEdgeType::tangent),
                                cardQuestion(3, QStringLiteral("Does the ocean look blue for the same reason?"),
                                             CanvasAnswerStatus::pending, 1)});
    canvas->model.setSelectedQuestionID(cardID(2));
    // The two closed cards stand well to the left of the opened one, which sits at the origin, so
    // all three can be seen together.
    canvas->place(1, {-900, -200});
    canvas->place(3, {-900, 0});
    auto* card = canvas->place(2, {0, 0});
    card->setExpanded(true);
    card->setDisplayScale(0.5);
    // The card does not get its display scale from the view here, so the two values of 0.5 must be
    // kept equal. At this scale the 1780 by 800 rectangle becomes 890 by 400, the size listed for
    // this picture.
    canvas->view->setTransform(QTransform::fromScale(0.5, 0.5));
    canvas->frame(QRectF(-1120, -400, 1780, 800));
}

// A question just asked, in the frame that stands in while its card moves into place: nothing
// streamed yet, so the answer column already shows the thinking indicator.
void buildNewQuestionOpening(QWidget* stage, ColorScheme scheme)
{
    auto* canvas = new CardStage(stage, scheme);
    // No streaming text is set for this question, unlike question 3 among the closed cards; adding
    // some would turn this into a picture of an answer under way.
    canvas->model.setQuestions({cardQuestion(1, QStringLiteral("Why does the sky look blue during the day?"),
                                             CanvasAnswerStatus::streaming)});
    canvas->model.setSelectedQuestionID(cardID(1));
    auto* card = canvas->place(1, {0, 0});
    card->setExpanded(true);
    card->setDisplayScale(0.8);
    canvas->frame(QRectF(-640, -385, 1280, 790));
}

// Pairs each name with a size and a builder. A size must follow its builder's frame() rectangle
// times the view's scale: when one changes, change the other, or the picture gains empty borders
// or loses its edges.
QList<Picture> pictures()
{
    return {
        {QStringLiteral("canvas-cards"), QSize(1165, 340), buildCollapsedCards},
        {QStringLiteral("canvas-cards-editing"), QSize(1125, 170), buildEditingAndSelected},
        {QStringLiteral("canvas-card-expanded"), QSize(1280, 790), buildExpanded},
        {QStringLiteral("canvas-card-expanded-zoomed-out"), QSize(890, 400), buildExpandedZoomedOut},
        {QStringLiteral("canvas-card-new-question-opening"), QSize(1280, 790), buildNewQuestionOpening},
    };
}

} // namespace canvascardpictures
} // namespace

int main(int argc, char** argv)
{
    pictures::PictureRun run;
    run.prepare = [] {
        TovanMotionPreference::shared().setOverride(false);
        // Holds the animation clock at one moment, so whatever takes its phase from it, such as an
        // indicator on a streaming card, looks the same in every run and pictures can be compared.
        TovanAnimationClock::shared().setTimeOverride(1.3);
    };
    return pictures::runPictureProgram(argc, argv, "bench_render_canvas_card", canvascardpictures::pictures, run);
}
