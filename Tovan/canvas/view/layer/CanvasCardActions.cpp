/*
 * Binds card actions to model operations and runs the delete sheet. A delete goes through the
 * store: choosing it writes a mode into the card's state, the store's signal leads to
 * presentDeleteFor, and that shows the sheet. Confirming there calls the model, while a change of
 * the sheet's mode is written back to the store.
 */
#include "canvas/view/layer/CanvasCardActions.h"

#include "canvas/model/NotebookCanvasModel.h"
#include "canvas/view/card/CanvasCardStateStore.h"
#include "canvas/view/card/CanvasNodeCard.h"
#include "foundation/Async.h"

#include <QMenu>

namespace tovan {

CanvasCardActions::CanvasCardActions(NotebookCanvasModel& model, CanvasCardStateStore& states, QWidget* host)
    : m_model(model), m_states(states), m_host(host)
{
    // The target is read when the user confirms, so this one handler serves whichever card the
    // sheet is shown for.
    m_confirmation = new QuestionDeleteConfirmation(host, [this](CanvasDeleteMode mode) {
        if (m_deleteTarget)
            async::detach(m_model.deleteQuestion(*m_deleteTarget, mode));
    });
    // The sheet's mode is the target card's delete mode: a dismissal clears it there.
    connect(m_confirmation, &QuestionDeleteConfirmation::deleteModeChanged, this, [this] {
        if (m_deleteTarget)
            m_states.setDeleteMode(*m_deleteTarget, m_confirmation->deleteMode());
    });
    // Runs on every state change the store reports, edits included, so presentDeleteFor has to
    // sort out those without a delete mode.
    connect(&states, &CanvasCardStateStore::stateChanged, this, &CanvasCardActions::presentDeleteFor);
}

CanvasCardActions::~CanvasCardActions()
{
    if (m_menu)
        m_menu->deleteLater();
    // The sheet's deletion reports here: both go together.
    m_confirmation->disconnect(this);
    delete m_confirmation;
}

QuestionCardCallbacks CanvasCardActions::callbacks(const QUuid& id)
{
    // The callbacks capture the model and the store instead of this object, so they depend only on
    // those two staying alive.
    NotebookCanvasModel* model = &m_model;
    CanvasCardStateStore* states = &m_states;
    QuestionCardCallbacks c;
    c.collapse = [model] { model->setExpandedQuestionID(std::nullopt); };
    c.branch = [model, id](CanvasEdgeType edge) { model->fillComposer(id, edge, QString()); };
    c.useSuggestion = [model, id](const QString& prompt) { model->fillComposer(id, CanvasEdgeType::followup, prompt); };
    c.openContext = [model, id] { model->openSourceContext(id); };
    c.openCitation = [model](const CanvasCitation& citation) { model->openCitation(citation); };
    // The operation runs as a detached task; the callback returns without waiting for it.
    c.reanswer = [model, id] { async::detach(model->reanswer(id)); };
    c.simplify = [model, id] { async::detach(model->simplify(id)); };
    c.edit = [model, id](const QString& text) { async::detach(model->editQuestion(id, text)); };
    // The sheet confirms first; the deletion comes from there.
    c.deleteQuestion = [states, id](CanvasDeleteMode mode) { states->setDeleteMode(id, mode); };
    return c;
}

questionCardActions::MenuCallbacks CanvasCardActions::menuCallbacks(const QUuid& id)
{
    NotebookCanvasModel* model = &m_model;
    CanvasCardStateStore* states = &m_states;
    // Editing goes through this object, so that callback holds a guarded pointer and does nothing
    // once the object is gone.
    QPointer<CanvasCardActions> self(this);
    questionCardActions::MenuCallbacks c;
    c.editQuestion = [self, id] {
        if (self)
            self->editQuestion(id);
    };
    c.reanswer = [model, id] { async::detach(model->reanswer(id)); };
    c.branch = [model, id](CanvasEdgeType edge) { model->fillComposer(id, edge, QString()); };
    c.chooseDelete = [states, id](CanvasDeleteMode mode) { states->setDeleteMode(id, mode); };
    return c;
}

void CanvasCardActions::openContextMenu(const QUuid& questionID, const QPoint& screenPos)
{
    // One menu at a time: an open one goes before the next is made. The pointer is guarded, so a
    // menu that has already deleted itself reads as null.
    if (m_menu) {
        m_menu->close();
        m_menu->deleteLater();
    }
    QMenu* menu = questionCardActions::makeContextMenu(menuCallbacks(questionID), m_host);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    m_menu = menu;
    // popup returns at once, so the menu outlives this call and is kept in m_menu.
    menu->popup(screenPos);
}

void CanvasCardActions::editQuestion(const QUuid& questionID)
{
    CanvasNodeCard::selectQuestion(m_model, questionID);
    const std::optional<CanvasQuestion> question = m_model.question(questionID);
    if (!question)
        return;
    // Text and flag are set on a copy and stored in one step, so an editor made on the change
    // already finds its text.
    CanvasCardState state = m_states.state(questionID);
    state.editText = question->questionText;
    state.editing = true;
    m_states.setState(questionID, state);
}

void CanvasCardActions::presentDeleteFor(const QUuid& questionID)
{
    const std::optional<CanvasDeleteMode> mode = m_states.state(questionID).deleteMode;
    if (m_deleteTarget == questionID) {
        // This comparison ends the round trip: a dismissal changes the sheet, which updates the
        // store, which calls back here with the mode the sheet already has.
        if (m_confirmation->deleteMode() != mode)
            m_confirmation->setDeleteMode(mode);
        return;
    }
    // Some other card changed without asking for a delete; the sheet stays as it is.
    if (!mode)
        return;
    // Another card's sheet gives way: its mode is cleared before this one is shown.
    if (m_deleteTarget && m_confirmation->deleteMode())
        m_confirmation->setDeleteMode(std::nullopt);
    // The target changes only after the old sheet is cleared, so that clearing reaches the old
    // card's state, and before the new mode is set, so that mode goes to the new card.
    m_deleteTarget = questionID;
    m_confirmation->setDeleteMode(mode);
}

} // namespace tovan
