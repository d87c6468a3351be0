/*
 * Works out the activity calendar's geometry and wording without drawing anything. Days run down
 * columns of seven, Sunday first, so a cell index gives its column by division by 7 and its row by
 * the remainder. The blanks before the first day shift both the cells and the month markers, which
 * keeps the two aligned. GridMetrics carries the sizes from gridMetrics on to the cell and tooltip
 * positions. The functions hold no state, and they take the days in list order without sorting
 * them.
 */
#include "home/model/ActivityCalendarLayout.h"

#include "foundation/CountedNoun.h"
#include "foundation/LocaleDates.h"

#include <algorithm>
#include <cmath>

namespace tovan::activityCalendar {

std::optional<QDate> parseDate(const QString& date)
{
    QList<int> parts;
    for (const QString& part : date.split(u'-')) {
        bool ok = false;
        const int n = part.toInt(&ok);
        // Parts are counted after the skipping, and those past the third are ignored:
        // "2026-12-14-9" is still 14 December 2026.
        if (ok)
            parts.append(n);
    }
    if (parts.size() < 3)
        return std::nullopt;
    const QDate d(parts[0], parts[1], parts[2]);
    if (!d.isValid())
        return std::nullopt;
    return d;
}

int leadingBlanks(const QList<ActivityDay>& days)
{
    if (days.isEmpty())
        return 0;
    const auto d = parseDate(days.first().date);
    if (!d)
        return 0;
    // The remainder turns Sunday's 7 into 0 and leaves Monday to Saturday at 1 to 6, which is the
    // row of the first day.
    return d->dayOfWeek() % 7; // Qt counts Monday 1 … Sunday 7
}

QList<int> cells(const QList<ActivityDay>& days)
{
    QList<int> out(leadingBlanks(days), -1);
    for (int i = 0; i < days.size(); ++i)
        out.append(i);
    // With 3 blanks and 10 days the list has 13 entries, so one blank is added to reach 14. No
    // days give an empty list, as 0 is already a whole number of weeks.
    while (out.size() % 7 != 0)
        out.append(-1);
    return out;
}

QString windowText(const QList<ActivityDay>& days, const QLocale& locale)
{
    std::optional<QDate> first, last;
    for (const ActivityDay& day : days) {
        if (const auto date = parseDate(day.date)) {
            if (!first)
                first = date;
            // The last readable day in list order wins, not the latest date, so the days must come
            // in ascending order for the text to be right. Whenever `first` is set, so is `last`.
            last = date;
        }
    }
    if (!first)
        return {};
    if (first->year() == last->year())
        return QStringLiteral("in ") + QString::number(first->year());
    // Calendar dates: written at noon in UTC so that no zone moves them to another month.
    const auto month = [&locale](const QDate& date) {
        return formatDateSkeleton(QDateTime(date, QTime(12, 0), QTimeZone::utc()), QStringLiteral("yMMM"), locale,
                                  QTimeZone::utc());
    };
    return QStringLiteral("from ") + month(*first) + QStringLiteral(" to ") + month(*last);
}

QString headlineText(qint64 total, const QList<ActivityDay>& days, const QLocale& locale)
{
    const QString window = windowText(days, locale);
    const QString count = countedNoun(total, QStringLiteral("question"), QStringLiteral("questions"));
    return window.isEmpty() ? count : count + u' ' + window;
}

GridMetrics gridMetrics(int blanks, int dayCount, double width)
{
    GridMetrics m;
    // Dividing by 7.0 keeps the fraction for the rounding up: 3 blanks and 365 days give 368 / 7 =
    // 52.6, so 53 columns. At least one column is kept, because the cell size is divided by this
    // count.
    m.columns = std::max(1, static_cast<int>(std::ceil((blanks + dayCount) / 7.0)));
    double available = width - m.labelWidth - m.labelGap;
    if (available < 1) {
        m.spacing = 1.5;
        available = 1;
    } else {
        m.spacing = std::clamp(available * 0.003, 1.5, 4.0);
    }
    // For 53 columns and a width of 800, 762 is available, the spacing is 2.286 and a cell about
    // 12.13. The floor of 4 can make the grid wider than the space: at a width of 200 it needs 52
    // × 1.5 + 53 × 4 = 290 where 162 is available.
    m.cellSize = std::max((available - (m.columns - 1) * m.spacing) / m.columns, 4.0);
    m.gridWidth = (m.columns - 1) * m.spacing + m.columns * m.cellSize;
    m.gridHeight = 6 * m.spacing + 7 * m.cellSize;
    return m;
}

QPointF cellOrigin(const GridMetrics& metrics, int index)
{
    // Index 9 lies in column 1, row 2. Both divisions must stay integer ones.
    return {metrics.pitch() * (index / 7), metrics.pitch() * (index % 7)};
}

QList<MonthMarker> monthMarkers(const QList<ActivityDay>& days, const QLocale& locale)
{
    const int blanks = leadingBlanks(days);
    QSet<QString> marked;
    QList<MonthMarker> out;
    for (int k = 0; k < days.size(); ++k) {
        const QStringList parts = days[k].date.split(u'-');
        if (parts.size() < 2)
            continue;
        // A day that is no real date gets no marker and leaves its month open for the next day.
        const auto date = parseDate(days[k].date);
        if (!date)
            continue;
        const QString month = QString::number(date->month());
        if (marked.contains(month))
            continue;
        marked.insert(month);
        // The week is the column of the day's cell: with 3 blanks, the day at index 11 is cell 14,
        // in column 2.
        out.append({locale.toString(*date, QStringLiteral("MMM")), (blanks + k) / 7});
    }
    return out;
}

QList<PlacedMonthMarker> placedMonthMarkers(const QList<MonthMarker>& markers, const QList<double>& widths,
                                            double pitch, double gap)
{
    QList<PlacedMonthMarker> out;
    double keptEnd = 0;
    for (int i = 0; i < markers.size(); ++i) {
        const double x = pitch * markers[i].week;
        const double width = i < widths.size() ? widths[i] : 0;
        // Compared with the last label kept, not the last one seen, so a label left out takes up
        // no room.
        if (!out.isEmpty() && x < keptEnd + gap) {
            if (i != 1)
                continue;
            // At a pitch of 14, a first label 24 wide blocks a second at x 14, since 14 < 24 + 4.
            // The first is then removed and the second stays at 14.
            out.removeLast();
        }
        out.append({markers[i].label, x});
        keptEnd = x + width;
    }
    return out;
}

int level(qint64 count)
{
    if (count == 0)
        return 0;
    if (count <= 2)
        return 1;
    if (count <= 5)
        return 2;
    if (count <= 9)
        return 3;
    return 4;
}

double levelOpacity(int level)
{
    switch (level) {
    case 1: return 0.28;
    case 2: return 0.48;
    case 3: return 0.72;
    case 4: return 1.0;
    default: return 0.10;
    }
}

QString dayDescription(const ActivityDay& day, const QLocale& locale)
{
    const auto date = parseDate(day.date);
    // Noon in UTC, formatted in UTC, keeps the calendar day the same in any local zone.
    const QString dateText = date ? formatDateSkeleton(QDateTime(*date, QTime(12, 0), QTimeZone::utc()),
                                                       QStringLiteral("yMMMd"), locale, QTimeZone::utc())
                                  : day.date;
    const QString countText =
        countedNoun(day.count, QStringLiteral("question"), QStringLiteral("questions")) + QStringLiteral(" asked");
    QString names;
    if (day.workspaceNames.isEmpty())
        names = QStringLiteral("No workspace activity");
    else if (day.workspaceNames.size() <= 2)
        names = day.workspaceNames.join(QStringLiteral(", "));
    else
        names = day.workspaceNames.mid(0, 2).join(QStringLiteral(", ")) + QStringLiteral(" +")
            + QString::number(day.workspaceNames.size() - 2) + QStringLiteral(" more");
    return dateText + QStringLiteral(" · ") + countText + QStringLiteral(" · ") + names;
}

TooltipPlacement tooltipPlacement(const GridMetrics& metrics, int index)
{
    TooltipPlacement t;
    t.width = std::min(metrics.gridWidth, 280.0);
    const QPointF origin = cellOrigin(metrics, index);
    double x = origin.x() - t.width / 2;
    if (x < 0)
        x = 0;
    // The tooltip is centred on the cell's left edge, then held inside the grid: in a grid 760
    // wide, a cell at 740 asks for 600 and gets 760 - 280 = 480.
    const double limit = std::max(metrics.gridWidth - t.width, 0.0);
    if (x > limit)
        x = limit;
    t.x = x;
    // Above the cell the tooltip starts 34 higher, so a cell less than 36 from the top has it
    // below instead. At a pitch of 14.4 that is rows 0 to 2.
    t.below = origin.y() < 36;
    t.y = t.below ? origin.y() + metrics.cellSize + 5 : origin.y() - 34;
    return t;
}

std::optional<int> highlightedCell(const QList<ActivityDay>& days, const QList<int>& cells,
                                   const std::optional<QString>& hovered, const std::optional<QString>& focused)
{
    // A hovered day hides the focused one even when no cell holds it; the result is then none.
    const std::optional<QString> id = hovered ? hovered : focused;
    if (!id)
        return std::nullopt;
    // Blanks are ruled out first, as -1 must not be used to index `days`.
    for (int i = 0; i < cells.size(); ++i)
        if (cells[i] >= 0 && days[cells[i]].date == *id)
            return i;
    return std::nullopt;
}

} // namespace tovan::activityCalendar
