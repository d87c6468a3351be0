/*
 * Keeps per-question card state in one hash in which a missing entry stands for the initial state.
 * The single-field setters copy the current state, change one field and hand the whole to
 * setState, which drops writes that change nothing and announces the rest through stateChanged.
 * retainOnly prunes by a test the caller supplies.
 */
#include "canvas/view/card/CanvasCardStateStore.h"

namespace tovan {

CanvasCardStateStore::CanvasCardStateStore(QObject* parent) : QObject(parent) {}

CanvasCardState CanvasCardStateStore::state(const QUuid& questionID) const
{
    return m_states.value(questionID);
}

void CanvasCardStateStore::setState(const QUuid& questionID, const CanvasCardState& state)
{
    // Comparing through state() means that writing the initial state to an unknown question ends
    // here, without a signal.
    if (this->state(questionID) == state)
        return;
    // The initial state is not stored, so the table holds only cards that were used.
    if (state == CanvasCardState{})
        m_states.remove(questionID);
    else
        m_states.insert(questionID, state);
    // Emitted after the table is updated, so a listener that calls state() reads the new value.
    Q_EMIT stateChanged(questionID);
}

QList<QUuid> CanvasCardStateStore::editingIDs() const
{
    QList<QUuid> ids;
    for (auto it = m_states.cbegin(); it != m_states.cend(); ++it)
        if (it->editing)
            ids.append(it.key());
    return ids;
}

void CanvasCardStateStore::setEditing(const QUuid& questionID, bool editing)
{
    CanvasCardState next = state(questionID);
    next.editing = editing;
    setState(questionID, next);
}

void CanvasCardStateStore::setEditText(const QUuid& questionID, const QString& text)
{
    CanvasCardState next = state(questionID);
    next.editText = text;
    setState(questionID, next);
}

void CanvasCardStateStore::setDeleteMode(const QUuid& questionID, std::optional<CanvasDeleteMode> mode)
{
    CanvasCardState next = state(questionID);
    next.deleteMode = mode;
    setState(questionID, next);
}

void CanvasCardStateStore::setAnswerLens(const QUuid& questionID, QuestionAnswerLens lens)
{
    CanvasCardState next = state(questionID);
    next.answerLens = lens;
    setState(questionID, next);
}

void CanvasCardStateStore::retainOnly(const std::function<bool(const QUuid&)>& isPresent)
{
    // Ids are gathered first, since removing entries inside the loop would upset the iterator, and
    // a listener of stateChanged may write to the table.
    QList<QUuid> dropped;
    for (auto it = m_states.cbegin(); it != m_states.cend(); ++it)
        if (!isPresent(it.key()))
            dropped.append(it.key());
    for (const QUuid& id : dropped) {
        m_states.remove(id);
        Q_EMIT stateChanged(id);
    }
}

} // namespace tovan
