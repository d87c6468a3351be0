#include "StandinServer.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

// The seeded workspace grown to nine notebooks for its overview: seven more beside the core two,
// concepts in every learning status (and one code the application does not know), and the counts
// the projection reports for each, read from seed/workspace/notebooks.json. The routes are the
// projections' own.

namespace standin {

namespace {

QJsonArray topicsOf(const QJsonObject& o, const QUuid& notebookId)
{
    QJsonArray topics;
    for (const QJsonValue& value : o.value(QStringLiteral("topics")).toArray()) {
        QJsonObject topic = value.toObject();
        topic.insert(QStringLiteral("canvasID"), wire::id(notebookId));
        topic.insert(QStringLiteral("id"), wire::id(QUuid(topic.value(QStringLiteral("id")).toString())));
        topics.append(topic);
    }
    return topics;
}

void applyCounts(Notebook& n, const QJsonObject& o)
{
    n.topics = topicsOf(o, n.id);
    n.noteCount = o.value(QStringLiteral("noteCount")).toInteger();
    n.cardCount = o.value(QStringLiteral("cardCount")).toInteger();
    n.unresolvedCount = o.value(QStringLiteral("unresolvedCount")).toInteger();
    n.dueCount = o.value(QStringLiteral("dueCount")).toInteger();
}

void loadSeed(StandinServer& server, const QDir& folder)
{
    QFile file(folder.filePath(QStringLiteral("notebooks.json")));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    StandinStore& store = server.store();
    const QUuid workspaceId(root.value(QStringLiteral("workspace")).toString());
    const QDateTime now = StandinStore::now();

    for (const QJsonValue& value : root.value(QStringLiteral("coreTopics")).toArray()) {
        const QJsonObject o = value.toObject();
        const QUuid id(o.value(QStringLiteral("notebook")).toString());
        for (Notebook& n : store.notebooks)
            if (n.id == id)
                applyCounts(n, o);
    }

    for (const QJsonValue& value : root.value(QStringLiteral("notebooks")).toArray()) {
        const QJsonObject o = value.toObject();
        Notebook n;
        n.id = QUuid(o.value(QStringLiteral("id")).toString());
        n.workspaceId = workspaceId;
        n.title = o.value(QStringLiteral("title")).toString();
        n.updatedAt = now.addSecs(-3600 * o.value(QStringLiteral("hoursAgo")).toInteger());
        n.createdAt = n.updatedAt.addDays(-2);
        for (const QJsonValue& source : o.value(QStringLiteral("sources")).toArray())
            n.linkedSourceIds.append(QUuid(source.toString()));
        applyCounts(n, o);
        store.notebooks.append(n);
        int index = 0;
        for (const QJsonValue& entry : o.value(QStringLiteral("questions")).toArray()) {
            const QJsonObject record = entry.toObject();
            Question q;
            q.id = QUuid(record.value(QStringLiteral("id")).toString());
            q.canvasId = n.id;
            q.questionText = record.value(QStringLiteral("text")).toString();
            q.createdAt = n.createdAt.addSecs(60 * ++index);
            q.updatedAt = q.createdAt;
            const BuiltAnswer built = store.answer(q);
            q.answerText = built.text;
            q.citations = built.citations;
            q.followups = built.followups;
            q.answerStatus = QStringLiteral("ready");
            q.answerRevision = 1;
            store.questions.append(q);
        }
    }
}

void addRoutes(RouteTable&, StandinServer&) { }

const StandinArea::Registration registration({"workspace", addRoutes, loadSeed});
} // namespace

} // namespace standin
