#pragma once

#include "contracts/assessments/QuizGradedRecords.h"

#include <QList>
#include <QLocale>
#include <QPointF>
#include <QSizeF>
#include <QUuid>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QLabel;
class QScrollArea;

namespace tovan {

class QuizScoreHistoryChart;

// The "Past scores" card: every completed attempt of one assessment, in the order given, as a point
// on a hand-drawn 0–100 line chart and as a chip in a strip below it that scrolls sideways. The
// attempt on screen is marked in red. A click on a point or a chip hands its entry to `select`,
// the current entry included. An empty history shows nothing at all.
class QuizScoreHistoryView : public QWidget {
    Q_OBJECT
public:
    using Select = std::function<void(const QuizAttemptHistoryEntry&)>;
    static constexpr int kChartHeight = 132;
    static constexpr int kChipWidth = 112;
    static constexpr int kChipHeight = 68;

    QuizScoreHistoryView(QList<QuizAttemptHistoryEntry> history, QUuid currentAttemptID, Select select,
                         QWidget* parent = nullptr);

    // One point per entry in a chart of `size`: the plot is inset 28 left, 12 right and 14 above and
    // below (collapsing to a line or a point in a tiny chart), scores are clamped to 0…100, and the
    // entries spread evenly from the plot's left edge to its right (a single one at the left).
    static QList<QPointF> chartPoints(const QList<QuizAttemptHistoryEntry>& history, QSizeF size);
    // The height of a score in a chart of height `height`.
    static double scoreY(double score, double height);
    // "Focused retake" for a retake of the missed items, "Full test" otherwise.
    static QString kindText(const QuizAttemptHistoryEntry& entry);
    // "Focused retake: 3 of 5 supported".
    static QString pointToolTip(const QuizAttemptHistoryEntry& entry);
    // "1 attempt", "4 attempts".
    static QString countText(qsizetype count);
    // The abbreviated date without a time, in the locale's own form ("Dec 17, 2026" in US English).
    static QString dateText(const QDateTime& completedAt, const QLocale& locale = QLocale());

    const QList<QuizAttemptHistoryEntry>& history() const { return m_history; }
    const QUuid& currentAttemptID() const { return m_currentAttemptID; }
    QuizScoreHistoryChart* chart() const { return m_chart; }
    QList<QAbstractButton*> chips() const { return m_chips; }
    QScrollArea* strip() const { return m_strip; }
    QLabel* countLabel() const { return m_count; }

private:
    QList<QuizAttemptHistoryEntry> m_history;
    QUuid m_currentAttemptID;
    Select m_select;
    QuizScoreHistoryChart* m_chart = nullptr;
    QList<QAbstractButton*> m_chips;
    QScrollArea* m_strip = nullptr;
    QLabel* m_count = nullptr;
};

// The chart of the card: grid, red line and one point button per entry, laid out for its own size.
class QuizScoreHistoryChart : public QWidget {
    Q_OBJECT
public:
    QuizScoreHistoryChart(QList<QuizAttemptHistoryEntry> history, QUuid currentAttemptID,
                          QuizScoreHistoryView::Select select, QWidget* parent = nullptr);

    QList<QAbstractButton*> points() const { return m_points; }
    QList<QPointF> currentPoints() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placePoints();

    QList<QuizAttemptHistoryEntry> m_history;
    QList<QAbstractButton*> m_points;
};

} // namespace tovan
