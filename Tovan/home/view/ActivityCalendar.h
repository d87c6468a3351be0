#pragma once

#include "home/model/ActivityCalendarLayout.h"
#include "home/view/HomeDashboardSections.h"

#include <optional>

class QVariantAnimation;

namespace tovan {

// The floating description of one day, with its shadow around it; it never takes the pointer. It
// comes and goes with a fade and a 4-pt shift and moves to another day over an ease-out of 0.14 s;
// at once under reduce motion.
class ActivityTooltip : public QWidget {
    Q_OBJECT
public:
    explicit ActivityTooltip(QWidget* parent = nullptr);
    void setText(const QString& text, int maxWidth);
    QString text() const { return m_text; }
    // Shows the bubble with its top-left corner at `bubbleTopLeft` of the parent, or lets it go.
    void present(QPointF bubbleTopLeft);
    void dismiss();
    bool isPresented() const { return m_presented; }
    // The bubble in this widget; the rest is room for the shadow.
    QRectF bubble() const;
    // As drawn now: 0 … 1, and the bubble's top-left corner in the parent.
    double opacity() const { return m_opacity; }
    QPointF bubbleTopLeft() const;

    static constexpr int shadowMargin = 10;
    static constexpr double shift = 4;
    static constexpr int milliseconds = 140;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void moveTo(QPointF bubbleTopLeft, double opacity);
    void animateTo(QPointF bubbleTopLeft, double opacity);

    QString m_text;
    QString m_shown;
    bool m_presented = false;
    double m_opacity = 0;
    QPointF m_position;
    QPointF m_fromPosition;
    double m_fromOpacity = 0;
    QPointF m_toPosition;
    double m_toOpacity = 0;
    QVariantAnimation* m_motion;
};

// "Less", four swatches, "More".
class HeatmapLegend : public QWidget {
    Q_OBJECT
public:
    explicit HeatmapLegend(QWidget* parent = nullptr);
    void setCellSize(double cellSize);
    double swatchSize() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_cellSize = 11;
};

// The month strip, weekday labels and day cells, with the hovered (else focused) day's tooltip.
class ActivityGrid : public QWidget {
    Q_OBJECT
public:
    ActivityGrid(QList<ActivityDay> days, QWidget* parent = nullptr);

    const QList<ActivityDay>& days() const { return m_days; }
    activityCalendar::GridMetrics metrics() const;
    // The grid's top-left corner in this widget.
    QPointF gridOrigin() const;
    const std::optional<QString>& hoveredDayID() const { return m_hovered; }
    const std::optional<QString>& focusedDayID() const { return m_focused; }
    ActivityTooltip* tooltip() const { return m_tooltip; }
    // The centre of a day's cell, for pointers and tests; none for an unknown day.
    std::optional<QPointF> cellCentre(int dayIndex) const;
    // A day's cell in this widget (an empty rectangle for an unknown day), and the day a screen reader
    // hears for it: the same text as its tooltip.
    QRectF cellRect(int dayIndex) const;
    QString dayDescription(int dayIndex) const;
    // The month labels as drawn at the present width, none running into another.
    QList<activityCalendar::PlacedMonthMarker> shownMonthMarkers() const;
    void setFocusedDay(const std::optional<QString>& id);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    void metricsChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    activityCalendar::GridMetrics metricsFor(double width) const;
    std::optional<int> cellAt(const QPointF& point) const;
    void setHovered(const std::optional<QString>& id);
    void updateTooltip();
    void announceFocusedDay();

    QList<ActivityDay> m_days;
    QList<int> m_cells;
    QList<activityCalendar::MonthMarker> m_markers;
    std::optional<QString> m_hovered;
    std::optional<QString> m_focused;
    ActivityTooltip* m_tooltip;
};

// The activity section: the totals headline with the legend, the grid, and the insight line.
class ActivityCalendar : public DashboardCardSurface {
    Q_OBJECT
public:
    ActivityCalendar(QList<ActivityDay> days, qint64 total, qint64 weekly, const QString& insightText,
                     QWidget* parent = nullptr);
    ActivityGrid* grid() const { return m_grid; }
    QString headline() const;

private:
    QLabel* m_headline;
    ActivityGrid* m_grid;
    HeatmapLegend* m_legend;
};

} // namespace tovan
