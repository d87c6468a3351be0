/*
 * Serves the app's data endpoints from the in-memory m_store. A request enters at backend, which
 * applies planned faults, client identity, access token and contract checks in that order, then
 * hands it to streamAnswer for the two streamed question endpoints or to backendRoute for the
 * rest. backendRoute changes the store or calls a projection method that builds a reply from it,
 * and ok and error wrap the results with the contract headers. streamAnswer prepares its events up
 * front and lets a timer send them, storing the answer only when the last one is due.
 */
#include "StandinServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QSet>
#include <QTimeZone>
#include <QTimer>

// The backend's /v1/ endpoints: contract headers, the error envelope, the workspace and home
// projections, deletions, the notebook canvas and its streamed answers.

namespace standin {

namespace {
// These two names are checked against request bodies and also written into replies, so changing
// one changes both what is accepted and what is announced.
const QString kAnswers = QStringLiteral("claim-citations-v1");
const QString kRecords = QStringLiteral("learning-records-v1");
const QByteArray kApiContract = "tovan-api-v1";


// The pair of fields that opens a reply body. backend::ok reads them back from the top level to
// fill in the endpoint contract header, so they must not be nested deeper.
QJsonObject contract(const QString& version)
{
    return {{QStringLiteral("schemaVersion"), 1}, {QStringLiteral("contractVersion"), version}};
}

// Works on its own copy of base and returns it. Where both objects have a key, the value from more
// wins.
QJsonObject with(QJsonObject base, const QJsonObject& more)
{
    for (auto it = more.constBegin(); it != more.constEnd(); ++it)
        base.insert(it.key(), it.value());
    return base;
}

// Compact JSON is needed here: line breaks inside strings are escaped and none are added for
// layout, so the payload stays on its single data line. The blank line at the end closes the
// event.
QByteArray sseEvent(const char* name, const QJsonObject& payload)
{
    return QByteArray("event: ") + name + "\ndata: " + QJsonDocument(payload).toJson(QJsonDocument::Compact) + "\n\n";
}

// Stricter than QUuid::fromString, which also takes forms such as one in braces: only the plain
// 8-4-4-4-12 form passes. A missing field, another JSON type or a malformed string gives no value,
// so callers can treat them alike.
std::optional<QUuid> uuidOf(const QJsonValue& value)
{
    static const QRegularExpression form(QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    if (!value.isString() || !form.match(value.toString()).hasMatch())
        return std::nullopt;
    return QUuid::fromString(value.toString());
}

// The answer cut into pieces at word ends, so the deltas add up to the text exactly.
QStringList piecesOf(const QString& text, int count)
{
    // Empty text gives no pieces, and short text can give fewer than count, because a piece grows
    // to the end of its word and may swallow the next cut.
    QStringList pieces;
    const int size = int(text.size());
    int start = 0;
    for (int i = 1; i <= count && start < size; ++i) {
        // Each cut aims at an even share and then moves on to just after a space. "one two three
        // four" has 18 characters; in 3 pieces the first cut aims at 6 and moves to 8, the second
        // aims at 12 and moves to 14, giving "one two ", "three " and "four". The start + 1 keeps
        // a piece from being empty when the previous one already ran past this cut.
        int end = i == count ? size : std::max(start + 1, size * i / count);
        while (end < size && !text[end - 1].isSpace())
            ++end;
        pieces.append(text.mid(start, end - start));
        start = end;
    }
    return pieces;
}
} // namespace

namespace backend {
// Builds the error envelope, which names its own contract in the body. Only the API contract
// header is set, not the endpoint one, so a client recognises an error by status and body.
HttpResponse error(int status, const QString& code, const QString& message, bool retryable)
{
    QJsonObject detail{{QStringLiteral("code"), code},
                       {QStringLiteral("message"), message},
                       {QStringLiteral("retryable"), retryable},
                       {QStringLiteral("requestId"), QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()}};
    QJsonObject body{{QStringLiteral("schemaVersion"), 1},
                     {QStringLiteral("contractVersion"), QStringLiteral("api-error-v1")},
                     {QStringLiteral("error"), detail}};
    HttpResponse r = HttpResponse::json(status, QJsonDocument(body));
    r.header("X-Tovan-API-Contract-Version", kApiContract);
    return r;
}

// Wraps a successful body. The endpoint header is derived from the body, so a reply without a
// numeric schemaVersion and a textual contractVersion goes out with the API header alone.
HttpResponse ok(const QJsonObject& body, int status)
{
    HttpResponse r = HttpResponse::json(status, QJsonDocument(body));
    r.header("X-Tovan-API-Contract-Version", kApiContract);
    // The endpoint header names the body's own contract, as the body's top level states it.
    if (body.value(QStringLiteral("schemaVersion")).isDouble() && body.value(QStringLiteral("contractVersion")).isString())
        r.header("X-Tovan-Endpoint-Contract-Version", body.value(QStringLiteral("contractVersion")).toString().toUtf8());
    return r;
}
} // namespace backend

// The gate in front of the data endpoints. Each refusal returns at once, so an exchange is
// answered once or is passed to streamAnswer, which then owns the reply.
void StandinServer::backend(HttpExchange* exchange)
{
    const HttpRequest& request = exchange->request();
    // Comes before the other checks, so a planned failure hits the very next request, even one for
    // capabilities or one without a token. Values below 500 leave it off, and the exchange resets
    // it so that it fires once.
    if (m_faults.serverErrorNext >= 500) {
        const int status = std::exchange(m_faults.serverErrorNext, 0);
        return exchange->respond(backend::error(status, QStringLiteral("internal_error"),
                                                QStringLiteral("The stand-in failed this request on purpose."), true));
    }
    if (request.header("x-tovan-client-platform").isEmpty() || request.header("x-tovan-client-version").isEmpty()
        || request.header("x-tovan-client-build").isEmpty())
        return exchange->respond(backend::error(400, QStringLiteral("client_identity_missing"),
                                                QStringLiteral("Every request names its client platform, version and build.")));
    // Answered before the token is looked at, so a client can ask what is supported before anyone
    // has signed in. The identity headers are still required.
    if (request.path == QLatin1String("/v1/capabilities")) {
        if (request.method != "GET")
            return exchange->respond(backend::error(405, QStringLiteral("method_not_allowed"), QStringLiteral("Use GET.")));
        return exchange->respond(capabilities());
    }
    const auto user = userOf(request);
    // The order of the two tests matters: the planned 401 is used up only by a request that would
    // otherwise have been accepted, so a request without a valid token does not spend it.
    if (!user || std::exchange(m_faults.unauthorizedNext, false))
        return exchange->respond(backend::error(401, QStringLiteral("unauthorized"), QStringLiteral("The access token is missing or expired.")));
    if (!request.body.isEmpty()) {
        const QJsonDocument document = QJsonDocument::fromJson(request.body);
        const QJsonValue stated = document.object().value(QStringLiteral("contractVersion"));
        // Compares only when the body states a contract as a string. A body that is not JSON or
        // lacks the field passes here and is left to the contract check of its endpoint.
        if (stated.isString() && request.header("x-tovan-request-contract-version") != stated.toString().toUtf8())
            return exchange->respond(backend::error(400, QStringLiteral("request_contract_mismatch"),
                                                    QStringLiteral("X-Tovan-Request-Contract-Version must match the body.")));
    }
    // The leading slash is dropped before splitting, so /v1/questions/ID/answer becomes v1,
    // questions, ID, answer: four parts, with the id at index 2.
    const QStringList parts = request.path.mid(1).split(QLatin1Char('/'));
    // These two are separated out because their replies are written over time, while backendRoute
    // returns one finished response.
    if (request.method == "POST" && (request.path == QLatin1String("/v1/questions")
                                     || (parts.size() == 4 && parts[1] == QLatin1String("questions") && parts[3] == QLatin1String("answer"))))
        return streamAnswer(exchange, *user);
    bool handled = false;
    HttpResponse response = backendRoute(request, *user, &handled);
    exchange->respond(response);
}

// Picks the endpoint by the number and names of the path parts. The handled flag turns false when
// the path matches no endpoint, which sets that case apart from a known endpoint whose record is
// missing, though both answer 404.
HttpResponse StandinServer::backendRoute(const HttpRequest& request, const QUuid& userId, bool* handled)
{
    *handled = true;
    // p[0] is the version, p[1] the collection and p[2] usually an id. value() gives an empty
    // string past the end, so it serves where the length is not yet known; plain indexing is used
    // only behind a size test.
    const QStringList p = request.path.mid(1).split(QLatin1Char('/'));
    const QByteArray& m = request.method;
    // A missing or unparseable body becomes an empty object, which the contract check then refuses
    // on the endpoints that call it.
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    const auto notAllowed = [] { return backend::error(405, QStringLiteral("method_not_allowed"), QStringLiteral("That method is not allowed here.")); };
    const auto notFound = [] { return backend::error(404, QStringLiteral("not_found"), QStringLiteral("That Tovan record is unavailable.")); };
    // Returns a refusal or nothing, which lets callers write it as one if. The default of -1 makes
    // a missing or non-numeric schemaVersion fail. The error code is passed in because it differs
    // between endpoints.
    const auto needs = [&](const QString& version, const QString& code) -> std::optional<HttpResponse> {
        if (body.value(QStringLiteral("schemaVersion")).toInt(-1) != 1 || body.value(QStringLiteral("contractVersion")).toString() != version)
            return backend::error(400, code, QStringLiteral("This request needs schema 1 and contract %1.").arg(version));
        return std::nullopt;
    };
    // Text that is not a UUID gives the null id instead of an error.
    const auto idAt = [&](int i) { return QUuid::fromString(p.value(i)); };

    if (p.value(1) == QLatin1String("projections") && p.size() == 3 && p[2] == QLatin1String("home"))
        return m == "GET" ? homeProjection(userId) : notAllowed();

    if (p.value(1) == QLatin1String("workspaces") && p.size() >= 3) {
        if (idAt(2).isNull())
            return notFound();
        if (p.size() == 3) {
            if (m != "DELETE")
                return notAllowed();
            if (auto refused = needs(QStringLiteral("workspace-deletion-v1"), QStringLiteral("unsupported_workspace_deletion_contract")))
                return *refused;
            // removeWorkspace is given no user, so this lookup is what keeps the deletion to the
            // caller's own workspaces. It must come first.
            const bool present = m_store.workspace(idAt(2), userId) != nullptr;
            // A workspace that is not there is a success with status already-deleted and a count
            // of 0, so a client can repeat the request when it lost the reply.
            const int files = present ? m_store.removeWorkspace(idAt(2)) : 0;
            return backend::ok(with(contract(QStringLiteral("workspace-deletion-v1")),
                                    {{QStringLiteral("deletion"),
                                      QJsonObject{{QStringLiteral("workspaceId"), wire::id(idAt(2))},
                                                  {QStringLiteral("status"), present ? QStringLiteral("deleted") : QStringLiteral("already-deleted")},
                                                  {QStringLiteral("sourceObjectCount"), files}}}}));
        }
        // The projection is read-only; its method looks the workspace up again for this user and
        // answers 404 itself.
        if (p.size() == 4 && p[3] == QLatin1String("projection"))
            return m == "GET" ? workspaceProjection(idAt(2), userId) : notAllowed();
        // Accepts .../sources and .../sources/url. The method is not tested here, since
        // sourceRoute is given the whole request.
        if (p.value(3) == QLatin1String("sources") && (p.size() == 4 || (p.size() == 5 && p[4] == QLatin1String("url"))))
            return sourceRoute(request, userId, p);
        *handled = false;
        return notFound();
    }

    if (p.value(1) == QLatin1String("notebooks")) {
        // Deletes several notebooks in one request. The ids and the workspace they belong to come
        // from the body, so the path has no id.
        if (p.size() == 2) {
            if (m != "DELETE")
                return notAllowed();
            if (auto refused = needs(QStringLiteral("resource-deletion-v1"), QStringLiteral("unsupported_workspace_deletion_contract")))
                return *refused;
            // The workspace has to be the caller's own before any notebook id is considered.
            const auto workspaceId = uuidOf(body.value(QStringLiteral("workspaceId")));
            if (!workspaceId || !m_store.workspace(*workspaceId, userId))
                return notFound();
            QJsonArray deletions;
            for (const QJsonValue& value : body.value(QStringLiteral("ids")).toArray()) {
                const auto id = uuidOf(value);
                if (!id)
                    return backend::error(400, QStringLiteral("invalid_request"), QStringLiteral("Every id must be a UUID."));
                // A notebook has to be in the named workspace as well as belong to the user. One
                // from another workspace is left alone and reported as already-deleted, and so is
                // the second mention of an id listed twice.
                const Notebook* n = m_store.notebook(*id, userId);
                const bool present = n && n->workspaceId == *workspaceId;
                if (present)
                    m_store.removeNotebook(*id);
                deletions.append(QJsonObject{{QStringLiteral("resourceId"), wire::id(*id)},
                                             {QStringLiteral("status"), present ? QStringLiteral("deleted") : QStringLiteral("already-deleted")}});
            }
            return backend::ok(with(contract(QStringLiteral("resource-deletion-v1")),
                                    {{QStringLiteral("resourceType"), QStringLiteral("notebook")}, {QStringLiteral("deletions"), deletions}}));
        }
        if (p.size() == 5 && p[3] == QLatin1String("sources") && p[4] == QLatin1String("link"))
            return sourceRoute(request, userId, p);
        *handled = false;
        return notFound();
    }

    // A canvas id is a notebook id. The lookup happens up front, but its result is tested only
    // after method and contract, so a wrong method gives 405 even for a notebook that does not
    // exist.
    if (p.value(1) == QLatin1String("canvases") && p.size() == 4) {
        Notebook* notebook = m_store.notebook(idAt(2), userId);
        const QString tail = p[3];
        if (tail == QLatin1String("snapshot")) {
            if (m != "GET")
                return notAllowed();
            return notebook ? snapshot(notebook->id, userId) : notFound();
        }
        // GET and POST give the same reply, with empty lists; the difference is that POST has to
        // state the learning-records contract in its body.
        if (tail == QLatin1String("principles")) {
            if (m != "GET" && m != "POST")
                return notAllowed();
            if (m == "POST")
                if (auto refused = needs(kRecords, QStringLiteral("unsupported_learning_record_contract")))
                    return *refused;
            if (!notebook)
                return notFound();
            return backend::ok(with(contract(kRecords),
                                    {{QStringLiteral("principles"), QJsonArray()},
                                     {QStringLiteral("evidence"), QJsonArray()},
                                     {QStringLiteral("principleEvents"), QJsonArray()},
                                     {QStringLiteral("gaps"), QJsonArray()},
                                     {QStringLiteral("evidenceProjections"), QJsonArray()},
                                     {QStringLiteral("evidencePolicy"), QJsonObject{{QStringLiteral("fadingAfterDays"), 30}}},
                                     {QStringLiteral("projectedAt"), wire::date(StandinStore::now())},
                                     {QStringLiteral("generationStatus"), QStringLiteral("ready")}}));
        }
        // Fills in follow-up prompts for answered questions that have none yet and returns only
        // the ones added by this call.
        if (tail == QLatin1String("followups")) {
            if (m != "POST")
                return notAllowed();
            if (auto refused = needs(kAnswers, QStringLiteral("unsupported_answer_contract")))
                return *refused;
            if (!notebook)
                return notFound();
            QJsonArray items;
            // The pointers lead into the store, so prompts set here stay there. A question that
            // has received prompts is skipped the next time, and because the loop covers the whole
            // notebook, nothing remains to be done.
            for (Question* q : m_store.questionsOf(notebook->id)) {
                if (q->answerStatus != QLatin1String("ready") || !q->followups.isEmpty())
                    continue;
                q->followups = m_store.answer(*q).followups;
                items.append(QJsonObject{{QStringLiteral("questionId"), wire::id(q->id)},
                                         {QStringLiteral("prompts"), QJsonArray::fromStringList(q->followups)}});
            }
            return backend::ok(with(contract(kAnswers), {{QStringLiteral("followups"), items}, {QStringLiteral("remaining"), 0}}));
        }
        *handled = false;
        return notFound();
    }

    if (p.value(1) == QLatin1String("questions") && (p.size() == 3 || p.size() == 4)) {
        // May be null. As with canvases, that is reported only after the method and contract
        // checks have passed.
        Question* q = m_store.question(idAt(2), userId);
        if (p.size() == 4 && p[3] == QLatin1String("simpler")) {
            if (m != "POST")
                return notAllowed();
            if (auto refused = needs(kAnswers, QStringLiteral("unsupported_answer_contract")))
                return *refused;
            if (!q)
                return notFound();
            // Has to be read before the text is made below: the first call for an answered
            // question says false and stores the text, later calls say true.
            const bool cached = q->simplerAnswerText.has_value();
            // A question without an answer gets no simpler text, and the reply then leaves the
            // text field out.
            if (!cached && q->answerText) {
                // Takes what stands before the first blank line: an answer of "A.\n\nB." becomes
                // "In short: A." If there is no blank line, the whole answer is used.
                const QString first = q->answerText->section(QStringLiteral("\n\n"), 0, 0);
                q->simplerAnswerText = QStringLiteral("In short: ") + first;
            }
            QJsonObject reply = with(contract(kAnswers), {{QStringLiteral("cached"), cached}});
            if (q->simplerAnswerText)
                reply.insert(QStringLiteral("text"), *q->simplerAnswerText);
            return backend::ok(reply);
        }
        if (p.size() == 4) {
            *handled = false;
            return notFound();
        }
        // Goes through the fields of the body one at a time. A field is accepted only with the
        // right JSON type; otherwise it falls through the chain to the refusal at the end.
        if (m == "PATCH") {
            if (auto refused = needs(kAnswers, QStringLiteral("unsupported_answer_contract")))
                return *refused;
            if (!q)
                return notFound();
            bool autoSpaced = false;
            for (auto it = body.constBegin(); it != body.constEnd(); ++it) {
                const QString key = it.key();
                const QJsonValue v = it.value();
                if (key == QLatin1String("schemaVersion") || key == QLatin1String("contractVersion"))
                    continue;
                if (key == QLatin1String("questionText") && v.isString() && !v.toString().trimmed().isEmpty()) {
                    // Sending the same text again is accepted but does not raise the revision. A
                    // real change does, and an existing answer is then marked stale, since it was
                    // given to the earlier wording. A question without an answer keeps its status.
                    if (v.toString() != q->questionText) {
                        q->questionText = v.toString();
                        ++q->questionRevision;
                        if (q->answerText)
                            q->answerStatus = QStringLiteral("stale");
                    }
                } else if ((key == QLatin1String("layoutX") || key == QLatin1String("layoutY")) && (v.isDouble() || v.isNull())) {
                    // The reference picks which coordinate to write, so one line serves both: a
                    // number stores a position and null clears it.
                    auto& slot = key == QLatin1String("layoutX") ? q->layoutX : q->layoutY;
                    slot = v.isNull() ? std::nullopt : std::optional<double>(v.toDouble());
                } else if (key == QLatin1String("savedAsFlashcard") && v.isBool()) {
                    q->savedAsFlashcard = v.toBool();
                } else if (key == QLatin1String("savedAsNote") && v.isBool()) {
                    q->savedAsNote = v.toBool();
                } else if (key == QLatin1String("autoSpace") && v.isBool()) {
                    // Auto-arrange forgets the stored positions of the notebook's cards.
                    autoSpaced = v.toBool();
                    // Sending false is allowed and does nothing. With true, the cards of the whole
                    // notebook lose their positions, not only this question's.
                    if (autoSpaced)
                        for (Question* other : m_store.questionsOf(q->canvasId))
                            other->layoutX = other->layoutY = std::nullopt;
                } else {
                    return backend::error(400, QStringLiteral("invalid_request"), QStringLiteral("The field %1 cannot be changed.").arg(key));
                }
            }
            // Set for each accepted request, even when no value differs from before. The
            // projections use this time to work out when a notebook was last active.
            q->updatedAt = StandinStore::now();
            QJsonObject reply = with(contract(kAnswers), {{QStringLiteral("question"), wire::question(*q)}});
            if (autoSpaced)
                reply.insert(QStringLiteral("autoSpaced"), true);
            return backend::ok(reply);
        }
        // Removes one question and decides what becomes of those below it: subtree removes them
        // too, promote hangs its children on its own parent, detach makes the children roots.
        if (m == "DELETE") {
            if (auto refused = needs(kAnswers, QStringLiteral("unsupported_answer_contract")))
                return *refused;
            const QString mode = body.value(QStringLiteral("mode")).toString();
            if (mode != QLatin1String("subtree") && mode != QLatin1String("promote") && mode != QLatin1String("detach"))
                return backend::error(400, QStringLiteral("invalid_request"), QStringLiteral("mode must be subtree, promote or detach."));
            if (!q)
                return notFound();
            // Id and parent are copied because the question lies in the list that is changed
            // below, and the pointer is not to be used once entries are removed.
            const QUuid id = q->id;
            const std::optional<QUuid> parent = q->parentId;
            QSet<QUuid> gone{id};
            if (mode == QLatin1String("subtree")) {
                // Sweeps the list until a pass adds nothing, because a child may be stored before
                // its parent. With A above B above C stored as C, B, A, deleting A finds B in the
                // first pass and C in the second; the third finds nothing and ends the loop.
                for (bool grew = true; grew;) {
                    grew = false;
                    for (const Question& other : m_store.questions)
                        if (other.parentId && gone.contains(*other.parentId) && !gone.contains(other.id)) {
                            gone.insert(other.id);
                            grew = true;
                        }
                }
            } else {
                // Only direct children are changed; deeper ones keep their parents and move along.
                // With A above B above C, deleting B by promote puts C under A, and by detach
                // leaves C without a parent.
                for (Question& other : m_store.questions)
                    if (other.parentId == id) {
                        other.parentId = mode == QLatin1String("promote") ? parent : std::nullopt;
                        // The edge type describes the link to a parent, so it goes when there is
                        // none. That also happens with promote when the deleted question was
                        // itself a root.
                        if (!other.parentId)
                            other.edgeType.clear();
                    }
            }
            // One removal serves the three modes, since for promote and detach the set holds just
            // the question itself.
            m_store.questions.removeIf([&](const Question& other) { return gone.contains(other.id); });
            return backend::ok(with(contract(kAnswers), {{QStringLiteral("removed"), true}}));
        }
        return notAllowed();
    }

    // The remaining source endpoints are not told apart here; the split path is passed along for
    // sourceRoute to judge.
    if (p.value(1) == QLatin1String("sources"))
        return sourceRoute(request, userId, p);

    *handled = false;
    return backend::error(404, QStringLiteral("not_found"), QStringLiteral("No such endpoint: %1 %2").arg(QString::fromLatin1(m), request.path));
}

// Describes the endpoints from a table written by hand. It is separate from the routing, so a
// route added to backendRoute is announced only once it has a row here.
HttpResponse StandinServer::capabilities() const
{
    // One row per method and path, which is why principles appears twice. The strings are
    // literals, so the static table can hold plain pointers.
    struct E {
        const char* method;
        const char* path;
        const char* contract;
        const char* kind;
    };
    static const E endpoints[] = {
        {"GET", "/v1/capabilities", "api-capabilities-v1", "json"},
        {"GET", "/v1/projections/home", "home-projection-v1", "json"},
        {"GET", "/v1/workspaces/{id}/projection", "workspace-projection-v1", "json"},
        {"DELETE", "/v1/workspaces/{id}", "workspace-deletion-v1", "json"},
        {"DELETE", "/v1/notebooks", "resource-deletion-v1", "json"},
        {"GET", "/v1/canvases/{id}/snapshot", "claim-citations-v1", "json"},
        {"GET", "/v1/canvases/{id}/principles", "learning-records-v1", "json"},
        {"POST", "/v1/canvases/{id}/principles", "learning-records-v1", "json"},
        {"POST", "/v1/canvases/{id}/followups", "claim-citations-v1", "json"},
        {"POST", "/v1/questions", "claim-citations-v1", "event-stream"},
        {"POST", "/v1/questions/{id}/answer", "claim-citations-v1", "event-stream"},
        {"POST", "/v1/questions/{id}/simpler", "claim-citations-v1", "json"},
        {"PATCH", "/v1/questions/{id}", "claim-citations-v1", "json"},
        {"DELETE", "/v1/questions/{id}", "claim-citations-v1", "json"},
        {"GET", "/v1/workspaces/{id}/sources", "source-ingestion-v1", "json"},
        {"GET", "/v1/sources/{id}/detail", "source-ingestion-v1", "json"},
        {"GET", "/v1/sources/{id}/content", "source-ingestion-v1", "json"},
        {"GET", "/v1/sources/{id}/signed-url", "source-ingestion-v1", "json"},
        {"GET", "/v1/sources/{id}/annotations", "source-ingestion-v1", "json"},
    };
    QJsonArray list;
    for (const E& e : endpoints) {
        // Whether the method is GET decides two fields: reads are marked safe to repeat and to
        // retry, while everything else is marked keyed and never retried automatically.
        const bool read = QByteArray(e.method) == "GET";
        list.append(QJsonObject{{QStringLiteral("method"), QString::fromLatin1(e.method)},
                                {QStringLiteral("path"), QString::fromLatin1(e.path)},
                                {QStringLiteral("contractVersion"), QString::fromLatin1(e.contract)},
                                {QStringLiteral("authentication"), QString::fromLatin1(QByteArray(e.path) == "/v1/capabilities" ? "none" : "bearer")},
                                {QStringLiteral("lifecycle"), QStringLiteral("stable")},
                                {QStringLiteral("responseKind"), QString::fromLatin1(e.kind)},
                                {QStringLiteral("idempotency"), read ? QStringLiteral("safe") : QStringLiteral("keyed")},
                                {QStringLiteral("timeoutSeconds"), 70},
                                {QStringLiteral("retry"), read ? QStringLiteral("safe") : QStringLiteral("never")},
                                {QStringLiteral("cache"), QStringLiteral("none")}});
    }
    QJsonObject range{{QStringLiteral("minimumSupportedVersion"), QStringLiteral("0.1.0")},
                      {QStringLiteral("maximumSupportedVersion"), QStringLiteral("1.0.0")},
                      {QStringLiteral("missingVersionPolicy"), QStringLiteral("reject")}};
    QJsonArray contracts;
    // The distinct contract names from the table above, each listed once. A new contract in a row
    // has to be added here as well.
    for (const char* c : {"api-capabilities-v1", "claim-citations-v1", "home-projection-v1", "learning-records-v1",
                          "resource-deletion-v1", "source-ingestion-v1", "workspace-deletion-v1", "workspace-projection-v1"})
        contracts.append(QString::fromLatin1(c));
    return backend::ok(with(contract(QStringLiteral("api-capabilities-v1")),
                            {{QStringLiteral("apiContractVersion"), QString::fromLatin1(kApiContract)},
                             {QStringLiteral("errorContractVersion"), QStringLiteral("api-error-v1")},
                             {QStringLiteral("clientCompatibility"), QJsonObject{{QStringLiteral("macos"), range}}},
                             {QStringLiteral("supportedContracts"), contracts},
                             {QStringLiteral("endpoints"), list}}));
}

// Builds the whole dashboard in one pass over the user's workspaces, notebooks and questions. The
// user must exist, since the record is read at once.
HttpResponse StandinServer::homeProjection(const QUuid& userId)
{
    const User* user = m_store.user(userId);
    // The e-mail address stands in when full_name is missing or is not a string.
    const QString name = user->metadata.value(QStringLiteral("full_name")).toString(user->email);
    const QDateTime now = StandinStore::now();
    // The day and the greeting follow Los Angeles time, which the reply also names as its time
    // zone. At 05:00 UTC it is still the previous evening there, so "today" is one day behind the
    // UTC date.
    const QDateTime local = now.toTimeZone(QTimeZone("America/Los_Angeles"));
    QJsonArray workspaces;
    QJsonArray recent;
    int questionCount = 0;
    int sourceCount = 0;
    for (const Workspace& w : m_store.workspaces) {
        // The store holds the workspaces of several users, so those of others are skipped here;
        // notebooks and questions are then reached only through a workspace that passed.
        if (w.userId != userId)
            continue;
        int notebooks = 0;
        int asked = 0;
        for (const Notebook& n : m_store.notebooks) {
            if (n.workspaceId != w.id)
                continue;
            ++notebooks;
            // Adds each question to one list across all the user's workspaces, in the order the
            // store returns them, without sorting or a limit. The same list is sent as questions
            // and as searchQuestions.
            for (const Question* q : m_store.questionsOf(n.id)) {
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
        const int sources = int(m_store.sourcesOf(w.id).size());
        // The totals are summed from the per-workspace counts, so the stats agree with the
        // workspace entries.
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
    // Seven zeros, one for each day; the five spark series share it.
    const QJsonArray week{0, 0, 0, 0, 0, 0, 0};
    QJsonObject stats{{QStringLiteral("workspaces"), workspaces.size()}, {QStringLiteral("questions"), questionCount},
                      {QStringLiteral("flashcards"), 0},                 {QStringLiteral("tangents"), 0},
                      {QStringLiteral("sources"), sourceCount},          {QStringLiteral("workspacesThisWeek"), 0},
                      {QStringLiteral("questionsThisWeek"), 0},          {QStringLiteral("flashcardsThisWeek"), 0},
                      {QStringLiteral("tangentsThisWeek"), 0},           {QStringLiteral("sourcesThisWeek"), 0},
                      {QStringLiteral("workspaceSpark"), week},          {QStringLiteral("questionSpark"), week},
                      {QStringLiteral("flashcardSpark"), week},          {QStringLiteral("tangentSpark"), week},
                      {QStringLiteral("sourceSpark"), week}};
    QJsonArray activity;
    // Counts down so that the oldest day comes first: if today is 10 March, the entries run from 4
    // to 10 March, seven in all.
    for (int d = 6; d >= 0; --d)
        activity.append(QJsonObject{{QStringLiteral("date"), local.date().addDays(-d).toString(Qt::ISODate)},
                                    {QStringLiteral("count"), 0},
                                    {QStringLiteral("workspaceNames"), QJsonArray()}});
    // The limits are exclusive: 11 is morning, 12 to 17 afternoon, 18 and later evening. The hours
    // after midnight count as morning.
    const int hour = local.time().hour();
    const QString part = hour < 12 ? QStringLiteral("morning") : hour < 18 ? QStringLiteral("afternoon") : QStringLiteral("evening");
    // The greeting takes the name up to the first space, so "Ada Lovelace" is greeted as Ada, and
    // an e-mail address is used whole. Both values go into one arg call, so a percent sign with a
    // digit inside a name is not taken for a placeholder.
    QJsonObject dashboard{{QStringLiteral("userName"), name},
                          {QStringLiteral("today"), local.date().toString(Qt::ISODate)},
                          {QStringLiteral("greeting"), QStringLiteral("Good %1, %2").arg(part, name.section(QLatin1Char(' '), 0, 0))},
                          {QStringLiteral("activityInsight"), QStringLiteral("%1 questions asked so far.").arg(questionCount)},
                          {QStringLiteral("workspaces"), workspaces},
                          {QStringLiteral("questions"), recent},
                          {QStringLiteral("searchQuestions"), recent},
                          {QStringLiteral("savedLater"), QJsonArray()},
                          {QStringLiteral("stats"), stats},
                          {QStringLiteral("streak"), QJsonObject{{QStringLiteral("current"), 0}, {QStringLiteral("best"), 0}}},
                          {QStringLiteral("activity"), activity},
                          {QStringLiteral("fetchedAt"), wire::date(now)}};
    return backend::ok(with(contract(QStringLiteral("home-projection-v1")),
                            {{QStringLiteral("timeZone"), QStringLiteral("America/Los_Angeles")}, {QStringLiteral("dashboard"), dashboard}}));
}

// Gathers a workspace with its notebooks, their questions and its sources. Activity times are
// worked out on the way and are not stored.
HttpResponse StandinServer::workspaceProjection(const QUuid& workspaceId, const QUuid& userId)
{
    const Workspace* w = m_store.workspace(workspaceId, userId);
    if (!w)
        return backend::error(404, QStringLiteral("not_found"), QStringLiteral("That Tovan record is unavailable."));
    // One shape for a source, used both for the workspace's full list and for the links of each
    // notebook, so the two stay alike.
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
    // Starts from the workspace's own time and only moves forward. With the workspace changed at
    // 9:00, a notebook at 10:00 and a question in it at 11:30, both the notebook and the workspace
    // report 11:30.
    QDateTime lastActivity = w->updatedAt;
    for (const Notebook& n : m_store.notebooks) {
        if (n.workspaceId != w->id)
            continue;
        QJsonArray questions;
        QDateTime lastActive = n.updatedAt;
        for (const Question* q : m_store.questionsOf(n.id)) {
            QJsonObject item{{QStringLiteral("id"), wire::id(q->id)},
                             {QStringLiteral("canvasID"), wire::id(n.id)},
                             {QStringLiteral("text"), q->questionText},
                             {QStringLiteral("answerStatus"), q->answerStatus},
                             {QStringLiteral("savedAsFlashcard"), q->savedAsFlashcard},
                             {QStringLiteral("savedAsNote"), q->savedAsNote},
                             {QStringLiteral("createdAt"), wire::date(q->createdAt)},
                             {QStringLiteral("updatedAt"), wire::date(q->updatedAt)}};
            // The field is left out while there is no answer, instead of being sent as null or
            // empty text.
            if (q->answerText)
                item.insert(QStringLiteral("answerText"), *q->answerText);
            questions.append(item);
            lastActive = std::max(lastActive, q->updatedAt);
        }
        questionTotal += int(questions.size());
        lastActivity = std::max(lastActivity, lastActive);
        QJsonArray linked;
        // Goes through the workspace's sources and keeps the linked ones, so a linked id without a
        // source in this workspace does not appear, and the order is that of the workspace.
        for (const Source* s : m_store.sourcesOf(w->id))
            if (n.linkedSourceIds.contains(s->id))
                linked.append(projectedSource(*s));
        notebooks.append(QJsonObject{{QStringLiteral("id"), wire::id(n.id)},
                                     {QStringLiteral("workspaceID"), wire::id(w->id)},
                                     {QStringLiteral("title"), n.title},
                                     {QStringLiteral("createdAt"), wire::date(n.createdAt)},
                                     {QStringLiteral("updatedAt"), wire::date(n.updatedAt)},
                                     {QStringLiteral("lastActiveAt"), wire::date(lastActive)},
                                     {QStringLiteral("unresolvedCount"), 0},
                                     {QStringLiteral("dueCount"), 0},
                                     {QStringLiteral("questions"), questions},
                                     {QStringLiteral("sources"), linked},
                                     {QStringLiteral("noteCount"), 0},
                                     {QStringLiteral("cardCount"), 0},
                                     {QStringLiteral("topics"), QJsonArray()}});
    }
    QJsonArray sources;
    for (const Source* s : m_store.sourcesOf(w->id))
        sources.append(projectedSource(*s));
    // The first two counts are the sizes of the lists sent in the same reply, so they cannot
    // disagree with them.
    QJsonObject metrics{{QStringLiteral("notebookCount"), notebooks.size()},
                        {QStringLiteral("sourceCount"), sources.size()},
                        {QStringLiteral("questionCount"), questionTotal},
                        {QStringLiteral("noteCount"), 0},
                        {QStringLiteral("cardCount"), 0},
                        {QStringLiteral("dueCardCount"), 0},
                        {QStringLiteral("unresolvedCount"), 0},
                        {QStringLiteral("topicCount"), 0},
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

// Builds everything the canvas needs in one reply. The notebook must exist and belong to the user;
// backendRoute makes sure of that before calling, and the pointers are used here without a test.
HttpResponse StandinServer::snapshot(const QUuid& notebookId, const QUuid& userId)
{
    const Notebook* n = m_store.notebook(notebookId, userId);
    const Workspace* w = m_store.workspace(n->workspaceId, userId);
    QJsonArray questions;
    QJsonArray citations;
    QJsonArray followups;
    for (const Question* q : m_store.questionsOf(n->id)) {
        questions.append(wire::question(*q));
        // Citations are held per question but sent as one flat list for the notebook, in question
        // order.
        for (const QJsonValue& c : q->citations)
            citations.append(c);
        // Prompts are listed only with the answer revision they go with, so a question without one
        // is passed over. The fingerprint is a hash of the answer text in hexadecimal; qHash may
        // differ between Qt versions, so it serves for comparing and not for keeping.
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
    for (const Source* s : m_store.sourcesOf(w->id)) {
        // The chunk count is taken from the last sentence, which relies on sentences being in
        // chunk order and on chunks counting from 0: a last index of 4 means 5 chunks. A source
        // without sentences has 0.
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
        // Linked sources are sent as ids only, since their details are already in the workspace
        // list.
        if (n->linkedSourceIds.contains(s->id))
            linked.append(wire::id(s->id));
    }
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

// Serves both asking a new question and answering an existing one again. What can be refused is
// refused first with an ordinary reply; then the question is marked as streaming and a timer takes
// over, so this function returns before the first event is sent.
void StandinServer::streamAnswer(HttpExchange* exchange, const QUuid& userId)
{
    const HttpRequest& request = exchange->request();
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    // The same test as the needs check in backendRoute, written out because a refusal here goes
    // straight to the exchange.
    if (body.value(QStringLiteral("schemaVersion")).toInt(-1) != 1 || body.value(QStringLiteral("contractVersion")).toString() != kAnswers)
        return exchange->respond(backend::error(400, QStringLiteral("unsupported_answer_contract"),
                                                QStringLiteral("Questions need schema 1 and contract claim-citations-v1.")));
    Question* question = nullptr;
    bool cached = false;
    // Posting to the bare path creates or finds a question by its key; the other path names an
    // existing question and always builds its answer afresh, since cached stays false there.
    if (request.path == QLatin1String("/v1/questions")) {
        const auto canvasId = uuidOf(body.value(QStringLiteral("canvasId")));
        const auto key = uuidOf(body.value(QStringLiteral("idempotencyKey")));
        // Trimmed before the test, so text made of spaces alone counts as missing, and the trimmed
        // form is what gets stored.
        const QString text = body.value(QStringLiteral("questionText")).toString().trimmed();
        if (!canvasId || !key || text.isEmpty())
            return exchange->respond(backend::error(400, QStringLiteral("invalid_request"),
                                                    QStringLiteral("canvasId, idempotencyKey and questionText are required.")));
        if (!m_store.notebook(*canvasId, userId))
            return exchange->respond(backend::error(404, QStringLiteral("not_found"), QStringLiteral("That Tovan record is unavailable.")));
        // The idempotency key names the question: a retry finds the one it already made.
        question = m_store.question(*key, userId);
        // The key was already used by this user in a different notebook. Answering with that
        // question would put it on the wrong canvas.
        if (question && question->canvasId != *canvasId)
            return exchange->respond(backend::error(409, QStringLiteral("idempotency_conflict"),
                                                    QStringLiteral("That idempotency key belongs to another notebook.")));
        // Only a finished answer is replayed. A question found in another state, for example after
        // a cut stream, keeps its id and is answered again.
        cached = question != nullptr && question->answerStatus == QLatin1String("ready");
        if (!question) {
            Question q;
            q.id = *key;
            q.canvasId = *canvasId;
            q.parentId = uuidOf(body.value(QStringLiteral("parentId")));
            // Tested before the question is added to the store, so a refused request leaves
            // nothing behind and the same key can be used again.
            if (q.parentId && !m_store.question(*q.parentId, userId))
                return exchange->respond(backend::error(404, QStringLiteral("not_found"), QStringLiteral("The parent question is unavailable.")));
            q.edgeType = body.value(QStringLiteral("edgeType")).toString();
            q.questionText = text;
            q.sourceId = uuidOf(body.value(QStringLiteral("sourceId")));
            q.sourceAnchor = body.value(QStringLiteral("sourceAnchor")).toObject();
            if (body.value(QStringLiteral("layoutX")).isDouble())
                q.layoutX = body.value(QStringLiteral("layoutX")).toDouble();
            if (body.value(QStringLiteral("layoutY")).isDouble())
                q.layoutY = body.value(QStringLiteral("layoutY")).toDouble();
            q.createdAt = q.updatedAt = StandinStore::now();
            m_store.questions.append(q);
            // Points at the stored copy and not at the local one, so the changes below reach the
            // store. Appending can move the list's entries, so earlier pointers into it are not to
            // be used after this.
            question = &m_store.questions.last();
        }
    } else {
        // Here the leading slash counts: section 0 of /v1/questions/ID/answer is empty, so the id
        // is section 3, where backendRoute finds it at index 2.
        question = m_store.question(QUuid::fromString(request.path.section(QLatin1Char('/'), 3, 3)), userId);
        if (!body.value(QStringLiteral("useGeneralKnowledge")).isBool())
            return exchange->respond(backend::error(400, QStringLiteral("invalid_request"), QStringLiteral("useGeneralKnowledge is required.")));
        if (!question)
            return exchange->respond(backend::error(404, QStringLiteral("not_found"), QStringLiteral("That Tovan record is unavailable.")));
    }

    // The timer callback gets the id and not the pointer, because the question can be moved or
    // deleted before a later tick.
    const QUuid questionId = question->id;
    if (!cached) {
        question->answerStatus = QStringLiteral("streaming");
        // The first answer has revision 1 and each new attempt adds one. A replayed answer keeps
        // its revision and its ready status.
        question->answerRevision = question->answerRevision.value_or(0) + 1;
    }
    // The full text exists before the first event is sent; the timer only spreads it out. A replay
    // uses what is stored instead of building it again.
    const BuiltAnswer built = cached ? BuiltAnswer{question->answerText.value_or(QString()), question->citations, question->followups}
                                     : m_store.answer(*question);
    // Once the stream has begun the status is fixed at 200, which is why the refusals all come
    // before this line.
    exchange->beginStream(200, {{"Content-Type", "text/event-stream"},
                                {"X-Tovan-API-Contract-Version", kApiContract},
                                {"X-Tovan-Endpoint-Contract-Version", kAnswers.toUtf8()}});

    // The events, written one by one on a timer; a cut fault drops the connection after N of them.
    struct Plan {
        QList<QByteArray> events;
        int next = 0;
        // -1 means no cut, while 0 would drop the connection before the first event.
        int cutAfter = -1;
    };
    // Shared because the callback goes on using and advancing the plan after this function has
    // returned.
    auto plan = std::make_shared<Plan>();
    // Taken and reset together, so one stream is cut and the next runs through. A request refused
    // earlier does not use the fault up.
    plan->cutAfter = std::exchange(m_faults.cutStreamAfterEvents, -1);
    // The question is written as it stands now: streaming for a new attempt, ready for a replay.
    plan->events.append(sseEvent("canvas.question.created",
                              with(contract(kAnswers), {{QStringLiteral("question"), wire::question(*question)},
                                                        {QStringLiteral("cached"), cached}})));
    // A replay has no deltas, since the created event already carries the stored question. It is
    // three events long, while an answer in 4 pieces makes 7.
    if (!cached)
        for (const QString& piece : piecesOf(built.text, m_options.streamDeltaCount))
            plan->events.append(sseEvent("canvas.answer.delta", with(contract(kAnswers), {{QStringLiteral("questionId"), wire::id(questionId)},
                                                                                      {QStringLiteral("text"), piece}})));
    plan->events.append(sseEvent("canvas.answer.followups", with(contract(kAnswers), {{QStringLiteral("questionId"), wire::id(questionId)},
                                                                                  {QStringLiteral("prompts"), QJsonArray::fromStringList(built.followups)}})));
    plan->events.append(QByteArray()); // the completed event, made when it is due

    // Becomes null when the exchange is destroyed, so the callback can find out before touching
    // it.
    QPointer<HttpExchange> guarded(exchange);
    // Being a child of the exchange, the timer is deleted with it. An interval of 0 sends one
    // event per pass of the event loop.
    auto* timer = new QTimer(exchange);
    timer->setInterval(cached ? 0 : m_options.streamDeltaIntervalMs);
    // Naming the server as context ends the connection if the server is destroyed first. The built
    // answer is captured by value, as the local one is gone by the time the timer fires.
    QObject::connect(timer, &QTimer::timeout, this, [this, guarded, timer, plan, questionId, userId, built] {
        if (!guarded || !guarded->isOpen()) {
            timer->stop();
            return;
        }
        // Tested before writing: with a cut after 3, the events at index 0, 1 and 2 go out and the
        // fourth tick drops the connection. If the stream has no more events than that, it
        // finishes normally and no cut happens.
        if (plan->cutAfter >= 0 && plan->next >= plan->cutAfter) {
            timer->stop();
            // Leaves the question in a state that a retry will answer again: stale if it still has
            // an earlier answer, error if it has none. A replayed question is ready and is not
            // touched.
            if (Question* q = m_store.question(questionId, userId); q && q->answerStatus == QLatin1String("streaming"))
                q->answerStatus = q->answerText ? QStringLiteral("stale") : QStringLiteral("error");
            guarded->cut();
            return;
        }
        QByteArray bytes = plan->events[plan->next];
        // Events from sseEvent are not empty, so empty bytes can only be the marker for the
        // completed event.
        if (bytes.isEmpty()) {
            // Looked up again because the question may have been deleted while its answer was on
            // the way. The stream then ends without a completed event.
            Question* q = m_store.question(questionId, userId);
            if (!q) {
                timer->stop();
                guarded->finish();
                return;
            }
            // The answer is stored only at this point, so a stream cut earlier leaves the previous
            // text and citations as they were.
            q->answerText = built.text;
            q->citations = built.citations;
            q->followups = built.followups;
            q->answerStatus = QStringLiteral("ready");
            q->updatedAt = StandinStore::now();
            // Built after the fields above are set, so the question in the event already shows the
            // new answer and the ready status.
            bytes = sseEvent("canvas.answer.completed", with(contract(kAnswers), {{QStringLiteral("question"), wire::question(*q)},
                                                                               {QStringLiteral("followups"), QJsonArray::fromStringList(built.followups)},
                                                                               {QStringLiteral("citations"), built.citations}}));
        }
        guarded->write(bytes);
        ++plan->next;
        // Stops after the last event; another tick would read past the end of the list.
        if (plan->next == plan->events.size()) {
            timer->stop();
            guarded->finish();
        }
    });
    timer->start();
}

} // namespace standin
