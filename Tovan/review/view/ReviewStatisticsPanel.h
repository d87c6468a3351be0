#pragma once

#include "review/view/ReviewPanelSurface.h"

#include <QDate>
#include <QPointer>

#include <functional>

namespace tovan {

class WorkspaceReviewModel;

// This week's ratings, a bar per day with today's in the review green, and the retention, streak
// and card figures: in one row when the panel is wide enough, else in a column. Drawn in one pass.
class ReviewStatisticsPanel : public ReviewPanel {
    Q_OBJECT
public:
    explicit ReviewStatisticsPanel(WorkspaceReviewModel* model, QWidget* parent = nullptr);

    bool isWide() const;
    // The texts drawn, for tests.
    QString totalText() const;
    QStringList figureTexts() const;
    // The day counted as today; none: the current date, read again at every paint.
    void setTodayForTesting(std::function<QDate()> today) { m_today = std::move(today); }
    int todayIndex() const;
    // Bar rectangles of the last paint, Monday first.
    const QList<QRectF>& paintedBars() const { return m_paintedBars; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Figure {
        QString value;
        QString label;
    };
    QList<Figure> figures() const;
    bool wideAt(double width) const;
    double barsRowHeight() const;
    double figuresHeight() const;
    double totalColumnHeight() const;
    void paintBars(QPainter& painter, const QRectF& row, double barWidth, ColorScheme scheme);
    void paintFigures(QPainter& painter, const QPointF& topLeft, double height, ColorScheme scheme);
    void paintTotal(QPainter& painter, const QPointF& topLeft, ColorScheme scheme);

    QPointer<WorkspaceReviewModel> m_model;
    std::function<QDate()> m_today;
    QList<QRectF> m_paintedBars;
};

} // namespace tovan
