/*
 * Keeps one server's flashcards, past ratings and planned faults in a single ReviewState, which
 * loadSeed fills and both routes work on. The dashboard route reads the cards and events of one
 * workspace, turns them into wire JSON and counts the statistics in the caller's time zone. The
 * rate route logs the request, plays a planned fault if there is one, checks the body, then runs
 * the card's stored schedule through FSRS and writes the result back. A rating applied this way
 * shows up in the next dashboard because both routes share the same lists. Tests plan faults and
 * read the log through the two accessors at the end.
 */
#include "StandinReview.h"

#include "StandinServer.h"

#include "platform/fsrs/FSRSScheduler.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QTimeZone>

// The review dashboard of a workspace: seeded flashcards in every FSRS state and their past ratings
// (seed/review/cards.json), with times counted from the moment the stand-in started. A rating POST
// schedules the card with FSRS, keeps the rating for the next dashboard and echoes it; the same
// event sent again gets the same answer without being applied twice.

namespace standin {

namespace {
namespace fsrs = tovan::fsrs;
using backend::contract;
using backend::with;

// Sent in both successful answers, and checked on an incoming rating.
const QString kContract = QStringLiteral("review-scheduling-v1");
// A rating has to name exactly this scheduler or it is refused with 400; the dashboard reports the
// same string unless a fault replaces it.
const QString kScheduler = QStringLiteral("fsrs-6-ts-fsrs-5.4.1-tovan-v1");

// One flashcard. The due time and reps are held twice: inside `schedule` as JSON for the wire and
// for FSRS, and as plain fields for the isDue and isNew tests. Whoever changes one has to change
// the other, as rate does.
struct SeededCard {
    QUuid id;
    QUuid workspaceId;
    QUuid notebookId;
    QString notebookTitle;
    QJsonObject text;     // questionText, answerMarkdown and sectionTitle when it has one
    QDateTime createdAt;
    // Also the input of the next rating: fsrsCard reads it back, so its keys must match those that
    // scheduleJson writes.
    QJsonObject schedule; // as the wire writes it
    QDateTime due;
    qint64 reps = 0;
    // Copied from the seed and passed on as it is, in the dashboard and in rating answers.
    QJsonObject intervals;
};

// One past review, either from the seed or appended by rate; the statistics treat both alike.
struct SeededEvent {
    QUuid id;
    QUuid workspaceId;
    QUuid notebookId;
    QString rating;
    QDateTime reviewedAt;
};

// Everything the area remembers for one server, reached through areaState<ReviewState>().
struct ReviewState {
    QList<SeededCard> cards;
    QList<SeededEvent> events;
    // Dashboard faults work for one successful answer; rate faults form a queue of which each
    // rating request takes the first.
    ReviewFaults faults;
    // The whole reply is kept, so that a resent event gets the schedule of its first application
    // even if the card has been rated again since.
    QHash<QUuid, QJsonObject> answered; // by event id
    QList<ReviewRatingRecord> ratings;
};

// Fractions of a minute count down to whole seconds: 1.5 gives 90 seconds. Negative minutes lead
// into the past, which is how the "ago" values are used, and a missing or non-numeric value gives
// `start` itself.
QDateTime minutesFrom(const QDateTime& start, const QJsonValue& minutes)
{
    return start.addSecs(qint64(minutes.toDouble() * 60));
}

// Without a readable cards.json nothing is added, and text that isn't a JSON object leaves both
// lists empty as well, since every lookup then yields an empty array.
void loadSeed(StandinServer& server, const QDir& folder)
{
    QFile file(folder.filePath(QStringLiteral("cards.json")));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonObject seed = QJsonDocument::fromJson(file.readAll()).object();
    ReviewState& state = server.areaState<ReviewState>();
    // Read once, so that all cards and events keep the distances the seed gives them.
    const QDateTime start = StandinStore::now();
    // Both routes look this id up in the store, so the seed has to name a workspace that the store
    // holds, or they answer not found.
    const QUuid workspaceId = StandinStore::seedId(QStringLiteral("workspace:") + seed.value(QStringLiteral("workspace")).toString());
    // Events in the seed name only their card; this map supplies the notebook, which is why the
    // cards are read first.
    QHash<QUuid, QUuid> notebookOfCard;
    for (const QJsonValue& value : seed.value(QStringLiteral("cards")).toArray()) {
        const QJsonObject c = value.toObject();
        SeededCard card;
        card.id = QUuid::fromString(c.value(QStringLiteral("id")).toString());
        card.workspaceId = workspaceId;
        card.notebookTitle = c.value(QStringLiteral("notebook")).toString();
        card.notebookId = StandinStore::seedId(QStringLiteral("notebook:") + card.notebookTitle);
        card.text = {{QStringLiteral("questionText"), c.value(QStringLiteral("questionText"))},
                     {QStringLiteral("answerMarkdown"), c.value(QStringLiteral("answerMarkdown"))}};
        if (c.contains(QStringLiteral("sectionTitle")))
            card.text.insert(QStringLiteral("sectionTitle"), c.value(QStringLiteral("sectionTitle")));
        card.createdAt = minutesFrom(start, -c.value(QStringLiteral("createdMinutesAgo")).toDouble());
        const QJsonObject s = c.value(QStringLiteral("schedule")).toObject();
        card.due = minutesFrom(start, s.value(QStringLiteral("dueInMinutes")));
        card.reps = s.value(QStringLiteral("reps")).toInteger();
        card.schedule = {{QStringLiteral("due"), wire::date(card.due)},
                         {QStringLiteral("stability"), s.value(QStringLiteral("stability"))},
                         {QStringLiteral("difficulty"), s.value(QStringLiteral("difficulty"))},
                         {QStringLiteral("elapsedDays"), s.value(QStringLiteral("elapsedDays"))},
                         {QStringLiteral("scheduledDays"), s.value(QStringLiteral("scheduledDays"))},
                         {QStringLiteral("learningSteps"), s.value(QStringLiteral("learningSteps"))},
                         {QStringLiteral("reps"), s.value(QStringLiteral("reps"))},
                         {QStringLiteral("lapses"), s.value(QStringLiteral("lapses"))},
                         {QStringLiteral("state"), s.value(QStringLiteral("state"))}};
        // A card never reviewed has no lastReview key at all, and fsrsCard then leaves the field
        // unset.
        if (s.contains(QStringLiteral("lastReviewMinutesAgo")))
            card.schedule.insert(QStringLiteral("lastReview"),
                                 wire::date(minutesFrom(start, -s.value(QStringLiteral("lastReviewMinutesAgo")).toDouble())));
        card.intervals = c.value(QStringLiteral("intervals")).toObject();
        notebookOfCard.insert(card.id, card.notebookId);
        state.cards.append(card);
    }
    for (const QJsonValue& value : seed.value(QStringLiteral("events")).toArray()) {
        const QJsonObject e = value.toObject();
        SeededEvent event;
        event.id = QUuid::fromString(e.value(QStringLiteral("id")).toString());
        event.workspaceId = workspaceId;
        // An event whose card isn't in the seed gets a null notebook id but is still kept and
        // counted.
        event.notebookId = notebookOfCard.value(QUuid::fromString(e.value(QStringLiteral("card")).toString()));
        event.rating = e.value(QStringLiteral("rating")).toString();
        event.reviewedAt = minutesFrom(start, -e.value(QStringLiteral("minutesAgo")).toDouble());
        state.events.append(event);
    }
}

// The statistics line in the zone asked for: Monday-first week, streak from yesterday when today
// has none, retention rounded.
QJsonObject statistics(const QList<const SeededEvent*>& events, const QTimeZone& zone)
{
    const QDate today = StandinStore::now().toTimeZone(zone).date();
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, so a Wednesday goes back by 1 - 3 = -2
    // days and a Monday stays where it is.
    const QDate monday = today.addDays(1 - today.dayOfWeek());
    QList<int> week(7, 0);
    QSet<QDate> days;
    int successful = 0;
    for (const SeededEvent* e : events) {
        const QDate day = e->reviewedAt.toTimeZone(zone).date();
        days.insert(day);
        // Adds 1 for every rating but "again"; hard counts as a success.
        successful += e->rating != QLatin1String("again");
        // Slot 0 is Monday and 6 is Sunday. A review from the Sunday before has offset -1 and
        // stays out of the week, though it still counts for the totals and the streak.
        const qint64 offset = monday.daysTo(day);
        if (offset >= 0 && offset < 7)
            ++week[offset];
    }
    int streak = 0;
    // With reviews on Monday and Tuesday and none yet on Wednesday, today, the walk starts at
    // Tuesday, counts 2 and stops at the empty Sunday. With neither today nor yesterday in the set
    // the streak is 0.
    for (QDate d = days.contains(today) ? today : today.addDays(-1); days.contains(d); d = d.addDays(-1))
        ++streak;
    QJsonArray weekly;
    for (int n : week)
        weekly.append(n);
    QJsonObject stats{{QStringLiteral("weeklyReviews"), weekly},
                      {QStringLiteral("successfulReviews"), successful},
                      {QStringLiteral("streakDays"), streak},
                      {QStringLiteral("totalReviews"), events.size()},
                      {QStringLiteral("persistenceAvailable"), true}};
    // With no events the key is left out, which also avoids dividing by zero. 7 successes in 9
    // reviews give 77.8, sent as 78.
    if (!events.isEmpty())
        stats.insert(QStringLiteral("retentionPercent"), qRound(100.0 * successful / events.size()));
    return stats;
}

HttpResponse dashboard(RouteContext& c)
{
    // An unknown workspace and one the store doesn't return for this user get the same answer.
    const QUuid workspaceId = c.id();
    if (workspaceId.isNull() || !c.server.store().workspace(workspaceId, c.userId))
        return backend::notFound();
    const QList<QPair<QString, QString>> query = c.request.queryItems();
    const auto zoneItem = std::find_if(query.begin(), query.end(), [](const auto& item) {
        return item.first == QLatin1String("timeZone");
    });
    if (zoneItem == query.end() || zoneItem->second.isEmpty())
        return backend::error(400, QStringLiteral("invalid_request"), QStringLiteral("A timeZone is required."));
    const QString zoneName = zoneItem->second;
    // An identifier this machine does not know is echoed all the same; its days are counted in UTC.
    const QTimeZone known(zoneName.toUtf8());
    const QTimeZone zone = known.isValid() ? known : QTimeZone::utc();

    ReviewState& state = c.server.areaState<ReviewState>();
    // One reading of the clock serves all cards and projectedAt, so each isDue holds for exactly
    // the time reported.
    const QDateTime now = StandinStore::now();
    QJsonArray cards;
    for (const SeededCard& card : state.cards) {
        if (card.workspaceId != workspaceId)
            continue;
        cards.append(with(card.text, {{QStringLiteral("id"), wire::id(card.id)},
                                      {QStringLiteral("canvasId"), wire::id(card.notebookId)},
                                      {QStringLiteral("notebookTitle"), card.notebookTitle},
                                      {QStringLiteral("createdAt"), wire::date(card.createdAt)},
                                      {QStringLiteral("schedule"), card.schedule},
                                      {QStringLiteral("intervals"), card.intervals},
                                      {QStringLiteral("isDue"), card.due <= now},
                                      {QStringLiteral("isNew"), card.reps == 0}}));
    }
    QJsonArray events;
    // Points into state.events, which must not change until statistics has run.
    QList<const SeededEvent*> counted;
    for (const SeededEvent& e : state.events) {
        if (e.workspaceId != workspaceId)
            continue;
        counted.append(&e);
        events.append(QJsonObject{{QStringLiteral("id"), wire::id(e.id)},
                                  {QStringLiteral("canvasId"), wire::id(e.notebookId)},
                                  {QStringLiteral("rating"), e.rating},
                                  {QStringLiteral("reviewedAt"), wire::date(e.reviewedAt)}});
    }
    // Taken only here, after the early returns, so a request that fails leaves the planned faults
    // for the next one that succeeds. They alter just the echoed strings; the days are still
    // counted in the zone asked for.
    ReviewFaults& faults = state.faults;
    const QString echoedZone = faults.timeZone.value_or(zoneName);
    const QString scheduler = faults.schedulerVersion.value_or(kScheduler);
    faults.timeZone.reset();
    faults.schedulerVersion.reset();
    return backend::ok(with(contract(kContract),
                            {{QStringLiteral("schedulerVersion"), scheduler},
                             {QStringLiteral("workspaceId"), wire::id(workspaceId)},
                             {QStringLiteral("projectedAt"), wire::date(now)},
                             {QStringLiteral("timeZone"), echoedZone},
                             {QStringLiteral("dashboard"),
                              QJsonObject{{QStringLiteral("cards"), cards},
                                          {QStringLiteral("events"), events},
                                          {QStringLiteral("stats"), statistics(counted, zone)}}}}));
}

// ---- ratings ----

fsrs::Card fsrsCard(const QJsonObject& s)
{
    // The reverse of scheduleJson. Missing numbers become 0.
    fsrs::Card card;
    card.due = QDateTime::fromString(s.value(QStringLiteral("due")).toString(), Qt::ISODate);
    card.stability = s.value(QStringLiteral("stability")).toDouble();
    card.difficulty = s.value(QStringLiteral("difficulty")).toDouble();
    card.elapsedDays = s.value(QStringLiteral("elapsedDays")).toDouble();
    card.scheduledDays = s.value(QStringLiteral("scheduledDays")).toDouble();
    card.learningSteps = s.value(QStringLiteral("learningSteps")).toInteger();
    card.reps = s.value(QStringLiteral("reps")).toInteger();
    card.lapses = s.value(QStringLiteral("lapses")).toInteger();
    // Limits the number to 0 to 3 before the cast, so a seeded 7 would become 3 instead of a value
    // outside that range.
    card.state = fsrs::State(std::clamp<qint64>(s.value(QStringLiteral("state")).toInteger(), 0, 3));
    if (s.contains(QStringLiteral("lastReview")))
        card.lastReview = QDateTime::fromString(s.value(QStringLiteral("lastReview")).toString(), Qt::ISODate);
    return card;
}

// Builds the same keys as loadSeed, so a rated card looks like a seeded one on the wire. The casts
// drop fractions of a day: 2.7 is written as 2.
QJsonObject scheduleJson(const fsrs::Card& card)
{
    QJsonObject s{{QStringLiteral("due"), wire::date(card.due)},
                  {QStringLiteral("stability"), card.stability},
                  {QStringLiteral("difficulty"), card.difficulty},
                  {QStringLiteral("elapsedDays"), qint64(card.elapsedDays)},
                  {QStringLiteral("scheduledDays"), qint64(card.scheduledDays)},
                  {QStringLiteral("learningSteps"), card.learningSteps},
                  {QStringLiteral("reps"), card.reps},
                  {QStringLiteral("lapses"), card.lapses},
                  {QStringLiteral("state"), int(card.state)}};
    if (card.lastReview)
        s.insert(QStringLiteral("lastReview"), wire::date(*card.lastReview));
    return s;
}

// The match is exact and case-sensitive; "Good" yields nothing and rate refuses it.
std::optional<fsrs::Grade> gradeOf(const QString& rating)
{
    if (rating == QLatin1String("again"))
        return fsrs::Grade::again;
    if (rating == QLatin1String("hard"))
        return fsrs::Grade::hard;
    if (rating == QLatin1String("good"))
        return fsrs::Grade::good;
    if (rating == QLatin1String("easy"))
        return fsrs::Grade::easy;
    return std::nullopt;
}

// A whole-second ISO 8601 time in UTC or with an offset, as the device writes it.
std::optional<QDateTime> reviewTime(const QJsonValue& value)
{
    // Refuses fractions of a second and times without a zone. A value that isn't a string becomes
    // empty text and fails here too.
    static const QRegularExpression form(QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(Z|[+-]\d{2}:\d{2})$)"));
    const QString text = value.toString();
    if (!form.match(text).hasMatch())
        return std::nullopt;
    // The pattern checks only the shape; 30 February passes it and is caught by isValid.
    // 12:00:00+02:00 is returned as 10:00:00 UTC.
    const QDateTime time = QDateTime::fromString(text, Qt::ISODate);
    return time.isValid() ? std::optional<QDateTime>(time.toUTC()) : std::nullopt;
}

// `what` continues a sentence that begins with "The rating", so it starts with a verb and has no
// full stop.
HttpResponse badRating(const QString& what)
{
    return backend::error(400, QStringLiteral("invalid_request"), QStringLiteral("The rating %1.").arg(what));
}

// Answers through the context instead of returning a response, because a cut reply has to go out
// through the exchange.
void rate(RouteContext& c)
{
    ReviewState& state = c.server.areaState<ReviewState>();
    const QUuid cardId = c.id();
    const QJsonObject& body = c.body();
    ReviewRatingRecord record{backend::uuidOf(body.value(QStringLiteral("eventId"))).value_or(QUuid()), cardId,
                              c.userId, false};
    // Logged before any check, so tests also see refused and repeated requests, with `applied`
    // false. A missing or malformed eventId is logged as a null id.
    state.ratings.append(record);
    bool cutReply = false;
    // Each request uses up one fault, even if it would have been refused anyway. The three
    // refusals end here with the card untouched, while cutConnection carries on and affects only a
    // successful answer; later refusals are sent whole.
    if (!state.faults.rate.isEmpty()) {
        switch (state.faults.rate.takeFirst()) {
        case RateFault::stateConflict:
            return c.respond(backend::error(409, QStringLiteral("state_conflict"),
                                            QStringLiteral("The card changed since this rating was made.")));
        case RateFault::forbidden:
            return c.respond(backend::error(403, QStringLiteral("forbidden"), QStringLiteral("This card is not yours.")));
        case RateFault::serverError:
            return c.respond(backend::error(503, QStringLiteral("service_unavailable"),
                                            QStringLiteral("Review is resting."), true));
        case RateFault::cutConnection: cutReply = true; break;
        }
    }
    // The iterator stays valid to the end because nothing below adds to or removes from
    // state.cards.
    const auto card = std::find_if(state.cards.begin(), state.cards.end(), [&](const SeededCard& k) { return k.id == cardId; });
    if (cardId.isNull() || card == state.cards.end() || !c.server.store().workspace(card->workspaceId, c.userId))
        return c.respond(backend::notFound());
    if (auto refused = c.needsContract(kContract, QStringLiteral("unsupported_review_contract")))
        return c.respond(*refused);
    if (body.value(QStringLiteral("schedulerVersion")).toString() != kScheduler)
        return c.respond(backend::error(400, QStringLiteral("unsupported_review_contract"),
                                        QStringLiteral("This scheduler version is not served here.")));
    // The comparison depends on order, so the expected names have to stay alphabetical. Both an
    // extra key and a missing one are refused.
    QStringList keys = body.keys();
    keys.sort();
    if (keys != QStringList{"contractVersion", "eventId", "rating", "reviewedAt", "schedulerVersion", "schemaVersion"})
        return c.respond(badRating(QStringLiteral("body has other keys than the six of a rating")));
    if (record.eventId.isNull())
        return c.respond(badRating(QStringLiteral("needs an eventId")));
    const QString rating = body.value(QStringLiteral("rating")).toString();
    const std::optional<fsrs::Grade> grade = gradeOf(rating);
    if (!grade)
        return c.respond(badRating(QStringLiteral("is not again, hard, good or easy")));
    const std::optional<QDateTime> reviewedAt = reviewTime(body.value(QStringLiteral("reviewedAt")));
    if (!reviewedAt)
        return c.respond(badRating(QStringLiteral("needs a whole-second ISO 8601 reviewedAt")));
    // Delivered before but its removal on the device failed: the same answer again, applied once.
    if (const auto earlier = state.answered.constFind(record.eventId); earlier != state.answered.cend())
        return cutReply ? c.exchange()->respondCut(backend::ok(*earlier), 16) : c.respond(backend::ok(*earlier));
    // Only an event without a stored answer gets this far; scheduling a repeat would move the card
    // on a second time from its already advanced schedule.
    fsrs::Card next;
    try {
        next = fsrs::FSRSScheduler().next(fsrsCard(card->schedule), *reviewedAt, *grade);
    } catch (const fsrs::FSRSError&) {
        // Nothing has been changed yet at this point, so the card keeps its schedule and the event
        // isn't stored as answered.
        return c.respond(backend::error(409, QStringLiteral("state_conflict"),
                                        QStringLiteral("This rating comes before the card's last review.")));
    }
    // These three change together, so that isDue and isNew agree with the schedule sent, and the
    // next rating starts from the new state.
    card->schedule = scheduleJson(next);
    card->due = next.due;
    card->reps = next.reps;
    state.events.append(SeededEvent{record.eventId, card->workspaceId, card->notebookId, rating, *reviewedAt});
    // Still the record added at the top, as nothing in between appends to ratings.
    state.ratings.last().applied = true;
    const QJsonObject reply = with(contract(kContract), {{QStringLiteral("schedulerVersion"), kScheduler},
                                                         {QStringLiteral("eventId"), wire::id(record.eventId)},
                                                         {QStringLiteral("cardId"), wire::id(cardId)},
                                                         {QStringLiteral("rating"), rating},
                                                         {QStringLiteral("schedule"), card->schedule},
                                                         {QStringLiteral("intervals"), card->intervals}});
    // Stored before replying, so that a resend after a cut reply finds it.
    state.answered.insert(record.eventId, reply);
    // Applied, but the answer never arrives whole: the device sends the rating again later.
    if (cutReply)
        return c.exchange()->respondCut(backend::ok(reply), 16);
    c.respond(backend::ok(reply));
}

void addRoutes(RouteTable& table, StandinServer&)
{
    // The dashboard handler returns its response and so goes through `answer`; rate replies by
    // itself and goes through `add`.
    table.answer("GET", QStringLiteral("/v1/workspaces/{id}/review"), dashboard, kContract);
    table.add("POST", QStringLiteral("/v1/review/cards/{id}/rate"), rate, kContract);
}

// Built along with the program's other static objects; it hands over the area's name, routes and
// seed loader, which nothing else here calls.
const StandinArea::Registration registration({"review", addRoutes, loadSeed});
} // namespace

// Refers to the live state, so a fault set through it takes effect from the next request that
// reads it.
ReviewFaults& reviewFaults(StandinServer& server) { return server.areaState<ReviewState>().faults; }

// Returns a copy; ratings that arrive later need a new call.
QList<ReviewRatingRecord> reviewRatings(StandinServer& server) { return server.areaState<ReviewState>().ratings; }

} // namespace standin
