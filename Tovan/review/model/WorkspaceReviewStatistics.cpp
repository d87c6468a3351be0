#include "review/model/WorkspaceReviewStatistics.h"

#include <QSet>

#include <cmath>

namespace tovan {

WorkspaceReviewStats workspaceReviewStatistics(const QList<ReviewEventRecord>& events, const QDateTime& now,
                                               bool persistenceAvailable, const QTimeZone& zone)
{
    // A calendar day is identified by its date in the zone; the date of an instant is the day that
    // contains it.
    const auto dayOf = [&zone](const QDateTime& instant) { return instant.toTimeZone(zone).date(); };
    const QDate today = dayOf(now);
    // QDate counts Monday 1 … Sunday 7, so the Monday of this week is dayOfWeek − 1 days back.
    const QDate weekStart = today.isValid() ? today.addDays(-(today.dayOfWeek() - 1)) : today;

    QList<qint64> weekly(7, 0);
    QSet<QDate> reviewedDays;
    qint64 successful = 0;
    for (const ReviewEventRecord& event : events) {
        const QDate day = dayOf(event.reviewedAt);
        reviewedDays.insert(day);
        if (reviewRating::isSuccessful(event.rating))
            ++successful;
        if (day.isValid() && weekStart.isValid()) {
            const qint64 offset = weekStart.daysTo(day);
            if (offset >= 0 && offset <= 6)
                weekly[offset] += 1;
        }
    }

    qint64 streak = 0;
    if (!reviewedDays.isEmpty()) {
        QDate day = reviewedDays.contains(today) ? today : today.addDays(-1);
        if (!day.isValid())
            day = today;
        while (day.isValid() && reviewedDays.contains(day)) {
            ++streak;
            day = day.addDays(-1);
        }
    }

    WorkspaceReviewStats stats;
    stats.weeklyReviews = weekly;
    if (!events.isEmpty())
        stats.retentionPercent = qint64(std::round(double(successful) / double(events.size()) * 100));
    stats.successfulReviews = successful;
    stats.streakDays = streak;
    stats.totalReviews = events.size();
    stats.persistenceAvailable = persistenceAvailable;
    return stats;
}

} // namespace tovan
