#pragma once

#include "contracts/home/HomeDashboard.h"

#include <QDateTime>
#include <QList>
#include <QRectF>
#include <QString>

namespace tovan::homeDashboard {

// Screen geometry, from the width W the loaded screen is given.
double pageInset(double width);    // 48 from 1600, 36 from 1100, else 32
double contentWidth(double width); // W − 2 × inset
int statColumns(double contentWidth); // 5 from 900, 2 from 520, else 1
bool cardsSideBySide(double contentWidth); // from 760
constexpr double kSectionSpacing = 17;
constexpr double kStatSpacing = 12;
constexpr int kRecentWorkspaceRows = 5;

// Nearest whole number, halves away from zero.
qint64 roundHalfAway(double value);
// "1m ago" … "59m ago", "1h ago" … "23h ago", then "1d ago" … "6d ago", "1w ago" … "8w ago", then
// months; never below one minute.
QString homeAgeText(const QDateTime& date, const QDateTime& now = QDateTime::currentDateTimeUtc());

// The number of the dashboard's questions whose status is exactly "open".
qint64 openQuestionCount(const HomeDashboard& dashboard);
// The first workspace's focus, when it has a non-empty one.
std::optional<QString> todaysFocus(const HomeDashboard& dashboard);
// "N of M revisited this week", M being 4 for an empty list.
QString savedForLaterCountLine(const QList<SavedLaterItem>& items);
constexpr int kSavedForLaterRows = 3;

// One statistic tile's values.
struct StatTileValues {
    QString label;
    QString symbol;
    qint64 value = 0;
    qint64 weekly = 0;
    QList<qint64> values;
    enum class Tint { green, blue, purple, red, teal } tint = Tint::green;
};
QList<StatTileValues> statTiles(const HomeStats& stats);
// "+N this week", the sign always written.
QString weeklyText(qint64 weekly);
// "Questions, 42, plus 3 this week": plain digits.
QString statTileAccessibleName(const StatTileValues& tile);

// Spark bars in an area of `height`: one height per entry; zeros are 5 (grey), others at least 8.
struct SparkBar {
    double height = 0;
    bool zero = false;
};
double sparkScale(const QList<qint64>& values);
QList<SparkBar> sparkBars(const QList<qint64>& values, double height);
// The bars' frames in `size` (4 apart, equal widths, bottom-aligned to the tallest bar, row at the top).
QList<QRectF> sparkBarRects(const QList<qint64>& values, const QSizeF& size);
constexpr double kSparkGap = 4;

// Columns of equal width from `bounds`, each the full bounds height.
QList<QRectF> equalColumns(const QRectF& bounds, int count, double spacing);

} // namespace tovan::homeDashboard
