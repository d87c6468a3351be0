#pragma once

#include "assessments/model/SavedAssessmentPresentation.h"

#include <QAbstractButton>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QUuid>
#include <QWidget>

class QVBoxLayout;

namespace tovan {

class QuizCard;
class QuizLabel;
class SavedAssessmentRow;
class WorkspaceQuizzesModel;

// One filter chip: its title and the count of its own kind, on a capsule filled in the label colour
// while chosen.
class SavedAssessmentFilterChip : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kHeight = 34;
    static constexpr int kInset = 13;

    SavedAssessmentFilterChip(SavedAssessmentFilter filter, QWidget* parent = nullptr);

    SavedAssessmentFilter filter() const { return m_filter; }
    qint64 count() const { return m_count; }
    void setCount(qint64 count);
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    QColor fill() const;
    QColor titleColor() const;
    QColor countColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    // A click chooses the chip; it never unchooses it.
    void nextCheckState() override {}

private:
    SavedAssessmentFilter m_filter;
    qint64 m_count = 0;
    bool m_selected = false;
};

// The rows of the panel, drawn by one widget: only the rows in view are painted, so a long list costs
// what a screenful does. Hover and clicks go to the row under the pointer.
//
// By keyboard: Tab enters the list on its current row; Up, Down, Home and End move it, Right and Left
// move between the row and its "Results" (when it has one), Return or Space does what a click there
// does. The current part shows the focus ring. Each row is an accessible button of the list, named
// as its open button is, with its details and status as description.
class SavedAssessmentList : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSpacing = 10;

    explicit SavedAssessmentList(QWidget* parent = nullptr);
    void setRows(QList<SavedAssessmentRow*> rows);
    const QList<SavedAssessmentRow*>& rows() const { return m_rows; }
    // In this widget's coordinates.
    QRect rowGeometry(int index) const;
    int rowAt(double y) const;

    // The keyboard's row (-1 while the list is empty) and whether its "Results" is the current part.
    int currentIndex() const;
    bool isResultsCurrent() const { return m_resultsCurrent && currentIndex() >= 0; }
    void setCurrentIndex(int index, bool results = false);
    // Whether the focus ring is drawn now, and where (in this widget's coordinates).
    bool showsFocusRing() const { return m_ring && hasFocus() && currentIndex() >= 0; }
    QRectF focusRingRect() const;
    // Does what a click on the current part does.
    void activateCurrent();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void hoverAt(QPointF position);
    int totalHeight() const;
    void revealCurrent();
    void announceCurrent();

    QList<SavedAssessmentRow*> m_rows;
    QPointer<SavedAssessmentRow> m_hovered;
    QPointer<SavedAssessmentRow> m_pressed;
    bool m_pressedResults = false;
    QPointer<SavedAssessmentRow> m_current;
    bool m_resultsCurrent = false;
    bool m_ring = false;
};

// The saved assessments of the tab: the filter chips with the note, then the rows in snapshot order
// (or the first-use or filter card), then the footnote. Rows are kept by id across snapshots, so a
// hovered row stays hovered; the filter is the panel's own and starts at All.
class SavedAssessmentsPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFirstUseHeight = 150;
    static constexpr int kFilterCardHeight = 120;

    explicit SavedAssessmentsPanel(WorkspaceQuizzesModel* model, QWidget* parent = nullptr);

    SavedAssessmentFilter filter() const { return m_filter; }
    void setFilter(SavedAssessmentFilter filter);

    QList<SavedAssessmentFilterChip*> chips() const { return m_chips; }
    SavedAssessmentFilterChip* chip(SavedAssessmentFilter filter) const;
    // The rows shown, in order.
    QList<SavedAssessmentRow*> rows() const { return m_rowOrder; }
    SavedAssessmentRow* row(const QUuid& id) const { return m_rows.value(id); }
    // The widget the rows are drawn on, and a row's place on it (empty for a row not shown).
    SavedAssessmentList* list() const { return m_list; }
    QRect rowGeometry(const QUuid& id) const;
    // The card shown instead of rows, or null.
    QuizCard* emptyCard() const;
    QString emptyText() const;
    QuizLabel* note() const { return m_note; }
    QuizLabel* footnote() const { return m_footnote; }

Q_SIGNALS:
    // The rows were rebuilt (a new snapshot or filter).
    void rowsChanged();

private:
    void refresh();
    void syncRows(const QList<SavedAssessment>& assessments);

    QPointer<WorkspaceQuizzesModel> m_model;
    SavedAssessmentFilter m_filter = SavedAssessmentFilter::all;
    QList<SavedAssessmentFilterChip*> m_chips;
    QuizLabel* m_note;
    QuizCard* m_card;
    QuizLabel* m_cardText;
    SavedAssessmentList* m_list;
    // Holds the rows: a plain object, so that adding and removing hundreds of rows sends no child
    // events to a widget.
    QObject* m_rowOwner;
    QuizLabel* m_footnote;
    QHash<QUuid, SavedAssessmentRow*> m_rows;
    QList<SavedAssessmentRow*> m_rowOrder;
};

} // namespace tovan
