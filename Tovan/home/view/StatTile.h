#pragma once

#include "home/model/HomeDashboardLayout.h"
#include "home/view/HomeDashboardSections.h"

namespace tovan {

// The small bar chart of a tile's series.
class SparkBars : public QWidget {
    Q_OBJECT
public:
    SparkBars(QList<qint64> values, SemanticColor tint, QWidget* parent = nullptr);
    const QList<qint64>& values() const { return m_values; }
    QSize sizeHint() const override { return {120, 25}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<qint64> m_values;
    SemanticColor m_tint;
};

// One statistic: the label, the total with what was added this week, and its spark bars.
class StatTile : public DashboardCardSurface {
    Q_OBJECT
public:
    explicit StatTile(const homeDashboard::StatTileValues& values, QWidget* parent = nullptr);
    QString weeklyText() const;

private:
    QLabel* m_weekly;
};

SemanticColor statTint(homeDashboard::StatTileValues::Tint tint);

} // namespace tovan
