/*
 * Draws token counts per day as a row of bars. UsageTrend finds the largest count first and hands
 * it to each column, so the bars share one scale and can be compared. A column turns its day into
 * texts, a bar height and an opacity once, in its constructor, and paintEvent only places these
 * results.
 */
#include "settings/view/UsageTrend.h"

#include "settings/model/UsageFormats.h"
#include "settings/view/SettingsPalette.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/TovanFonts.h"

#include <QHBoxLayout>
#include <QPainter>

#include <algorithm>

namespace tovan {

namespace {
constexpr double columnSpacing = 6;
} // namespace

// The day itself is not kept, so different figures need a new column.
UsageTrendColumn::UsageTrendColumn(const AccountUsageEnvelope::Daily& day, qint64 maxTokens, QWidget* parent)
    : QWidget(parent),
      m_tokens(usageFormats::compactNumber(day.totalTokens)),
      m_weekday(usageTrend::dayLabel(day.date)),
      m_barHeight(usageTrend::barHeight(day.totalTokens, maxTokens)),
      m_barOpacity(usageTrend::barOpacity(day.totalTokens, maxTokens))
{
    setFont(TovanFonts::font(TextStyle::caption2));
    setAccessibleName(usageTrend::accessibleName(day));
    setAccessibleDescription(usageTrend::accessibleValue(day));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // A column may shrink to almost nothing, so many days still fit a narrow row; paintEvent
    // elides the texts and narrows the bar to match.
    setMinimumWidth(1);
}

void UsageTrendColumn::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFontMetricsF metrics(font());
    const double line = metrics.height();
    const QColor secondary = SettingsColor::semantic(SemanticColor::secondaryLabel).resolve(this);
    // Bottom up: the weekday, the bar, the count.
    double bottom = height();
    p.setPen(secondary);
    // Each part is placed from the top of the one below it. With a height of 112, a line of 13 and
    // a bar of 50, the weekday takes 99 to 112, the bar 43 to 93 and the count 24 to 37.
    const QRectF weekday(0, bottom - line, width(), line);
    p.drawText(weekday, Qt::AlignHCenter | Qt::AlignVCenter, metrics.elidedText(m_weekday, Qt::ElideRight, width()));
    bottom = weekday.top() - columnSpacing;
    // A column narrower than the maximum gets a bar of its full width; one 40 wide centres a 26
    // wide bar from 7 to 33.
    const double barWidth = std::min<double>(maximumBarWidth, width());
    const QRectF bar((width() - barWidth) / 2, bottom - m_barHeight, barWidth, m_barHeight);
    QColor fill = SettingsPalette::accent().resolve(this);
    fill.setAlphaF(m_barOpacity);
    p.fillPath(kit::continuousRoundedRect(bar, 4), fill);
    bottom = bar.top() - columnSpacing;
    p.setPen(secondary);
    p.drawText(QRectF(0, bottom - line, width(), line), Qt::AlignHCenter | Qt::AlignVCenter,
               metrics.elidedText(m_tokens, Qt::ElideRight, width()));
}

UsageTrend::UsageTrend(const QList<AccountUsageEnvelope::Daily>& days, QWidget* parent)
    : QWidget(parent), m_maxTokens(usageTrend::maxTokens(days))
{
    setFixedHeight(int(usageTrend::chartHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    for (const auto& day : days) {
        auto* column = new UsageTrendColumn(day, m_maxTokens, this);
        m_columns.append(column);
        // Equal stretch gives the columns equal widths whatever their texts. An empty list leaves
        // a blank widget of the same height.
        row->addWidget(column, 1);
    }
}

} // namespace tovan
