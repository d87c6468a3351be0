#pragma once

#include "canvas/view/card/QuestionAnswerLens.h"
#include "contracts/canvas/CanvasDeleteMode.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace tovan {

// What a question's card keeps of its own while the question is on the canvas: the inline editor,
// the delete mode waiting for confirmation and the answer lens.
struct CanvasCardState {
    bool editing = false;
    QString editText;
    std::optional<CanvasDeleteMode> deleteMode;
    QuestionAnswerLens answerLens = QuestionAnswerLens::answer;

    bool operator==(const CanvasCardState&) const = default;
};

// The card states of one canvas, by question id. It lives outside the card items so that the
// collapsed and the expanded form of a question, and a card rebuilt by the scene, share one state.
// Questions never written read as the initial state.
class CanvasCardStateStore final : public QObject {
    Q_OBJECT
public:
    explicit CanvasCardStateStore(QObject* parent = nullptr);

    CanvasCardState state(const QUuid& questionID) const;
    // Emits stateChanged(id) only when the state really changed.
    void setState(const QUuid& questionID, const CanvasCardState& state);

    void setEditing(const QUuid& questionID, bool editing);
    void setEditText(const QUuid& questionID, const QString& text);
    void setDeleteMode(const QUuid& questionID, std::optional<CanvasDeleteMode> mode);
    void setAnswerLens(const QUuid& questionID, QuestionAnswerLens lens);

    // Drops the states of questions no longer on the canvas (they start afresh if they return).
    void retainOnly(const std::function<bool(const QUuid&)>& isPresent);
    qsizetype storedCount() const { return m_states.size(); }
    // The questions whose editor is open.
    QList<QUuid> editingIDs() const;

Q_SIGNALS:
    void stateChanged(const QUuid& questionID);

private:
    QHash<QUuid, CanvasCardState> m_states;
};

} // namespace tovan
