/*
 * Answers the canvas routes from the StandinStore. addRoutes binds each path to a handler, and the
 * handlers find their record by its id together with the user's id. Most handlers return one
 * finished HttpResponse; streamAnswer instead opens a ResponseStream and leaves a timer to write
 * the events after it has returned. The shared state is a question's answerStatus: streamAnswer
 * sets it to streaming and then ready, markInterrupted settles it when a stream breaks,
 * editQuestion can turn it stale, and followups works on ready questions alone.
 */
#include "StandinServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QSet>
#include <QTimer>

// The notebook canvas: its snapshot, learning record, follow-ups, and its questions with their
// streamed answers, edits and deletions.

namespace standin {

namespace {
using backend::contract;
using backend::with;
using backend::sseEvent;
using backend::uuidOf;

// streamAnswer compares the request's contractVersion with this exact string, and the replies
// built here carry it through contract().
const QString kAnswers = QStringLiteral("claim-citations-v1");
const QString kRecords = QStringLiteral("learning-records-v1");

// The answer cut into pieces at word ends, so the deltas add up to the text exactly.
QStringList piecesOf(const QString& text, int count)
{
    // Piece i aims to end at size * i / count and then runs on to the next space. "hello big
    // world" has 15 characters; with count 3 the aims are 5, 10 and 15, which gives "hello ", "big
    // " and "world". One long word can swallow later aims, so there may be fewer pieces than
    // count, and empty text gives none.
    QStringList pieces;
    const int size = int(text.size());
    int start = 0;
    for (int i = 1; i <= count && start < size; ++i) {
        // The last piece takes all that is left, so rounding loses nothing. start + 1 keeps a
        // piece from being empty when an earlier one ran past this aim.
        int end = i == count ? size : std::max(start + 1, size * i / count);
        // The space tested is the piece's own last character, so it stays with the word before it
        // and the next piece begins on a word.
        while (end < size && !text[end - 1].isSpace())
            ++end;
        pieces.append(text.mid(start, end - start));
        start = end;
    }
    return pieces;
}

// An answer whose stream broke off: stale when an older answer stays, else failed.
void markInterrupted(StandinStore& store, const QUuid& questionId, const QUuid& userId)
{
    // Only a question still marked streaming is changed. One deleted meanwhile is not found, and
    // one already ready or turned stale by an edit keeps its status, so calling this late or twice
    // does no harm.
    if (Question* q = store.question(questionId, userId); q && q->answerStatus == QLatin1String("streaming"))
        q->answerStatus = q->answerText ? QStringLiteral("stale") : QStringLiteral("error");
}

// The caller must have found the notebook for this user already, as the route in addRoutes does,
// and the notebook's workspace must belong to the same user: both pointers are used without a
// test.
HttpResponse snapshot(StandinStore& store, const QUuid& notebookId, const QUuid& userId)
{
    const Notebook* n = store.notebook(notebookId, userId);
    const Workspace* w = store.workspace(n->workspaceId, userId);
    QJsonArray questions;
    QJsonArray citations;
    QJsonArray followups;
    for (const Question* q : store.questionsOf(n->id)) {
        questions.append(wire::question(*q));
        for (const QJsonValue& c : q->citations)
            citations.append(c);
        // The revision is required because the entry dereferences it. Revision and fingerprint tie
        // the prompts to the answer they were made for; the fingerprint is a hash of the answer
        // text in hexadecimal, with a missing answer hashed as an empty string.
        if (!q->followups.isEmpty() && q->answerRevision)
            followups.append(QJsonObject{{QStringLiteral("prompts"), QJsonArray::fromStringList(q->followups)},
                                         {QStringLiteral("status"), QStringLiteral("ready")},
                                         {QStringLiteral("question_id"), wire::id(q->id)},
                                         {QStringLiteral("answer_revision"), *q->answerRevision},
                                         {QStringLiteral("answer_fingerprint"),
                                          QString::number(qHash(q->answerText.value_or(QString())), 16)},
                                         {QStringLiteral("generated_at"), wire::date(q->updatedAt)}});
    }
    QJsonArray sources;
    QJsonArray linked;
    for (const Source* s : store.sourcesOf(w->id)) {
        // The chunk count comes from the last sentence, so sentences must be kept in chunk order,
        // numbered from 0: a last chunkIndex of 4 means 5 chunks. A source without sentences
        // counts 0, since last() may not be called on an empty list.
        sources.append(QJsonObject{{QStringLiteral("id"), wire::id(s->id)},
                                   {QStringLiteral("workspaceId"), wire::id(w->id)},
                                   {QStringLiteral("title"), s->title},
                                   {QStringLiteral("mimeType"), s->mimeType},
                                   {QStringLiteral("available"), true},
                                   {QStringLiteral("citationReady"), true},
                                   {QStringLiteral("chunkStatus"), QStringLiteral("ready")},
                                   {QStringLiteral("embeddingStatus"), QStringLiteral("ready")},
                                   {QStringLiteral("chunkCount"), s->sentences.isEmpty() ? 0 : s->sentences.last().chunkIndex + 1},
                                   {QStringLiteral("embeddedChunkCount"), s->sentences.isEmpty() ? 0 : s->sentences.last().chunkIndex + 1}});
        // Linked ids are gathered while walking the workspace's sources, so they follow that
        // order, and a linked id with no source in this workspace is left out.
        if (n->linkedSourceIds.contains(s->id))
            linked.append(wire::id(s->id));
    }
    // Lists for which nothing is gathered above are sent as empty arrays, so their keys are
    // present in the body all the same.
    QJsonObject body = with(contract(kAnswers),
                            {{QStringLiteral("learningRecordContractVersion"), kRecords},
                             {QStringLiteral("workspace"), QJsonObject{{QStringLiteral("id"), wire::id(w->id)}, {QStringLiteral("name"), w->name}}},
                             {QStringLiteral("notebook"), QJsonObject{{QStringLiteral("id"), wire::id(n->id)},
                                                                      {QStringLiteral("workspaceId"), wire::id(w->id)},
                                                                      {QStringLiteral("title"), n->title},
                                                                      {QStringLiteral("createdAt"), wire::date(n->createdAt)},
                                                                      {QStringLiteral("updatedAt"), wire::date(n->updatedAt)}}},
                             {QStringLiteral("questions"), questions},
                             {QStringLiteral("workspaceSources"), sources},
                             {QStringLiteral("linkedSourceIds"), linked},
                             {QStringLiteral("followups"), followups},
                             {QStringLiteral("citations"), citations},
                             {QStringLiteral("notes"), QJsonArray()},
                             {QStringLiteral("noteEvidence"), QJsonArray()},
                             {QStringLiteral("principles"), QJsonArray()},
                             {QStringLiteral("principleEvidence"), QJsonArray()},
                             {QStringLiteral("principleEvents"), QJsonArray()},
                             {QStringLiteral("evidenceProjections"), QJsonArray()},
                             {QStringLiteral("evidencePolicy"), QJsonObject{{QStringLiteral("fadingAfterDays"), 30}}},
                             {QStringLiteral("evidenceProjectedAt"), wire::date(StandinStore::now())},
                             {QStringLiteral("gaps"), QJsonArray()},
                             {QStringLiteral("questionGapContexts"), QJsonArray()}});
    return backend::ok(body);
}


// Serves both the asking of a question and the answering of an existing one. Everything that can
// be refused is checked before the question's status changes and before the stream begins, because
// after begin(200) no error status can be sent. The RouteContext and the question pointer serve
// this call only; the timer's lambda works from copied ids.
void streamAnswer(RouteContext& c)
{
    StandinServer& server = c.server;
    StandinStore& store = server.store();
    const QUuid userId = c.userId;
    const HttpRequest& request = c.request;
    const QJsonObject& body = c.body();
    // A missing schemaVersion reads as -1 and a missing contractVersion as an empty string, so
    // leaving either out is refused like a wrong value.
    if (body.value(QStringLiteral("schemaVersion")).toInt(-1) != 1 || body.value(QStringLiteral("contractVersion")).toString() != kAnswers)
        return c.respond(backend::error(400, QStringLiteral("unsupported_answer_contract"),
                                                QStringLiteral("Questions need schema 1 and contract claim-citations-v1.")));
    Question* question = nullptr;
    bool cached = false;
    // Only the other route has an id in its path; here the question is named by the body's
    // idempotencyKey.
    if (request.path == QLatin1String("/v1/questions")) {
        const auto canvasId = uuidOf(body.value(QStringLiteral("canvasId")));
        const auto key = uuidOf(body.value(QStringLiteral("idempotencyKey")));
        // Trimming first makes a text of blanks count as missing, and the trimmed form is what
        // gets stored.
        const QString text = body.value(QStringLiteral("questionText")).toString().trimmed();
        if (!canvasId || !key || text.isEmpty())
            return c.respond(backend::error(400, QStringLiteral("invalid_request"),
                                                    QStringLiteral("canvasId, idempotencyKey and questionText are required.")));
        if (!store.notebook(*canvasId, userId))
            return c.respond(backend::error(404, QStringLiteral("not_found"), QStringLiteral("That Tovan record is unavailable.")));
        // The idempotency key names the question: a retry finds the one it already made.
        question = store.question(*key, userId);
        // A key stays bound to the notebook it was first used in. The rest of a retry is not
        // compared: the stored question wins, whatever text the retry brings.
        if (question && question->canvasId != *canvasId)
            return c.respond(backend::error(409, QStringLiteral("idempotency_conflict"),
                                                    QStringLiteral("That idempotency key belongs to another notebook.")));
        // Only a ready answer is replayed. A retry that finds the question stale, failed or still
        // marked streaming has it answered anew.
        cached = question != nullptr && question->answerStatus == QLatin1String("ready");
        if (!question) {
            Question q;
            q.id = *key;
            q.canvasId = *canvasId;
            q.parentId = uuidOf(body.value(QStringLiteral("parentId")));
            // The parent is looked up before the append, so a refused request leaves no question
            // behind.
            if (q.parentId && !store.question(*q.parentId, userId))
                return c.respond(backend::error(404, QStringLiteral("not_found"), QStringLiteral("The parent question is unavailable.")));
            q.edgeType = body.value(QStringLiteral("edgeType")).toString();
            q.questionText = text;
            q.sourceId = uuidOf(body.value(QStringLiteral("sourceId")));
            q.sourceAnchor = body.value(QStringLiteral("sourceAnchor")).toObject();
            // Without the type test a missing coordinate would read as 0 and be stored as a real
            // position instead of none.
            if (body.value(QStringLiteral("layoutX")).isDouble())
                q.layoutX = body.value(QStringLiteral("layoutX")).toDouble();
            if (body.value(QStringLiteral("layoutY")).isDouble())
                q.layoutY = body.value(QStringLiteral("layoutY")).toDouble();
            q.createdAt = q.updatedAt = StandinStore::now();
            store.questions.append(q);
            // Taken after the append, because a growing list may move its elements. The pointer
            // holds only until the list changes again.
            question = &store.questions.last();
        }
    } else {
        question = store.question(c.id(), userId);
        // Tested before the missing question, so a malformed body gets 400 even when the id is
        // unknown. This route leaves cached false, so even a ready question is answered again.
        if (!body.value(QStringLiteral("useGeneralKnowledge")).isBool())
            return c.respond(backend::error(400, QStringLiteral("invalid_request"), QStringLiteral("useGeneralKnowledge is required.")));
        if (!question)
            return c.respond(backend::error(404, QStringLiteral("not_found"), QStringLiteral("That Tovan record is unavailable.")));
    }

    // Kept by value for the timer, which looks the question up afresh on later ticks.
    const QUuid questionId = question->id;
    // A first answer gets revision 1 and a repeat of it 2. The old answerText is left in place
    // until the new one completes; markInterrupted depends on that to tell stale from error. Both
    // changes come before the created event is built, so that event shows them.
    if (!cached) {
        question->answerStatus = QStringLiteral("streaming");
        question->answerRevision = question->answerRevision.value_or(0) + 1;
    }
    // The whole answer is made here, before the first event goes out; the timer only delivers it.
    // A cached question replays what is stored and does not call store.answer.
    const BuiltAnswer built = cached ? BuiltAnswer{question->answerText.value_or(QString()), question->citations, question->followups}
                                     : store.answer(*question);
    ResponseStream out = c.stream();
    out.begin(200, backend::streamHeaders(kAnswers));

    // The events, written one by one on a timer; a cut fault drops the connection after N of them.
    struct Plan {
        QList<QByteArray> events;
        // Index of the next event, and so also the number already written.
        int next = 0;
        // A negative number means no fault, while 0 strikes before the first event.
        int cutAfter = -1;
        int endlessLineAfter = -1;
    };
    // Shared, because the plan must outlive this call inside the timer's lambda.
    auto plan = std::make_shared<Plan>();
    // Reading a fault also resets it to -1, so one setting spoils a single stream and the next one
    // runs normally.
    plan->cutAfter = std::exchange(server.faults().cutStreamAfterEvents, -1);
    plan->endlessLineAfter = std::exchange(server.faults().endlessLineAfterEvents, -1);
    plan->events.append(sseEvent("canvas.question.created",
                              with(contract(kAnswers), {{QStringLiteral("question"), wire::question(*question)},
                                                        {QStringLiteral("cached"), cached}})));
    // A cached stream is just created, follow-ups and completed. A fresh one with four pieces has
    // seven events; a cutAfter of 3 lets created and two deltas through.
    if (!cached)
        for (const QString& piece : piecesOf(built.text, server.options().streamDeltaCount))
            plan->events.append(sseEvent("canvas.answer.delta", with(contract(kAnswers), {{QStringLiteral("questionId"), wire::id(questionId)},
                                                                                      {QStringLiteral("text"), piece}})));
    plan->events.append(sseEvent("canvas.answer.followups", with(contract(kAnswers), {{QStringLiteral("questionId"), wire::id(questionId)},
                                                                                  {QStringLiteral("prompts"), QJsonArray::fromStringList(built.followups)}})));
    plan->events.append(QByteArray()); // the completed event, made when it is due

    // The exchange owns the timer, so the ticks end with it at the latest.
    auto* timer = new QTimer(c.exchange());
    // An interval of 0 still sends one event for each turn of the event loop, so a cached replay
    // does not block other work.
    timer->setInterval(cached ? 0 : server.options().streamDeltaIntervalMs);
    // With the server as context, the lambda is not called once the server is destroyed, which the
    // captured reference to its store relies on. Each tick tests for a closed stream, then for the
    // two faults, and only then writes.
    QObject::connect(timer, &QTimer::timeout, &server, [&store, out, timer, plan, questionId, userId, built]() mutable {
        // The stream can close between two ticks. The timer is stopped before anything else, so no
        // later tick comes back here.
        if (!out.isOpen()) {
            timer->stop();
            if (out.wasCut())
                markInterrupted(store, questionId, userId);
            return;
        }
        // Tested before the write, so exactly cutAfter events go out. A number equal to the event
        // count or above has no effect, because the stream has finished by then.
        if (plan->cutAfter >= 0 && plan->next >= plan->cutAfter) {
            timer->stop();
            markInterrupted(store, questionId, userId);
            out.cut();
            return;
        }
        // Coming after the cut test, this fault loses when both name the same count.
        if (plan->endlessLineAfter >= 0 && plan->next >= plan->endlessLineAfter) {
            // Two megabytes of one data line, without its end, and then the end of the stream.
            timer->stop();
            markInterrupted(store, questionId, userId);
            out.writeEvent("data: " + QByteArray(2 * 1024 * 1024, 'x'));
            out.finish();
            return;
        }
        QByteArray bytes = plan->events[plan->next];
        // The answer reaches the store only at this last event, so a stream that breaks earlier
        // leaves the previous text and citations untouched. The fields are set before the event is
        // built, because its question is drawn from the stored record.
        if (bytes.isEmpty()) {
            Question* q = store.question(questionId, userId);
            if (!q) {
                // The question was deleted while its answer was streaming: the stream ends in the
                // normal way but without a completed event.
                timer->stop();
                out.finish();
                return;
            }
            q->answerText = built.text;
            q->citations = built.citations;
            q->followups = built.followups;
            q->answerStatus = QStringLiteral("ready");
            q->updatedAt = StandinStore::now();
            bytes = sseEvent("canvas.answer.completed", with(contract(kAnswers), {{QStringLiteral("question"), wire::question(*q)},
                                                                               {QStringLiteral("followups"), QJsonArray::fromStringList(built.followups)},
                                                                               {QStringLiteral("citations"), built.citations}}));
        }
        out.writeEvent(bytes);
        // The write itself may find the connection gone. If that was the completed event, the
        // status is already ready, markInterrupted changes nothing and the answer stays saved.
        if (out.wasCut()) {
            timer->stop();
            markInterrupted(store, questionId, userId);
            return;
        }
        ++plan->next;
        // Finishing in the same tick as the last write keeps next from ever being used as an index
        // past the end.
        if (plan->next == plan->events.size()) {
            timer->stop();
            out.finish();
        }
    });
    timer->start();
}

// Makes prompts for ready questions that have none. Those with prompts are skipped, so the reply
// lists only what this call added; all are handled in one go, hence remaining is 0.
HttpResponse followups(RouteContext& c)
{
    StandinStore& store = c.server.store();
    if (auto refused = c.needsContract(kAnswers, QStringLiteral("unsupported_answer_contract")))
        return *refused;
    Notebook* notebook = store.notebook(c.id(), c.userId);
    if (!notebook)
        return backend::notFound();
    QJsonArray items;
    for (Question* q : store.questionsOf(notebook->id)) {
        if (q->answerStatus != QLatin1String("ready") || !q->followups.isEmpty())
            continue;
        // Only the prompts of the new answer are kept; the stored text, citations and revision
        // stay as they are.
        q->followups = store.answer(*q).followups;
        items.append(QJsonObject{{QStringLiteral("questionId"), wire::id(q->id)},
                                 {QStringLiteral("prompts"), QJsonArray::fromStringList(q->followups)}});
    }
    return backend::ok(with(contract(kAnswers), {{QStringLiteral("followups"), items}, {QStringLiteral("remaining"), 0}}));
}

// The short text is made on the first request and kept, so later requests return it with cached
// true. A question without an answer gets cached false and no text key.
HttpResponse simpler(RouteContext& c)
{
    StandinStore& store = c.server.store();
    if (auto refused = c.needsContract(kAnswers, QStringLiteral("unsupported_answer_contract")))
        return *refused;
    Question* q = store.question(c.id(), c.userId);
    if (!q)
        return backend::notFound();
    const bool cached = q->simplerAnswerText.has_value();
    if (!cached && q->answerText) {
        // Everything before the first blank line: "A\n\nB" becomes "In short: A". A text of one
        // paragraph is taken whole.
        const QString first = q->answerText->section(QStringLiteral("\n\n"), 0, 0);
        q->simplerAnswerText = QStringLiteral("In short: ") + first;
    }
    QJsonObject reply = with(contract(kAnswers), {{QStringLiteral("cached"), cached}});
    if (q->simplerAnswerText)
        reply.insert(QStringLiteral("text"), *q->simplerAnswerText);
    return backend::ok(reply);
}

HttpResponse editQuestion(RouteContext& c)
{
    StandinStore& store = c.server.store();
    const QJsonObject& body = c.body();
    // Looked up early but tested only after the contract, so a request with the wrong contract
    // gets that refusal even for an unknown id.
    Question* q = store.question(c.id(), c.userId);
    if (auto refused = c.needsContract(kAnswers, QStringLiteral("unsupported_answer_contract")))
        return *refused;
    if (!q)
        return backend::notFound();
    bool autoSpaced = false;
    for (auto it = body.constBegin(); it != body.constEnd(); ++it) {
        const QString key = it.key();
        const QJsonValue v = it.value();
        if (key == QLatin1String("schemaVersion") || key == QLatin1String("contractVersion"))
            continue;
        if (key == QLatin1String("questionText") && v.isString() && !v.toString().trimmed().isEmpty()) {
            // Sending the same text again neither raises the revision nor makes the answer stale.
            // A question that has no answer yet keeps its status, as there is nothing to go stale.
            if (v.toString() != q->questionText) {
                q->questionText = v.toString();
                ++q->questionRevision;
                if (q->answerText)
                    q->answerStatus = QStringLiteral("stale");
            }
        } else if ((key == QLatin1String("layoutX") || key == QLatin1String("layoutY")) && (v.isDouble() || v.isNull())) {
            // slot must be a reference, so that the write reaches the question itself. A null
            // clears the position and a number sets it.
            auto& slot = key == QLatin1String("layoutX") ? q->layoutX : q->layoutY;
            slot = v.isNull() ? std::nullopt : std::optional<double>(v.toDouble());
        } else if (key == QLatin1String("savedAsFlashcard") && v.isBool()) {
            q->savedAsFlashcard = v.toBool();
        } else if (key == QLatin1String("savedAsNote") && v.isBool()) {
            q->savedAsNote = v.toBool();
        } else if (key == QLatin1String("autoSpace") && v.isBool()) {
            // Auto-arrange forgets the stored positions of the notebook's cards.
            autoSpaced = v.toBool();
            // QJsonObject walks its keys in sorted order, so autoSpace comes before layoutX and
            // layoutY, and a position sent in the same request survives the clearing.
            if (autoSpaced)
                for (Question* other : store.questionsOf(q->canvasId))
                    other->layoutX = other->layoutY = std::nullopt;
        } else {
            // Reached by an unknown name and also by a known one with an unfit value, such as a
            // blank questionText or savedAsNote given as 1.
            return backend::error(400, QStringLiteral("invalid_request"), QStringLiteral("The field %1 cannot be changed.").arg(key));
        }
    }
    q->updatedAt = StandinStore::now();
    QJsonObject reply = with(contract(kAnswers), {{QStringLiteral("question"), wire::question(*q)}});
    if (autoSpaced)
        reply.insert(QStringLiteral("autoSpaced"), true);
    return backend::ok(reply);
}

// Take A with child B and grandchild C, and delete B: subtree removes B and C, promote hangs C
// under A, and detach makes C a root.
HttpResponse deleteQuestion(RouteContext& c)
{
    StandinStore& store = c.server.store();
    const QJsonObject& body = c.body();
    Question* q = store.question(c.id(), c.userId);
    if (auto refused = c.needsContract(kAnswers, QStringLiteral("unsupported_answer_contract")))
        return *refused;
    const QString mode = body.value(QStringLiteral("mode")).toString();
    if (mode != QLatin1String("subtree") && mode != QLatin1String("promote") && mode != QLatin1String("detach"))
        return backend::error(400, QStringLiteral("invalid_request"), QStringLiteral("mode must be subtree, promote or detach."));
    if (!q)
        return backend::notFound();
    const QUuid id = q->id;
    const std::optional<QUuid> parent = q->parentId;
    QSet<QUuid> gone{id};
    if (mode == QLatin1String("subtree")) {
        // Passes repeat until one adds nothing, because a child may be stored ahead of its parent.
        // With the list C, B, A and A deleted, the first pass adds B, the second C, and the third
        // ends the loop. Skipping ids already in the set makes it end even if parents form a ring.
        for (bool grew = true; grew;) {
            grew = false;
            for (const Question& other : store.questions)
                if (other.parentId && gone.contains(*other.parentId) && !gone.contains(other.id)) {
                    gone.insert(other.id);
                    grew = true;
                }
        }
    } else {
        // Only direct children are relinked; deeper ones keep their parents. Promoting the
        // children of a root finds no parent to give them, so they become roots as with detach,
        // and a root carries no edgeType.
        for (Question& other : store.questions)
            if (other.parentId == id) {
                other.parentId = mode == QLatin1String("promote") ? parent : std::nullopt;
                if (!other.parentId)
                    other.edgeType.clear();
            }
    }
    // Removal waits until the walks over the list are done. It shifts the elements, so q must not
    // be used after it.
    store.questions.removeIf([&](const Question& other) { return gone.contains(other.id); });
    return backend::ok(with(contract(kAnswers), {{QStringLiteral("removed"), true}}));
}

void addRoutes(RouteTable& table, StandinServer&)
{
    // This lookup is what lets snapshot use its notebook pointer untested.
    table.answer("GET", QStringLiteral("/v1/canvases/{id}/snapshot"), [](RouteContext& c) {
        StandinStore& store = c.server.store();
        return store.notebook(c.id(), c.userId) ? snapshot(store, c.id(), c.userId) : backend::notFound();
    }, kAnswers);
    table.answer("POST", QStringLiteral("/v1/canvases/{id}/followups"), followups, kAnswers);
    // Registered with add rather than answer, because streamAnswer returns nothing and sends its
    // reply through the context.
    table.add("POST", QStringLiteral("/v1/questions"), streamAnswer, kAnswers, QStringLiteral("event-stream"));
    table.add("POST", QStringLiteral("/v1/questions/{id}/answer"), streamAnswer, kAnswers, QStringLiteral("event-stream"));
    table.answer("POST", QStringLiteral("/v1/questions/{id}/simpler"), simpler, kAnswers);
    table.answer("PATCH", QStringLiteral("/v1/questions/{id}"), editQuestion, kAnswers);
    table.answer("DELETE", QStringLiteral("/v1/questions/{id}"), deleteQuestion, kAnswers);
}

// Constructed during static initialisation, before any server runs; addRoutes is called from
// nowhere else here.
const StandinArea::Registration registration({"canvas", addRoutes});
} // namespace

} // namespace standin
