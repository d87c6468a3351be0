/*
 * Answers four routes: two projections that gather a user's workspaces, or one workspace, into a
 * single JSON body, and two deletions that change the store. The projections are computed from the
 * store's records on each request and keep nothing between calls, so a deletion shows in the next
 * one. homeProjection works in passes: it builds the workspace and question lists, picks each
 * focus, tallies records per day, then derives the calendar, weekly figures and streaks from those
 * tallies. The deletions check the contract before touching the store and report a target they
 * can't find as already deleted.
 */
#include "StandinServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

// The home and workspace projections, and deleting workspaces and notebooks.

namespace standin {

namespace {
using backend::contract;
using backend::with;

// The home projection speaks of a question as answered or open; the canvas's other answer states
// pass through as they are.
QString homeStatus(const QString& answerStatus)
{
    if (answerStatus == QLatin1String("ready"))
        return QStringLiteral("answered");
    if (answerStatus == QLatin1String("pending"))
        return QStringLiteral("open");
    return answerStatus;
}

HttpResponse homeProjection(StandinStore& store, const QUuid& userId)
{
    const User* user = store.user(userId);
    // The email stands in when full_name is absent or isn't a string; an empty full_name is still
    // a string and is kept.
    const QString name = user->metadata.value(QStringLiteral("full_name")).toString(user->email);
    // Read once, so the date, the greeting, the calendar and fetchedAt all describe the same
    // instant even if midnight passes during the request.
    const QDateTime now = StandinStore::now();
    // The day is the zone's, not UTC's: 05:00 UTC on 10 January is 21:00 on 9 January here, so
    // today is the 9th and the greeting says evening.
    const QDateTime local = now.toTimeZone(QTimeZone("America/Los_Angeles"));
    QJsonArray workspaces;
    // Holds every question of the user, grouped by workspace and then by notebook, with no sorting
    // by date. The saved items are later taken from its front.
    QJsonArray recent;
    int questionCount = 0;
    int sourceCount = 0;
    for (const Workspace& w : store.workspaces) {
        if (w.userId != userId)
            continue;
        // Both counters restart for each workspace because they go on its card; asked is added to
        // the account's total afterwards.
        int notebooks = 0;
        int asked = 0;
        for (const Notebook& n : store.notebooks) {
            if (n.workspaceId != w.id)
                continue;
            ++notebooks;
            for (const Question* q : store.questionsOf(n.id)) {
                ++asked;
                recent.append(QJsonObject{{QStringLiteral("id"), wire::id(q->id)},
                                          {QStringLiteral("workspaceID"), wire::id(w.id)},
                                          {QStringLiteral("notebookID"), wire::id(n.id)},
                                          {QStringLiteral("text"), q->questionText},
                                          {QStringLiteral("status"), homeStatus(q->answerStatus)},
                                          {QStringLiteral("createdAt"), wire::date(q->createdAt)},
                                          {QStringLiteral("updatedAt"), wire::date(q->updatedAt)}});
            }
        }
        const int sources = int(store.sourcesOf(w.id).size());
        questionCount += asked;
        sourceCount += sources;
        workspaces.append(QJsonObject{{QStringLiteral("id"), wire::id(w.id)},
                                      {QStringLiteral("name"), w.name},
                                      {QStringLiteral("gradientIndex"), w.gradientIndex},
                                      {QStringLiteral("lastActivityAt"), wire::date(w.updatedAt)},
                                      {QStringLiteral("notebookCount"), notebooks},
                                      {QStringLiteral("sourceCount"), sources},
                                      {QStringLiteral("questionCount"), asked}});
    }
    // The first workspace carries the day's focus; every other workspace with questions, its newest
    // open question (or its newest question), so no card says "No questions yet" beside a count.
    for (qsizetype i = 0; i < workspaces.size(); ++i) {
        // toObject() returns a copy, so the added focus reaches the array only through the
        // replace() at the end of the loop. A workspace without questions skips both and has no
        // focus key.
        QJsonObject w = workspaces.at(i).toObject();
        if (w.value(QStringLiteral("questionCount")).toInt() == 0)
            continue;
        if (i == 0) {
            w.insert(QStringLiteral("focus"), QStringLiteral("the citric acid cycle"));
        } else {
            const Question* newest = nullptr;
            for (const Notebook& n : store.notebooks) {
                // The card holds just the formatted id, so the notebook's workspace id is
                // formatted the same way before comparing.
                if (wire::id(n.workspaceId) != w.value(QStringLiteral("id")).toString())
                    continue;
                for (const Question* q : store.questionsOf(n.id)) {
                    // Any status but "ready" counts as open here, which is wider than homeStatus,
                    // where only "pending" becomes "open".
                    const bool open = q->answerStatus != QLatin1String("ready");
                    const bool newestOpen = newest && newest->answerStatus != QLatin1String("ready");
                    // An open question beats an answered one whatever their dates; between two of
                    // the same kind the later createdAt wins, and a tie keeps the one found first.
                    // With one answered on the 5th and open ones from the 2nd and 3rd, the one
                    // from the 3rd is chosen.
                    if (!newest || (open && !newestOpen) || (open == newestOpen && q->createdAt > newest->createdAt))
                        newest = q;
                }
            }
            if (newest)
                w.insert(QStringLiteral("focus"), newest->questionText);
        }
        workspaces.replace(i, w);
    }
    // A year of activity, oldest first, counted from the account's own records: each question
    // asked and each flashcard reviewed on its day (in the dashboard's zone), so the calendar, the
    // week's figures and the totals agree.
    const QTimeZone zone("America/Los_Angeles");
    const QDate today = local.date();
    // Feeds the calendar and the streaks and counts questions asked plus reviews. The hashes below
    // count creations instead and feed the weekly figures, so the two kinds must not be mixed.
    QHash<QDate, int> perDay;
    QHash<QDate, QStringList> namesPerDay;
    QHash<QDate, int> questionsPerDay, cardsPerDay, workspacesPerDay, sourcesPerDay;
    int flashcards = 0;
    // The moment is moved to the dashboard's zone before its date is taken; otherwise evening
    // records would fall on the next UTC day and miss the day keys looked up from today.
    const auto note = [&](QHash<QDate, int>& counts, const QDateTime& at) { ++counts[at.toTimeZone(zone).date()]; };
    const auto active = [&](const QDateTime& at, const QString& workspace) {
        const QDate day = at.toTimeZone(zone).date();
        ++perDay[day];
        // A workspace active several times in a day is listed once. The check is by name, so two
        // workspaces with the same name share one entry.
        if (!namesPerDay[day].contains(workspace))
            namesPerDay[day].append(workspace);
    };
    for (const Workspace& w : store.workspaces) {
        if (w.userId != userId)
            continue;
        note(workspacesPerDay, w.createdAt);
        for (const Source* s : store.sourcesOf(w.id))
            note(sourcesPerDay, s->createdAt);
        for (const Notebook& n : store.notebooks) {
            if (n.workspaceId != w.id)
                continue;
            flashcards += int(n.cardCount());
            // Creating a card raises the week's card figure but not the activity count; reviewing
            // one, below, does the reverse.
            for (const Flashcard& card : n.flashcards)
                note(cardsPerDay, card.createdAt);
            for (const QDateTime& at : n.reviewedAt)
                active(at, w.name);
            for (const Question* q : store.questionsOf(n.id)) {
                // A question goes into both tallies, once for the week's question figure and once
                // for the calendar and streaks.
                note(questionsPerDay, q->createdAt);
                active(q->createdAt, w.name);
            }
        }
    }
    QJsonArray activity;
    // Runs from 364 days ago down to 0, which gives 365 entries ending with today. value() returns
    // 0 or an empty list for a quiet day, so the calendar has no gaps.
    for (int d = 364; d >= 0; --d) {
        const QDate day = today.addDays(-d);
        activity.append(QJsonObject{{QStringLiteral("date"), day.toString(Qt::ISODate)},
                                    {QStringLiteral("count"), perDay.value(day)},
                                    {QStringLiteral("workspaceNames"), QJsonArray::fromStringList(namesPerDay.value(day))}});
    }
    // The last seven days, oldest first, and their sum.
    const auto week = [&](const QHash<QDate, int>& counts, int& total) {
        QJsonArray spark;
        total = 0;
        for (int d = 6; d >= 0; --d) {
            const int count = counts.value(today.addDays(-d));
            spark.append(count);
            total += count;
        }
        return spark;
    };
    int questionsThisWeek = 0, cardsThisWeek = 0, workspacesThisWeek = 0, sourcesThisWeek = 0;
    // Each call overwrites its second argument with the sum of the returned figures, so a spark
    // line and its "this week" number can't disagree.
    const QJsonArray questionSpark = week(questionsPerDay, questionsThisWeek);
    const QJsonArray cardSpark = week(cardsPerDay, cardsThisWeek);
    const QJsonArray workspaceSpark = week(workspacesPerDay, workspacesThisWeek);
    const QJsonArray sourceSpark = week(sourcesPerDay, sourcesThisWeek);
    // Days in a row with activity: the run that reaches today (or yesterday, today not over yet),
    // and the longest run of the year.
    int current = 0, best = 0, run = 0;
    for (int d = 364; d >= 0; --d) {
        // A quiet day resets the run. Daily counts of 2, 1, 0, 3 give runs of 1, 2, 0, 1 and a
        // best of 2.
        run = perDay.value(today.addDays(-d)) > 0 ? run + 1 : 0;
        best = std::max(best, run);
    }
    // Starts at yesterday while today has no activity, so a streak isn't lost before the day ends.
    // With 0 today, 3 yesterday, 1 the day before and 0 before that, current is 2. The limit of
    // 365 keeps the walk inside the days used for best, so current can't exceed best.
    for (int d = perDay.value(today) > 0 ? 0 : 1; d < 365 && perDay.value(today.addDays(-d)) > 0; ++d)
        ++current;
    // Three saved items from the account's own questions; the first was revisited this week.
    QStringList names;
    for (const auto& w : workspaces)
        names << w.toObject().value(QStringLiteral("name")).toString();
    QJsonArray saved;
    for (int i = 0; i < recent.size() && saved.size() < 3; ++i) {
        const QJsonObject q = recent.at(i).toObject();
        // "done" is evaluated before the append takes effect, while the array is still empty for
        // the first item; that makes it true there and false for the others.
        saved.append(QJsonObject{{QStringLiteral("id"), q.value(QStringLiteral("id"))},
                                 {QStringLiteral("workspaceID"), q.value(QStringLiteral("workspaceID"))},
                                 {QStringLiteral("notebookID"), q.value(QStringLiteral("notebookID"))},
                                 {QStringLiteral("text"), q.value(QStringLiteral("text"))},
                                 {QStringLiteral("metadata"), names.value(0)},
                                 {QStringLiteral("done"), saved.isEmpty()}});
    }
    // Seven zeros, to match the length of the spark lines that week() builds.
    const QJsonArray none{0, 0, 0, 0, 0, 0, 0};
    QJsonObject stats{{QStringLiteral("workspaces"), workspaces.size()},      {QStringLiteral("questions"), questionCount},
                      {QStringLiteral("flashcards"), flashcards},             {QStringLiteral("tangents"), 0},
                      {QStringLiteral("sources"), sourceCount},               {QStringLiteral("workspacesThisWeek"), workspacesThisWeek},
                      {QStringLiteral("questionsThisWeek"), questionsThisWeek}, {QStringLiteral("flashcardsThisWeek"), cardsThisWeek},
                      {QStringLiteral("tangentsThisWeek"), 0},                {QStringLiteral("sourcesThisWeek"), sourcesThisWeek},
                      {QStringLiteral("workspaceSpark"), workspaceSpark},
                      {QStringLiteral("questionSpark"), questionSpark},
                      {QStringLiteral("flashcardSpark"), cardSpark},
                      {QStringLiteral("tangentSpark"), none},
                      {QStringLiteral("sourceSpark"), sourceSpark}};
    const int hour = local.time().hour();
    // The bounds belong to the later part: 12 is already afternoon and 18 already evening. The
    // hours after midnight count as morning.
    const QString part = hour < 12 ? QStringLiteral("morning") : hour < 18 ? QStringLiteral("afternoon") : QStringLiteral("evening");
    // The question list is sent twice, as "questions" and as "searchQuestions", with the same
    // content.
    QJsonObject dashboard{{QStringLiteral("userName"), name},
                          {QStringLiteral("today"), local.date().toString(Qt::ISODate)},
                          {QStringLiteral("greeting"), QStringLiteral("Good %1").arg(part)}, // the screen adds the name
                          {QStringLiteral("activityInsight"), QStringLiteral("%1 questions asked so far.").arg(questionCount)},
                          {QStringLiteral("workspaces"), workspaces},
                          {QStringLiteral("questions"), recent},
                          {QStringLiteral("searchQuestions"), recent},
                          {QStringLiteral("savedLater"), saved},
                          {QStringLiteral("stats"), stats},
                          {QStringLiteral("streak"), QJsonObject{{QStringLiteral("current"), current}, {QStringLiteral("best"), best}}},
                          {QStringLiteral("activity"), activity},
                          {QStringLiteral("fetchedAt"), wire::date(now)}};
    return backend::ok(with(contract(QStringLiteral("home-projection-v1")),
                            {{QStringLiteral("timeZone"), QStringLiteral("America/Los_Angeles")}, {QStringLiteral("dashboard"), dashboard}}));
}


HttpResponse workspaceProjection(StandinStore& store, const QUuid& workspaceId, const QUuid& userId)
{
    const Workspace* w = store.workspace(workspaceId, userId);
    if (!w)
        return backend::error(404, QStringLiteral("not_found"), QStringLiteral("That Tovan record is unavailable."));
    // Shared by the notebooks' linked sources and the workspace's full list, so a source looks the
    // same in both places. Both statuses are constant and don't depend on the source.
    const auto projectedSource = [](const Source& s) {
        return QJsonObject{{QStringLiteral("id"), wire::id(s.id)},
                           {QStringLiteral("workspaceID"), wire::id(s.workspaceId)},
                           {QStringLiteral("title"), s.title},
                           {QStringLiteral("mimeType"), s.mimeType},
                           {QStringLiteral("chunkStatus"), QStringLiteral("ready")},
                           {QStringLiteral("embeddingStatus"), QStringLiteral("ready")},
                           {QStringLiteral("createdAt"), wire::date(s.createdAt)}};
    };
    QJsonArray notebooks;
    int questionTotal = 0;
    qint64 noteTotal = 0, cardTotal = 0, dueTotal = 0, unresolvedTotal = 0, topicTotal = 0;
    // Activity rises through two levels: a question's updatedAt can raise its notebook's
    // lastActive, and that can raise this value. It starts from the workspace's own date, so a
    // workspace without notebooks still has one.
    QDateTime lastActivity = w->updatedAt;
    for (const Notebook& n : store.notebooks) {
        if (n.workspaceId != w->id)
            continue;
        QJsonArray questions;
        // Starts from the notebook's own date, which is what remains when it has no questions or
        // only older ones. The notebook's updatedAt is still sent unchanged beside it.
        QDateTime lastActive = n.updatedAt;
        for (const Question* q : store.questionsOf(n.id)) {
            QJsonObject item{{QStringLiteral("id"), wire::id(q->id)},
                             {QStringLiteral("canvasID"), wire::id(n.id)},
                             {QStringLiteral("text"), q->questionText},
                             {QStringLiteral("answerStatus"), q->answerStatus},
                             {QStringLiteral("savedAsFlashcard"), q->savedAsFlashcard},
                             {QStringLiteral("savedAsNote"), q->savedAsNote},
                             {QStringLiteral("createdAt"), wire::date(q->createdAt)},
                             {QStringLiteral("updatedAt"), wire::date(q->updatedAt)}};
            // The key is left out when there is no answer text, so a client can tell that case
            // from an empty answer.
            if (q->answerText)
                item.insert(QStringLiteral("answerText"), *q->answerText);
            questions.append(item);
            lastActive = std::max(lastActive, q->updatedAt);
        }
        questionTotal += int(questions.size());
        lastActivity = std::max(lastActivity, lastActive);
        QJsonArray linked;
        // Goes through the workspace's sources and not through the linked ids, so an id with no
        // source in this workspace drops out and the order matches the full list.
        for (const Source* s : store.sourcesOf(w->id))
            if (n.linkedSourceIds.contains(s->id))
                linked.append(projectedSource(*s));
        notebooks.append(QJsonObject{{QStringLiteral("id"), wire::id(n.id)},
                                     {QStringLiteral("workspaceID"), wire::id(w->id)},
                                     {QStringLiteral("title"), n.title},
                                     {QStringLiteral("createdAt"), wire::date(n.createdAt)},
                                     {QStringLiteral("updatedAt"), wire::date(n.updatedAt)},
                                     {QStringLiteral("lastActiveAt"), wire::date(lastActive)},
                                     {QStringLiteral("unresolvedCount"), n.unresolvedCount},
                                     {QStringLiteral("dueCount"), n.dueCount()},
                                     {QStringLiteral("questions"), questions},
                                     {QStringLiteral("sources"), linked},
                                     {QStringLiteral("noteCount"), n.noteCount},
                                     {QStringLiteral("cardCount"), n.cardCount()},
                                     {QStringLiteral("topics"), n.topics}});
        // Plain sums over the notebooks: a topic named in two notebooks counts twice in
        // topicCount. sourceCount differs, as it comes from the workspace's own list, where a
        // source linked to two notebooks counts once.
        noteTotal += n.noteCount;
        cardTotal += n.cardCount();
        dueTotal += n.dueCount();
        unresolvedTotal += n.unresolvedCount;
        topicTotal += n.topics.size();
    }
    QJsonArray sources;
    for (const Source* s : store.sourcesOf(w->id))
        sources.append(projectedSource(*s));
    // notebookCount and sourceCount are the sizes of the very arrays sent along, so they match
    // what a client can count itself.
    QJsonObject metrics{{QStringLiteral("notebookCount"), notebooks.size()},
                        {QStringLiteral("sourceCount"), sources.size()},
                        {QStringLiteral("questionCount"), questionTotal},
                        {QStringLiteral("noteCount"), noteTotal},
                        {QStringLiteral("cardCount"), cardTotal},
                        {QStringLiteral("dueCardCount"), dueTotal},
                        {QStringLiteral("unresolvedCount"), unresolvedTotal},
                        {QStringLiteral("topicCount"), topicTotal},
                        {QStringLiteral("attentionConceptCount"), 0},
                        {QStringLiteral("lastActivityAt"), wire::date(lastActivity)}};
    QJsonObject projection{{QStringLiteral("workspace"),
                            QJsonObject{{QStringLiteral("id"), wire::id(w->id)},
                                        {QStringLiteral("name"), w->name},
                                        {QStringLiteral("gradientIndex"), w->gradientIndex},
                                        {QStringLiteral("createdAt"), wire::date(w->createdAt)},
                                        {QStringLiteral("updatedAt"), wire::date(w->updatedAt)}}},
                           {QStringLiteral("metrics"), metrics},
                           {QStringLiteral("notebooks"), notebooks},
                           {QStringLiteral("sources"), sources},
                           {QStringLiteral("fetchedAt"), wire::date(StandinStore::now())}};
    return backend::ok(with(contract(QStringLiteral("workspace-projection-v1")), {{QStringLiteral("projection"), projection}}));
}


HttpResponse deleteWorkspace(RouteContext& c)
{
    StandinStore& store = c.server.store();
    const QUuid id = c.id();
    if (id.isNull())
        return backend::notFound();
    // needsContract gives a response only when it refuses. The check stands before the removal so
    // that a refused request leaves the store as it was.
    if (auto refused = c.needsContract(QStringLiteral("workspace-deletion-v1"), QStringLiteral("unsupported_workspace_deletion_contract")))
        return *refused;
    // Has to be read before the removal, since the status in the reply depends on what was there.
    // The lookup includes the user, so a workspace it doesn't find for this user is not removed
    // either.
    const bool present = store.workspace(id, c.userId) != nullptr;
    const int files = present ? store.removeWorkspace(id) : 0;
    // A repeated request gets a normal reply with "already-deleted" and a count of 0, so a client
    // can retry after a lost answer.
    return backend::ok(with(contract(QStringLiteral("workspace-deletion-v1")),
                            {{QStringLiteral("deletion"),
                              QJsonObject{{QStringLiteral("workspaceId"), wire::id(id)},
                                          {QStringLiteral("status"), present ? QStringLiteral("deleted") : QStringLiteral("already-deleted")},
                                          {QStringLiteral("sourceObjectCount"), files}}}}));
}

HttpResponse deleteNotebooks(RouteContext& c)
{
    StandinStore& store = c.server.store();
    const QJsonObject& body = c.body();
    if (auto refused = c.needsContract(QStringLiteral("resource-deletion-v1"), QStringLiteral("unsupported_workspace_deletion_contract")))
        return *refused;
    const auto workspaceId = backend::uuidOf(body.value(QStringLiteral("workspaceId")));
    // The workspace must exist for this user before any notebook is looked at; unlike a missing
    // notebook, a missing workspace ends the request with not found.
    if (!workspaceId || !store.workspace(*workspaceId, c.userId))
        return backend::notFound();
    QJsonArray deletions;
    // A missing or non-array "ids" reads as an empty array, and the reply then succeeds with an
    // empty list of deletions.
    for (const QJsonValue& value : body.value(QStringLiteral("ids")).toArray()) {
        const auto id = backend::uuidOf(value);
        if (!id)
            return backend::error(400, QStringLiteral("invalid_request"), QStringLiteral("Every id must be a UUID."));
        const Notebook* n = store.notebook(*id, c.userId);
        // A notebook of another workspace is left alone and reported as "already-deleted", even if
        // the user owns it. The result is stored now because n must not be used once the notebook
        // is removed.
        const bool present = n && n->workspaceId == *workspaceId;
        if (present)
            store.removeNotebook(*id);
        // The reply has one entry per requested id, in request order. An id given twice is
        // "deleted" the first time and "already-deleted" the second, because the lookup runs again
        // for each entry.
        deletions.append(QJsonObject{{QStringLiteral("resourceId"), wire::id(*id)},
                                     {QStringLiteral("status"), present ? QStringLiteral("deleted") : QStringLiteral("already-deleted")}});
    }
    return backend::ok(with(contract(QStringLiteral("resource-deletion-v1")),
                            {{QStringLiteral("resourceType"), QStringLiteral("notebook")}, {QStringLiteral("deletions"), deletions}}));
}

void addRoutes(RouteTable& table, StandinServer&)
{
    table.answer("GET", QStringLiteral("/v1/projections/home"),
                 [](RouteContext& c) { return homeProjection(c.server.store(), c.userId); },
                 QStringLiteral("home-projection-v1"));
    table.answer("GET", QStringLiteral("/v1/workspaces/{id}/projection"), [](RouteContext& c) {
        // A null id is answered here, before the lookup; an id that finds no workspace gets the
        // error that workspaceProjection builds itself.
        return c.id().isNull() ? backend::notFound() : workspaceProjection(c.server.store(), c.id(), c.userId);
    }, QStringLiteral("workspace-projection-v1"));
    table.answer("DELETE", QStringLiteral("/v1/workspaces/{id}"), deleteWorkspace, QStringLiteral("workspace-deletion-v1"));
    table.answer("DELETE", QStringLiteral("/v1/notebooks"), deleteNotebooks, QStringLiteral("resource-deletion-v1"));
}

// Registers routes but no seed loader, since what is served here comes from the store and this
// area has no state of its own.
const StandinArea::Registration registration({"projections", addRoutes});
} // namespace

} // namespace standin
