/*
 * Turns the width given to the home screen, and the dashboard's figures and dates, into the sizes,
 * captions and rectangles to draw. The functions keep no state, so they can be called in any
 * order, but some take the result of another. contentWidth subtracts the inset of pageInset, and
 * statColumns and cardsSideBySide judge that reduced width. Spark values pass from sparkScale
 * through sparkBars to sparkBarRects.
 */
#include "home/model/HomeDashboardLayout.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace tovan::homeDashboard {

double pageInset(double width)
{
    if (width >= 1600)
        return 48;
    if (width >= 1100)
        return 36;
    return 32;
}

double contentWidth(double width)
{
    // The content narrows slightly as the width crosses a step: 1099 leaves 1099 − 64 = 1035, and
    // 1100 leaves 1100 − 72 = 1028.
    return width - 2 * pageInset(width);
}

int statColumns(double contentWidth)
{
    if (contentWidth >= 900)
        return 5;
    if (contentWidth >= 520)
        return 2;
    return 1;
}

bool cardsSideBySide(double contentWidth)
{
    return contentWidth >= 760;
}

qint64 roundHalfAway(double value)
{
    return static_cast<qint64>(std::round(value)); // std::round rounds halves away from zero
}

QString homeAgeText(const QDateTime& date, const QDateTime& now)
{
    // A date later than `now` counts as zero seconds, so it reads "1m ago".
    const double seconds = std::max(static_cast<double>(date.msecsTo(now)) / 1000.0, 0.0);
    // Within the day a count of days would say "1d ago" of a question asked a minute ago.
    if (seconds < 3600)
        return QString::number(std::max<qint64>(qint64(seconds / 60), 1)) + QStringLiteral("m ago");
    if (seconds < 86400)
        return QString::number(qint64(seconds / 3600)) + QStringLiteral("h ago");
    // Days are rounded, while minutes and hours are cut off: 36 hours is 1.5 days and reads "2d
    // ago", but 119 minutes reads "1h ago".
    const qint64 days = std::max<qint64>(roundHalfAway(seconds / 86400.0), 1);
    if (days < 7)
        return QString::number(days) + QStringLiteral("d ago");
    // Weeks and months are taken from the rounded days: 10 days read "1w ago", 11 days "2w ago",
    // and 60 days start the months at "2mo ago".
    if (days < 60)
        return QString::number(roundHalfAway(static_cast<double>(days) / 7.0)) + QStringLiteral("w ago");
    return QString::number(roundHalfAway(static_cast<double>(days) / 30.0)) + QStringLiteral("mo ago");
}

qint64 openQuestionCount(const HomeDashboard& dashboard)
{
    return std::count_if(dashboard.questions.begin(), dashboard.questions.end(),
                         [](const HomeQuestion& q) { return q.status == QLatin1String("open"); });
}

std::optional<QString> todaysFocus(const HomeDashboard& dashboard)
{
    if (dashboard.workspaces.isEmpty())
        return std::nullopt;
    // first() needs a non-empty list, so the check above has to stay ahead of it.
    const auto& focus = dashboard.workspaces.first().focus;
    if (!focus || focus->isEmpty())
        return std::nullopt;
    return focus;
}

QString savedForLaterCountLine(const QList<SavedLaterItem>& items)
{
    const auto done = std::count_if(items.begin(), items.end(), [](const SavedLaterItem& i) { return i.done; });
    const qint64 of = items.isEmpty() ? 4 : items.size();
    return QString::number(done) + QStringLiteral(" of ") + QString::number(of) + QStringLiteral(" revisited this week");
}

QList<StatTileValues> statTiles(const HomeStats& s)
{
    using T = StatTileValues::Tint;
    // Rows are filled by position in the member order of StatTileValues. The total and the weekly
    // figure have the same type, so swapping them would still compile.
    return {
        {QStringLiteral("Workspaces"), QStringLiteral("folder"), s.workspaces, s.workspacesThisWeek, s.workspaceSpark, T::green},
        {QStringLiteral("Questions"), QStringLiteral("message"), s.questions, s.questionsThisWeek, s.questionSpark, T::blue},
        {QStringLiteral("Flashcards"), QStringLiteral("rectangle.stack"), s.flashcards, s.flashcardsThisWeek, s.flashcardSpark,
         T::purple},
        {QStringLiteral("Tangents"), QStringLiteral("arrow.triangle.branch"), s.tangents, s.tangentsThisWeek, s.tangentSpark,
         T::red},
        {QStringLiteral("Sources"), QStringLiteral("book"), s.sources, s.sourcesThisWeek, s.sourceSpark, T::teal},
    };
}

QString weeklyText(qint64 weekly)
{
    return u'+' + QString::number(weekly) + QStringLiteral(" this week");
}

QString statTileAccessibleName(const StatTileValues& tile)
{
    return tile.label + QStringLiteral(", ") + QString::number(tile.value) + QStringLiteral(", plus ")
        + QString::number(tile.weekly) + QStringLiteral(" this week");
}

double sparkScale(const QList<qint64>& values)
{
    const qint64 largest = values.isEmpty() ? 0 : *std::max_element(values.begin(), values.end());
    // At least 1, so that sparkBars does not divide by zero for a list that is empty or all zeros.
    return largest > 1 ? static_cast<double>(largest) : 1.0;
}

QList<SparkBar> sparkBars(const QList<qint64>& values, double height)
{
    const double scale = sparkScale(values);
    QList<SparkBar> bars;
    bars.reserve(values.size());
    for (qint64 v : values) {
        // With height 40 and values 0, 1 and 10 the scale is 10: the bars are 5, 8 (raised from 4)
        // and 40 high.
        if (v == 0)
            bars.append({5, true});
        else
            bars.append({std::max(height * static_cast<double>(v) / scale, 8.0), false});
    }
    return bars;
}

QList<QRectF> sparkBarRects(const QList<qint64>& values, const QSizeF& size)
{
    const QList<SparkBar> bars = sparkBars(values, size.height());
    QList<QRectF> rects;
    if (bars.isEmpty())
        return rects;
    const auto n = static_cast<double>(bars.size());
    // Five bars in a width of 100 share 100 − 4 × 4 = 84, so each is 16.8 wide. Gaps wider than
    // the area give width 0.
    const double width = std::max((size.width() - kSparkGap * (n - 1)) / n, 0.0);
    double tallest = 0;
    for (const auto& b : bars)
        tallest = std::max(tallest, b.height);
    for (qsizetype i = 0; i < bars.size(); ++i) {
        const double x = static_cast<double>(i) * (width + kSparkGap);
        // Bars 5, 8 and 40 high start at y 35, 32 and 0, so all of them end at 40.
        rects.append(QRectF(x, tallest - bars[i].height, width, bars[i].height));
    }
    return rects;
}

QList<QRectF> equalColumns(const QRectF& bounds, int count, double spacing)
{
    QList<QRectF> out;
    if (count <= 0)
        return out;
    // Two columns in 300 with spacing 12 are 144 wide, and the second starts 156 right of the
    // first.
    const double column = std::max((bounds.width() - spacing * (count - 1)) / count, 0.0);
    for (int i = 0; i < count; ++i)
        out.append(QRectF(bounds.left() + i * (column + spacing), bounds.top(), column, bounds.height()));
    return out;
}

} // namespace tovan::homeDashboard
