#include "StandinServer.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrl>

// The backend's source calls ("source-ingestion-v1") and the signed file links they hand out.

namespace standin {

namespace {
const QString kSources = QStringLiteral("source-ingestion-v1");

QJsonObject sourceContract(const QJsonObject& more)
{
    QJsonObject o{{QStringLiteral("schemaVersion"), 1}, {QStringLiteral("contractVersion"), kSources}};
    for (auto it = more.constBegin(); it != more.constEnd(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

QJsonObject notebookSummary(const Notebook& n)
{
    return {{QStringLiteral("id"), wire::id(n.id)},
            {QStringLiteral("title"), n.title},
            {QStringLiteral("updatedAt"), wire::date(n.updatedAt)}};
}

// The fields of a file upload's multipart form; the file's bytes in Base64 under "file".
std::optional<QJsonObject> uploadForm(const HttpRequest& request)
{
    const QByteArray type = request.header("content-type");
    const qsizetype at = type.indexOf("boundary=");
    if (!type.startsWith("multipart/form-data") || at < 0)
        return std::nullopt;
    const QByteArray boundary = "--" + type.mid(at + 9).trimmed();
    QJsonObject form;
    qsizetype pos = request.body.indexOf(boundary);
    while (pos >= 0) {
        const qsizetype start = pos + boundary.size();
        if (request.body.mid(start, 2) == "--")
            break;
        const qsizetype next = request.body.indexOf("\r\n" + boundary, start);
        if (next < 0)
            return std::nullopt;
        const QByteArray part = request.body.mid(start + 2, next - start - 2);
        const qsizetype split = part.indexOf("\r\n\r\n");
        if (split < 0)
            return std::nullopt;
        const QByteArray head = part.left(split);
        const QByteArray content = part.mid(split + 4);
        static const QRegularExpression name(QStringLiteral("name=\"([^\"]*)\""));
        static const QRegularExpression file(QStringLiteral("filename=\"([^\"]*)\""));
        static const QRegularExpression mime(QStringLiteral("Content-Type: *([^\\r\\n]+)"), QRegularExpression::CaseInsensitiveOption);
        const QString headText = QString::fromUtf8(head);
        const QString field = name.match(headText).captured(1);
        if (field == QLatin1String("file")) {
            form.insert(QStringLiteral("fileName"), file.match(headText).captured(1));
            form.insert(QStringLiteral("mimeType"), mime.match(headText).captured(1).trimmed());
            form.insert(QStringLiteral("file"), QString::fromLatin1(content.toBase64()));
        } else if (!field.isEmpty()) {
            form.insert(field, QString::fromUtf8(content));
        }
        pos = next + 2;
    }
    if (!form.contains(QStringLiteral("file")))
        return std::nullopt;
    return form;
}

QString storagePath(const Source& s)
{
    return QStringLiteral("workspaces/%1/%2").arg(s.workspaceId.toString(QUuid::WithoutBraces), s.fileName);
}
} // namespace

HttpResponse StandinServer::sourceRoute(const HttpRequest& request, const QUuid& userId, const QStringList& p)
{
    const QByteArray& m = request.method;
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    const auto notAllowed = [] { return backend::error(405, QStringLiteral("method_not_allowed"), QStringLiteral("That method is not allowed here.")); };
    const auto notFound = [] { return backend::error(404, QStringLiteral("not_found"), QStringLiteral("That Tovan record is unavailable.")); };
    const auto contractRefused = [&]() -> bool {
        return body.value(QStringLiteral("schemaVersion")).toInt(-1) != 1 || body.value(QStringLiteral("contractVersion")).toString() != kSources;
    };
    const auto refusal = [] {
        return backend::error(400, QStringLiteral("unsupported_source_contract"), QStringLiteral("Source calls need schema 1 and contract source-ingestion-v1."));
    };
    const auto success = [] { return backend::ok(sourceContract({{QStringLiteral("success"), true}})); };

    const auto item = [&](const Source& s) {
        QJsonArray notebooks;
        int questionCount = 0;
        for (const Notebook& n : m_store.notebooks)
            if (n.workspaceId == s.workspaceId && n.linkedSourceIds.contains(s.id))
                notebooks.append(notebookSummary(n));
        for (const Question& q : m_store.questions)
            if (q.sourceId == s.id)
                ++questionCount;
        const int chunks = s.sentences.isEmpty() ? 0 : s.sentences.last().chunkIndex + 1;
        const QString stamp = wire::date(s.createdAt);
        return QJsonObject{
            {QStringLiteral("id"), wire::id(s.id)},
            {QStringLiteral("title"), s.title},
            {QStringLiteral("notebooks"), notebooks},
            {QStringLiteral("storagePath"), storagePath(s)},
            {QStringLiteral("mimeType"), s.mimeType},
            {QStringLiteral("questionCount"), questionCount},
            {QStringLiteral("createdAt"), stamp},
            {QStringLiteral("extractionStatus"), QStringLiteral("ready")},
            {QStringLiteral("chunkStatus"), QStringLiteral("ready")},
            {QStringLiteral("chunkCount"), chunks},
            {QStringLiteral("embeddingStatus"), QStringLiteral("ready")},
            {QStringLiteral("embeddedChunkCount"), chunks},
            {QStringLiteral("ingestion"),
             QJsonObject{{QStringLiteral("status"), QStringLiteral("uploaded")},
                         {QStringLiteral("kind"), QStringLiteral("file")},
                         {QStringLiteral("fingerprint"), QString::fromLatin1(QCryptographicHash::hash(s.bytes, QCryptographicHash::Sha256).toHex())},
                         {QStringLiteral("byteCount"), s.bytes.size()},
                         {QStringLiteral("updatedAt"), stamp},
                         {QStringLiteral("completedAt"), stamp}}},
            {QStringLiteral("processing"),
             QJsonObject{{QStringLiteral("stage"), QStringLiteral("ready")},
                         {QStringLiteral("updatedAt"), stamp},
                         {QStringLiteral("startedAt"), stamp},
                         {QStringLiteral("completedAt"), stamp}}}};
    };

    // /v1/workspaces/{id}/sources and its /url
    if (p.value(1) == QLatin1String("workspaces")) {
        if (m != (p.size() == 5 || m == "POST" ? "POST" : "GET"))
            return notAllowed();
        const Workspace* w = m_store.workspace(QUuid::fromString(p[2]), userId);
        if (m == "POST") {
            std::optional<QJsonObject> form = p.size() == 5 ? std::optional(body) : uploadForm(request);
            if (!form)
                return backend::error(400, QStringLiteral("invalid_request"), QStringLiteral("A multipart form with a file is required."));
            if (form->value(QStringLiteral("schemaVersion")).toVariant().toInt() != 1
                || form->value(QStringLiteral("contractVersion")).toString() != kSources)
                return refusal();
            if (!w)
                return notFound();
            const QUuid operation = QUuid::fromString(form->value(QStringLiteral("operationId")).toString());
            if (operation.isNull())
                return backend::error(400, QStringLiteral("invalid_request"), QStringLiteral("operationId must be a UUID."));
            // The operation id names the source: a repeated request finds the one it made.
            if (const Source* existing = m_store.source(operation, userId))
                return backend::ok(sourceContract({{QStringLiteral("source"), item(*existing)}}));
            Source source;
            source.id = operation;
            source.workspaceId = w->id;
            source.createdAt = StandinStore::now();
            if (p.size() == 5) {
                // A link: kept as given, never fetched (the stand-in has no network).
                const QUrl link(form->value(QStringLiteral("url")).toString(), QUrl::StrictMode);
                if (!link.isValid() || (link.scheme() != QLatin1String("http") && link.scheme() != QLatin1String("https")) || link.host().isEmpty())
                    return backend::error(400, QStringLiteral("invalid_request"), QStringLiteral("url must be an http or https address."));
                source.title = link.host() + link.path();
                source.mimeType = QStringLiteral("text/html");
                source.fileName = QStringLiteral("link.html");
                source.sections.append({source.title, QStringLiteral("The local stand-in does not fetch web pages.")});
            } else {
                source.title = form->value(QStringLiteral("fileName")).toString();
                source.mimeType = form->value(QStringLiteral("mimeType")).toString();
                source.fileName = source.title;
                source.bytes = QByteArray::fromBase64(form->value(QStringLiteral("file")).toString().toLatin1());
                if (source.mimeType.startsWith(QLatin1String("text/")))
                    StandinStore::readText(source);
            }
            m_store.sources.append(source);
            return backend::ok(sourceContract({{QStringLiteral("source"), item(m_store.sources.last())}}));
        }
        if (!w)
            return notFound();
        QJsonArray notebooks;
        for (const Notebook& n : m_store.notebooks)
            if (n.workspaceId == w->id)
                notebooks.append(notebookSummary(n));
        QJsonArray sources;
        for (const Source* s : m_store.sourcesOf(w->id))
            sources.append(item(*s));
        return backend::ok(sourceContract({{QStringLiteral("workspaceId"), wire::id(w->id)},
                                           {QStringLiteral("workspaceName"), w->name},
                                           {QStringLiteral("notebooks"), notebooks},
                                           {QStringLiteral("sources"), sources}}));
    }

    // /v1/notebooks/{id}/sources/link
    if (p.value(1) == QLatin1String("notebooks")) {
        if (m != "PATCH" && m != "DELETE")
            return notAllowed();
        if (contractRefused())
            return refusal();
        Notebook* n = m_store.notebook(QUuid::fromString(p[2]), userId);
        const QUuid sourceId = QUuid::fromString(body.value(QStringLiteral("sourceId")).toString());
        const Source* s = m_store.source(sourceId, userId);
        if (!n || !s || s->workspaceId != n->workspaceId)
            return notFound();
        if (m == "PATCH" && !n->linkedSourceIds.contains(sourceId))
            n->linkedSourceIds.append(sourceId);
        if (m == "DELETE")
            n->linkedSourceIds.removeAll(sourceId);
        return success();
    }

    // /v1/sources
    if (p.size() == 2) {
        if (m != "DELETE")
            return notAllowed();
        if (contractRefused())
            return refusal();
        QJsonArray removed;
        for (const QJsonValue& v : body.value(QStringLiteral("ids")).toArray()) {
            const QUuid id = QUuid::fromString(v.toString());
            if (Source* s = m_store.source(id, userId)) {
                for (Notebook& n : m_store.notebooks)
                    n.linkedSourceIds.removeAll(id);
                m_store.annotations.removeIf([&](const Annotation& a) { return a.sourceId == id; });
                m_store.sources.removeIf([&](const Source& other) { return &other == s; });
                removed.append(wire::id(id));
            }
        }
        return backend::ok(sourceContract({{QStringLiteral("removedIds"), removed}}));
    }

    Source* source = m_store.source(QUuid::fromString(p.value(2)), userId);
    const QString tail = p.value(3);
    const auto getOnly = [&](auto make) { return m != "GET" ? notAllowed() : (!source ? notFound() : make()); };

    if (p.size() == 4 && tail == QLatin1String("detail"))
        return getOnly([&] {
            QJsonArray using_;
            QJsonArray all;
            QJsonArray linkedIds;
            for (const Notebook& n : m_store.notebooks) {
                if (n.workspaceId != source->workspaceId)
                    continue;
                all.append(notebookSummary(n));
                if (n.linkedSourceIds.contains(source->id)) {
                    using_.append(notebookSummary(n));
                    linkedIds.append(wire::id(n.id));
                }
            }
            return backend::ok(sourceContract({{QStringLiteral("source"), item(*source)},
                                               {QStringLiteral("notebooksUsingSource"), using_},
                                               {QStringLiteral("workspaceNotebooks"), all},
                                               {QStringLiteral("sourceLinksAvailable"), true},
                                               {QStringLiteral("linkedNotebookIds"), linkedIds}}));
        });
    if (p.size() == 4 && tail == QLatin1String("content"))
        return getOnly([&] {
            QJsonArray sections;
            for (const ReaderSection& section : source->sections)
                sections.append(QJsonObject{{QStringLiteral("label"), section.label}, {QStringLiteral("text"), section.text}});
            return backend::ok(sourceContract({{QStringLiteral("sourceId"), wire::id(source->id)},
                                               {QStringLiteral("title"), source->title},
                                               {QStringLiteral("storagePath"), storagePath(*source)},
                                               {QStringLiteral("mimeType"), source->mimeType},
                                               {QStringLiteral("sections"), sections}}));
        });
    if (p.size() == 4 && tail == QLatin1String("signed-url"))
        return getOnly([&] {
            const QString token = backend::randomToken("file-");
            const QDateTime expires = StandinStore::now().addSecs(m_options.signedLinkLifetimeSeconds);
            m_links.insert(token, {source->id, expires});
            const QString link = baseURL() + QStringLiteral("/files/") + token + QLatin1Char('/')
                                 + QString::fromLatin1(QUrl::toPercentEncoding(source->fileName));
            return backend::ok(sourceContract({{QStringLiteral("signedUrl"), link}, {QStringLiteral("expiresAt"), wire::date(expires)}}));
        });
    if (p.size() == 4 && tail == QLatin1String("questions"))
        return getOnly([&] {
            QJsonArray list;
            for (const Question& q : m_store.questions) {
                if (q.sourceId != source->id || q.sourceAnchor.isEmpty())
                    continue;
                QJsonObject locator;
                for (const char* key : {"pageNumber", "sectionLabel", "timestamp", "startOffset", "endOffset"})
                    if (q.sourceAnchor.contains(QLatin1String(key)))
                        locator.insert(QLatin1String(key), q.sourceAnchor.value(QLatin1String(key)));
                QJsonObject anchor{{QStringLiteral("questionId"), wire::id(q.id)},
                                   {QStringLiteral("notebookId"), wire::id(q.canvasId)},
                                   {QStringLiteral("sourceId"), wire::id(source->id)},
                                   {QStringLiteral("questionText"), q.questionText},
                                   {QStringLiteral("quoteText"), q.sourceAnchor.value(QStringLiteral("quoteText")).toString()},
                                   {QStringLiteral("locator"), locator},
                                   {QStringLiteral("answerStatus"), q.answerStatus}};
                if (q.sourceAnchor.contains(QStringLiteral("annotationId")))
                    anchor.insert(QStringLiteral("annotationId"), q.sourceAnchor.value(QStringLiteral("annotationId")));
                list.append(anchor);
            }
            return backend::ok(sourceContract({{QStringLiteral("questions"), list}}));
        });
    if (p.size() == 4 && tail == QLatin1String("citations"))
        return getOnly([&] {
            QJsonArray list;
            for (const Question& q : m_store.questions)
                for (const QJsonValue& value : q.citations) {
                    QJsonObject c = value.toObject();
                    if (c.value(QStringLiteral("sourceId")).toString() != wire::id(source->id))
                        continue;
                    c.remove(QStringLiteral("claimId"));
                    c.remove(QStringLiteral("sourceAvailable"));
                    c.insert(QStringLiteral("notebookId"), wire::id(q.canvasId));
                    c.insert(QStringLiteral("questionText"), q.questionText);
                    list.append(c);
                }
            return backend::ok(sourceContract({{QStringLiteral("citations"), list}}));
        });
    if (p.size() == 4 && tail == QLatin1String("process")) {
        if (m != "POST")
            return notAllowed();
        if (contractRefused())
            return refusal();
        if (!source)
            return notFound();
        return backend::ok(sourceContract({{QStringLiteral("sourceId"), wire::id(source->id)}, {QStringLiteral("extractionReady"), true}}));
    }
    if ((p.size() == 4 || p.size() == 5) && tail == QLatin1String("annotations")) {
        const auto encode = [](const Annotation& a) {
            QJsonObject o{{QStringLiteral("id"), wire::id(a.id)},
                          {QStringLiteral("sourceId"), wire::id(a.sourceId)},
                          {QStringLiteral("createdAt"), wire::date(a.createdAt)}};
            for (auto it = a.fields.constBegin(); it != a.fields.constEnd(); ++it)
                o.insert(it.key(), it.value());
            return o;
        };
        static const QStringList colors{QStringLiteral("pink"), QStringLiteral("orange"), QStringLiteral("yellow"),
                                        QStringLiteral("blue"), QStringLiteral("purple"), QStringLiteral("green")};
        if (p.size() == 4) {
            if (m == "GET") {
                if (!source)
                    return notFound();
                QJsonArray list;
                for (const Annotation& a : m_store.annotations)
                    if (a.sourceId == source->id && a.userId == userId)
                        list.append(encode(a));
                return backend::ok(sourceContract({{QStringLiteral("annotations"), list}}));
            }
            if (m != "POST")
                return notAllowed();
            if (contractRefused())
                return refusal();
            if (!source)
                return notFound();
            const QString color = body.value(QStringLiteral("color")).toString();
            if (!body.value(QStringLiteral("page")).isDouble() || body.value(QStringLiteral("text")).toString().isEmpty()
                || !colors.contains(color))
                return backend::error(400, QStringLiteral("invalid_request"), QStringLiteral("page, text and a known color are required."));
            Annotation a{QUuid::createUuid(), source->id, userId, {}, StandinStore::now()};
            a.fields.insert(QStringLiteral("pageNumber"), body.value(QStringLiteral("page")).toInt());
            a.fields.insert(QStringLiteral("selectedText"), body.value(QStringLiteral("text")).toString());
            a.fields.insert(QStringLiteral("color"), color);
            if (body.value(QStringLiteral("locator")).isObject())
                a.fields.insert(QStringLiteral("locator"), body.value(QStringLiteral("locator")));
            m_store.annotations.append(a);
            return backend::ok(sourceContract({{QStringLiteral("annotation"), encode(a)}}), 201);
        }
        Annotation* found = nullptr;
        for (Annotation& a : m_store.annotations)
            if (source && a.sourceId == source->id && a.userId == userId && a.id == QUuid::fromString(p[4]))
                found = &a;
        if (m != "PATCH" && m != "DELETE")
            return notAllowed();
        if (contractRefused())
            return refusal();
        if (!found)
            return notFound();
        if (m == "DELETE") {
            const QUuid id = found->id;
            m_store.annotations.removeIf([&](const Annotation& a) { return a.id == id; });
            return success();
        }
        if (body.contains(QStringLiteral("color"))) {
            if (!colors.contains(body.value(QStringLiteral("color")).toString()))
                return backend::error(400, QStringLiteral("invalid_request"), QStringLiteral("Unknown color."));
            found->fields.insert(QStringLiteral("color"), body.value(QStringLiteral("color")));
        }
        if (body.value(QStringLiteral("comment")).isString())
            found->fields.insert(QStringLiteral("comment"), body.value(QStringLiteral("comment")));
        return backend::ok(sourceContract({{QStringLiteral("annotation"), encode(*found)}}));
    }
    return backend::error(404, QStringLiteral("not_found"), QStringLiteral("No such endpoint: %1 %2").arg(QString::fromLatin1(m), request.path));
}

HttpResponse StandinServer::signedFile(const HttpRequest& request)
{
    // Storage's own error form; a signed link carries no bearer token and needs none.
    const auto storageError = [](int status, const char* error, const char* message) {
        return HttpResponse::json(status, QJsonDocument(QJsonObject{{QStringLiteral("statusCode"), QString::number(status)},
                                                                    {QStringLiteral("error"), QString::fromLatin1(error)},
                                                                    {QStringLiteral("message"), QString::fromLatin1(message)}}));
    };
    if (request.method != "GET" && request.method != "HEAD")
        return storageError(405, "MethodNotAllowed", "Signed links are read with GET");
    const QString token = request.path.section(QLatin1Char('/'), 2, 2);
    const auto it = m_links.constFind(token);
    if (it == m_links.constEnd())
        return storageError(400, "InvalidSignature", "The signature of this link is not valid");
    if (it->expiresAt <= QDateTime::currentDateTimeUtc())
        return storageError(400, "InvalidJWT", "\"exp\" claim timestamp check failed");
    for (const Source& s : m_store.sources)
        if (s.id == it->sourceId) {
            HttpResponse r;
            r.body = s.bytes;
            r.header("Content-Type", s.mimeType.toUtf8());
            return r;
        }
    return storageError(404, "not_found", "Object not found");
}

} // namespace standin
