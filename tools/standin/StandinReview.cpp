#include "StandinReview.h"

#include "StandinServer.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QTimeZone>

// The review dashboard of a workspace: seeded flashcards in every FSRS state and their past ratings
// (seed/review/cards.json), with times counted from the moment the stand-in started.

namespace standin {

namespace {
using backend::contract;
using backend::with;

const QString kContract = QStringLiteral("review-scheduling-v1");
const QString kScheduler = QStringLiteral("fsrs-6-ts-fsrs-5.4.1-tovan-v1");

struct SeededCard {
    QUuid id;
    QUuid workspaceId;
    QUuid notebookId;
    QString notebookTitle;
    QJsonObject text;     // questionText, answerMarkdown and sectionTitle when it has one
    QDateTime createdAt;
    QJsonObject schedule; // as the wire writes it
    QDateTime due;
    qint64 reps = 0;
    QJsonObject intervals;
};

struct SeededEvent {
    QUuid id;
    QUuid workspaceId;
    QUuid notebookId;
    QString rating;
    QDateTime reviewedAt;
};

struct ReviewState {
    QList<SeededCard> cards;
    QList<SeededEvent> events;
    ReviewFaults faults;
};

QDateTime minutesFrom(const QDateTime& start, const QJsonValue& minutes)
{
    return start.addSecs(qint64(minutes.toDouble() * 60));
}

void loadSeed(StandinServer& server, const QDir& folder)
{
    QFile file(folder.filePath(QStringLiteral("cards.json")));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonObject seed = QJsonDocument::fromJson(file.readAll()).object();
    ReviewState& state = server.areaState<ReviewState>();
    const QDateTime start = StandinStore::now();
    const QUuid workspaceId = StandinStore::seedId(QStringLiteral("workspace:") + seed.value(QStringLiteral("workspace")).toString());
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
    const QDate monday = today.addDays(1 - today.dayOfWeek());
    QList<int> week(7, 0);
    QSet<QDate> days;
    int successful = 0;
    for (const SeededEvent* e : events) {
        const QDate day = e->reviewedAt.toTimeZone(zone).date();
        days.insert(day);
        successful += e->rating != QLatin1String("again");
        const qint64 offset = monday.daysTo(day);
        if (offset >= 0 && offset < 7)
            ++week[offset];
    }
    int streak = 0;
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
    if (!events.isEmpty())
        stats.insert(QStringLiteral("retentionPercent"), qRound(100.0 * successful / events.size()));
    return stats;
}

HttpResponse dashboard(RouteContext& c)
{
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
    ReviewFaults& faults = state.faults;
    const QString echoedZone = faults.timeZone.value_or(zoneName);
    const QString scheduler = faults.schedulerVersion.value_or(kScheduler);
    faults = {};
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

void addRoutes(RouteTable& table, StandinServer&)
{
    table.answer("GET", QStringLiteral("/v1/workspaces/{id}/review"), dashboard, kContract);
}

const StandinArea::Registration registration({"review", addRoutes, loadSeed});
} // namespace

ReviewFaults& reviewFaults(StandinServer& server) { return server.areaState<ReviewState>().faults; }

} // namespace standin
