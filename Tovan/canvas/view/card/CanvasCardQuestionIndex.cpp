/*
 * Answers position, lookup and child count queries from hashes instead of walking the model's
 * question list. Model signals only mark the index stale, and the next query rebuilds it in one
 * pass, so several changes in a row cost one rebuild.
 */
#include "canvas/view/card/CanvasCardQuestionIndex.h"

#include "canvas/model/NotebookCanvasModel.h"

namespace tovan {

// The index is a direct child of its model, which is how a later call finds it again and why it is
// destroyed with the model.
CanvasCardQuestionIndex& CanvasCardQuestionIndex::of(NotebookCanvasModel& model)
{
    if (auto* existing = model.findChild<CanvasCardQuestionIndex*>(QString(), Qt::FindDirectChildrenOnly))
        return *existing;
    return *new CanvasCardQuestionIndex(model);
}

CanvasCardQuestionIndex::CanvasCardQuestionIndex(NotebookCanvasModel& model) : QObject(&model), m_model(model)
{
    const auto markStale = [this] { m_stale = true; };
    connect(&model, &NotebookCanvasModel::questionsChanged, this, markStale);
    connect(&model, &NotebookCanvasModel::questionChanged, this, &CanvasCardQuestionIndex::questionReplaced);
}

// A replaced question keeps the index valid if the list size, its ID at the known position and its
// parent are unchanged, so a text edit costs no rebuild.
void CanvasCardQuestionIndex::questionReplaced(const QUuid& id)
{
    if (m_stale)
        return;
    const QList<CanvasQuestion>& questions = m_model.questions();
    const qsizetype at = m_positions.value(id, -1);
    // The bounds and size tests come first because they guard the indexing after them.
    m_stale = at < 0 || at >= questions.size() || questions.size() != m_parentAt.size() || questions[at].id != id ||
              questions[at].parentId != m_parentAt[at];
}

void CanvasCardQuestionIndex::rebuildIfStale()
{
    if (!m_stale)
        return;
    m_stale = false;
    ++m_rebuilds;
    m_positions.clear();
    m_childCounts.clear();
    m_parentAt.clear();
    const QList<CanvasQuestion>& questions = m_model.questions();
    m_positions.reserve(questions.size());
    m_parentAt.reserve(questions.size());
    for (qsizetype i = 0; i < questions.size(); ++i) {
        const CanvasQuestion& q = questions[i];
        if (!m_positions.contains(q.id)) // the first of a repeated id, as the model's own lookup
            m_positions.insert(q.id, i);
        if (q.parentId)
            ++m_childCounts[*q.parentId];
        m_parentAt.append(q.parentId);
    }
}

qsizetype CanvasCardQuestionIndex::position(const QUuid& id)
{
    rebuildIfStale();
    return m_positions.value(id, -1);
}

const CanvasQuestion* CanvasCardQuestionIndex::question(const QUuid& id)
{
    rebuildIfStale();
    const auto it = m_positions.constFind(id);
    if (it == m_positions.cend())
        return nullptr;
    // This points into the model's list, so use it before the list changes.
    return &m_model.questions()[*it];
}

int CanvasCardQuestionIndex::childCount(const QUuid& id)
{
    rebuildIfStale();
    // A question without children has no entry and yields 0.
    return m_childCounts.value(id);
}

} // namespace tovan
