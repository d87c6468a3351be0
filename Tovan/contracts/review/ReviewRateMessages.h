#pragma once

#include "contracts/review/ReviewCardState.h"
#include "contracts/review/ReviewRating.h"

#include <QUuid>

namespace tovan {

// The one contract under which review is scheduled on the device and confirmed by the backend.
namespace reviewContract {
inline constexpr qint64 schemaVersion = 1;
inline QString contractVersion() { return QStringLiteral("review-scheduling-v1"); }
inline QString schedulerVersion() { return QStringLiteral("fsrs-6-ts-fsrs-5.4.1-tovan-v1"); }
// All three exactly.
bool isSupported(qint64 schema, const QString& contract, const QString& scheduler);
} // namespace reviewContract

// The body of POST /v1/review/cards/{id}/rate.
struct ReviewRateRequest {
    qint64 schemaVersion = reviewContract::schemaVersion;
    QString contractVersion = reviewContract::contractVersion();
    QString schedulerVersion = reviewContract::schedulerVersion();
    QUuid eventId;
    ReviewRating rating = ReviewRating::again;
    QDateTime reviewedAt;

    OrderedJsonObject encode() const;
    friend bool operator==(const ReviewRateRequest&, const ReviewRateRequest&) = default;
};

// The backend's answer to a rating: the schedule it stored.
struct ReviewRateResponse {
    qint64 schemaVersion = 0;
    QString contractVersion;
    QString schedulerVersion;
    QUuid eventId;
    QUuid cardId;
    ReviewRating rating = ReviewRating::again;
    ReviewCardState schedule;
    ReviewIntervals intervals;

    static ReviewRateResponse decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    friend bool operator==(const ReviewRateResponse&, const ReviewRateResponse&) = default;
};

} // namespace tovan
