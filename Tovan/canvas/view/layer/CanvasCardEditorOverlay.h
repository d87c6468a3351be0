#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QUuid>

class QWidget;

namespace tovan {

class CanvasCardActions;
class CanvasCardStateStore;
class QuestionInlineEditor;

// The inline editors of collapsed cards: a collapsed card whose state says it is being edited draws
// neither its text nor its pills, and one editor widget lies over that place on the canvas surface,
// at the canvas zoom, its field shortened to fit the tile. Typing keeps the text in the card's state; Cancel and Save close the editor,
// Save handing the text as typed to the card's edit action. (The opened card has its own editor.)
class CanvasCardEditorOverlay final : public QObject {
    Q_OBJECT
public:
    // `surface` is the canvas's viewport widget; the store and the actions outlive this object.
    CanvasCardEditorOverlay(CanvasCardStateStore& states, CanvasCardActions& actions, QWidget* surface);
    ~CanvasCardEditorOverlay() override;

    struct Placement {
        QUuid questionID;
        QRectF screenFrame; // the collapsed card's frame in surface points
        double zoom = 1;
    };
    // One editor over each placement; editors of cards no longer listed go.
    void place(const QList<Placement>& editing);

    QuestionInlineEditor* editor(const QUuid& questionID) const { return m_editors.value(questionID); }
    qsizetype editorCount() const { return m_editors.size(); }

private:
    QuestionInlineEditor* makeEditor(const QUuid& questionID, double zoom);
    void drop(const QUuid& questionID);

    CanvasCardStateStore& m_states;
    CanvasCardActions& m_actions;
    QPointer<QWidget> m_surface;
    QHash<QUuid, QPointer<QuestionInlineEditor>> m_editors;
    QHash<QUuid, double> m_zooms;
};

} // namespace tovan
