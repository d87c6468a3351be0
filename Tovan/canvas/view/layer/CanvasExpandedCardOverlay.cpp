#include "canvas/view/layer/CanvasExpandedCardOverlay.h"

#include "canvas/model/NotebookCanvasModel.h"
#include "canvas/view/card/CanvasCardStateStore.h"
#include "canvas/view/card/CanvasNodeCard.h"
#include "canvas/view/card/CanvasNodeCardPresentation.h"
#include "canvas/view/layer/CanvasCardActions.h"

#include <QContextMenuEvent>
#include <QPlainTextEdit>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace tovan {

CanvasExpandedCardOverlay::CanvasExpandedCardOverlay(NotebookCanvasModel& model, CanvasCardStateStore& states,
                                                     CanvasCardActions& actions, QWidget* surface)
    : m_model(model), m_states(states), m_actions(actions), m_surface(surface)
{
    const auto all = [this] { refreshValues(); };
    const auto one = [this](const QUuid& id) { refreshValuesFor(id); };
    connect(&model, &NotebookCanvasModel::questionChanged, this, one);
    connect(&model, &NotebookCanvasModel::sourcesChanged, this, all);
    connect(&model, &NotebookCanvasModel::questionGapContextsByQuestionChanged, this, all);
    connect(&model, &NotebookCanvasModel::questionGapContextChanged, this, one);
    connect(&model, &NotebookCanvasModel::citationsByQuestionChanged, this, all);
    connect(&model, &NotebookCanvasModel::citationsChanged, this, one);
    connect(&model, &NotebookCanvasModel::followupsByQuestionChanged, this, all);
    connect(&model, &NotebookCanvasModel::followupsChanged, this, one);
    connect(&model, &NotebookCanvasModel::streamingTextChanged, this, all);
    connect(&model, &NotebookCanvasModel::streamingTextEntryChanged, this, &CanvasExpandedCardOverlay::streamedTextChanged);
    m_streamedTextTimer.setSingleShot(true);
    m_streamedTextTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_streamedTextTimer, &QTimer::timeout, this, [this] {
        m_sinceStreamedText.start();
        refreshValues();
    });
    connect(&model, &NotebookCanvasModel::questionErrorsChanged, this, all);
    connect(&model, &NotebookCanvasModel::questionErrorChanged, this, one);
    connect(&model, &NotebookCanvasModel::answerSilenceChanged, this, one);
    connect(&states, &CanvasCardStateStore::stateChanged, this, &CanvasExpandedCardOverlay::stateChanged);
}

CanvasExpandedCardOverlay::~CanvasExpandedCardOverlay()
{
    // The tree reports to this object and the store: it goes first.
    delete m_content.data();
}

std::optional<QuestionCardValues> CanvasExpandedCardOverlay::valuesFor(const NotebookCanvasModel& model,
                                                                       const QUuid& id, double zoom)
{
    std::optional<CanvasQuestion> question = model.question(id);
    if (!question)
        return std::nullopt;
    QuestionCardValues v;
    v.question = std::move(*question);
    const CanvasNodeCardPresentation::SourceInfo source = CanvasNodeCardPresentation::source(v.question, model.sources());
    v.sourceTitle = source.title;
    v.sourceAvailable = source.available;
    const auto gap = model.questionGapContextsByQuestion().constFind(id);
    if (gap != model.questionGapContextsByQuestion().cend())
        v.gapContext = *gap;
    v.citations = model.citationsByQuestion().value(id);
    v.followups = model.followupsByQuestion().value(id);
    const auto streamed = model.streamingText().constFind(id);
    if (streamed != model.streamingText().cend())
        v.streamedAnswer = *streamed;
    const auto error = model.questionErrors().constFind(id);
    if (error != model.questionErrors().cend())
        v.error = *error;
    v.answerSilent = model.isAnswerSilent(id);
    v.displayScale = zoom;
    v.contentZoom = zoom;
    return v;
}

void CanvasExpandedCardOverlay::dropContent()
{
    if (m_card)
        m_card->setExpandedContentShown(false);
    m_card.clear();
    if (m_content) {
        // A tap inside the tree may have led here: it goes once that tap is over.
        m_content->removeEventFilter(this);
        m_content->hide();
        m_content->deleteLater();
        m_content.clear();
    }
    m_questionID.reset();
}

void CanvasExpandedCardOverlay::place(const std::optional<Placement>& placement)
{
    if (!placement || !placement->card) {
        dropContent();
        return;
    }
    if (m_questionID != placement->questionID)
        dropContent();
    if (m_card != placement->card) {
        if (m_card)
            m_card->setExpandedContentShown(false);
        m_card = placement->card;
    }
    if (!placement->settled) {
        // The painted frame stands in while the viewport moves.
        if (m_content)
            m_content->hide();
        m_card->setExpandedContentShown(false);
        return;
    }
    const QUuid id = placement->questionID;
    if (!m_content) {
        std::optional<QuestionCardValues> values = valuesFor(m_model, id, placement->zoom);
        if (!values)
            return;
        const CanvasCardState state = m_states.state(id);
        CanvasCardState initial = state;
        initial.deleteMode.reset(); // the canvas shows the sheet, never the tree
        auto* content = new QuestionExpandedContent(std::move(*values), m_actions.callbacks(id), initial);
        content->setHostsDeleteSheet(false);
        content->setLocalState(state);
        content->setLocalStateObserver([states = &m_states, id](const CanvasCardState& s) { states->setState(id, s); });
        content->setParent(m_surface);
        content->installEventFilter(this);
        m_content = content;
        m_questionID = id;
        m_zoom = placement->zoom;
    } else if (placement->zoom != m_zoom) {
        m_zoom = placement->zoom;
        if (std::optional<QuestionCardValues> values = valuesFor(m_model, id, m_zoom))
            m_content->setValues(std::move(*values));
    }
    const QRectF f = placement->screenFrame;
    const QRect frame(int(std::lround(f.left())), int(std::lround(f.top())), int(std::lround(f.width())),
                      int(std::lround(f.height())));
    if (m_content->geometry() != frame)
        m_content->setGeometry(frame);
    if (!m_content->isVisible()) {
        m_content->show();
        // Under the other controls that the canvas lays over its surface.
        m_content->lower();
    }
    m_card->setExpandedContentShown(true);
}

void CanvasExpandedCardOverlay::refreshValues()
{
    if (m_content && m_questionID)
        refreshValuesFor(*m_questionID);
}

void CanvasExpandedCardOverlay::refreshValuesFor(const QUuid& questionID)
{
    if (!m_content || m_questionID != questionID)
        return;
    if (std::optional<QuestionCardValues> values = valuesFor(m_model, questionID, m_zoom))
        m_content->setValues(std::move(*values));
}

void CanvasExpandedCardOverlay::streamedTextChanged(const QUuid& questionID)
{
    if (!m_content || m_questionID != questionID)
        return;
    // The end of a stream (its text taken away) is shown at once, in order with the changes of the
    // question that come with it; only the growing text waits for the frame.
    if (!m_model.streamingText().contains(questionID)) {
        m_streamedTextTimer.stop();
        refreshValuesFor(questionID);
        return;
    }
    if (m_streamedTextTimer.isActive())
        return;
    // The first piece after a pause is shown on the next turn; later ones a frame (120 Hz) after the
    // last showing.
    constexpr qint64 frameMs = 8;
    const qint64 since = m_sinceStreamedText.isValid() ? m_sinceStreamedText.elapsed() : frameMs;
    m_streamedTextTimer.start(std::chrono::milliseconds(std::max<qint64>(0, frameMs - since)));
}

void CanvasExpandedCardOverlay::stateChanged(const QUuid& questionID)
{
    if (!m_content || m_questionID != questionID)
        return;
    const bool wasEditing = m_content->localState().editing;
    m_content->setLocalState(m_states.state(questionID));
    if (!wasEditing && m_content->localState().editing && m_content->editor())
        m_content->editor()->field()->setFocus();
}

bool CanvasExpandedCardOverlay::eventFilter(QObject* watched, QEvent* event)
{
    // A secondary click on the tree that no control inside took opens the card's menu.
    // The type first: the content sends events while it is being destroyed, and reading the
    // pointer to it then would cast an object that is no longer one.
    if (event->type() == QEvent::ContextMenu && m_questionID && watched == m_content) {
        m_actions.openContextMenu(*m_questionID, static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tovan
