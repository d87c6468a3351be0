#include "canvas/view/card/CanvasCardQuestionIndex.h"

#include "canvas/model/NotebookCanvasModel.h"

namespace tovan {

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
    connect(&model, &NotebookCanvasModel::questionChanged, this, markStale);
}

void CanvasCardQuestionIndex::rebuildIfStale()
{
    if (!m_stale)
        return;
    m_stale = false;
    ++m_rebuilds;
    m_positions.clear();
    m_childCounts.clear();
    const QList<CanvasQuestion>& questions = m_model.questions();
    m_positions.reserve(questions.size());
    for (qsizetype i = 0; i < questions.size(); ++i) {
        const CanvasQuestion& q = questions[i];
        if (!m_positions.contains(q.id)) // the first of a repeated id, as the model's own lookup
            m_positions.insert(q.id, i);
        if (q.parentId)
            ++m_childCounts[*q.parentId];
    }
}

const CanvasQuestion* CanvasCardQuestionIndex::question(const QUuid& id)
{
    rebuildIfStale();
    const auto it = m_positions.constFind(id);
    if (it == m_positions.cend())
        return nullptr;
    return &m_model.questions()[*it];
}

int CanvasCardQuestionIndex::childCount(const QUuid& id)
{
    rebuildIfStale();
    return m_childCounts.value(id);
}

} // namespace tovan
