/*
 * Computes a card's next state and due date from its memory state, the time of the review and the
 * grade, following the FSRS spaced-repetition model. The constructor checks the parameters and
 * derives the step lists and curve constants the other methods read. next() builds a short-lived
 * Review, which counts the review and then branches on the card's state: new and (re)learning
 * cards go through the minute steps, review cards through day intervals. Both paths get difficulty
 * and stability from nextMemoryState, and turn stability into days with nextInterval. Input that
 * cannot be scheduled ends in an FSRSError.
 */
#include "platform/fsrs/FSRSScheduler.h"

#include "platform/fsrs/JavaScriptNumbers.h"

#include <cmath>
#include <limits>

namespace tovan::fsrs {

namespace {
namespace fsrs_detail {

constexpr qint64 dayMilliseconds = 86400000;
constexpr qint64 minuteMilliseconds = 60000;

// Every stored stability, difficulty and retrievability is rounded to 8 decimals, as the reference does.
double round8(double x)
{
    constexpr double factor = 100000000.0;
    return js::round(x * factor) / factor;
}

double clamp(double value, double low, double high) { return js::min(js::max(value, low), high); }

double gradeValue(Grade grade) { return double(int(grade)); }

// C++ division rounds toward zero, which would put instants just before 1970 on the wrong day. For
// a = -1 and a day as b, the quotient 0 is lowered to -1.
qint64 floorDivide(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Whole days between the UTC calendar days of two instants.
qint64 utcDaysBetween(qint64 fromMs, qint64 toMs)
{
    return floorDivide(toMs, dayMilliseconds) - floorDivide(fromMs, dayMilliseconds);
}

// Bounds the instant on both sides, so the day arithmetic that follows cannot overflow.
qint64 checkedMilliseconds(const QDateTime& date)
{
    if (!date.isValid())
        throw FSRSError(QStringLiteral("Invalid date"));
    const qint64 ms = date.toMSecsSinceEpoch();
    if (ms > FSRSScheduler::maximumDateMilliseconds || ms < -FSRSScheduler::maximumDateMilliseconds)
        throw FSRSError(QStringLiteral("Invalid date"));
    return ms;
}

QDateTime dateAfter(qint64 nowMs, double amount, qint64 unitMs)
{
    // The sum is made in doubles and checked before the cast, because converting an out-of-range
    // or NaN double to qint64 is undefined.
    const double ms = double(nowMs) + amount * double(unitMs);
    if (!std::isfinite(ms) || std::abs(ms) > double(FSRSScheduler::maximumDateMilliseconds))
        throw FSRSError(QStringLiteral("Invalid date"));
    return QDateTime::fromMSecsSinceEpoch(qint64(ms), Qt::UTC);
}

// "10m" → 10, "2h" → 120, "1d" → 1440: leading digits and one unit letter.
double stepMinutes(const QString& step)
{
    const qsizetype unitAt = step.size() - 1;
    double number = 0;
    qsizetype digits = 0;
    for (; digits < unitAt; ++digits) {
        const char16_t c = step.at(digits).unicode();
        if (c < u'0' || c > u'9')
            break;
        number = number * 10 + double(c - u'0');
    }
    // Must come before the unit is read: for an empty step unitAt is -1, and "m" has a unit but no
    // digits.
    if (unitAt < 1 || digits == 0)
        throw FSRSError(QStringLiteral("Invalid step value: %1").arg(step));
    switch (step.at(unitAt).unicode()) {
    case 'm': return number;
    case 'h': return number * 60;
    case 'd': return number * 1440;
    default: throw FSRSError(QStringLiteral("Invalid step unit: %1, expected m/h/d").arg(step));
    }
}

// Where a grade moves a card within its (re)learning steps: minutes until due and the next step.
struct StepMove {
    double minutes = 0;
    qint64 nextStep = 0;
};

// None means no step applies, and applySteps then schedules the card by its stability. A new card
// uses the learning steps, since anything but review and relearning does.
std::optional<StepMove> stepMove(const QVarLengthArray<double, 4>& learning, const QVarLengthArray<double, 4>& relearning,
                                 State state, qint64 step, Grade grade)
{
    const bool relearns = state == State::relearning || state == State::review;
    const QVarLengthArray<double, 4>& steps = relearns ? relearning : learning;
    const qint64 count = qint64(steps.size());
    if (count == 0 || step >= count)
        return std::nullopt;
    if (state == State::review) {
        // A forgotten review card starts the relearning steps; the other grades leave it in review.
        if (grade != Grade::again)
            return std::nullopt;
        // The card's own step index picks the delay, with a negative one read as 0, while the card
        // continues from step 0.
        return StepMove{steps[qsizetype(std::max<qint64>(0, step))], 0};
    }
    switch (grade) {
    case Grade::again: return StepMove{steps[0], 0};
    // Hard repeats the current step with a longer wait than the first step: steps of 1 and 10
    // minutes give 5.5, rounded to 6, and a single 10-minute step gives 15.
    case Grade::hard:
        if (count == 1)
            return StepMove{js::round(steps[0] * 1.5), step};
        return StepMove{js::round((steps[0] + steps[1]) / 2), step};
    // Good moves one step on. With steps of 1 and 10 minutes, step 0 leads to step 1 in 10
    // minutes; from step 1 there is no next, so the card leaves the steps. A next step of zero
    // minutes also counts as none.
    case Grade::good: {
        const qint64 next = step + 1;
        if (next < 0 || next >= count)
            return std::nullopt;
        const double minutes = steps[qsizetype(next)];
        if (minutes == 0)
            return std::nullopt;
        return StepMove{js::round(minutes), next};
    }
    case Grade::easy: return std::nullopt;
    }
    return std::nullopt;
}

QVarLengthArray<double, 4> stepsInMinutes(const QStringList& steps)
{
    QVarLengthArray<double, 4> minutes;
    for (const QString& step : steps)
        minutes.append(stepMinutes(step));
    return minutes;
}

// One review of one card: the state the reference calls "current" is the card with the review
// already counted (reps + 1, last review now, elapsed days set).
class Review {
public:
    Review(const FSRSScheduler& scheduler, const Card& card, const QDateTime& now)
        : m_scheduler(scheduler), m_last(card), m_current(card), m_nowMs(checkedMilliseconds(now))
    {
        // A new card, or one without a last review, keeps zero elapsed days. The count goes by UTC
        // dates, so a review at 23:59 and one at 00:01 are a day apart. A review dated on an
        // earlier day gives a negative count, which nextMemoryState rejects.
        if (card.state != State::newCard && card.lastReview)
            m_elapsedDays = double(utcDaysBetween(checkedMilliseconds(*card.lastReview), m_nowMs));
        m_current.lastReview = QDateTime::fromMSecsSinceEpoch(m_nowMs, Qt::UTC);
        m_current.elapsedDays = m_elapsedDays;
        // The reference counts in doubles; a count at the 64-bit limit has no next value here.
        if (card.reps == std::numeric_limits<qint64>::max())
            throw FSRSError(QStringLiteral("Invalid repetition count"));
        m_current.reps += 1;
    }

    Card answer(Grade grade) const
    {
        switch (m_last.state) {
        case State::newCard: return learningAnswer(grade, State::learning);
        case State::learning:
        case State::relearning: return learningAnswer(grade, m_last.state);
        case State::review: return reviewAnswer(grade);
        }
        throw FSRSError(QStringLiteral("Invalid state"));
    }

private:
    // Copies the counted card and replaces just its difficulty and stability, so due date,
    // scheduled days, state and step are still the old ones until the caller sets them.
    Card withMemory(double elapsedDays, Grade grade, std::optional<double> retrievability = std::nullopt) const
    {
        const auto memory = m_scheduler.nextMemoryState({m_current.difficulty, m_current.stability}, elapsedDays,
                                                        grade, retrievability);
        Card card = m_current;
        card.difficulty = memory.difficulty;
        card.stability = memory.stability;
        return card;
    }

    // Needs the new stability already in `next`, because the last branch derives the interval from
    // it.
    void applySteps(Card& next, Grade grade, State stepState) const
    {
        const auto move = stepMove(m_scheduler.learningMinutes(), m_scheduler.relearningMinutes(), m_current.state,
                                   m_current.learningSteps, grade);
        const double minutes = move ? js::max(0, move->minutes) : 0;
        const qint64 nextStep = move ? std::max<qint64>(0, move->nextStep) : 0;
        // A wait under a day keeps the card in its steps, due to the minute and with zero
        // scheduled days.
        if (minutes > 0 && minutes < 1440) {
            next.learningSteps = nextStep;
            next.scheduledDays = 0;
            next.state = stepState;
            next.due = dateAfter(m_nowMs, js::round(minutes), minuteMilliseconds);
            return;
        }
        next.state = State::review;
        // A step of a day or longer puts the card in review but keeps its step index. A 36-hour
        // step is 2160 minutes: due in 36 hours, with 1 scheduled day.
        if (minutes >= 1440) {
            next.learningSteps = nextStep;
            next.due = dateAfter(m_nowMs, js::round(minutes), minuteMilliseconds);
            next.scheduledDays = std::floor(minutes / 1440);
        } else {
            next.learningSteps = 0;
            const double interval = m_scheduler.nextInterval(next.stability);
            next.scheduledDays = interval;
            next.due = dateAfter(m_nowMs, interval, dayMilliseconds);
        }
    }

    Card learningAnswer(Grade grade, State stepState) const
    {
        Card next = withMemory(m_elapsedDays, grade);
        applySteps(next, grade, stepState);
        return next;
    }

    Card reviewAnswer(Grade grade) const
    {
        // Worked out once from the stability before this review and shared by the grades below, so
        // their intervals are comparable.
        const double retrievability = m_scheduler.forgettingCurve(m_elapsedDays, m_current.stability);
        if (grade == Grade::again) {
            // A lapse lowers the memory state first and then enters the relearning steps; with no
            // such steps the card stays in review, at the interval its new stability gives.
            Card again = withMemory(m_elapsedDays, Grade::again, retrievability);
            applySteps(again, Grade::again, State::relearning);
            if (again.lapses == std::numeric_limits<qint64>::max())
                throw FSRSError(QStringLiteral("Invalid lapse count"));
            again.lapses += 1;
            return again;
        }
        // Hard stays below good and easy above it, so a grade's interval needs the ones beneath it.
        // (Whether a memory state fails does not depend on the grade, so making only these fails alike.)
        Card hard = withMemory(m_elapsedDays, Grade::hard, retrievability);
        Card good = withMemory(m_elapsedDays, Grade::good, retrievability);
        // Raw intervals of 12 for hard and 10 for good become 10 and 11, and easy is then at least
        // 12.
        double hardInterval = m_scheduler.nextInterval(hard.stability);
        double goodInterval = m_scheduler.nextInterval(good.stability);
        hardInterval = js::min(hardInterval, goodInterval);
        goodInterval = js::max(goodInterval, hardInterval + 1);
        Card chosen = grade == Grade::hard ? hard : good;
        double interval = grade == Grade::hard ? hardInterval : goodInterval;
        if (grade == Grade::easy) {
            chosen = withMemory(m_elapsedDays, Grade::easy, retrievability);
            interval = js::max(m_scheduler.nextInterval(chosen.stability), goodInterval + 1);
        }
        chosen.scheduledDays = interval;
        chosen.due = dateAfter(m_nowMs, interval, dayMilliseconds);
        chosen.state = State::review;
        chosen.learningSteps = 0;
        return chosen;
    }

    // Held by reference, so a Review must not outlive its scheduler; next() uses it as a
    // temporary.
    const FSRSScheduler& m_scheduler;
    Card m_last;
    Card m_current;
    qint64 m_nowMs;
    double m_elapsedDays = 0;
};

} // namespace fsrs_detail
} // namespace

FSRSScheduler::FSRSScheduler(Parameters parameters) : m_parameters(std::move(parameters))
{
    for (double w : m_parameters.weights)
        if (!std::isfinite(w))
            throw FSRSError(QStringLiteral("Non-finite or NaN value in parameters"));
    const double retention = m_parameters.requestRetention;
    if (!(retention > 0 && retention <= 1))
        throw FSRSError(QStringLiteral("Requested retention rate should be in the range (0,1]"));
    // A malformed step throws here, so scheduling never meets one.
    m_learningMinutes = fsrs_detail::stepsInMinutes(m_parameters.learningSteps);
    m_relearningMinutes = fsrs_detail::stepsInMinutes(m_parameters.relearningSteps);
    m_decay = -m_parameters.weights[20];
    // Equals 0.9^(1/decay) - 1, which makes the forgetting curve give 0.9 when the elapsed days
    // equal the stability. A decay of -0.5 gives 0.2345679.
    m_factor = fsrs_detail::round8(std::exp(std::pow(m_decay, -1) * std::log(0.9)) - 1);
    // Days per unit of stability until recall falls to the requested retention. With decay -0.5, a
    // retention of 0.9 gives about 1 and 0.8 about 2.4, so a stability of 10 is scheduled about 24
    // days out.
    m_intervalModifier = fsrs_detail::round8((std::pow(retention, 1 / m_decay) - 1) / m_factor);
}

double FSRSScheduler::forgettingCurve(double elapsedDays, double stability) const
{
    return fsrs_detail::round8(std::pow(1 + m_factor * elapsedDays / stability, m_decay));
}

double FSRSScheduler::nextInterval(double stability) const
{
    // The upper limit is applied last, so it wins over the one-day minimum.
    return js::min(js::max(1, js::round(stability * m_intervalModifier)), m_parameters.maximumInterval);
}

double FSRSScheduler::initialStability(Grade grade) const
{
    return js::max(m_parameters.weights[size_t(int(grade) - 1)], 0.1);
}

double FSRSScheduler::initialDifficulty(Grade grade) const
{
    const auto& w = m_parameters.weights;
    // Left unclamped: nextMemoryState clamps it for a first review, while nextDifficulty uses the
    // raw value for easy as its target. For again the exponent is 0, so the result is w[4] itself.
    return fsrs_detail::round8(w[4] - std::exp((fsrs_detail::gradeValue(grade) - 1) * w[5]) + 1);
}

double FSRSScheduler::nextDifficulty(double difficulty, Grade grade) const
{
    const auto& w = m_parameters.weights;
    // Good gives no change, again and hard raise the difficulty and easy lowers it when w[6] is
    // positive. With w[6] = 0.9, again at difficulty 5 gives 1.8 * 5 / 9 = 1, so 6.
    const double delta = -w[6] * (fsrs_detail::gradeValue(grade) - 3);
    // Linear damping: the closer to 10, the smaller the step.
    const double next = difficulty + fsrs_detail::round8(delta * (10 - difficulty) / 9);
    // Pulls the result toward the first difficulty of an easy card by the share w[7]. With a share
    // of 0.1 and a target of 1, 6 becomes 5.5.
    const double reverted = fsrs_detail::round8(w[7] * initialDifficulty(Grade::easy) + (1 - w[7]) * next);
    return fsrs_detail::clamp(reverted, 1, 10);
}

double FSRSScheduler::recallStability(double d, double s, double r, Grade grade) const
{
    const auto& w = m_parameters.weights;
    const double hardPenalty = grade == Grade::hard ? w[15] : 1;
    const double easyBonus = grade == Grade::easy ? w[16] : 1;
    // At a retrievability of 1 the last exponential term is 0, so stability does not grow; with a
    // positive w[10], the more was forgotten, the more a successful recall adds.
    const double growth =
        std::exp(w[8]) * (11 - d) * std::pow(s, -w[9]) * (std::exp((1 - r) * w[10]) - 1) * hardPenalty * easyBonus;
    return fsrs_detail::round8(fsrs_detail::clamp(s * (1 + growth), minimumStability, maximumStability));
}

double FSRSScheduler::forgetStability(double d, double s, double r) const
{
    const auto& w = m_parameters.weights;
    const double next = w[11] * std::pow(d, -w[12]) * (std::pow(s + 1, w[13]) - 1) * std::exp((1 - r) * w[14]);
    return fsrs_detail::round8(fsrs_detail::clamp(next, minimumStability, maximumStability));
}

double FSRSScheduler::shortTermStability(double s, Grade grade) const
{
    const auto& w = m_parameters.weights;
    const double increase = std::pow(s, -w[19]) * std::exp(w[17] * (fsrs_detail::gradeValue(grade) - 3 + w[18]));
    // A same-day hard, good or easy never shrinks the stability; again may.
    const double masked = grade >= Grade::hard ? js::max(increase, 1) : increase;
    return fsrs_detail::round8(fsrs_detail::clamp(s * masked, minimumStability, maximumStability));
}

FSRSScheduler::MemoryState FSRSScheduler::nextMemoryState(MemoryState state, double elapsedDays, Grade grade,
                                                          std::optional<double> retrievability) const
{
    const double d = state.difficulty;
    const double s = state.stability;
    if (elapsedDays < 0)
        throw FSRSError(QStringLiteral("Invalid delta_t \"%1\"").arg(js::numberText(elapsedDays)));
    // Both values at exactly zero mark a card without a memory yet, which starts from the grade's
    // initial values. Just one of them at zero falls through to the error below.
    if (d == 0 && s == 0)
        return {fsrs_detail::clamp(initialDifficulty(grade), 1, 10), initialStability(grade)};
    if (d < 1 || s < minimumStability)
        throw FSRSError(QStringLiteral("Invalid memory state { difficulty: %1, stability: %2 }")
                            .arg(js::numberText(d), js::numberText(s)));
    const double r = retrievability ? *retrievability : forgettingCurve(elapsedDays, s);
    const auto& w = m_parameters.weights;
    double nextStability;
    // Tested before the grade, so a same-day again also takes the short-term formula and not the
    // forgetting one.
    if (elapsedDays == 0) {
        // Short-term scheduling: a same-day review.
        nextStability = shortTermStability(s, grade);
    } else if (grade == Grade::again) {
        const double floorStability = s / std::exp(w[17] * w[18]);
        // Takes the smaller of the two values, never below the minimum. With s = 10 and a divisor
        // of 2 the first is 5: a forget stability of 3 gives 3, and one of 7 gives 5.
        nextStability = fsrs_detail::clamp(fsrs_detail::round8(floorStability), minimumStability, forgetStability(d, s, r));
    } else {
        nextStability = recallStability(d, s, r, grade);
    }
    return {nextDifficulty(d, grade), nextStability};
}

Card FSRSScheduler::next(const Card& card, const QDateTime& now, Grade grade) const
{
    return fsrs_detail::Review(*this, card, now).answer(grade);
}

} // namespace tovan::fsrs
