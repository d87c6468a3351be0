#include "canvas/view/layer/CanvasCardEditorOverlay.h"

#include "canvas/view/card/CanvasCardStateStore.h"
#include "canvas/view/card/CanvasNodeCard.h"
#include "canvas/view/layer/CanvasCardActions.h"
#include "canvas/view/question/QuestionInlineEditor.h"

#include <QPlainTextEdit>
#include <QSet>
#include <QTextCursor>

#include <cmath>

namespace tovan {

CanvasCardEditorOverlay::CanvasCardEditorOverlay(CanvasCardStateStore& states, CanvasCardActions& actions,
                                                 QWidget* surface)
    : m_states(states), m_actions(actions), m_surface(surface)
{
}

CanvasCardEditorOverlay::~CanvasCardEditorOverlay()
{
    // The editors report to the store: they go first.
    for (const QPointer<QuestionInlineEditor>& editor : std::as_const(m_editors))
        delete editor.data();
}

QuestionInlineEditor* CanvasCardEditorOverlay::makeEditor(const QUuid& id, double zoom)
{
    CanvasCardStateStore* states = &m_states;
    const QuestionCardCallbacks callbacks = m_actions.callbacks(id);
    auto* editor = new QuestionInlineEditor(
        m_states.state(id).editText, [states, id](const QString& text) { states->setEditText(id, text); },
        [states, id] { states->setEditing(id, false); },
        [states, id, edit = callbacks.edit](const QString& text) {
            if (edit)
                edit(text);
            states->setEditing(id, false);
        },
        m_surface, zoom);
    editor->setObjectName(QStringLiteral("cardEditor-") + id.toString(QUuid::WithoutBraces));
    return editor;
}

void CanvasCardEditorOverlay::drop(const QUuid& id)
{
    QPointer<QuestionInlineEditor> editor = m_editors.take(id);
    m_zooms.remove(id);
    if (editor) {
        // A click on its own button may have led here: it goes once that click is over.
        editor->hide();
        editor->deleteLater();
    }
}

void CanvasCardEditorOverlay::place(const QList<Placement>& editing)
{
    QSet<QUuid> listed;
    for (const Placement& p : editing)
        listed.insert(p.questionID);
    for (const QUuid& id : m_editors.keys())
        if (!listed.contains(id) || !m_editors.value(id))
            drop(id);
    if (!m_surface)
        return;
    for (const Placement& p : editing) {
        const double zoom = std::isfinite(p.zoom) && p.zoom > 0 ? p.zoom : 1;
        // The editor's sizes follow the zoom it was made at: another zoom makes it anew, with the
        // text kept in the card's state.
        bool hadFocus = false;
        if (m_editors.contains(p.questionID) && m_zooms.value(p.questionID) != zoom) {
            const QuestionInlineEditor* old = m_editors.value(p.questionID);
            hadFocus = old && old->field()->hasFocus();
            drop(p.questionID);
        }
        QuestionInlineEditor* editor = m_editors.value(p.questionID);
        if (!editor) {
            editor = makeEditor(p.questionID, zoom);
            m_editors.insert(p.questionID, editor);
            m_zooms.insert(p.questionID, zoom);
        }
        const QPointF origin = p.screenFrame.topLeft() + CanvasNodeCard::collapsedEditorOrigin() * zoom;
        const int width = int(std::lround(CanvasNodeCard::collapsedEditorWidth() * zoom));
        // Inside the tile: the field gives up height to the buttons.
        editor->fitHeight(int(std::floor(CanvasNodeCard::collapsedEditorHeight() * zoom)));
        const QRect frame(QPoint(int(std::lround(origin.x())), int(std::lround(origin.y()))),
                          QSize(width, editor->sizeHint().height()));
        if (editor->geometry() != frame)
            editor->setGeometry(frame);
        if (!editor->isVisible()) {
            editor->show();
            // Under the other controls that the canvas lays over its surface.
            editor->lower();
        }
        if (hadFocus) {
            // Typing goes on where it was, in the editor made for the new zoom.
            editor->field()->setFocus();
            editor->field()->moveCursor(QTextCursor::End);
        }
    }
}

} // namespace tovan
