#pragma once

#include "contracts/account/AccountUsageEnvelope.h"

#include <QList>
#include <QWidget>

namespace tovan {

// One day of the trend: the compact token count, the bar and the weekday, bottom-aligned.
class UsageTrendColumn : public QWidget {
    Q_OBJECT
public:
    UsageTrendColumn(const AccountUsageEnvelope::Daily& day, qint64 maxTokens, QWidget* parent = nullptr);
    const QString& tokensText() const { return m_tokens; }
    const QString& weekdayText() const { return m_weekday; }
    double barHeight() const { return m_barHeight; }
    double barOpacity() const { return m_barOpacity; }
    static constexpr double maximumBarWidth = 26;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_tokens;
    QString m_weekday;
    double m_barHeight;
    double m_barOpacity;
};

// The last days' tokens as bars, in the order given, 112 high with its content at the bottom.
class UsageTrend : public QWidget {
    Q_OBJECT
public:
    explicit UsageTrend(const QList<AccountUsageEnvelope::Daily>& days, QWidget* parent = nullptr);
    QList<UsageTrendColumn*> columns() const { return m_columns; }
    qint64 maxTokens() const { return m_maxTokens; }

private:
    QList<UsageTrendColumn*> m_columns;
    qint64 m_maxTokens;
};

} // namespace tovan
