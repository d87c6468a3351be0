#pragma once

#include "contracts/canvas/CanvasQuestion.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QLineEdit;

namespace tovan {

class CanvasSearchResultList;
class NotebookCanvasModel;

// The question search that hangs under the canvas toolbar: the "Search questions" field, bound both
// ways to the model's search text, and for a non-blank text the matching questions or an empty state.
// Choosing a result asks the owner to close the panel, empties the search text and focuses the
// question on the canvas.
//
// The widget is the panel itself, 304 points wide, and sets its own height from its content. Its
// shadow is drawn by a sibling in the parent widget, reaching `shadowMargin` beyond the panel and
// passing the pointer through. The model may go first; the panel then shows nothing and does nothing.
class CanvasSearchPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = 304;
    static constexpr int fieldHeight = 40;
    static constexpr int emptyStateHeight = 42;
    static constexpr int cornerRadius = 13;
    static constexpr int shadowMargin = 36;

    explicit CanvasSearchPanel(NotebookCanvasModel& model, QWidget* parent = nullptr);
    ~CanvasSearchPanel() override;

    // Gives the search field the keyboard focus.
    void focusField();
    bool isFieldFocused() const;
    // Nothing when the model no longer holds the question; else closes the search (field focus,
    // closeRequested), empties the search text and focuses the question.
    void openCanvasSearchResult(const CanvasQuestion& question);

    std::optional<QUuid> hoveredCanvasSearchResultID() const;

    QLineEdit* searchField() const { return m_field; }
    QAbstractButton* clearButton() const { return m_clear; }
    CanvasSearchResultList* resultList() const { return m_list; }
    // What shows under the field: the separator, then the results or the empty state.
    bool showsSeparator() const;
    bool showsResults() const;
    std::optional<QString> emptyStateText() const;

Q_SIGNALS:
    // The owner hides the panel (never deletes it from inside this signal).
    void closeRequested();
    void fieldFocusChanged(bool focused);
    // The panel changed its own size.
    void contentChanged();

public:
    // The sibling that draws the shadow: shown exactly while the panel itself is.
    QWidget* shadowWidget() const;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    class Shadow;
    class EmptyState;

    void syncField();
    void refresh();
    void scheduleRefresh();
    void submit();
    void syncShadow();
    QPainterPath outline(const QWidget* widget) const;

    QPointer<NotebookCanvasModel> m_model;
    QLineEdit* m_field = nullptr;
    QAbstractButton* m_clear = nullptr;
    QWidget* m_separator = nullptr;
    CanvasSearchResultList* m_list = nullptr;
    EmptyState* m_empty = nullptr;
    QPointer<Shadow> m_shadow;
    bool m_refreshQueued = false;
    bool m_syncingShadow = false;
};

} // namespace tovan
