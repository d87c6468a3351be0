#pragma once

#include "canvas/view/question/QuestionExpandedContent.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QTimer>
#include <QUuid>

#include <optional>

class QWidget;

namespace tovan {

class CanvasCardActions;
class CanvasCardStateStore;
class CanvasNodeCard;
class NotebookCanvasModel;

// The inside of the one opened card: a real widget tree laid over the card's frame on the canvas
// surface (never a widget per card inside the scene). The canvas tells it where the card stands on
// screen after every change of the viewport, the layout or the opened question; the tree is sized
// to that frame at the canvas zoom and fed from the model (question, sources, gap, citations,
// follow-ups, streamed text, errors), with the card's own state kept in the canvas's store. While
// the viewport glides the card draws its own frame and the tree waits.
class CanvasExpandedCardOverlay final : public QObject {
    Q_OBJECT
public:
    // `surface` is the canvas's viewport widget; all references outlive this object.
    CanvasExpandedCardOverlay(NotebookCanvasModel& model, CanvasCardStateStore& states, CanvasCardActions& actions,
                              QWidget* surface);
    ~CanvasExpandedCardOverlay() override;

    struct Placement {
        QUuid questionID;
        CanvasNodeCard* card = nullptr;
        QRectF screenFrame;   // the card's frame in surface points
        double zoom = 1;      // the canvas zoom
        bool settled = true;  // false while the viewport moves
    };
    // Shows the tree over `placement`, or takes it away when there is none.
    void place(const std::optional<Placement>& placement);

    QuestionExpandedContent* content() const { return m_content; }
    std::optional<QUuid> questionID() const { return m_questionID; }

    // The values the model holds for a question at a zoom; none when the question is gone.
    static std::optional<QuestionCardValues> valuesFor(const NotebookCanvasModel& model, const QUuid& questionID,
                                                       double zoom);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshValues();
    void refreshValuesFor(const QUuid& questionID);
    void streamedTextChanged(const QUuid& questionID);
    void stateChanged(const QUuid& questionID);
    void dropContent();

    NotebookCanvasModel& m_model;
    CanvasCardStateStore& m_states;
    CanvasCardActions& m_actions;
    QPointer<QWidget> m_surface;
    QPointer<QuestionExpandedContent> m_content;
    QPointer<CanvasNodeCard> m_card;
    std::optional<QUuid> m_questionID;
    double m_zoom = 1;
    // The streamed text is taken at most once a frame, however many pieces arrive in it.
    QTimer m_streamedTextTimer;
    QElapsedTimer m_sinceStreamedText;
};

} // namespace tovan
