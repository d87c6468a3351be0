#pragma once

#include "foundation/TovanError.h"

#include <QDateTime>
#include <QStringList>
#include <QVarLengthArray>

#include <array>
#include <optional>

namespace tovan::fsrs {

// An FSRS-6 scheduler with short-term scheduling and learning steps, written from the published
// formulas so that it gives the numbers of the reference scheduler the backend names (ts-fsrs 5.4.1):
// stability, difficulty, retrievability and the interval modifier rounded to 8 decimals, intervals
// rounded as JavaScript rounds, elapsed days counted in UTC calendar days. It has no fuzz of its
// own; callers that want one add it to the answer.

enum class State { newCard = 0, learning = 1, review = 2, relearning = 3 };
enum class Grade { again = 1, hard = 2, good = 3, easy = 4 };

struct Card {
    QDateTime due;
    double stability = 0;
    double difficulty = 0;
    double elapsedDays = 0;
    double scheduledDays = 0;
    qint64 learningSteps = 0;
    qint64 reps = 0;
    qint64 lapses = 0;
    State state = State::newCard;
    std::optional<QDateTime> lastReview;

    friend bool operator==(const Card&, const Card&) = default;
};

struct Parameters {
    // The 21 published FSRS-6 default weights.
    static constexpr std::array<double, 21> defaultWeights{
        0.212,  1.2931, 2.3065, 8.2956, 6.4133, 0.8334, 3.0194, 0.001,  1.8722, 0.1666, 0.796,
        1.4835, 0.0614, 0.2629, 1.6483, 0.6014, 1.8729, 0.5425, 0.0912, 0.0658, 0.1542};

    double requestRetention = 0.9;
    double maximumInterval = 36500;
    std::array<double, 21> weights = defaultWeights;
    // Steps are a whole number and a unit: "m" minutes, "h" hours, "d" days.
    QStringList learningSteps{QStringLiteral("1m"), QStringLiteral("10m")};
    QStringList relearningSteps{QStringLiteral("10m")};
};

// The scheduler cannot answer: a review before the card's last review, a memory state outside the
// model's range, an invalid step, a date it cannot represent.
class FSRSError : public TovanError {
public:
    using TovanError::TovanError;
};

class FSRSScheduler {
public:
    // Throws FSRSError for a retention outside (0, 1], a non-finite weight or a step it cannot read.
    explicit FSRSScheduler(Parameters parameters = {});

    // The card after one review at `now` with `grade`. Throws FSRSError.
    Card next(const Card& card, const QDateTime& now, Grade grade) const;

    const Parameters& parameters() const { return m_parameters; }
    double intervalModifier() const { return m_intervalModifier; }
    // R(t, S): the retrievability after `elapsedDays` at stability `stability`, rounded to 8 decimals.
    double forgettingCurve(double elapsedDays, double stability) const;

    static constexpr double minimumStability = 0.001;
    static constexpr double maximumStability = 36500;
    // What JavaScript dates can hold: ±8.64e15 ms around 1970.
    static constexpr qint64 maximumDateMilliseconds = 8640000000000000;

    struct MemoryState {
        double difficulty;
        double stability;
    };
    // The memory state after a grade given `elapsedDays` after the last review; `retrievability`
    // when already known. Throws FSRSError for negative days or a state out of range.
    MemoryState nextMemoryState(MemoryState state, double elapsedDays, Grade grade,
                                std::optional<double> retrievability = std::nullopt) const;
    // The whole-day interval for a stability, from 1 day up to the maximum interval.
    double nextInterval(double stability) const;
    const QVarLengthArray<double, 4>& learningMinutes() const { return m_learningMinutes; }
    const QVarLengthArray<double, 4>& relearningMinutes() const { return m_relearningMinutes; }

private:
    double initialStability(Grade grade) const;
    double initialDifficulty(Grade grade) const;
    double nextDifficulty(double difficulty, Grade grade) const;
    double recallStability(double difficulty, double stability, double retrievability, Grade grade) const;
    double forgetStability(double difficulty, double stability, double retrievability) const;
    double shortTermStability(double stability, Grade grade) const;

    Parameters m_parameters;
    QVarLengthArray<double, 4> m_learningMinutes;
    QVarLengthArray<double, 4> m_relearningMinutes;
    double m_decay;
    double m_factor;
    double m_intervalModifier;
};

} // namespace tovan::fsrs
