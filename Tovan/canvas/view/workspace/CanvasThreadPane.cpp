/*
 * Shows the selected question's panel when that question is in the list the thread callback
 * returns, and an empty state otherwise. Model signals and setThread raise one pending flag, and a
 * queued call or the next show event then runs refresh, which reads the model afresh. While the
 * question stays the same the panel takes new values in place; otherwise the content is replaced.
 * placeChildren lays out composer, panel and empty state, and runs again on a resize or when the
 * composer's card changes.
 */
#include "canvas/view/workspace/CanvasThreadPane.h"

#include "canvas/model/CanvasLayoutAlgorithm.h"
#include "canvas/model/NotebookCanvasModel.h"
#include "canvas/view/composer/NotebookCanvasComposer.h"
#include "foundation/Async.h"
#include "ui-kit/ContentUnavailableView.h"
#include "ui-kit/TovanPalette.h"

#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace tovan {

CanvasThreadPane::CanvasThreadPane(NotebookCanvasModel& model, QString emptyTitle, QString emptyMessage,
                                   ContinuousClock& clock, QWidget* parent)
    : QWidget(parent), m_model(model), m_emptyTitle(std::move(emptyTitle)), m_emptyMessage(std::move(emptyMessage)),
      m_clock(clock)
{
    setObjectName(QStringLiteral("threadPane"));
    // Everything the pane hands the panel, and the selection that picks the question.
    const auto later = [this] { scheduleRefresh(); };
    // A braced list in a loop needs a single pointer type, so the signals are grouped by
    // signature. The lambda takes no arguments and therefore fits both groups. Passing this as the
    // context ends the connections with the pane.
    for (auto signal : {&NotebookCanvasModel::selectedQuestionIDChanged, &NotebookCanvasModel::questionsChanged,
                        &NotebookCanvasModel::sourcesChanged, &NotebookCanvasModel::questionGapContextsByQuestionChanged,
                        &NotebookCanvasModel::citationsByQuestionChanged, &NotebookCanvasModel::followupsByQuestionChanged,
                        &NotebookCanvasModel::streamingTextChanged, &NotebookCanvasModel::questionErrorsChanged})
        connect(&model, signal, this, later);
    for (auto signal : {&NotebookCanvasModel::questionChanged, &NotebookCanvasModel::questionGapContextChanged,
                        &NotebookCanvasModel::citationsChanged, &NotebookCanvasModel::followupsChanged,
                        &NotebookCanvasModel::streamingTextEntryChanged, &NotebookCanvasModel::questionErrorChanged})
        connect(&model, signal, this, later);
}

// The new thread is not read here but at the next refresh, so a hidden pane reads it when it is
// shown.
void CanvasThreadPane::setThread(Thread thread)
{
    m_thread = std::move(thread);
    scheduleRefresh();
}

// Five signals in one turn of the event loop queue one call, since the flag is already up for the
// last four. If the pane is hidden when the call runs, the flag stays up: later signals queue
// nothing more, and showEvent does the refresh. If refresh was called directly in the meantime,
// the flag is down and the queued call does nothing.
void CanvasThreadPane::scheduleRefresh()
{
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    QMetaObject::invokeMethod(this, [this] {
        if (m_refreshPending && isVisible())
            refresh();
    }, Qt::QueuedConnection);
}

void CanvasThreadPane::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_refreshPending)
        refresh();
}

void CanvasThreadPane::refresh()
{
    // Lowered before the model is read, so a change signalled during the refresh can schedule
    // another one.
    m_refreshPending = false;
    const std::optional<QUuid>& selected = m_model.selectedQuestionID();
    const std::optional<CanvasQuestion> question = selected ? m_model.question(*selected) : std::nullopt;
    const QList<CanvasQuestion> thread = m_thread ? m_thread() : QList<CanvasQuestion>();
    // Questions are matched by id alone. One that is selected but belongs to another thread gives
    // the empty state, as does no selection or a missing thread callback.
    const bool inThread = question && std::any_of(thread.cbegin(), thread.cend(), [&](const CanvasQuestion& q) {
        return q.id == question->id;
    });
    if (inThread)
        showPanel(*question);
    else
        showEmptyState();
}

// Gathers a snapshot of the model for one question. What the model lacks stays at its default: a
// source id that matches no source leaves the source unset, and a question without citations gets
// an empty list.
QuestionThreadValues CanvasThreadPane::threadValues(const NotebookCanvasModel& model, const CanvasQuestion& question)
{
    QuestionThreadValues values;
    values.question = question;
    if (question.sourceId) {
        const auto& sources = model.sources();
        const auto found = std::find_if(sources.cbegin(), sources.cend(),
                                        [&](const CanvasSourceSummary& s) { return s.id == *question.sourceId; });
        if (found != sources.cend())
            values.source = *found;
    }
    const auto gap = model.questionGapContextsByQuestion().constFind(question.id);
    if (gap != model.questionGapContextsByQuestion().cend())
        values.gapContext = *gap;
    values.citations = model.citationsByQuestion().value(question.id);
    values.followups = model.followupsByQuestion().value(question.id);
    values.children = CanvasLayoutAlgorithm::children(question.id, model.questions());
    // Looked up with constFind, so that an entry holding an empty text still counts as present,
    // which value() could not tell from a missing one.
    const auto streamed = model.streamingText().constFind(question.id);
    if (streamed != model.streamingText().cend())
        values.streamedAnswer = *streamed;
    const auto error = model.questionErrors().constFind(question.id);
    if (error != model.questionErrors().cend())
        values.error = *error;
    return values;
}

// The callbacks hold the model's pointer and a copy of the id, never the reference passed in,
// which may be gone when they run. They are bound to this one question, so a panel for another
// question needs a new set.
QuestionThreadCallbacks CanvasThreadPane::threadCallbacks(NotebookCanvasModel& model, const QUuid& questionID)
{
    // The panel lives inside the pane, which the model outlives.
    NotebookCanvasModel* m = &model;
    QuestionThreadCallbacks callbacks;
    callbacks.openContext = [m, questionID] { m->openSourceContext(questionID); };
    callbacks.openCitation = [m](const CanvasCitation& citation) { m->openCitation(citation); };
    callbacks.useSuggestion = [m, questionID](const QString& text) {
        m->fillComposer(questionID, CanvasEdgeType::followup, text);
    };
    callbacks.selectChild = [m](const QUuid& child) { selectThreadChild(*m, child); };
    // The model reports its own failures (through the question's error); nobody waits here.
    callbacks.reanswer = [m, questionID] { async::detach(m->reanswer(questionID)); };
    callbacks.simplify = [m, questionID] { async::detach(m->simplify(questionID)); };
    return callbacks;
}

void CanvasThreadPane::selectThreadChild(NotebookCanvasModel& model, const QUuid& childID)
{
    model.setSelectedQuestionID(childID);
    model.setComposerParentID(childID);
    model.setComposerEdgeType(CanvasEdgeType::followup);
}

void CanvasThreadPane::showPanel(const CanvasQuestion& question)
{
    QuestionThreadValues values = threadValues(m_model, question);
    // The same question keeps its panel, and with it the state the panel holds, for instance while
    // an answer streams in.
    if (m_panel && m_panel->values().question.id == question.id) {
        m_panel->setValues(std::move(values));
        return;
    }
    // Another question: a fresh panel with a fresh lens and hover.
    dropContent();
    m_panel = new QuestionThreadPanel(std::move(values), threadCallbacks(m_model, question.id), this, m_clock);
    // It ends above the composer: no room for the composer is needed under its last row.
    m_panel->setBottomPadding(threadBottomPadding);
    m_panel->show();
    placeChildren();
}

void CanvasThreadPane::showEmptyState()
{
    // Title, message and symbol do not change after construction, so an empty state already on
    // show needs no update.
    if (m_emptyHolder)
        return;
    dropContent();
    // The empty state fills the pane with 150 points of room below it, over the composer.
    m_emptyHolder = new QWidget(this);
    auto* column = new QVBoxLayout(m_emptyHolder);
    column->setContentsMargins(0, 0, 0, 150);
    m_empty = new ContentUnavailableView(m_emptyTitle, emptySymbol(), m_emptyMessage, m_emptyHolder);
    column->addWidget(m_empty);
    m_emptyHolder->show();
    placeChildren();
}

// A panel may be inside one of its own callbacks (a child row's click): it goes from the event loop.
void CanvasThreadPane::dropContent()
{
    for (QWidget* shown : {static_cast<QWidget*>(m_panel.data()), m_emptyHolder}) {
        if (shown) {
            shown->hide();
            shown->deleteLater();
        }
    }
    // Cleared at once because the deletion comes later: until then a guarded pointer would still
    // point at the hidden panel, and showPanel could update that one instead of making a new one.
    // The holder is a plain pointer that nothing else resets, and the empty view goes with it as
    // its child.
    m_panel = nullptr;
    m_empty = nullptr;
    m_emptyHolder = nullptr;
}

// Null only drops the pointer and neither hides nor deletes the earlier composer. Hosting the same
// composer twice is allowed: the unique connection keeps placeChildren from running twice per card
// change. That check works for a member function as the slot, not for a lambda.
void CanvasThreadPane::hostComposer(QWidget* composer)
{
    m_composer = composer;
    if (!composer)
        return;
    composer->setParent(this);
    composer->show();
    // The thread ends above the card, whose height follows the draft and its context rows.
    if (auto* bar = qobject_cast<NotebookCanvasComposer*>(composer))
        connect(bar, &NotebookCanvasComposer::cardGeometryChanged, this, &CanvasThreadPane::placeChildren,
                Qt::UniqueConnection);
    placeChildren();
}

QRect CanvasThreadPane::threadArea() const
{
    // Only a composer that is still a child of this pane takes room from the thread; once it has
    // another parent, the thread gets the whole pane.
    auto* bar = qobject_cast<NotebookCanvasComposer*>(m_composer.data());
    if (!bar || bar->parentWidget() != this)
        return rect();
    // The card's shadow may lie over the last rows; the card itself never does.
    const int bottom = std::max(0, bar->geometry().top() + bar->card()->geometry().top() - threadGapAboveComposer);
    // With the composer at top 0, its card at 640 and a gap of 12, the thread is 628 high. A card
    // at 8 would give -4, which is held at 0.
    return QRect(0, 0, width(), bottom);
}

// The composer goes first, because threadArea reads its position for the panel's height. It is
// raised each time, since a newly made panel or empty state is stacked above the older children
// and would cover it.
void CanvasThreadPane::placeChildren()
{
    if (m_composer && m_composer->parentWidget() == this) {
        m_composer->setGeometry(rect());
        m_composer->raise();
    }
    if (m_panel)
        m_panel->setGeometry(threadArea());
    // The empty state takes the whole pane, as its layout already keeps room for the composer.
    if (m_emptyHolder)
        m_emptyHolder->setGeometry(rect());
}

void CanvasThreadPane::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeChildren();
}

void CanvasThreadPane::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), TovanPalette::windowBackground());
}

} // namespace tovan
