#pragma once

#include "canvas/view/thread/QuestionThreadPanel.h"
#include "contracts/canvas/CanvasQuestion.h"
#include "ui-kit/ContentUnavailableView.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace tovan {

class ContinuousClock;
class NotebookCanvasModel;

// The right-hand pane of both splits: the selected question read in full when it belongs to the
// pane's thread, else an empty state that says how to begin; the composer floats over its bottom,
// and the thread scrolls in the room above the composer's card.
// It keeps nothing of its own and follows the model, redrawing once per turn of the event loop
// (and only while shown) however many of the model's properties changed.
class CanvasThreadPane : public QWidget {
    Q_OBJECT
public:
    using Thread = std::function<QList<CanvasQuestion>()>;

    CanvasThreadPane(NotebookCanvasModel& model, QString emptyTitle, QString emptyMessage, ContinuousClock& clock,
                     QWidget* parent = nullptr);

    // The questions of the pane's thread, read again on every redraw.
    void setThread(Thread thread);
    // Redraws now (the model's changes redraw on their own a moment later).
    void refresh();

    // What the panel gets for one question, and the actions it is handed.
    static QuestionThreadValues threadValues(const NotebookCanvasModel& model, const CanvasQuestion& question);
    static QuestionThreadCallbacks threadCallbacks(NotebookCanvasModel& model, const QUuid& questionID);
    // A child chosen in the panel: selected, and the composer's parent as a follow-up.
    static void selectThreadChild(NotebookCanvasModel& model, const QUuid& childID);

    // The composer, laid over the whole pane (it draws only its card at the bottom).
    void hostComposer(QWidget* composer);
    QWidget* hostedComposer() const { return m_composer; }
    // Where the thread is laid out: the pane above the hosted composer's card.
    QRect threadArea() const;
    static constexpr int threadGapAboveComposer = 12;
    static constexpr int threadBottomPadding = 25;

    const QString& emptyTitle() const { return m_emptyTitle; }
    const QString& emptyMessage() const { return m_emptyMessage; }
    static QString emptySymbol() { return QStringLiteral("text.bubble"); }
    // What is shown: the panel, or the empty state (one of them is null).
    QuestionThreadPanel* panel() const { return m_panel; }
    ContentUnavailableView* emptyState() const { return m_empty; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void scheduleRefresh();
    void showPanel(const CanvasQuestion& question);
    void showEmptyState();
    void dropContent();
    void placeChildren();

    NotebookCanvasModel& m_model;
    QString m_emptyTitle;
    QString m_emptyMessage;
    ContinuousClock& m_clock;
    Thread m_thread;
    bool m_refreshPending = false;
    QPointer<QuestionThreadPanel> m_panel;
    QPointer<ContentUnavailableView> m_empty;
    QWidget* m_emptyHolder = nullptr;
    QPointer<QWidget> m_composer;
};

} // namespace tovan
