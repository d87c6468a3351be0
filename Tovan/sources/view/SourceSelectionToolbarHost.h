#pragma once

#include "contracts/sources/SourceAnnotation.h"
#include "sources/model/SourceReaderSelection.h"

#include <QObject>
#include <QPointF>

#include <functional>
#include <optional>

class QWidget;

namespace tovan {

class SourceSelectionToolbar;

// What the host does with a held passage; an empty closure does nothing. Without
// `explainSelection` the toolbar has no Explain button; while a question is being drafted the
// question button adds to it.
struct SourceSelectionActions {
    bool hasActiveQuestionDraft = false;
    std::function<void(const SourceReaderSelection&, SourceAnnotationColor)> saveHighlight;
    std::function<void(const SourceReaderSelection&)> askQuestion;
    std::function<void(const SourceReaderSelection&)> explainSelection;
    std::function<void(const SourceReaderSelection&)> addToQuestion;
};

// The selection toolbar of a document reader: the passage the reader holds, its anchor in the
// reader's coordinates, and the bar floating there, wholly inside the reader, exactly while a
// passage is held. Each action runs the host's closure as the reader holds it at the click, then
// lets the passage go and calls the reader's after-action closure (the PDF reader drops its text
// selection there, which would tint the new mark); the same passage reported again while it stands
// (the text redrawn with the new highlight) does not bring the bar back.
// Both readers host the bar through this one piece.
class SourceSelectionToolbarHost : public QObject {
public:
    // `actions` belongs to `reader`, which keeps it current; the bar becomes its child.
    SourceSelectionToolbarHost(QWidget* reader, const SourceSelectionActions* actions);

    // A selection report: the anchor is always taken, the passage only where highlighting is on.
    void report(const std::optional<SourceReaderSelection>& selection, QPointF point, bool allowsHighlighting);
    void setSelection(std::optional<SourceReaderSelection> selection);
    // The bar again from the current actions (a draft opened or closed), or away without a passage.
    void refresh();
    // After the reader's size changed.
    void place();
    // Runs after every action, once the passage is let go.
    void setAfterAction(std::function<void()> afterAction) { m_afterAction = std::move(afterAction); }

    const std::optional<SourceReaderSelection>& selection() const { return m_selection; }
    QPointF selectionPoint() const { return m_point; }
    // Shown exactly while a passage is held (it may still be fading out after that).
    bool isShown() const;
    SourceSelectionToolbar* toolbar() const { return m_toolbar; }

private:
    // After an action: the passage goes, and stays gone while the reader reports it unchanged.
    void letGo();

    QWidget* m_reader = nullptr;
    const SourceSelectionActions* m_actions = nullptr;
    SourceSelectionToolbar* m_toolbar = nullptr;
    std::optional<SourceReaderSelection> m_selection;
    std::optional<SourceReaderSelection> m_actedOn;
    QPointF m_point;
    std::function<void()> m_afterAction;
};

} // namespace tovan
