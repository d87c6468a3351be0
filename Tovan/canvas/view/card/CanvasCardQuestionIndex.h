#pragma once

#include "contracts/canvas/CanvasQuestion.h"

#include <QHash>
#include <QObject>
#include <QUuid>

#include <optional>

namespace tovan {

class NotebookCanvasModel;

// Question lookups for the cards of one model: where a question sits in `questions` and how many
// questions name it as parent. Rebuilt lazily, once per change of the questions, so thousands of
// cards that each look up their own question cost one pass, not one pass each. It lives as a child
// of the model and hears the model's question signals before any card does.
class CanvasCardQuestionIndex final : public QObject {
    Q_OBJECT
public:
    static CanvasCardQuestionIndex& of(NotebookCanvasModel& model);

    // The model's question of that id, or null (valid until the questions change).
    const CanvasQuestion* question(const QUuid& id);
    // Where it stands in `questions` (the first of a repeated id), or -1.
    qsizetype position(const QUuid& id);
    int childCount(const QUuid& id);
    int rebuildCount() const { return m_rebuilds; }

private:
    explicit CanvasCardQuestionIndex(NotebookCanvasModel& model);
    void rebuildIfStale();
    // A question replaced in place with the same parent (a card dragged) changes no lookup.
    void questionReplaced(const QUuid& id);

    NotebookCanvasModel& m_model;
    QHash<QUuid, qsizetype> m_positions;
    QHash<QUuid, int> m_childCounts;
    QList<std::optional<QUuid>> m_parentAt; // by position, what the child counts were made from
    bool m_stale = true;
    int m_rebuilds = 0;
};

} // namespace tovan
