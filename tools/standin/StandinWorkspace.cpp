/*
 * Fills the store's notebooks from JSON seeds and adds no routes of its own. loadSeed first gives
 * topics and unresolved counts to notebooks already in the store, then appends new ones with their
 * answered questions, and finally calls loadFigures. That order matters: loadFigures looks
 * notebooks up by title or id and skips a record whose notebook is not there yet. The server's
 * store is the shared state, and seeded ages are counted back from the store's clock.
 */
#include "StandinServer.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

// The seeded workspace grown to nine notebooks for its overview: seven more beside the core two,
// concepts in every learning status (and one code the application does not know), read from
// seed/workspace/notebooks.json, and the figures every projection counts (notes, flashcards,
// reviews), read from the notes and review seeds. The routes are the projections' own.

namespace standin {

namespace {

// Each topic object passes through with its other fields untouched, so a status code unknown here
// survives. The notebook's id is stamped on it, and its own id is parsed and written again so that
// both have the form wire::id gives.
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

// Replaces the topics instead of adding to them. n.id must be set before the call, because it is
// stamped on each topic; a missing unresolvedCount reads as 0.
void applyCounts(Notebook& n, const QJsonObject& o)
{
    n.topics = topicsOf(o, n.id);
    n.unresolvedCount = o.value(QStringLiteral("unresolvedCount")).toInteger();
}

// A file that does not open or does not hold a JSON object gives an empty object, so the callers'
// loops simply run zero times.
QJsonObject seedFile(const QDir& folder, const QString& path)
{
    QFile file(folder.filePath(path));
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

// The notebooks' figures from the one place each is seeded: flashcards and their reviews from
// the review seed, note entries (sections and the questions under them) from the notes seed.
void loadFigures(StandinStore& store, const QDir& folder)
{
    const QDateTime start = StandinStore::now();
    const QJsonObject review = seedFile(folder, QStringLiteral("../review/cards.json"));
    const QString workspaceName = review.value(QStringLiteral("workspace")).toString();
    // A title counts only within the workspace the review seed names, so an equal title in another
    // workspace does not match. The pointer returned goes into store.notebooks, so nothing may be
    // appended to that list while it or notebookOfCard is in use.
    const auto notebookNamed = [&](const QString& title) -> Notebook* {
        for (Notebook& n : store.notebooks) {
            const Workspace* w = nullptr;
            for (const Workspace& candidate : store.workspaces)
                if (candidate.id == n.workspaceId)
                    w = &candidate;
            if (w && w->name == workspaceName && n.title == title)
                return &n;
        }
        return nullptr;
    };
    QHash<QUuid, Notebook*> notebookOfCard;
    for (const QJsonValue& value : review.value(QStringLiteral("cards")).toArray()) {
        const QJsonObject c = value.toObject();
        Notebook* n = notebookNamed(c.value(QStringLiteral("notebook")).toString());
        if (!n)
            continue;
        Flashcard card;
        card.id = QUuid(c.value(QStringLiteral("id")).toString());
        card.front = c.value(QStringLiteral("questionText")).toString();
        card.back = c.value(QStringLiteral("answerMarkdown")).toString();
        // Ages are minutes before start and may be fractions: 1.5 becomes -90 seconds.
        card.createdAt = start.addSecs(qint64(-60 * c.value(QStringLiteral("createdMinutesAgo")).toDouble()));
        // Zero or a negative number means already due; a card without a schedule also reads as 0
        // and so counts as due.
        card.dueAtStart = c.value(QStringLiteral("schedule")).toObject().value(QStringLiteral("dueInMinutes")).toDouble() <= 0;
        n->flashcards.append(card);
        notebookOfCard.insert(card.id, n);
    }
    for (const QJsonValue& value : review.value(QStringLiteral("events")).toArray()) {
        const QJsonObject e = value.toObject();
        // Reviews are kept on the notebook, not the card. An event whose card was skipped above,
        // or is unknown, finds a null pointer and is dropped.
        if (Notebook* n = notebookOfCard.value(QUuid(e.value(QStringLiteral("card")).toString())))
            n->reviewedAt.append(start.addSecs(qint64(-60 * e.value(QStringLiteral("minutesAgo")).toDouble())));
    }
    const QJsonObject notes = seedFile(folder, QStringLiteral("../notes/learning-records.json"));
    for (const QJsonValue& value : notes.value(QStringLiteral("records")).toArray()) {
        const QJsonObject record = value.toObject();
        // The notes seed's notebook value goes through seedId, where the other seeds' ids are
        // parsed directly as UUIDs.
        const QUuid id = StandinStore::seedId(record.value(QStringLiteral("notebook")).toString());
        for (Notebook& n : store.notebooks)
            if (n.id == id)
                for (const QJsonValue& block : record.value(QStringLiteral("blocks")).toArray()) {
                    const QString kind = block.toObject().value(QStringLiteral("kind")).toString();
                    // The condition is evaluated whole before the addition: a record with one
                    // section, two questions and one block of another kind adds 3.
                    n.noteCount += kind == QLatin1String("section") || kind == QLatin1String("question") ? 1 : 0;
                }
    }
}

void loadSeed(StandinServer& server, const QDir& folder)
{
    QFile file(folder.filePath(QStringLiteral("notebooks.json")));
    // Without notebooks.json the figures are not loaded either, so notebooks already in the store
    // stay as they were.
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
        // With hoursAgo 5 the notebook was updated 18000 seconds before now and created two days
        // before that.
        n.updatedAt = now.addSecs(-3600 * o.value(QStringLiteral("hoursAgo")).toInteger());
        n.createdAt = n.updatedAt.addDays(-2);
        for (const QJsonValue& source : o.value(QStringLiteral("sources")).toArray())
            n.linkedSourceIds.append(QUuid(source.toString()));
        applyCounts(n, o);
        // The list takes a copy, so n must be complete here; it also puts the notebook in the
        // store before its questions are answered below.
        store.notebooks.append(n);
        int index = 0;
        for (const QJsonValue& entry : o.value(QStringLiteral("questions")).toArray()) {
            const QJsonObject record = entry.toObject();
            Question q;
            q.id = QUuid(record.value(QStringLiteral("id")).toString());
            q.canvasId = n.id;
            q.questionText = record.value(QStringLiteral("text")).toString();
            // Questions are spaced a minute apart in seed order: the first comes 60 seconds after
            // the notebook's creation, the second 120.
            q.createdAt = n.createdAt.addSecs(60 * ++index);
            q.updatedAt = q.createdAt;
            // The id, notebook and text are set before the store builds the answer from q; the
            // result is then copied in and marked ready, so the question is stored already
            // answered.
            const BuiltAnswer built = store.answer(q);
            q.answerText = built.text;
            q.citations = built.citations;
            q.followups = built.followups;
            q.answerStatus = QStringLiteral("ready");
            q.answerRevision = 1;
            store.questions.append(q);
        }
    }
    loadFigures(store, folder);
}

void addRoutes(RouteTable&, StandinServer&) { }

const StandinArea::Registration registration({"workspace", addRoutes, loadSeed});
} // namespace

} // namespace standin
