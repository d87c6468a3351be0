#pragma once

#include "home/model/ActivityCalendarLayout.h"
#include "home/view/HomeDashboardSections.h"

#include <optional>

namespace tovan {

// The floating description of one day; it never takes the pointer.
class ActivityTooltip : public QWidget {
    Q_OBJECT
public:
    explicit ActivityTooltip(QWidget* parent = nullptr);
    void setText(const QString& text, int maxWidth);
    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QString m_shown;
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
    // Moves the keyboard's day; with the grid focused, assistive technology hears the new day.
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
    void applyFocusedDay(const std::optional<QString>& id, bool announce);
    void announceFocusedDay();
    void updateTooltip();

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
