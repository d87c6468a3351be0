#include "StandinServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

// The home and workspace projections, and deleting workspaces and notebooks.

namespace standin {

namespace {
using backend::contract;
using backend::with;

HttpResponse homeProjection(StandinStore& store, const QUuid& userId)
{
    const User* user = store.user(userId);
    const QString name = user->metadata.value(QStringLiteral("full_name")).toString(user->email);
    const QDateTime now = StandinStore::now();
    const QDateTime local = now.toTimeZone(QTimeZone("America/Los_Angeles"));
    QJsonArray workspaces;
    QJsonArray recent;
    int questionCount = 0;
    int sourceCount = 0;
    for (const Workspace& w : store.workspaces) {
        if (w.userId != userId)
            continue;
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
                                          {QStringLiteral("status"), q->answerStatus},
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
    // The first workspace carries the day's focus.
    if (!workspaces.isEmpty()) {
        QJsonObject first = workspaces.first().toObject();
        first.insert(QStringLiteral("focus"), QStringLiteral("the citric acid cycle"));
        workspaces.replace(0, first);
    }
    // A year of activity, oldest first: quiet days scattered through it, and the last six days
    // all active (a streak).
    QStringList names;
    for (const auto& w : workspaces)
        names << w.toObject().value(QStringLiteral("name")).toString();
    QJsonArray activity;
    QJsonArray week;
    int thisWeek = 0;
    for (int d = 364; d >= 0; --d) {
        const bool quiet = d > 5 && (d % 9 == 4 || d % 13 == 0 || (d / 30) % 5 == 3);
        const int count = quiet ? 0 : 1 + (d * 7) % 12;
        activity.append(QJsonObject{{QStringLiteral("date"), local.date().addDays(-d).toString(Qt::ISODate)},
                                    {QStringLiteral("count"), count},
                                    {QStringLiteral("workspaceNames"),
                                     count == 0 ? QJsonArray() : QJsonArray::fromStringList(names.mid(0, 1 + d % 3))}});
        if (d < 7) {
            week.append(count);
            thisWeek += count;
        }
    }
    // Three saved items from the account's own questions; the first was revisited this week.
    QJsonArray saved;
    for (int i = 0; i < recent.size() && saved.size() < 3; ++i) {
        const QJsonObject q = recent.at(i).toObject();
        saved.append(QJsonObject{{QStringLiteral("id"), q.value(QStringLiteral("id"))},
                                 {QStringLiteral("workspaceID"), q.value(QStringLiteral("workspaceID"))},
                                 {QStringLiteral("notebookID"), q.value(QStringLiteral("notebookID"))},
                                 {QStringLiteral("text"), q.value(QStringLiteral("text"))},
                                 {QStringLiteral("metadata"), names.value(0)},
                                 {QStringLiteral("done"), saved.isEmpty()}});
    }
    QJsonObject stats{{QStringLiteral("workspaces"), workspaces.size()}, {QStringLiteral("questions"), questionCount},
                      {QStringLiteral("flashcards"), 0},                 {QStringLiteral("tangents"), 0},
                      {QStringLiteral("sources"), sourceCount},          {QStringLiteral("workspacesThisWeek"), 0},
                      {QStringLiteral("questionsThisWeek"), thisWeek},   {QStringLiteral("flashcardsThisWeek"), 0},
                      {QStringLiteral("tangentsThisWeek"), 0},           {QStringLiteral("sourcesThisWeek"), 0},
                      {QStringLiteral("workspaceSpark"), QJsonArray{0, 0, 0, 0, 0, 0, workspaces.size()}},
                      {QStringLiteral("questionSpark"), week},
                      {QStringLiteral("flashcardSpark"), QJsonArray{0, 0, 0, 0, 0, 0, 0}},
                      {QStringLiteral("tangentSpark"), QJsonArray{0, 0, 0, 0, 0, 0, 0}},
                      {QStringLiteral("sourceSpark"), QJsonArray{0, 0, 0, 0, 0, 0, sourceCount}}};
    const int hour = local.time().hour();
    const QString part = hour < 12 ? QStringLiteral("morning") : hour < 18 ? QStringLiteral("afternoon") : QStringLiteral("evening");
    QJsonObject dashboard{{QStringLiteral("userName"), name},
                          {QStringLiteral("today"), local.date().toString(Qt::ISODate)},
                          {QStringLiteral("greeting"), QStringLiteral("Good %1").arg(part)}, // the screen adds the name
                          {QStringLiteral("activityInsight"), QStringLiteral("%1 questions asked so far.").arg(questionCount)},
                          {QStringLiteral("workspaces"), workspaces},
                          {QStringLiteral("questions"), recent},
                          {QStringLiteral("searchQuestions"), recent},
                          {QStringLiteral("savedLater"), saved},
                          {QStringLiteral("stats"), stats},
                          {QStringLiteral("streak"), QJsonObject{{QStringLiteral("current"), 0}, {QStringLiteral("best"), 0}}},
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
    QDateTime lastActivity = w->updatedAt;
    for (const Notebook& n : store.notebooks) {
        if (n.workspaceId != w->id)
            continue;
        QJsonArray questions;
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
            if (q->answerText)
                item.insert(QStringLiteral("answerText"), *q->answerText);
            questions.append(item);
            lastActive = std::max(lastActive, q->updatedAt);
        }
        questionTotal += int(questions.size());
        lastActivity = std::max(lastActivity, lastActive);
        QJsonArray linked;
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
                                     {QStringLiteral("dueCount"), n.dueCount},
                                     {QStringLiteral("questions"), questions},
                                     {QStringLiteral("sources"), linked},
                                     {QStringLiteral("noteCount"), n.noteCount},
                                     {QStringLiteral("cardCount"), n.cardCount},
                                     {QStringLiteral("topics"), n.topics}});
        noteTotal += n.noteCount;
        cardTotal += n.cardCount;
        dueTotal += n.dueCount;
        unresolvedTotal += n.unresolvedCount;
        topicTotal += n.topics.size();
    }
    QJsonArray sources;
    for (const Source* s : store.sourcesOf(w->id))
        sources.append(projectedSource(*s));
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
    if (auto refused = c.needsContract(QStringLiteral("workspace-deletion-v1"), QStringLiteral("unsupported_workspace_deletion_contract")))
        return *refused;
    const bool present = store.workspace(id, c.userId) != nullptr;
    const int files = present ? store.removeWorkspace(id) : 0;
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
    if (!workspaceId || !store.workspace(*workspaceId, c.userId))
        return backend::notFound();
    QJsonArray deletions;
    for (const QJsonValue& value : body.value(QStringLiteral("ids")).toArray()) {
        const auto id = backend::uuidOf(value);
        if (!id)
            return backend::error(400, QStringLiteral("invalid_request"), QStringLiteral("Every id must be a UUID."));
        const Notebook* n = store.notebook(*id, c.userId);
        const bool present = n && n->workspaceId == *workspaceId;
        if (present)
            store.removeNotebook(*id);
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
        return c.id().isNull() ? backend::notFound() : workspaceProjection(c.server.store(), c.id(), c.userId);
    }, QStringLiteral("workspace-projection-v1"));
    table.answer("DELETE", QStringLiteral("/v1/workspaces/{id}"), deleteWorkspace, QStringLiteral("workspace-deletion-v1"));
    table.answer("DELETE", QStringLiteral("/v1/notebooks"), deleteNotebooks, QStringLiteral("resource-deletion-v1"));
}

const StandinArea::Registration registration({"projections", addRoutes});
} // namespace

} // namespace standin
