#pragma once

#include "assessments/model/SavedAssessmentPresentation.h"
#include "contracts/assessments/WorkspaceQuizSnapshot.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <optional>

namespace tovan {

class HoverProgress;
class WorkspaceQuizzesModel;

// One saved assessment of the panel, drawn by the list that holds it as a single surface: icon,
// title with its kind badge, the details line, the status column, "Results" for a finished practice
// test, and the primary capsule. A click anywhere but "Results" opens the assessment (clearing the
// deep-link mark first); "Results" opens the latest result and keeps the mark. Only hover is kept
// here. Geometry is in the row's own coordinates, (0, 0) at its top-leading corner.
class SavedAssessmentRow : public QObject {
    Q_OBJECT
public:
    static constexpr int kMinimumHeight = 78;
    static constexpr double kRadius = 13;
    static constexpr int kPadding = 18;
    static constexpr int kSpacing = 14;
    static constexpr int kIconBox = 42;
    static constexpr int kActionMinimumWidth = 102;
    static constexpr int kActionHeight = 38;
    static constexpr int kActionInset = 15;
    static constexpr int kStatusMinimumWidth = 88;
    static constexpr double kArrowShift = 2;
    static constexpr double kHoveredActionFill = 0.86;

    // `canvas` is the widget the row is drawn on; it repaints as the hover eases. `owner` keeps the row.
    SavedAssessmentRow(WorkspaceQuizzesModel* model, SavedAssessment assessment, QWidget* canvas, QObject* owner);

    const SavedAssessment& assessment() const { return m_assessment; }
    // The same assessment (same id) as the snapshot has it now.
    void setAssessment(SavedAssessment assessment);

    bool isHovered() const;
    bool isActionHovered() const;
    // The pointer over the row, and over its primary capsule.
    void setHovered(bool hovered);
    void setActionHovered(bool hovered);

    savedAssessments::RowSurface surface() const;
    QRectF actionRect() const;
    // Only for an assessment with a finished attempt.
    std::optional<QRectF> resultsRect() const;
    // As drawn now: the arrow's shift and the capsule's fill.
    double arrowOffset() const;
    QColor actionFill() const;
    QColor actionLabelColor() const;
    QColor accent() const;
    // The row's surface as drawn now: fill and border (width in the alpha-free pen).
    QColor surfaceFill() const;
    QColor surfaceBorder() const;
    double surfaceBorderWidth() const;
    QString detailsText() const;
    // Why opening this row last failed, shown on it in place of its details (red, at most two
    // lines) until the next open; none while it has not failed.
    const std::optional<QString>& failure() const { return m_failure; }
    void setFailure(std::optional<QString> text);
    QStringList failureLines() const;
    QColor failureColor() const;

    // What the row's open button and primary capsule do.
    void openAssessment();
    void openLatestResult();

    // The row's label for assistive technology: the action and the title.
    QString accessibleName() const;
    int width() const { return int(m_size.width()); }
    int height() const { return int(m_size.height()); }
    QRectF rect() const { return QRectF(QPointF(0, 0), m_size); }
    void setSize(QSizeF size) { m_size = size; }

    // Paints the row with its top-leading corner at the painter's origin.
    void paint(QPainter& painter) const;

private:
    struct Geometry {
        QRectF icon;
        QRectF text;
        QRectF status;
        std::optional<QRectF> results;
        QRectF action;
    };
    Geometry geometry() const;
    double actionWidth() const;
    double resultsWidth() const;

    QPointer<WorkspaceQuizzesModel> m_model;
    SavedAssessment m_assessment;
    QWidget* m_canvas;
    HoverProgress* ease(HoverProgress*& slot);

    HoverProgress* m_hover = nullptr;
    HoverProgress* m_actionHover = nullptr;
    QSizeF m_size{600, kMinimumHeight};
    mutable std::optional<QString> m_details;
    std::optional<QString> m_failure;
};

} // namespace tovan
