/*
 * Turns a card's state, a rating and a review time into the next state, and due dates into short
 * labels. An answer is converted to the FSRS library's card, scheduled, converted back and, from
 * three days up, spread over a range of days by a fraction hashed from the review time and the
 * previous state. Nothing is random, so the same input gives the same due date, and previews agree
 * with the answer for an equal time and state. The number handling follows JavaScript's, because
 * the seed text and hash depend on it to the last digit.
 */
#include "review/model/ReviewScheduler.h"

#include "foundation/UuidText.h"
#include "platform/fsrs/JavaScriptNumbers.h"

#include <cmath>

namespace tovan {

namespace {
namespace scheduler_detail {

constexpr double two32 = 4294967296.0;
// Held as 64 bits so that the product with a day count is also computed in 64 bits.
constexpr qint64 dayMilliseconds = 86400000;

struct FuzzBand {
    double start;
    double end;
    double factor;
};
// Each band adds its factor times the part of the interval inside it. For 30 days: 0.15 * 4.5 +
// 0.1 * 13 + 0.05 * 10 = 2.475, to which fuzzRange adds its base of 1.
constexpr FuzzBand fuzzBands[] = {{2.5, 7.0, 0.15}, {7.0, 20.0, 0.1}, {20.0, INFINITY, 0.05}};

// A double reduced to an unsigned 32-bit integer as JavaScript's ">>> 0" does: drop the fraction,
// then take the remainder modulo 2^32. No cast of an out-of-range double, which C++ leaves undefined:
// within ±2^62 the truncating cast to 64 bits is exact and the wrap to 32 bits is defined.
double toUint32Slow(double x)
{
    if (!std::isfinite(x))
        return 0;
    double r = std::fmod(std::trunc(x), two32);
    // fmod keeps the sign of its first argument, so a negative remainder is moved up into 0 to
    // 2^32.
    if (r < 0)
        r += two32;
    return r;
}

inline double toUint32(double x)
{
    if (x > -4611686018427387904.0 && x < 4611686018427387904.0) [[likely]]
        return double(quint32(qint64(x)));
    return toUint32Slow(x);
}

// Alea's string hash, whose state carries from one text to the next within one seeding.
class Mash {
public:
    double hash(const QString& text)
    {
        // Works on UTF-16 units, as JavaScript's charCodeAt does. The order of the multiplications
        // and truncations is part of the result; regrouping them changes the rounding and so the
        // fraction.
        for (QChar unit : text) {
            m_n += unit.unicode();
            double h = 0.02519603282416938 * m_n;
            m_n = toUint32(h);
            h = (h - m_n) * m_n;
            m_n = toUint32(h);
            h -= m_n;
            m_n += h * two32;
        }
        // Only the returned value is wrapped to 32 bits and scaled below 1; m_n keeps its
        // unwrapped value for the next text.
        return toUint32(m_n) * 2.3283064365386963e-10;
    }

private:
    double m_n = 4022871197.0;
};

// Alea seeds s0, s1 and s2 with three hashes of " " before it hashes the seed; they never change,
// so the state after them is made once. Only s0 is needed for the first output.
struct SeededMash {
    Mash mash;
    double s0 = 0;
};

const SeededMash& afterThreeSpaces()
{
    static const SeededMash seeded = [] {
        SeededMash m;
        const QString space = QStringLiteral(" ");
        m.s0 = m.mash.hash(space);
        // The results of these two calls are dropped, but the calls must stay: each advances the
        // state that the seed's hash starts from.
        m.mash.hash(space);
        m.mash.hash(space);
        return m;
    }();
    return seeded;
}

double roundHalfAway(double x) { return std::round(x); }

// Drops the fraction of a day count and throws FSRSError where the cast to qint64 would be
// undefined. The upper test is >= because 2^63 itself does not fit, while -2^63 does.
qint64 checkedDays(double days)
{
    if (!std::isfinite(days))
        throw fsrs::FSRSError(QStringLiteral("The scheduler gave a day count that is not a number."));
    const double whole = std::trunc(days);
    if (whole < -9223372036854775808.0 || whole >= 9223372036854775808.0)
        throw fsrs::FSRSError(QStringLiteral("The scheduler gave a day count out of range."));
    return qint64(whole);
}

// The library's grades are numbered one above the ratings, so the order of both enums matters
// here.
fsrs::Grade grade(ReviewRating rating) { return fsrs::Grade(int(rating) + 1); }

} // namespace scheduler_detail
} // namespace

fsrs::Parameters ReviewScheduler::parameters()
{
    static const fsrs::Parameters fixed = [] {
        fsrs::Parameters p;
        p.requestRetention = 0.9;
        p.maximumInterval = double(maximumInterval);
        p.weights = fsrs::Parameters::defaultWeights;
        p.learningSteps = {QStringLiteral("1m"), QStringLiteral("10m")};
        p.relearningSteps = {QStringLiteral("10m")};
        return p;
    }();
    return fixed;
}

fsrs::Card fsrsCard(const ReviewCardState& state)
{
    fsrs::Card card;
    card.due = state.due;
    card.stability = state.stability;
    card.difficulty = state.difficulty;
    card.elapsedDays = double(state.elapsedDays);
    card.scheduledDays = double(state.scheduledDays);
    card.learningSteps = state.learningSteps;
    card.reps = state.reps;
    card.lapses = state.lapses;
    // A stored number outside 0 to 3 is treated as a new card instead of being cast to a state
    // that does not exist.
    card.state = state.state >= 0 && state.state <= 3 ? fsrs::State(state.state) : fsrs::State::newCard;
    card.lastReview = state.lastReview;
    return card;
}

// The reverse of fsrsCard. Throws FSRSError when either day count is not finite or does not fit 64
// bits.
ReviewCardState reviewCardState(const fsrs::Card& card)
{
    ReviewCardState state;
    state.due = card.due;
    state.stability = card.stability;
    state.difficulty = card.difficulty;
    state.elapsedDays = scheduler_detail::checkedDays(card.elapsedDays);
    state.scheduledDays = scheduler_detail::checkedDays(card.scheduledDays);
    state.learningSteps = card.learningSteps;
    state.reps = card.reps;
    state.lapses = card.lapses;
    state.state = qint64(card.state);
    state.lastReview = card.lastReview;
    return state;
}

namespace {
namespace scheduler_detail {

// The parameters never change and the scheduler keeps nothing between answers, so one serves every
// call, from any thread; building it parses the learning steps again.
const fsrs::FSRSScheduler& sharedScheduler()
{
    static const fsrs::FSRSScheduler scheduler(ReviewScheduler::parameters());
    return scheduler;
}

} // namespace scheduler_detail
} // namespace

ReviewCardState ReviewScheduler::schedule(const ReviewCardState& state, ReviewRating rating,
                                          const QDateTime& reviewTime) const
{
    return scheduleWith(scheduler_detail::sharedScheduler(), state, rating, reviewTime, nullptr);
}

// Shared by schedule and intervalPreviews. `fraction` may be null; otherwise it is a cache that is
// filled at the first need and reused, valid only for calls with the same state and review time.
ReviewCardState ReviewScheduler::scheduleWith(const fsrs::FSRSScheduler& scheduler, const ReviewCardState& state,
                                              ReviewRating rating, const QDateTime& reviewTime,
                                              std::optional<double>* fraction)
{
    const ReviewCardState next =
        reviewCardState(scheduler.next(fsrsCard(state), reviewTime, scheduler_detail::grade(rating)));
    // Short intervals keep the due time the library gave, to the minute; fuzzing would replace it
    // with whole days.
    if (next.scheduledDays < 3)
        return next;
    std::optional<double> own;
    std::optional<double>& f = fraction ? *fraction : own;
    if (!f)
        f = aleaFraction(fuzzSeed(state, reviewTime));
    return fuzzedWith(next, reviewTime, *f);
}

ReviewIntervals ReviewScheduler::intervalPreviews(const ReviewCardState& state, const QDateTime& now) const
{
    // The four ratings share one seed (same time, same previous state), so the fraction is made once.
    const fsrs::FSRSScheduler& scheduler = scheduler_detail::sharedScheduler();
    std::optional<double> fraction;
    const auto label = [&](ReviewRating rating) {
        // Caught per rating, so one that cannot be scheduled shows the unavailable label while the
        // others keep theirs.
        try {
            return intervalLabel(scheduleWith(scheduler, state, rating, now, &fraction).due, now);
        } catch (const fsrs::FSRSError&) {
            return unavailableLabel();
        }
    };
    ReviewIntervals intervals;
    intervals.again = label(ReviewRating::again);
    intervals.hard = label(ReviewRating::hard);
    intervals.good = label(ReviewRating::good);
    intervals.easy = label(ReviewRating::easy);
    return intervals;
}

// Picks the event with the latest review time for each card, whatever the list order. Equal times
// go to the greater upper-case id text, so the choice is stable between runs. A card with an empty
// list gets no entry.
QHash<QUuid, PendingReviewEvent> ReviewScheduler::latestPendingEventPerCard(
    const QHash<QUuid, QList<PendingReviewEvent>>& eventsByCard)
{
    QHash<QUuid, PendingReviewEvent> latest;
    for (auto it = eventsByCard.cbegin(); it != eventsByCard.cend(); ++it) {
        const QList<PendingReviewEvent>& events = it.value();
        if (events.isEmpty())
            continue;
        const PendingReviewEvent* kept = &events.first();
        for (qsizetype i = 1; i < events.size(); ++i) {
            const PendingReviewEvent& other = events.at(i);
            if (other.reviewedAt > kept->reviewedAt
                || (other.reviewedAt == kept->reviewedAt && uuid::upper(kept->id) < uuid::upper(other.id)))
                kept = &other;
        }
        latest.insert(it.key(), *kept);
    }
    return latest;
}

// Joins milliseconds, the review count after this answer, and difficulty times stability. With 4
// reviews, difficulty 5 and stability 2.5 at 1700000000000 this is "1700000000000_5_12.5". Any
// change to the text changes the due dates.
QString ReviewScheduler::fuzzSeed(const ReviewCardState& previous, const QDateTime& reviewTime)
{
    // The review counts as JavaScript counts it (a double), so a count past 2^53 is written the same.
    return QString::number(reviewTime.toMSecsSinceEpoch()) + u'_' + js::numberText(double(previous.reps) + 1)
        + u'_' + js::numberText(previous.difficulty * previous.stability);
}

// The first output of an Alea generator seeded with this text, at least 0 and below 1.
double ReviewScheduler::aleaFraction(const QString& seed)
{
    const scheduler_detail::SeededMash& seeded = scheduler_detail::afterThreeSpaces();
    // A copy, since hashing changes the state and the shared one must stay as it was after the
    // spaces.
    scheduler_detail::Mash mash = seeded.mash;
    double s0 = seeded.s0 - mash.hash(seed);
    if (s0 < 0)
        s0 += 1;
    const double t = 2091639 * s0 + 1 * 2.3283064365386963e-10;
    return t - std::floor(t);
}

// The inclusive range of days a fuzzed interval may take. For 10 days with 0 elapsed, delta is 1 +
// 0.675 + 0.3 = 1.975, giving 8 to 12; with 9 elapsed, the lower end rises to 10.
ReviewScheduler::FuzzRange ReviewScheduler::fuzzRange(qint64 scheduledDays, qint64 elapsedDays)
{
    const double interval = double(scheduledDays);
    double delta = 1.0;
    for (const auto& range : scheduler_detail::fuzzBands)
        delta += range.factor * std::max(std::min(interval, range.end) - range.start, 0.0);
    const double capped = std::min(interval, double(maximumInterval));
    double lower = std::max(2.0, scheduler_detail::roundHalfAway(capped - delta));
    const double upper = std::min(double(maximumInterval), scheduler_detail::roundHalfAway(capped + delta));
    // A card reviewed late is never given less than the days that already passed.
    if (elapsedDays < scheduledDays)
        lower = std::max(lower, double(elapsedDays) + 1);
    // Keeps the range from inverting, for example when the floor of 2 exceeds the upper end: an
    // interval of 0 gives 1 to 1.
    lower = std::min(lower, upper);
    return {qint64(lower), qint64(upper)};
}

// Fuzzes a state that is already scheduled, by the same steps as scheduleWith. `previous` must be
// the state before the review, or the seed differs.
ReviewCardState ReviewScheduler::applyFuzz(const ReviewCardState& next, const ReviewCardState& previous,
                                           const QDateTime& reviewTime)
{
    if (next.scheduledDays < 3)
        return next;
    return fuzzedWith(next, reviewTime, aleaFraction(fuzzSeed(previous, reviewTime)));
}

ReviewCardState ReviewScheduler::fuzzedWith(const ReviewCardState& next, const QDateTime& reviewTime, double fraction)
{
    const FuzzRange range = fuzzRange(next.scheduledDays, next.elapsedDays);
    // The + 1 makes the upper end reachable: for 8 to 12, a fraction of 0.5 gives floor(2.5 + 8) =
    // 10, and 0.9 gives 12.
    const qint64 days = qint64(std::floor(fraction * double(range.upper - range.lower + 1) + double(range.lower)));
    ReviewCardState fuzzed = next;
    fuzzed.scheduledDays = days;
    // Counted from the review time, so the due date matches the new day count and keeps no part of
    // the earlier one.
    fuzzed.due = reviewTime.addMSecs(days * scheduler_detail::dayMilliseconds);
    return fuzzed;
}

// Each unit is rounded from the already rounded smaller one, and the limits test rounded values:
// 59.5 minutes rounds to 60 and reads "1 hr", 36 hours reads "2 days". A due time at or before now
// reads "1 min".
QString ReviewScheduler::intervalLabel(const QDateTime& due, const QDateTime& now)
{
    const double seconds = (double(due.toMSecsSinceEpoch()) - double(now.toMSecsSinceEpoch())) / 1000.0;
    const double minutes = scheduler_detail::roundHalfAway(seconds / 60);
    const auto text = [](double n, const char* unit) {
        return QString::number(qint64(n)) + QLatin1String(unit);
    };
    if (minutes <= 59)
        return text(std::max(minutes, 1.0), " min");
    const double hours = scheduler_detail::roundHalfAway(minutes / 60);
    if (hours <= 35)
        return text(hours, " hr");
    const double days = std::max(scheduler_detail::roundHalfAway(hours / 24), 1.0);
    if (days <= 59)
        return text(days, days == 1 ? " day" : " days");
    const double months = scheduler_detail::roundHalfAway(days / 30);
    if (months <= 23)
        return text(months, " mo");
    return text(std::max(scheduler_detail::roundHalfAway(days / 365), 1.0), " yr");
}

} // namespace tovan
