#pragma once

#include "contracts/home/HomeDashboard.h"

#include <QDate>
#include <QList>
#include <QLocale>
#include <QPointF>
#include <QSet>

#include <optional>

namespace tovan::activityCalendar {

// The integer parts of "y-m-d" (parts that are not integers skipped) as a date; none when fewer than
// three remain or they name no real day.
std::optional<QDate> parseDate(const QString& date);

// Sunday 0 … Saturday 6 for the first day; 0 for no days or a first day that is not a date.
int leadingBlanks(const QList<ActivityDay>& days);
// Blanks, then the days (as indices into `days`), then blanks to a whole week; -1 is a blank.
QList<int> cells(const QList<ActivityDay>& days);
// The window the grid shows, as the headline names it: "in 2026" when its first and last days share
// a year, else "from Dec 2025 to Dec 2026"; empty for no days. Days that are not dates are skipped.
QString windowText(const QList<ActivityDay>& days, const QLocale& locale = QLocale());
// "1 question in 2026", "12 questions from Dec 2025 to Dec 2026", "0 questions".
QString headlineText(qint64 total, const QList<ActivityDay>& days, const QLocale& locale = QLocale());

struct GridMetrics {
    double labelWidth = 30;
    double labelGap = 8;
    double spacing = 1.5;
    double cellSize = 4;
    double gridWidth = 0;
    double gridHeight = 0;
    int columns = 1;
    double pitch() const { return cellSize + spacing; }
};
GridMetrics gridMetrics(int blanks, int dayCount, double width);
// The top-left corner of cell `index` in the grid.
QPointF cellOrigin(const GridMetrics& metrics, int index);

struct MonthMarker {
    QString label;
    int week = 0;
    friend bool operator==(const MonthMarker&, const MonthMarker&) = default;
};
// One marker per month number, at its first day in the list.
QList<MonthMarker> monthMarkers(const QList<ActivityDay>& days, const QLocale& locale = QLocale());

// A marker's label as the month strip draws it: its leading edge `x` from the strip's left.
struct PlacedMonthMarker {
    QString label;
    double x = 0;
    friend bool operator==(const PlacedMonthMarker&, const PlacedMonthMarker&) = default;
};
// The labels that fit side by side at the grid's pitch, `widths` being each marker's drawn width:
// one that would reach within `gap` of the label kept before it is left out, except that the
// first marker (often a few days of a month) gives way to the second.
QList<PlacedMonthMarker> placedMonthMarkers(const QList<MonthMarker>& markers, const QList<double>& widths,
                                            double pitch, double gap = 4);

// 0 (none) … 4 (10 or more); negative counts fall in level 1.
int level(qint64 count);
// The green opacity of each level above 0.
double levelOpacity(int level);

// "Dec 14, 2026 · 3 questions asked · Biology, History +2 more"; a date that cannot be read is shown as written.
QString dayDescription(const ActivityDay& day, const QLocale& locale = QLocale());

// The tooltip's frame origin and width above (or below) cell `index`.
struct TooltipPlacement {
    double x = 0;
    double y = 0;
    double width = 0;
    bool below = false;
};
TooltipPlacement tooltipPlacement(const GridMetrics& metrics, int index);

// The hovered day, else the focused one; the first cell holding it, as an index into `cells`.
std::optional<int> highlightedCell(const QList<ActivityDay>& days, const QList<int>& cells,
                                   const std::optional<QString>& hovered, const std::optional<QString>& focused);

} // namespace tovan::activityCalendar
