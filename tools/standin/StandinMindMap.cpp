/*
 * Answers a read and a generate route for a notebook's principles out of one in-memory map per
 * notebook, kept in the area's state. loadSeed() fills maps from a JSON file. Generating only sets
 * a countdown, which later reads run down; the read that finds it at zero builds principles if the
 * notebook still has none. Each reply passes through principlesReply(), which works out the
 * evidence states afresh from the stored events, so no derived state is kept that could go stale.
 */
#include "StandinServer.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <functional>
#include <optional>

// The first-principles mind map: each notebook's principles with their evidence, events and gaps.
// A generation answers "processing" and so do the next two reads; the third read has the map.

namespace standin {

namespace {
using backend::contract;
using backend::with;

const QString kRecords = QStringLiteral("learning-records-v1");
constexpr int kProcessingReads = 2;

// Rows are stored in the form they are sent. Evidence, events and gaps point to a principle by its
// "id" in their "principle_topic_id", compared as text later, so ids must always be written
// through wire::id.
struct PrinciplesMap {
    QJsonArray principles;
    QJsonArray evidence;
    QJsonArray events;
    QJsonArray gaps;
    int processingReadsLeft = -1; // -1: no generation under way
};

struct MindMapState {
    QHash<QUuid, PrinciplesMap> maps; // by notebook
};

QJsonObject principleRow(const QUuid& id, const QUuid& notebookId, const QUuid& rootQuestionId,
                         const std::optional<QUuid>& parentId, const QString& title, const QString& reason,
                         qint64 position)
{
    QJsonObject row{{QStringLiteral("id"), wire::id(id)},
                    {QStringLiteral("title"), title},
                    {QStringLiteral("reason"), reason},
                    {QStringLiteral("status"), QStringLiteral("active")},
                    {QStringLiteral("position"), position},
                    {QStringLiteral("canvas_id"), wire::id(notebookId)},
                    {QStringLiteral("root_question_id"), wire::id(rootQuestionId)},
                    {QStringLiteral("updated_at"), wire::date(StandinStore::now())}};
    // A top concept has no "parent_id" key at all, rather than a null one.
    if (parentId)
        row.insert(QStringLiteral("parent_id"), wire::id(*parentId));
    return row;
}

// seed/mindmap/principles.json: per notebook, its concepts, the evidence events on them (on the
// seeded questions, reviews and quizzes) and its gaps; records name notebooks and questions by
// their seed names and are dated in days before the start.
void loadSeed(StandinServer& server, const QDir& folder)
{
    QFile file(folder.filePath(QStringLiteral("principles.json")));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonArray maps = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("maps")).toArray();
    StandinStore& store = server.store();
    auto& state = server.areaState<MindMapState>();
    const QDateTime now = StandinStore::now();
    // Concepts, events, links and gaps carry real UUIDs in the file, while notebooks and questions
    // go by names that seedId() turns into ids. Text that is no UUID becomes the null id.
    const auto idOf = [](const QJsonValue& v) { return QUuid::fromString(v.toString()); };
    for (const QJsonValue& m : maps) {
        const QJsonObject map = m.toObject();
        const QUuid notebookId = StandinStore::seedId(map.value(QStringLiteral("notebook")).toString());
        const QUuid rootQuestionId = StandinStore::seedId(map.value(QStringLiteral("rootQuestion")).toString());
        // A map is taken only if its notebook is already in the store, so the notebooks must have
        // been seeded before this runs.
        const bool known = std::any_of(store.notebooks.cbegin(), store.notebooks.cend(),
                                       [&](const Notebook& n) { return n.id == notebookId; });
        if (!known)
            continue;
        // The reference is used only within this pass, as a later insertion into the hash may move
        // its entries. Two records for the same notebook would add to one map.
        PrinciplesMap& out = state.maps[notebookId];
        // Filled by the concepts loop and read by the gaps loop, so concepts must come first. A
        // gap on a concept that is not listed gets an empty title.
        QHash<QUuid, QString> titles;
        for (const QJsonValue& c : map.value(QStringLiteral("concepts")).toArray()) {
            const QJsonObject entry = c.toObject();
            const QUuid id = idOf(entry.value(QStringLiteral("id")));
            const QJsonValue parent = entry.value(QStringLiteral("parent"));
            const QString title = entry.value(QStringLiteral("title")).toString();
            titles.insert(id, title);
            out.principles.append(principleRow(id, notebookId, rootQuestionId,
                                               parent.isString() ? std::optional<QUuid>(idOf(parent)) : std::nullopt,
                                               title, entry.value(QStringLiteral("reason")).toString(),
                                               entry.value(QStringLiteral("position")).toInteger()));
        }
        for (const QJsonValue& e : map.value(QStringLiteral("events")).toArray()) {
            const QJsonObject event = e.toObject();
            // daysAgo may be a fraction: 1.5 becomes 129,600 seconds before now. Whole days would
            // put events of the same day at the same moment.
            QJsonObject row{{QStringLiteral("id"), wire::id(idOf(event.value(QStringLiteral("id"))))},
                            {QStringLiteral("principle_topic_id"), wire::id(idOf(event.value(QStringLiteral("concept"))))},
                            {QStringLiteral("event_type"), event.value(QStringLiteral("type")).toString()},
                            {QStringLiteral("occurred_at"),
                             wire::date(now.addSecs(-qint64(event.value(QStringLiteral("daysAgo")).toDouble() * 86400)))}};
            // An event on a question yields two rows: the event itself and an evidence row joining
            // the question to the concept, whose id comes from "link". Other events leave only the
            // event row.
            if (event.contains(QStringLiteral("question"))) {
                const QUuid questionId = StandinStore::seedId(event.value(QStringLiteral("question")).toString());
                row.insert(QStringLiteral("question_id"), wire::id(questionId));
                out.evidence.append(QJsonObject{{QStringLiteral("id"), wire::id(idOf(event.value(QStringLiteral("link"))))},
                                                {QStringLiteral("relationship"), QStringLiteral("supports")},
                                                {QStringLiteral("confidence"), 0.8},
                                                {QStringLiteral("question_id"), wire::id(questionId)},
                                                {QStringLiteral("principle_topic_id"), row.value(QStringLiteral("principle_topic_id"))}});
            }
            if (event.contains(QStringLiteral("artifact")))
                row.insert(QStringLiteral("artifact"), event.value(QStringLiteral("artifact")));
            out.events.append(row);
        }
        for (const QJsonValue& g : map.value(QStringLiteral("gaps")).toArray()) {
            const QJsonObject gap = g.toObject();
            const QUuid principle = idOf(gap.value(QStringLiteral("concept")));
            // The snapshot fields repeat the concept's id, root question and title as they are at
            // loading, so the gap can be read without looking the principle up.
            out.gaps.append(QJsonObject{
                {QStringLiteral("id"), wire::id(idOf(gap.value(QStringLiteral("id"))))},
                {QStringLiteral("status"), QStringLiteral("open")},
                {QStringLiteral("reason"), gap.value(QStringLiteral("reason")).toString()},
                {QStringLiteral("draft"), gap.value(QStringLiteral("draft")).toString()},
                {QStringLiteral("principle_topic_id"), wire::id(principle)},
                {QStringLiteral("principle_topic_id_snapshot"), wire::id(principle)},
                {QStringLiteral("principle_root_question_id_snapshot"), wire::id(rootQuestionId)},
                {QStringLiteral("principle_title_snapshot"), titles.value(principle)},
                {QStringLiteral("gap_kind"), QStringLiteral("missing_prerequisite")},
                {QStringLiteral("detected_at"),
                 wire::date(now.addSecs(-qint64(gap.value(QStringLiteral("daysAgo")).toDouble() * 86400)))}});
        }
    }
}

// What a generation makes for a notebook the seed has no map for: the notebook as the target
// concept and one principle for each of its questions.
PrinciplesMap generated(StandinStore& store, const Notebook& notebook)
{
    PrinciplesMap map;
    const QList<Question*> questions = store.questionsOf(notebook.id);
    // The first question in the store's order is the root; a notebook without questions stands in
    // with its own id and yields just the one target concept.
    const QUuid rootQuestionId = questions.isEmpty() ? notebook.id : questions.first()->id;
    const QUuid root = QUuid::createUuid();
    map.principles.append(principleRow(root, notebook.id, rootQuestionId, std::nullopt, notebook.title,
                                       QStringLiteral("What this notebook sets out to understand."), 0));
    qint64 position = 0;
    // Three questions give four principles: the target at position 0 and its children at 0, 1 and
    // 2. The ids are random, so the result must be stored and not made again for each read. With
    // no events, each of them projects as not encountered.
    for (const Question* q : questions)
        map.principles.append(principleRow(QUuid::createUuid(), notebook.id, rootQuestionId, root, q->questionText,
                                           QStringLiteral("Needed to answer this question."), position++));
    return map;
}

// The backend's projection of every principle, as it derives one: the newest demonstration or
// practice decides, evidence older than 30 days fades, authored questions are encounters.
QJsonArray projections(const PrinciplesMap& map)
{
    // What counts is having practised, not the outcome: a failed review or an incorrect answer is
    // here beside the successful ones.
    static const QStringList practice{
        QStringLiteral("review_attempted"),     QStringLiteral("review_recalled"),
        QStringLiteral("review_failed"),        QStringLiteral("quiz_attempted"),
        QStringLiteral("quiz_answer_correct"),  QStringLiteral("quiz_answer_incomplete"),
        QStringLiteral("quiz_answer_incorrect")};
    const QDateTime now = StandinStore::now();
    QJsonArray out;
    for (const QJsonValue& p : map.principles) {
        const QString id = p.toObject().value(QStringLiteral("id")).toString();
        QList<QJsonObject> active;
        for (const QJsonValue& e : map.events)
            if (e.toObject().value(QStringLiteral("principle_topic_id")).toString() == id)
                active.append(e.toObject());
        // Oldest first, with the id deciding between equal times, so the order does not depend on
        // how the events were stored. The search for the last event, the id list and the latest
        // date below all rely on it.
        std::stable_sort(active.begin(), active.end(), [](const QJsonObject& a, const QJsonObject& b) {
            const QDateTime ta = QDateTime::fromString(a.value(QStringLiteral("occurred_at")).toString(), Qt::ISODate);
            const QDateTime tb = QDateTime::fromString(b.value(QStringLiteral("occurred_at")).toString(), Qt::ISODate);
            if (ta != tb)
                return ta < tb;
            return a.value(QStringLiteral("id")).toString() < b.value(QStringLiteral("id")).toString();
        });
        // Walks back from the newest event and returns the first whose type fits, or nothing.
        const auto last = [&](const std::function<bool(const QString&)>& is) -> std::optional<QJsonObject> {
            for (auto it = active.crbegin(); it != active.crend(); ++it)
                if (is(it->value(QStringLiteral("event_type")).toString()))
                    return *it;
            return std::nullopt;
        };
        const auto at = [](const QJsonObject& e) {
            return QDateTime::fromString(e.value(QStringLiteral("occurred_at")).toString(), Qt::ISODate);
        };
        const auto demonstration = last([](const QString& t) { return t == QLatin1String("open_response_demonstrated"); });
        const auto practised = last([](const QString& t) { return practice.contains(t); });
        const auto authored = last([](const QString& t) { return t == QLatin1String("question_authored"); });
        QString state = QStringLiteral("notEncountered");
        std::optional<QJsonObject> strongest;
        if (!active.isEmpty()) {
            std::optional<QJsonObject> newest = demonstration;
            // The later of the two decides the age; at the same moment the demonstration is kept.
            if (practised && (!newest || at(*practised) > at(*newest)))
                newest = practised;
            // Age is tested before kind. A demonstration 40 days old with a review 5 days old is
            // not fading, and stays demonstrated; with the review at 35 days it fades, and the
            // demonstration is still named as strongest. Exactly 2,592,000 seconds is not yet
            // fading. With neither kind present there is nothing to fade, however old the other
            // events are.
            if (newest && at(*newest).secsTo(now) > 30 * 86400) {
                state = QStringLiteral("fading");
                strongest = demonstration ? demonstration : practised;
            } else if (demonstration) {
                state = QStringLiteral("demonstrated");
                strongest = demonstration;
            } else if (practised) {
                state = QStringLiteral("practiced");
                strongest = practised;
            } else {
                // Reached by events that are neither demonstration nor practice. If none of them
                // is an authored question, strongest stays empty and its key is left out below.
                state = QStringLiteral("encountered");
                strongest = authored;
            }
        }
        QJsonArray ids;
        for (const QJsonObject& e : active)
            ids.append(e.value(QStringLiteral("id")));
        QJsonObject record{{QStringLiteral("principleTopicId"), id},
                           {QStringLiteral("state"), state},
                           {QStringLiteral("activeEventIds"), ids}};
        if (strongest)
            record.insert(QStringLiteral("strongestEventId"), strongest->value(QStringLiteral("id")));
        // This is the newest event of any type, so it can be later than the one named as
        // strongest.
        if (!active.isEmpty())
            record.insert(QStringLiteral("latestEvidenceAt"), active.last().value(QStringLiteral("occurred_at")));
        out.append(record);
    }
    return out;
}

HttpResponse principlesReply(const PrinciplesMap& map, bool processing)
{
    // The 30 days announced here are written separately from the limit in projections(); change
    // both together, or clients are told a policy the states do not follow. The stored rows are
    // sent while processing too, so a seeded map stays visible during a generation.
    return backend::ok(with(contract(kRecords),
                            {{QStringLiteral("principles"), map.principles},
                             {QStringLiteral("evidence"), map.evidence},
                             {QStringLiteral("principleEvents"), map.events},
                             {QStringLiteral("gaps"), map.gaps},
                             {QStringLiteral("evidenceProjections"), projections(map)},
                             {QStringLiteral("evidencePolicy"), QJsonObject{{QStringLiteral("fadingAfterDays"), 30}}},
                             {QStringLiteral("projectedAt"), wire::date(StandinStore::now())},
                             {QStringLiteral("generationStatus"),
                              processing ? QStringLiteral("processing") : QStringLiteral("ready")}}));
}

HttpResponse readPrinciples(RouteContext& c)
{
    const Notebook* notebook = c.server.store().notebook(c.id(), c.userId);
    if (!notebook)
        return backend::notFound();
    // Looking up a notebook without a map creates an empty one with no generation under way, so a
    // plain read answers "ready" with empty lists, not an error.
    PrinciplesMap& map = c.server.areaState<MindMapState>().maps[notebook->id];
    // Traced from a generation, which sets 2: the first read leaves 1 and the second leaves 0,
    // both answering "processing"; the third finds 0, resets to -1 and answers "ready".
    if (map.processingReadsLeft > 0) {
        --map.processingReadsLeft;
        return principlesReply(map, true);
    }
    if (map.processingReadsLeft == 0) {
        map.processingReadsLeft = -1;
        // Principles that exist, seeded or made earlier, are kept, so generating again returns the
        // same ids. Replacing the whole map is harmless to the countdown, as a fresh one also
        // starts at -1.
        if (map.principles.isEmpty())
            map = generated(c.server.store(), *notebook);
    }
    return principlesReply(map, false);
}

HttpResponse generatePrinciples(RouteContext& c)
{
    // The contract is checked before the notebook, so a client with the wrong one gets that
    // refusal even for an unknown id, and no countdown starts.
    if (auto refused = c.needsContract(kRecords, QStringLiteral("unsupported_learning_record_contract")))
        return *refused;
    const Notebook* notebook = c.server.store().notebook(c.id(), c.userId);
    if (!notebook)
        return backend::notFound();
    PrinciplesMap& map = c.server.areaState<MindMapState>().maps[notebook->id];
    // This reply does not use up a read, and a second request while processing starts the count
    // over at two.
    map.processingReadsLeft = kProcessingReads;
    return principlesReply(map, true);
}

void addRoutes(RouteTable& table, StandinServer&)
{
    // Both methods share one path and one reply shape, so a client can handle the answer to a
    // generation just like a read.
    table.answer("GET", QStringLiteral("/v1/canvases/{id}/principles"), readPrinciples, kRecords);
    table.answer("POST", QStringLiteral("/v1/canvases/{id}/principles"), generatePrinciples, kRecords);
}

// The functions above are local to this source file, so the server can reach them only through
// this object.
const StandinArea::Registration registration({"mindmap", addRoutes, loadSeed});
} // namespace

} // namespace standin
