// Renders the quiz screens' shared parts offscreen into PNGs, light and dark:
//   bench_render_quiz_parts <folder> [--scale N] [--only name]
// The gap composer editing, asking and answered (at 1600 × 1000 and 800 × 600), a citation chip
// with its passage popover, a wrapping source trail, the score history card and both button styles.

#include "OfflineCanvasRepository.h"
#include "PictureProgram.h"

#include "assessments/view/QuizButton.h"
#include "assessments/view/QuizCitationView.h"
#include "assessments/view/QuizColors.h"
#include "assessments/view/QuizGapComposerView.h"
#include "assessments/view/QuizScoreHistoryView.h"
#include "assessments/view/QuizSourceTrailView.h"
#include "contracts/canvas/CanvasStreamEvent.h"
#include "ui-kit/TovanDropdownMenuButton.h"
#include "ui-kit/TovanMotionPreference.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace tovan;

namespace quizpartspictures {

// Streams what the picture needs: the stream stays open so the screen stays in its state.
class ScriptedRepository : public pictures::OfflineCanvasRepository {
public:
    // Held through a shared pointer so that the const streamQuestion() can still hand out a
    // modifiable feed, and so that buildComposer() can push events into the same feed after the
    // repository has gone to the view.
    std::shared_ptr<RailwayEventStream::Feed> feed = std::make_shared<RailwayEventStream::Feed>();
    // The request is ignored, and a stream over the one feed is handed out whatever was asked. One
    // repository therefore serves one question, and buildComposer() makes a new one for each
    // picture.
    RailwayEventStream streamQuestion(const CanvasQuestionCreateRequest&) const override
    {
        return RailwayEventStream::fed(*feed);
    }
};

// A missing page and an empty quote are both allowed, which is how citations() gets its sparser
// entries.
QuizCitation citation(int n, const QString& title, std::optional<qint64> page, const QString& quote)
{
    QuizCitation c;
    // The number is padded with zeros to the twelve digits of the last UUID group, so n = 1 gives
    // d3d3d3d3-0000-4000-8000-000000000001. It must not be negative, as the minus sign would leave
    // a string that is no UUID. The source id below is random and differs from call to call.
    c.chunkId = QUuid(QStringLiteral("d3d3d3d3-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
    c.sourceId = QUuid::createUuid();
    c.title = title;
    c.pageNumber = page;
    c.quote = quote;
    return c;
}

// The entries mix what a citation may have: page and quote, a quote alone, or neither, as in the
// second. buildChip() takes the first one, so that entry needs a quote worth showing in the
// popover, while buildTrail() uses the whole list and needs enough long titles to fill more than
// one row.
QList<QuizCitation> citations()
{
    return {citation(1, QStringLiteral("Campbell Biology"), 112,
                     QStringLiteral("Water molecules move across a selectively permeable membrane from the side with "
                                    "fewer solute particles to the side with more.")),
            citation(2, QStringLiteral("Lecture 4 — Membranes"), std::nullopt, QString()),
            citation(3, QStringLiteral("Osmosis lab notes"), 3, QStringLiteral("Egg in corn syrup shrank by 12 g.")),
            citation(4, QStringLiteral("Khan Academy: Diffusion and osmosis"), std::nullopt, QStringLiteral("…")),
            citation(5, QStringLiteral("Alberts, Molecular Biology of the Cell"), 652, QStringLiteral("Aquaporins.")),
            citation(6, QStringLiteral("Tonicity cheat sheet"), 1, QStringLiteral("Hypertonic, hypotonic."))};
}

// The attempt ids are random, so two calls give lists whose ids do not match. Whoever needs an id
// from the list has to take it from the same list that goes to the view.
QList<QuizAttemptHistoryEntry> history()
{
    // The percentage is written out beside the counts and not computed from them, so a changed row
    // needs both. It is rounded: 6 of 11 is 54.5 and stands as 55, 8 of 11 is 72.7 and stands as
    // 73. The first row has no retake mode, being the first attempt.
    const QList<std::tuple<int, int, int, std::optional<QuizRetakeMode>>> rows{
        {40, 2, 5, std::nullopt}, {60, 3, 5, QuizRetakeMode::missed}, {55, 6, 11, QuizRetakeMode::full},
        {80, 4, 5, QuizRetakeMode::missed}, {100, 5, 5, QuizRetakeMode::missed}, {73, 8, 11, QuizRetakeMode::full}};
    QList<QuizAttemptHistoryEntry> out;
    int day = 2;
    for (const auto& [score, supported, items, mode] : rows) {
        QuizAttemptHistoryEntry e;
        e.attemptId = QUuid::createUuid();
        e.retakeMode = mode;
        e.completedAt = QDateTime(QDate(2026, 3, day), QTime(15, 0), Qt::UTC);
        // Attempts fall three days apart, on 2, 5, 8, 11, 14 and 17 March, oldest first. The month
        // stays fixed, so ten rows fit (the last on the 29th); an eleventh would ask for 32 March,
        // an invalid date.
        day += 3;
        e.supportedCount = supported;
        e.itemCount = items;
        e.scorePercent = score;
        out.append(e);
    }
    return out;
}

// Holds a paragraph break, so the answered picture shows how the composer sets two paragraphs. It
// is sent as a single delta.
const QString kAnswer = QStringLiteral(
    "Osmosis is diffusion of water itself. Water molecules wander at random in both directions across the membrane, "
    "but where solute particles crowd the other side, fewer free water molecules are there to wander back, so more "
    "cross towards the solutes than away from them.\n\nThat is why a cell in salty water loses water and shrinks: the "
    "net flow follows the concentration of free water, not of the salt.");

// Each state goes one step further along the same path in buildComposer(): editing stops before
// submit(), asking stops after it, answered also feeds the reply.
enum class ComposerState { editing, asking, answered };

void buildComposer(QWidget* stage, ComposerState state)
{
    // The local pointer is kept because the feed has to be reached again below, after the inputs
    // have been handed over.
    auto repository = std::make_shared<ScriptedRepository>();
    QuizGapComposerView::Inputs in;
    in.repository = repository;
    in.workspaceName = QStringLiteral("Cell biology");
    in.canvasID = QUuid::createUuid();
    in.parentQuestionID = QUuid::createUuid();
    in.principleID = QUuid::createUuid();
    in.gapID = QUuid::createUuid();
    // No typing is simulated, so this draft is the text that submit() finds in the asking and
    // answered states.
    in.initialDraft = QStringLiteral("How does diffusion explain osmosis and tonicity?");
    auto* view = new QuizGapComposerView(in, stage);
    auto* layout = new QVBoxLayout(stage);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    // Comes before the early return, so that all three states start from a composer that has
    // appeared, and before submit().
    view->model()->appear();
    if (state == ComposerState::editing)
        return;
    // In the asking state nothing follows: the feed gets neither an event nor an end, so the
    // question stays unanswered.
    view->model()->submit();
    if (state == ComposerState::answered) {
        CanvasQuestion q;
        q.id = QUuid::createUuid();
        // The created event goes first and the delta names the question by the same id; with
        // another id the text would belong to a question the stream never announced.
        repository->feed->push(CanvasStreamEvent::created(q, false));
        repository->feed->push(CanvasStreamEvent::delta(q.id, kAnswer));
        repository->feed->finish();
    }
}

void buildChip(QWidget* stage, ColorScheme)
{
    // The chip has to be a direct child of the stage, because the settle step in main() clicks
    // only chips whose parent is the stage. Inside a wrapper it would stay closed and the popover
    // would be missing.
    auto* chip = new QuizCitationView(citations().first(), {}, stage);
    chip->move(40, 40);
    // No layout manages the stage here, so the chip must be given its size by hand. The rest of
    // the 480 × 240 stage is room for the popover.
    chip->resize(chip->sizeHint());
}

void buildTrail(QWidget* stage, ColorScheme)
{
    auto* trail = new QuizSourceTrailView(citations(), true, stage);
    // Leaves 24 pixels free on each side: on the 520 × 200 stage the trail gets 472 × 152, and
    // that width is what makes it wrap.
    trail->setGeometry(24, 24, stage->width() - 48, stage->height() - 48);
}

void buildHistory(QWidget* stage, ColorScheme)
{
    // Kept in a variable because the view needs both the list and an id out of it; a second call
    // to history() would give an id the view could not find.
    const QList<QuizAttemptHistoryEntry> entries = history();
    auto* view = new QuizScoreHistoryView(entries, entries[3].attemptId, {}, stage);
    // The width follows the stage, 752 on the 800 wide one and 1552 on the 1600 wide one, while
    // the height is the view's own.
    view->setGeometry(24, 24, stage->width() - 48, view->sizeHint().height());
}

// The one builder here that uses the scheme itself: the primary style takes explicit colours, so
// the label and window colours must be looked up for light and dark.
void buildButtons(QWidget* stage, ColorScheme scheme)
{
    auto* row = new QHBoxLayout(stage);
    row->setContentsMargins(24, 24, 24, 24);
    row->setSpacing(12);
    const QColor ink = TovanPalette::color(SemanticColor::label, scheme);
    auto* previous = new QuizButton(QuizSecondaryButtonStyle{}, QStringLiteral("Previous"), stage);
    auto* next = new QuizButton(QuizPrimaryButtonStyle{ink, quizWindowBackground(scheme)}, QStringLiteral("Check answer"), stage);
    auto* pressed = new QuizButton(QuizPrimaryButtonStyle{ink, quizWindowBackground(scheme)}, QStringLiteral("Pressed"), stage);
    // Sets the pressed look without a mouse press, so no release follows to undo it before the
    // picture is taken.
    pressed->setDown(true);
    auto* pressedSecondary = new QuizButton(QuizSecondaryButtonStyle{}, QStringLiteral("Pressed"), stage);
    pressedSecondary->setDown(true);
    auto* retake = new QuizButton(QuizPrimaryButtonStyle{quizAccentRed(), Qt::white}, QStringLiteral("Retake"), stage);
    auto* submit = new QuizButton(QuizPrimaryButtonStyle{ink, quizWindowBackground(scheme)}, QStringLiteral("Submit to canvas"), stage);
    submit->setTrailingSymbol(QStringLiteral("arrow.right"));
    for (QWidget* b : {static_cast<QWidget*>(previous), static_cast<QWidget*>(next), static_cast<QWidget*>(pressed),
                       static_cast<QWidget*>(pressedSecondary), static_cast<QWidget*>(retake), static_cast<QWidget*>(submit)})
        row->addWidget(b, 0, Qt::AlignTop);
    // Takes up the spare width, so the buttons are not stretched across the stage.
    row->addStretch(1);
}

} // namespace quizpartspictures

int main(int argc, char** argv)
{
    using namespace quizpartspictures;
    using pictures::Picture;
    // Turns a state into a function of the shape a picture takes. The state is captured by value,
    // since the inner function runs after this call has returned.
    const auto composer = [](ComposerState state) {
        return [state](QWidget* stage, ColorScheme) { buildComposer(stage, state); };
    };
    // Refers to the composer helper by reference, which holds because both live in main() until
    // runPictureProgram() returns.
    const auto list = [&] {
        return QList<Picture>{
            {QStringLiteral("composer-editing-wide"), {1600, 1000}, composer(ComposerState::editing)},
            {QStringLiteral("composer-editing"), {800, 600}, composer(ComposerState::editing)},
            {QStringLiteral("composer-asking-wide"), {1600, 1000}, composer(ComposerState::asking)},
            {QStringLiteral("composer-asking"), {800, 600}, composer(ComposerState::asking)},
            {QStringLiteral("composer-answered-wide"), {1600, 1000}, composer(ComposerState::answered)},
            {QStringLiteral("composer-answered"), {800, 600}, composer(ComposerState::answered)},
            {QStringLiteral("citation-chip"), {480, 240}, buildChip},
            {QStringLiteral("source-trail"), {520, 200}, buildTrail},
            {QStringLiteral("score-history"), {800, 380}, buildHistory},
            {QStringLiteral("score-history-wide"), {1600, 380}, buildHistory},
            {QStringLiteral("buttons"), {800, 100}, buildButtons},
        };
    };
    pictures::PictureRun run;
    run.prepare = [] {
        TovanMotionPreference::shared().setOverride(true);
        // The popover inside the stage, so that the grab holds it.
        TovanDropdownMenuButton::setPanelHostingOverride(TovanDropdownMenuButton::PanelHosting::windowOverlay);
    };
    // Runs for each picture, and does nothing but wait where there are no chips. The search goes
    // through all descendants, so the parent check keeps chips nested deeper, such as those inside
    // a source trail, from opening their popovers.
    run.settle = [](QWidget* stage) {
        for (QuizCitationView* chip : stage->findChildren<QuizCitationView*>())
            if (!chip->parentWidget() || chip->parentWidget() == stage)
                chip->click(); // pins the popover open
        // Runs the event loop for a quarter of a second, so that queued layout, painting and
        // streamed events are handled first.
        QTest::qWait(250);
    };
    return pictures::runPictureProgram(argc, argv, "bench_render_quiz_parts", list, run);
}
