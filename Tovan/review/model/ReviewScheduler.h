#pragma once

#include "contracts/review/PendingReviewEvent.h"
#include "platform/fsrs/FSRSScheduler.h"
#include "review/model/ReviewScheduling.h"

#include <QHash>
#include <QList>
#include <QUuid>

#include <optional>

namespace tovan {

// Schedules every rating on the device: the FSRS scheduler with one fixed parameter set and no fuzz
// of its own, then the device's own fuzz, seeded from the review so that the same review always
// gives the same interval. Holds nothing; every call builds its own FSRS scheduler.
class ReviewScheduler final : public ReviewScheduling {
public:
    ReviewCardState schedule(const ReviewCardState& state, ReviewRating rating,
                             const QDateTime& reviewTime) const override;
    ReviewIntervals intervalPreviews(const ReviewCardState& state, const QDateTime& now) const override;

    // Per card, the pending event whose schedule counts: the latest `reviewedAt`, and of equal
    // times the one whose upper-case id text sorts last. Cards with no events get no entry.
    static QHash<QUuid, PendingReviewEvent> latestPendingEventPerCard(
        const QHash<QUuid, QList<PendingReviewEvent>>& eventsByCard);

    // The days the fuzz may choose for an answer of 3 days or more: about the interval, never below
    // 2, never past the maximum, and above the days already elapsed when the card was late.
    struct FuzzRange {
        qint64 lower = 0;
        qint64 upper = 0;
        friend bool operator==(const FuzzRange&, const FuzzRange&) = default;
    };
    static FuzzRange fuzzRange(qint64 scheduledDays, qint64 elapsedDays);
    // The device's fuzz over the FSRS answer `next`; intervals under 3 days are left as they are.
    static ReviewCardState applyFuzz(const ReviewCardState& next, const ReviewCardState& previous,
                                     const QDateTime& reviewTime);
    // "<milliseconds>_<reps + 1>_<difficulty × stability>", numbers as JavaScript writes them.
    static QString fuzzSeed(const ReviewCardState& previous, const QDateTime& reviewTime);
    // The first output of the Alea generator seeded with `seed`, in [0, 1).
    static double aleaFraction(const QString& seed);
    // "10 min", "2 hr", "3 days", "4 mo", "2 yr".
    static QString intervalLabel(const QDateTime& due, const QDateTime& now);

    // The parameters of every call: retention 0.9, at most 36500 days, the default weights,
    // learning steps 1 and 10 minutes, relearning 10 minutes.
    static fsrs::Parameters parameters();
    static constexpr qint64 maximumInterval = 36500;
    static QString unavailableLabel() { return QStringLiteral("—"); }

private:
    // `fraction`, when given, is the seed's Alea fraction once made, shared by one preview's ratings.
    static ReviewCardState scheduleWith(const fsrs::FSRSScheduler& scheduler, const ReviewCardState& state,
                                        ReviewRating rating, const QDateTime& reviewTime,
                                        std::optional<double>* fraction);
    static ReviewCardState fuzzedWith(const ReviewCardState& next, const QDateTime& reviewTime, double fraction);
};

// A review state as the FSRS scheduler takes it; a state number outside 0…3 is a new card.
fsrs::Card fsrsCard(const ReviewCardState& state);
// The scheduler's answer as a review state; day counts lose their fraction. A day count that is not
// finite or does not fit 64 bits throws fsrs::FSRSError: no card comes of it.
ReviewCardState reviewCardState(const fsrs::Card& card);

} // namespace tovan
