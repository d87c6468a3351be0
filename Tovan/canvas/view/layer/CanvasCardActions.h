#pragma once

#include "canvas/view/question/QuestionCardActions.h"
#include "canvas/view/question/QuestionExpandedContent.h"

#include <QObject>
#include <QPointer>
#include <QUuid>

#include <optional>

class QMenu;
class QPoint;
class QWidget;

namespace tovan {

class NotebookCanvasModel;
class CanvasCardStateStore;

// What the canvas does for a card's actions: each callback bound to its question and turned into
// the model's operation (the asynchronous ones run as detached tasks), the card's context menu, and
// the one delete sheet of the canvas, shown for whichever card's state holds a delete mode.
class CanvasCardActions final : public QObject {
    Q_OBJECT
public:
    // `host` is the widget the menu and the sheet belong to; model and store outlive this object.
    CanvasCardActions(NotebookCanvasModel& model, CanvasCardStateStore& states, QWidget* host);
    ~CanvasCardActions() override;

    QuestionCardCallbacks callbacks(const QUuid& questionID);
    questionCardActions::MenuCallbacks menuCallbacks(const QUuid& questionID);

    // Opens the card's context menu at a screen point (it closes and goes by itself).
    void openContextMenu(const QUuid& questionID, const QPoint& screenPos);
    QMenu* contextMenu() const { return m_menu; }

    // "Edit question": the question is selected (so opened) and its editor filled with its text.
    void editQuestion(const QUuid& questionID);

    QuestionDeleteConfirmation* deleteConfirmation() const { return m_confirmation; }
    // The question whose delete sheet is (or was last) shown.
    std::optional<QUuid> deleteTarget() const { return m_deleteTarget; }

private:
    void presentDeleteFor(const QUuid& questionID);

    NotebookCanvasModel& m_model;
    CanvasCardStateStore& m_states;
    QPointer<QWidget> m_host;
    QPointer<QMenu> m_menu;
    QuestionDeleteConfirmation* m_confirmation = nullptr;
    std::optional<QUuid> m_deleteTarget;
};

} // namespace tovan
