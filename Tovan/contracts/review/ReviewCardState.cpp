/*
 * Reads and writes a card's schedule and the four interval labels. Both are nested inside other
 * messages, and ReviewCardState is also part of the pending event, so a renamed key here affects
 * backend messages and the device's file alike.
 */
#include "contracts/review/ReviewCardState.h"

#include "foundation/WireCoding.h"

namespace tovan {

ReviewCardState ReviewCardState::decode(const JsonValueRef& ref)
{
    ReviewCardState s;
    s.due = ref["due"].date();
    // Stability and difficulty are fractional and read as doubles; the counters below are whole
    // numbers.
    s.stability = ref["stability"].number();
    s.difficulty = ref["difficulty"].number();
    s.elapsedDays = ref["elapsedDays"].integer();
    s.scheduledDays = ref["scheduledDays"].integer();
    s.learningSteps = ref["learningSteps"].integer();
    s.reps = ref["reps"].integer();
    s.lapses = ref["lapses"].integer();
    // Kept as a plain number rather than an enum, so a value beyond 3 would be carried through and
    // written back unchanged.
    s.state = ref["state"].integer();
    s.lastReview = ref["lastReview"].optionalDate();
    return s;
}

OrderedJsonObject ReviewCardState::encode() const
{
    OrderedJsonObject o;
    o.insert("due", wire::dateText(due));
    o.insert("stability", stability);
    o.insert("difficulty", difficulty);
    o.insert("elapsedDays", elapsedDays);
    o.insert("scheduledDays", scheduledDays);
    o.insert("learningSteps", learningSteps);
    o.insert("reps", reps);
    o.insert("lapses", lapses);
    o.insert("state", state);
    // Pairs with optionalDate in decode: a card without a last review has no key, and reading it
    // back gives no value again.
    wire::insertIf(o, "lastReview", lastReview);
    return o;
}

// The labels stay as text in both directions; nothing is computed from them here.
ReviewIntervals ReviewIntervals::decode(const JsonValueRef& ref)
{
    ReviewIntervals i;
    i.again = ref["again"].string();
    i.hard = ref["hard"].string();
    i.good = ref["good"].string();
    i.easy = ref["easy"].string();
    return i;
}

OrderedJsonObject ReviewIntervals::encode() const
{
    OrderedJsonObject o;
    o.insert("again", again);
    o.insert("hard", hard);
    o.insert("good", good);
    o.insert("easy", easy);
    return o;
}

} // namespace tovan
