#pragma once

#include "foundation/Json.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace tovan {

// A card's FSRS memory state as the backend and the pending-rating file write it.
struct ReviewCardState {
    QDateTime due;
    double stability = 0;
    double difficulty = 0;
    qint64 elapsedDays = 0;
    qint64 scheduledDays = 0; // 0 while the card is in a minutes step
    qint64 learningSteps = 0;
    qint64 reps = 0;
    qint64 lapses = 0;
    qint64 state = 0; // 0 new, 1 learning, 2 review, 3 relearning
    std::optional<QDateTime> lastReview;

    static ReviewCardState decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const; // "lastReview" left out when none
    friend bool operator==(const ReviewCardState&, const ReviewCardState&) = default;
};

// The label of the next interval for each rating ("10 min", "3 days", "—").
struct ReviewIntervals {
    QString again;
    QString hard;
    QString good;
    QString easy;

    static ReviewIntervals decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    friend bool operator==(const ReviewIntervals&, const ReviewIntervals&) = default;
};

} // namespace tovan
