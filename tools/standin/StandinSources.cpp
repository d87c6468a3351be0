/*
 * Answers the source calls of the backend from the in-memory store: adding, listing, linking,
 * removing, reading, processing and annotating sources, and serving their files. addSource() puts
 * an upload or link into the store and marks it unprocessed; process() clears that mark and
 * answers at once, or waits until deckRead() reports a deck's conversion. The store holds the
 * sources themselves, while SourceProgress, kept in the server's area state, holds how far each
 * has come, and item() merges the two into what the client sees. signedURL() issues tokens that
 * signedFile() later redeems without a signed-in user. At start-up loadSeed() fills the store from
 * the seed folder.
 */
#include "StandinSources.h"

#include "StandinDocuments.h"
#include "StandinExtraction.h"
#include "StandinServer.h"

#include "contracts/sources/SourceKind.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <QUrlQuery>

// The backend's source calls ("source-ingestion-v1") and the signed file links they hand out.

namespace standin {

namespace {
// Sent in the answers and demanded of requests that carry a body, so changing it changes both
// sides of the contract.
const QString kSources = QStringLiteral("source-ingestion-v1");

// Puts the contract fields around an answer. The entries of `more` go in last, so one with the
// same key would replace a contract field.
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
    // Nothing after "boundary=" is cut off but outer blanks, so the boundary has to be the
    // header's last parameter and stand without quotes.
    if (!type.startsWith("multipart/form-data") || at < 0)
        return std::nullopt;
    // In the body the boundary is written with two leading dashes; the 9 is the length of
    // "boundary=".
    const QByteArray boundary = "--" + type.mid(at + 9).trimmed();
    QJsonObject form;
    qsizetype pos = request.body.indexOf(boundary);
    while (pos >= 0) {
        const qsizetype start = pos + boundary.size();
        // Two more dashes after a boundary mark the end of the form.
        if (request.body.mid(start, 2) == "--")
            break;
        // The line break before a boundary belongs to the boundary, not to the content, so a file
        // that ends in a newline keeps exactly its own bytes. A part without a following boundary
        // is a cut-off body, and the form is refused.
        const qsizetype next = request.body.indexOf("\r\n" + boundary, start);
        if (next < 0)
            return std::nullopt;
        // Skips the line break after the boundary: with the boundary "--X" at 0, start is 3 and
        // the part begins at 5.
        const QByteArray part = request.body.mid(start + 2, next - start - 2);
        // A blank line parts the headers from the content. The first one counts, so blank lines
        // within a file are left alone.
        const qsizetype split = part.indexOf("\r\n\r\n");
        if (split < 0)
            return std::nullopt;
        const QByteArray head = part.left(split);
        const QByteArray content = part.mid(split + 4);
        // The first match is taken, and the pattern also fits the end of filename=, so a part has
        // to write its name first, as in: form-data; name="file"; filename="a.pdf".
        static const QRegularExpression name(QStringLiteral("name=\"([^\"]*)\""));
        static const QRegularExpression file(QStringLiteral("filename=\"([^\"]*)\""));
        static const QRegularExpression mime(QStringLiteral("Content-Type: *([^\\r\\n]+)"), QRegularExpression::CaseInsensitiveOption);
        const QString headText = QString::fromUtf8(head);
        const QString field = name.match(headText).captured(1);
        if (field == QLatin1String("file")) {
            form.insert(QStringLiteral("fileName"), file.match(headText).captured(1));
            form.insert(QStringLiteral("mimeType"), mime.match(headText).captured(1).trimmed());
            // JSON cannot carry raw bytes, hence Base64; addSource() decodes it again.
            form.insert(QStringLiteral("file"), QString::fromLatin1(content.toBase64()));
        } else if (!field.isEmpty()) {
            // Form fields arrive as text, so a schema version sent this way is the string "1" and
            // not a number; addSource() allows for that.
            form.insert(field, QString::fromUtf8(content));
        }
        // Steps over the line break so that pos stands on the boundary itself, as the top of the
        // loop expects.
        pos = next + 2;
    }
    if (!form.contains(QStringLiteral("file")))
        return std::nullopt;
    return form;
}

// Worked out on demand from the workspace and the stored name, so it follows the source without
// being stored.
QString storagePath(const Source& s)
{
    return QStringLiteral("workspaces/%1/%2").arg(s.workspaceId.toString(QUuid::WithoutBraces), s.fileName);
}

// How far each source's processing has come. An upload waits ("queued") until it is sent for
// processing; the processing call answers once the extraction is ready, so from then on the source
// reads as ready. A deck is still being read ("extracting") while its conversion runs, and the
// processing call waits for it. A file with nothing to read fails its processing each time it is
// sent, with the reason. Seeded sources may also stand still: one whose processing failed (with its
// error) until it is sent again, and ones held at "embedding" until they are sent for processing.
struct SourceProgress {
    // Filled by addSource() and emptied by process(); seeded sources are not put here, so they
    // count as processed unless the seed says otherwise.
    QSet<QUuid> unprocessed;
    // The error shown for each failed source. It comes from the seed or from process(), and the
    // next processing call clears it first.
    QHash<QUuid, QString> failed;
    // Filled from the table seed alone; a processing call releases the source.
    QSet<QUuid> held;
    // Decks whose conversion is under way: readUpload() enters them and deckRead() takes them out.
    QSet<QUuid> reading;
    QHash<QUuid, QList<std::function<void()>>> waiting; // processing calls waiting on a reading
    // Why a file yields no text. Unlike `failed` this is not a stage: it is kept across processing
    // calls, and process() copies it into `failed` when it answers.
    QHash<QUuid, QString> unreadable;
    // Set by tests through sourceFaults() and used up by the request that meets them.
    SourceFaults faults;

    // The stage to report; empty when done.
    QString stage(const QUuid& id) const
    {
        // The order decides when several hold: a deck just uploaded is both unprocessed and being
        // read, and shows as "queued" until process() removes the first mark, then as
        // "extracting".
        if (unprocessed.contains(id))
            return QStringLiteral("queued");
        if (reading.contains(id))
            return QStringLiteral("extracting");
        if (failed.contains(id))
            return QStringLiteral("failed");
        if (held.contains(id))
            return QStringLiteral("embedding");
        return {};
    }
};

// How a source came in, read from its stored name as the app reads its kind.
QString ingestionKind(const Source& s)
{
    // Only links carry an original address, so its absence marks a file.
    if (s.originalUrl.isEmpty())
        return QStringLiteral("file");
    // Relies on the names addSource() builds: a video's has "-youtube-" before its id, so that
    // naming and this test have to change together.
    return s.fileName.contains(QLatin1String("-youtube")) ? QStringLiteral("youtube") : QStringLiteral("website");
}

// Describes a source as the client sees it. Without `progress`, or when no stage is pending, it is
// the finished form; otherwise that form is built first and the fields that differ are
// overwritten.
QJsonObject item(const StandinStore& store, const Source& s, const SourceProgress* progress = nullptr)
{
    QJsonArray notebooks;
    int questionCount = 0;
    // A source does not list its notebooks; the links are kept on the notebooks, so they are
    // searched for its id.
    for (const Notebook& n : store.notebooks)
        if (n.workspaceId == s.workspaceId && n.linkedSourceIds.contains(s.id))
            notebooks.append(notebookSummary(n));
    for (const Question& q : store.questions)
        if (q.sourceId == s.id)
            ++questionCount;
    // Chunks are numbered from 0 and the sentences are taken to be in chunk order, so a last
    // sentence in chunk 4 means 5 chunks. A source without text has none.
    const int chunks = s.sentences.isEmpty() ? 0 : s.sentences.last().chunkIndex + 1;
    const QString stamp = wire::date(s.createdAt);
    const QString pending = progress ? progress->stage(s.id) : QString();
    if (!pending.isEmpty()) {
        const QString now = wire::date(StandinStore::now());
        QJsonObject processing{{QStringLiteral("stage"), pending}, {QStringLiteral("updatedAt"), now}};
        // A queued source has not been started, so it gets no start time.
        if (pending != QLatin1String("queued"))
            processing.insert(QStringLiteral("startedAt"), now);
        // Calls itself without `progress`, which leaves no stage pending, so the recursion ends
        // after one step.
        QJsonObject o = item(store, s);
        // Returns before the pending values below are set, as a failure is an end state with an
        // error to show and not work in progress.
        if (pending == QLatin1String("failed")) {
            const QString error = progress->failed.value(s.id);
            processing.insert(QStringLiteral("error"), error);
            o.insert(QStringLiteral("extractionStatus"), QStringLiteral("failed"));
            o.insert(QStringLiteral("parseError"), error);
            o.insert(QStringLiteral("processing"), processing);
            return o;
        }
        o.insert(QStringLiteral("extractionStatus"), QStringLiteral("pending"));
        o.insert(QStringLiteral("chunkStatus"), QStringLiteral("pending"));
        o.insert(QStringLiteral("embeddingStatus"), QStringLiteral("pending"));
        // Nothing counts as embedded before the source is done, though its chunk count may already
        // be known.
        o.insert(QStringLiteral("embeddedChunkCount"), 0);
        o.insert(QStringLiteral("processing"), processing);
        return o;
    }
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
                     {QStringLiteral("kind"), ingestionKind(s)},
                     {QStringLiteral("fingerprint"), QString::fromLatin1(QCryptographicHash::hash(s.bytes, QCryptographicHash::Sha256).toHex())},
                     {QStringLiteral("byteCount"), s.bytes.size()},
                     {QStringLiteral("updatedAt"), stamp},
                     {QStringLiteral("completedAt"), stamp}}},
        {QStringLiteral("processing"),
         QJsonObject{{QStringLiteral("stage"), QStringLiteral("ready")},
                     {QStringLiteral("updatedAt"), stamp},
                     {QStringLiteral("startedAt"), stamp},
                     {QStringLiteral("completedAt"), stamp}}}};
}

// The signed-in learner's source named by the route's {id}, or null.
Source* sourceOf(RouteContext& c)
{
    return c.server.store().source(c.id(), c.userId);
}

bool contractRefused(const RouteContext& c)
{
    // The default of -1 turns a missing version, or one sent as text, into a refusal.
    return c.body().value(QStringLiteral("schemaVersion")).toInt(-1) != 1
           || c.body().value(QStringLiteral("contractVersion")).toString() != kSources;
}

HttpResponse refusal()
{
    return backend::error(400, QStringLiteral("unsupported_source_contract"),
                          QStringLiteral("Source calls need schema 1 and contract source-ingestion-v1."));
}

HttpResponse success()
{
    return backend::ok(sourceContract({{QStringLiteral("success"), true}}));
}

// Finds a source without asking whose it is: deckRead() runs outside a request and has no
// signed-in user to check against.
Source* anySource(StandinStore& store, const QUuid& id)
{
    for (Source& s : store.sources)
        if (s.id == id)
            return &s;
    return nullptr;
}

// A deck's slides read, or the reason they could not be; the processing calls that waited answer.
void deckRead(StandinServer& server, const QUuid& id, const std::optional<QStringList>& slides)
{
    SourceProgress& progress = server.areaState<SourceProgress>();
    // Taken out before the waiting calls answer, so the stage has moved on by then and a later
    // processing call answers directly.
    progress.reading.remove(id);
    // The source may have been removed during the conversion; then there is nothing to fill in,
    // but the calls that wait are still answered.
    if (Source* source = anySource(server.store(), id)) {
        // No slides at all and slides without text are told apart, since the learner sees the
        // reason as the source's error.
        if (!slides)
            progress.unreadable.insert(id, QStringLiteral("The slides could not be read."));
        else if (StandinStore::readPages(*source, *slides, QStringLiteral("Slide %1")); source->sentences.isEmpty())
            progress.unreadable.insert(id, QStringLiteral("The slides have no searchable text."));
    }
    // take() empties the entry as it hands the calls over, so none of them is answered twice.
    for (const std::function<void()>& answer : progress.waiting.take(id))
        answer();
}

// What the backend reads of an uploaded file: the text of a text or Markdown file, the pages of a
// PDF, the slides of a deck (converted to a PDF as the reader converts it, which takes a moment).
void readUpload(StandinServer& server, Source& source)
{
    SourceProgress& progress = server.areaState<SourceProgress>();
    switch (tovan::sourceKind::infer(source.mimeType, source.fileName, source.title)) {
    case tovan::SourceKind::pdf:
        // The pages are read into the source first and the sentences tested afterwards: a PDF that
        // opens but yields none, such as one of scanned images, is noted as having no searchable
        // text.
        if (const std::optional<QStringList> pages = pdfPageTexts(source.bytes); !pages)
            progress.unreadable.insert(source.id, QStringLiteral("The file is not a readable PDF."));
        else if (StandinStore::readPages(source, *pages, QStringLiteral("Page %1")); source.sentences.isEmpty())
            progress.unreadable.insert(source.id, QStringLiteral("The PDF has no searchable text."));
        return;
    case tovan::SourceKind::powerpoint:
        // Marked before the conversion starts, so that a processing call arriving meanwhile waits
        // for it.
        progress.reading.insert(source.id);
        // Captures the id and not the source, which is still a local variable of addSource() here
        // and is copied into the store later.
        readDeck(&server, source.bytes, [&server, id = source.id](std::optional<QStringList> slides) { deckRead(server, id, slides); });
        return;
    // Other kinds are accepted too: text types are read, and the rest keep their bytes without
    // text and without a reason to fail.
    default:
        if (source.mimeType.startsWith(QLatin1String("text/")))
            StandinStore::readText(source);
        return;
    }
}

// A file upload (multipart) or, with `link`, a web address: the new source in the workspace.
HttpResponse addSource(RouteContext& c, bool link)
{
    StandinStore& store = c.server.store();
    const Workspace* w = store.workspace(c.id(), c.userId);
    // A link comes as a JSON body, an upload as a multipart form; from here on both are read
    // through the same fields.
    std::optional<QJsonObject> form = link ? std::optional(c.body()) : uploadForm(c.request);
    if (!form)
        return backend::error(400, QStringLiteral("invalid_request"), QStringLiteral("A multipart form with a file is required."));
    // Goes through a variant because an upload carries the version as the text "1" and a link as
    // the number 1; toInt() on the JSON value itself would turn the text down.
    if (form->value(QStringLiteral("schemaVersion")).toVariant().toInt() != 1
        || form->value(QStringLiteral("contractVersion")).toString() != kSources)
        return refusal();
    // Tested after the contract, so a request under a wrong contract gets that refusal even when
    // the workspace is unknown.
    if (!w)
        return backend::notFound();
    // A name or link carrying "refuse-413" or "refuse-503" is refused, so the refusals can be shown.
    const QString named = form->value(link ? QStringLiteral("url") : QStringLiteral("fileName")).toString();
    if (named.contains(QLatin1String("refuse-413")))
        return backend::error(413, QStringLiteral("payload_too_large"), QStringLiteral("That file is too large to upload."));
    // The last argument marks this error as worth retrying; the 413 above keeps the default of
    // false, since the same file would be too large again.
    if (named.contains(QLatin1String("refuse-503")))
        return backend::error(503, QStringLiteral("service_unavailable"),
                              QStringLiteral("Uploads are paused for a moment. Try again soon."), true);
    // Text that is no UUID parses to the null id, so a missing and a malformed operation id are
    // refused alike.
    const QUuid operation = QUuid::fromString(form->value(QStringLiteral("operationId")).toString());
    if (operation.isNull())
        return backend::error(400, QStringLiteral("invalid_request"), QStringLiteral("operationId must be a UUID."));
    // The operation id names the source: a repeated request finds the one it made.
    SourceProgress& progress = c.server.areaState<SourceProgress>();
    // The source is returned as it stands now, its stage included; the file or address in the
    // repeated request is ignored.
    if (const Source* existing = store.source(operation, c.userId))
        return backend::ok(sourceContract({{QStringLiteral("source"), item(store, *existing, &progress)}}));
    Source source;
    source.id = operation;
    source.workspaceId = w->id;
    source.createdAt = StandinStore::now();
    if (link) {
        // A link: kept as given, never fetched (the stand-in has no network).
        // A bare address ("example.com/page") is read as a web address, as the backend reads it.
        static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.\\-]*://"));
        const QString typed = form->value(QStringLiteral("url")).toString();
        const QUrl address(scheme.match(typed).hasMatch() ? typed : QStringLiteral("https://") + typed, QUrl::StrictMode);
        const QString given = address.scheme().toLower();
        // An address can be valid without a host, so the host is tested separately; the names
        // built below depend on it.
        if (!address.isValid() || (given != QLatin1String("http") && given != QLatin1String("https")) || address.host().isEmpty())
            return backend::error(400, QStringLiteral("invalid_request"), QStringLiteral("url must be an http or https address."));
        source.title = address.host() + address.path();
        source.originalUrl = address.toString();
        // The kind lives in the stored name, as the backend marks imported links: a video's name
        // carries "-youtube-" and its id, a page's "-web-".
        const QString host = address.host().toLower();
        const QString video = host == QLatin1String("youtu.be") ? address.path().mid(1)
                              : host.endsWith(QLatin1String("youtube.com"))
                                  ? QUrlQuery(address).queryItemValue(QStringLiteral("v"))
                                  : QString();
        static const QRegularExpression unsafe(QStringLiteral("[^a-z0-9]+"));
        const QString slug = QString(host).replace(unsafe, QStringLiteral("-"));
        if (!video.isEmpty()) {
            source.mimeType = QStringLiteral("text/plain");
            static const QRegularExpression notInId(QStringLiteral("[^A-Za-z0-9_-]+"));
            // Drops whatever could not stand in a file name; "youtu.be/abc123" is then stored as
            // "youtu-be-youtube-abc123.txt".
            const QString id = QString(video).replace(notInId, QString());
            source.fileName = QStringLiteral("%1-youtube-%2.txt").arg(slug, id);
            // The backend names a video by its title; without a network the stand-in names it by its
            // id, never "www.youtube.com/watch" for every video.
            source.title = QStringLiteral("YouTube video ") + id;
        } else {
            source.mimeType = QStringLiteral("text/html");
            // The number, below 100000, tells pages of one host apart in their names. Two
            // addresses may still share it; the source's id, not this name, is its identity.
            source.fileName = QStringLiteral("%1-web-%2.html")
                                  .arg(slug, QString::number(qHash(source.originalUrl) % 100000));
        }
        // Gives the reader something to show. No sentences are made from it, so a link reports no
        // chunks.
        source.sections.append({source.title, QStringLiteral("The local stand-in does not fetch web pages.")});
    } else {
        source.title = form->value(QStringLiteral("fileName")).toString();
        source.mimeType = form->value(QStringLiteral("mimeType")).toString();
        source.fileName = source.title;
        source.bytes = QByteArray::fromBase64(form->value(QStringLiteral("file")).toString().toLatin1());
        // Has to run before the source is appended, because the store receives a copy; a deck's
        // slides are the exception and reach the stored source through deckRead().
        readUpload(c.server, source);
    }
    store.sources.append(source);
    // Set before the answer is built, so that the new source is reported as "queued".
    progress.unprocessed.insert(source.id);
    return backend::ok(sourceContract({{QStringLiteral("source"), item(store, store.sources.last(), &progress)}}));
}

HttpResponse listSources(RouteContext& c)
{
    StandinStore& store = c.server.store();
    const Workspace* w = store.workspace(c.id(), c.userId);
    if (!w)
        return backend::notFound();
    QJsonArray notebooks;
    // Lists the workspace's notebooks whether or not a source is linked to them.
    for (const Notebook& n : store.notebooks)
        if (n.workspaceId == w->id)
            notebooks.append(notebookSummary(n));
    QJsonArray sources;
    SourceProgress& progress = c.server.areaState<SourceProgress>();
    for (const Source* s : store.sourcesOf(w->id)) {
        sources.append(item(store, *s, &progress));
    }
    return backend::ok(sourceContract({{QStringLiteral("workspaceId"), wire::id(w->id)},
                                       {QStringLiteral("workspaceName"), w->name},
                                       {QStringLiteral("notebooks"), notebooks},
                                       {QStringLiteral("sources"), sources}}));
}

// Links a source to a notebook (PATCH) or unlinks it (DELETE).
HttpResponse linkSource(RouteContext& c)
{
    StandinStore& store = c.server.store();
    if (contractRefused(c))
        return refusal();
    Notebook* n = store.notebook(c.id(), c.userId);
    const QUuid sourceId = QUuid::fromString(c.body().value(QStringLiteral("sourceId")).toString());
    const Source* s = store.source(sourceId, c.userId);
    // A notebook takes sources of its own workspace only; a mismatch is answered like an unknown
    // id.
    if (!n || !s || s->workspaceId != n->workspaceId)
        return backend::notFound();
    // Linking twice leaves one entry, and unlinking what is not linked changes nothing; both
    // answer with success, so a request can be repeated.
    if (c.request.method == "PATCH" && !n->linkedSourceIds.contains(sourceId))
        n->linkedSourceIds.append(sourceId);
    if (c.request.method == "DELETE")
        n->linkedSourceIds.removeAll(sourceId);
    return success();
}

HttpResponse removeSources(RouteContext& c)
{
    StandinStore& store = c.server.store();
    if (contractRefused(c))
        return refusal();
    QJsonArray removed;
    const QJsonArray ids = c.body().value(QStringLiteral("ids")).toArray();
    // The fault keeps the last ids sent, as a backend that removed fewer than asked would.
    SourceFaults& faults = c.server.areaState<SourceProgress>().faults;
    // With 3 ids and a fault of 1, the first two are removed; a fault of 5 is cut to 3 and nothing
    // is removed. The fault is reset by this request either way.
    const qsizetype kept = std::min<qsizetype>(std::exchange(faults.keepOnNextDeletion, 0), ids.size());
    for (qsizetype i = 0; i < ids.size() - kept; ++i) {
        const QUuid id = QUuid::fromString(ids.at(i).toString());
        // Ids that are unknown, or repeated after their removal, are passed over and missing from
        // removedIds, while the request still succeeds.
        if (Source* s = store.source(id, c.userId)) {
            // Links and annotations go along with the source, so nothing in a notebook or the
            // annotation list still names it.
            for (Notebook& n : store.notebooks)
                n.linkedSourceIds.removeAll(id);
            store.annotations.removeIf([&](const Annotation& a) { return a.sourceId == id; });
            // `s` points into this very list and must not be used once elements have moved.
            store.sources.removeIf([&](const Source& other) { return &other == s; });
            removed.append(wire::id(id));
        }
    }
    return backend::ok(sourceContract({{QStringLiteral("removedIds"), removed}}));
}

HttpResponse detail(RouteContext& c)
{
    StandinStore& store = c.server.store();
    const Source* source = sourceOf(c);
    if (!source)
        return backend::notFound();
    // Two lists in one pass: the notebooks that use the source, and those of the workspace it
    // could be linked to.
    QJsonArray using_;
    QJsonArray all;
    QJsonArray linkedIds;
    for (const Notebook& n : store.notebooks) {
        if (n.workspaceId != source->workspaceId)
            continue;
        all.append(notebookSummary(n));
        if (n.linkedSourceIds.contains(source->id)) {
            using_.append(notebookSummary(n));
            linkedIds.append(wire::id(n.id));
        }
    }
    SourceProgress& progress = c.server.areaState<SourceProgress>();
    // Decides whether the outline is sent: a queued, failed or still processing source shows its
    // state without one.
    const bool ready = progress.stage(source->id).isEmpty();
    const QJsonObject shown = item(store, *source, &progress);
    QJsonObject body = sourceContract({{QStringLiteral("source"), shown},
                                       {QStringLiteral("notebooksUsingSource"), using_},
                                       {QStringLiteral("workspaceNotebooks"), all},
                                       {QStringLiteral("sourceLinksAvailable"), true},
                                       {QStringLiteral("linkedNotebookIds"), linkedIds}});
    // The outline of a processed source, so its detail leads on to the reader.
    if (const std::optional<QJsonObject> extraction = ready ? extractionOf(*source) : std::nullopt)
        body.insert(QStringLiteral("extraction"), *extraction);
    return backend::ok(body);
}

HttpResponse content(RouteContext& c)
{
    const Source* source = sourceOf(c);
    if (!source)
        return backend::notFound();
    // The stage is not consulted here, so sections already read are served even while the source
    // is queued.
    QJsonArray sections;
    for (const ReaderSection& section : source->sections)
        sections.append(QJsonObject{{QStringLiteral("label"), section.label}, {QStringLiteral("text"), section.text}});
    QJsonObject body{{QStringLiteral("sourceId"), wire::id(source->id)},
                     {QStringLiteral("title"), source->title},
                     {QStringLiteral("storagePath"), storagePath(*source)},
                     {QStringLiteral("mimeType"), source->mimeType},
                     {QStringLiteral("sections"), sections}};
    // Sent for links; a file has no address of its own.
    if (!source->originalUrl.isEmpty())
        body.insert(QStringLiteral("originalUrl"), source->originalUrl);
    return backend::ok(sourceContract(body));
}

struct SignedLink {
    QUuid sourceId;
    // From this moment on the link is refused.
    QDateTime expiresAt;
};
// A type of its own, because the server's area state is kept by type; this gives the links a slot
// beside SourceProgress.
struct SignedLinks {
    // Keyed by the token in the link. Expired entries stay, which lets signedFile() answer an
    // expired link differently from an unknown one.
    QHash<QString, SignedLink> links;
};

HttpResponse signedURL(RouteContext& c)
{
    const Source* source = sourceOf(c);
    if (!source)
        return backend::notFound();
    const QString token = backend::randomToken("file-");
    const QDateTime expires = StandinStore::now().addSecs(c.server.options().signedLinkLifetimeSeconds);
    c.server.areaState<SignedLinks>().links.insert(token, {source->id, expires});
    // The name is percent-encoded so that a space or slash in it cannot break the path: "a b.pdf"
    // becomes "a%20b.pdf". signedFile() goes by the token and does not compare the name.
    const QString link = c.server.baseURL() + QStringLiteral("/files/") + token + QLatin1Char('/')
                         + QString::fromLatin1(QUrl::toPercentEncoding(source->fileName));
    return backend::ok(sourceContract({{QStringLiteral("signedUrl"), link}, {QStringLiteral("expiresAt"), wire::date(expires)}}));
}

HttpResponse sourceQuestions(RouteContext& c)
{
    StandinStore& store = c.server.store();
    const Source* source = sourceOf(c);
    if (!source)
        return backend::notFound();
    QJsonArray list;
    for (const Question& q : store.questions) {
        // A question may concern the source without pointing at a passage; those have no anchor
        // and are left out.
        if (q.sourceId != source->id || q.sourceAnchor.isEmpty())
            continue;
        QJsonObject locator;
        // Copies just the position keys that are present, so an anchor with a page alone yields a
        // locator with nothing but pageNumber.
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
}

HttpResponse sourceCitations(RouteContext& c)
{
    StandinStore& store = c.server.store();
    const Source* source = sourceOf(c);
    if (!source)
        return backend::notFound();
    QJsonArray list;
    for (const Question& q : store.questions)
        for (const QJsonValue& value : q.citations) {
            // A copy, so the edits below do not reach the stored question. Inside this loop `c` is
            // the citation and hides the route context.
            QJsonObject c = value.toObject();
            // Citations hold the id as text in wire form, so the source's id is written the same
            // way for the comparison.
            if (c.value(QStringLiteral("sourceId")).toString() != wire::id(source->id))
                continue;
            c.remove(QStringLiteral("claimId"));
            c.remove(QStringLiteral("sourceAvailable"));
            c.insert(QStringLiteral("notebookId"), wire::id(q.canvasId));
            c.insert(QStringLiteral("questionText"), q.questionText);
            list.append(c);
        }
    return backend::ok(sourceContract({{QStringLiteral("citations"), list}}));
}

// Responds by itself instead of returning an answer, because a deck still being converted is
// answered later.
void process(RouteContext& c)
{
    if (contractRefused(c))
        return c.respond(refusal());
    const Source* source = sourceOf(c);
    if (!source)
        return c.respond(backend::notFound());
    // The answer says whether the extraction is ready, and a list read after it shows the same.
    SourceProgress& progress = c.server.areaState<SourceProgress>();
    // Copied because the answer may run after this call has returned, when the source pointer may
    // no longer hold.
    const QUuid id = source->id;
    // The old marks are cleared first: from here the source reads as ready, or as "extracting"
    // while its deck is converted, until the answer records a failure.
    progress.unprocessed.remove(id);
    progress.held.remove(id);
    progress.failed.remove(id);
    // Shared by the immediate and the delayed reply. Holding `progress` by reference works because
    // area state lives as long as the server.
    const auto answer = [&progress, id] {
        // The reason outlives the clearing above, so sending an unreadable file again fails again
        // with the same error.
        if (const QString why = progress.unreadable.value(id); !why.isEmpty())
            progress.failed.insert(id, why);
        return backend::ok(sourceContract({{QStringLiteral("sourceId"), wire::id(id)},
                                           {QStringLiteral("extractionReady"), !progress.failed.contains(id)}}));
    };
    if (!progress.reading.contains(id))
        return c.respond(answer());
    // Becomes null when the exchange is destroyed during the wait, and the late reply is then
    // skipped.
    QPointer<HttpExchange> exchange(c.exchange());
    // Several calls for one deck can queue up here; deckRead() runs them in the order they came.
    progress.waiting[id].append([exchange, answer] {
        if (exchange)
            exchange->respond(answer());
    });
}

// The accepted colours, shared by addAnnotation() and changeAnnotation() so that both refuse the
// same ones.
const QStringList& annotationColors()
{
    static const QStringList colors{QStringLiteral("pink"), QStringLiteral("orange"), QStringLiteral("yellow"),
                                    QStringLiteral("blue"), QStringLiteral("purple"), QStringLiteral("green")};
    return colors;
}

QJsonObject encodeAnnotation(const Annotation& a)
{
    QJsonObject o{{QStringLiteral("id"), wire::id(a.id)},
                  {QStringLiteral("sourceId"), wire::id(a.sourceId)},
                  {QStringLiteral("createdAt"), wire::date(a.createdAt)}};
    // The variable fields go beside the fixed ones under their stored names, so what
    // addAnnotation() stores is what a client reads back.
    for (auto it = a.fields.constBegin(); it != a.fields.constEnd(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

HttpResponse listAnnotations(RouteContext& c)
{
    const Source* source = sourceOf(c);
    if (!source)
        return backend::notFound();
    QJsonArray list;
    // Annotations are personal: another learner's on the same source are left out.
    for (const Annotation& a : c.server.store().annotations)
        if (a.sourceId == source->id && a.userId == c.userId)
            list.append(encodeAnnotation(a));
    return backend::ok(sourceContract({{QStringLiteral("annotations"), list}}));
}

HttpResponse addAnnotation(RouteContext& c)
{
    if (contractRefused(c))
        return refusal();
    const Source* source = sourceOf(c);
    if (!source)
        return backend::notFound();
    const QJsonObject& body = c.body();
    const QString color = body.value(QStringLiteral("color")).toString();
    // The page has to be a JSON number; "3" as text is refused, and so is an empty text.
    if (!body.value(QStringLiteral("page")).isDouble() || body.value(QStringLiteral("text")).toString().isEmpty()
        || !annotationColors().contains(color))
        return backend::error(400, QStringLiteral("invalid_request"), QStringLiteral("page, text and a known color are required."));
    Annotation a{QUuid::createUuid(), source->id, c.userId, {}, StandinStore::now()};
    // The request's "page" and "text" are stored as "pageNumber" and "selectedText", the names
    // used in answers and in the reader's seed.
    a.fields.insert(QStringLiteral("pageNumber"), body.value(QStringLiteral("page")).toInt());
    a.fields.insert(QStringLiteral("selectedText"), body.value(QStringLiteral("text")).toString());
    a.fields.insert(QStringLiteral("color"), color);
    // A locator that is not an object is dropped without refusing the annotation.
    if (body.value(QStringLiteral("locator")).isObject())
        a.fields.insert(QStringLiteral("locator"), body.value(QStringLiteral("locator")));
    c.server.store().annotations.append(a);
    return backend::ok(sourceContract({{QStringLiteral("annotation"), encodeAnnotation(a)}}), 201);
}

// PATCH changes an annotation's colour or comment; DELETE removes it.
HttpResponse changeAnnotation(RouteContext& c)
{
    StandinStore& store = c.server.store();
    const Source* source = sourceOf(c);
    Annotation* found = nullptr;
    // Matches source, learner and id together. With an unknown source nothing matches, which ends
    // in the same not-found answer.
    for (Annotation& a : store.annotations)
        if (source && a.sourceId == source->id && a.userId == c.userId && a.id == c.id(QStringLiteral("annotation")))
            found = &a;
    if (contractRefused(c))
        return refusal();
    if (!found)
        return backend::notFound();
    if (c.request.method == "DELETE") {
        // Copied first: `found` points into the list being changed, so the comparison must not
        // read through it while elements move.
        const QUuid id = found->id;
        store.annotations.removeIf([&](const Annotation& a) { return a.id == id; });
        return success();
    }
    const QJsonObject& body = c.body();
    if (body.contains(QStringLiteral("color"))) {
        // Refused before anything is written, so a request with a bad colour leaves the comment
        // untouched as well.
        if (!annotationColors().contains(body.value(QStringLiteral("color")).toString()))
            return backend::error(400, QStringLiteral("invalid_request"), QStringLiteral("Unknown color."));
        found->fields.insert(QStringLiteral("color"), body.value(QStringLiteral("color")));
    }
    // An empty string is stored and so blanks the comment; a value that is not text is ignored.
    if (body.value(QStringLiteral("comment")).isString())
        found->fields.insert(QStringLiteral("comment"), body.value(QStringLiteral("comment")));
    return backend::ok(sourceContract({{QStringLiteral("annotation"), encodeAnnotation(*found)}}));
}

// A signed file link: storage's own error form; it carries no bearer token and needs none. A source
// without bytes has no object in storage, which answers that as a missing object.
HttpResponse signedFile(RouteContext& c)
{
    // Storage has its own error shape, with the status repeated as text in the body, unlike the
    // backend's envelope.
    const auto storageError = [](int status, const char* error, const char* message) {
        return HttpResponse::json(status, QJsonDocument(QJsonObject{{QStringLiteral("statusCode"), QString::number(status)},
                                                                    {QStringLiteral("error"), QString::fromLatin1(error)},
                                                                    {QStringLiteral("message"), QString::fromLatin1(message)}}));
    };
    if (c.request.method != "GET" && c.request.method != "HEAD")
        return storageError(405, "MethodNotAllowed", "Signed links are read with GET");
    const auto& links = c.server.areaState<SignedLinks>().links;
    // An unknown token is told apart from an expired one, and the file is looked up after both
    // tests.
    const auto it = links.constFind(c.parameter(QStringLiteral("token")));
    if (it == links.constEnd())
        return storageError(400, "InvalidSignature", "The signature of this link is not valid");
    // The moment of expiry itself counts as expired: with a lifetime of 300 seconds, a link made
    // at 12:00:00 stops at 12:05:00.
    if (it->expiresAt <= QDateTime::currentDateTimeUtc())
        return storageError(400, "InvalidJWT", "\"exp\" claim timestamp check failed");
    // Looked up when the link is used, so a source removed since then gives 404 even though its
    // link has not expired.
    for (const Source& s : c.server.store().sources)
        if (s.id == it->sourceId && !s.bytes.isEmpty()) {
            HttpResponse r;
            r.body = s.bytes;
            r.header("Content-Type", s.mimeType.toUtf8());
            return r;
        }
    return storageError(404, "not_found", "Object not found");
}

void addRoutes(RouteTable& table, StandinServer&)
{
    table.answer("GET", QStringLiteral("/v1/workspaces/{id}/sources"), listSources, kSources);
    // Uploads and links share one handler; the flag tells it which kind of body to expect.
    table.answer("POST", QStringLiteral("/v1/workspaces/{id}/sources"), [](RouteContext& c) { return addSource(c, false); });
    table.answer("POST", QStringLiteral("/v1/workspaces/{id}/sources/url"), [](RouteContext& c) { return addSource(c, true); });
    table.answer("PATCH", QStringLiteral("/v1/notebooks/{id}/sources/link"), linkSource);
    table.answer("DELETE", QStringLiteral("/v1/notebooks/{id}/sources/link"), linkSource);
    table.answer("DELETE", QStringLiteral("/v1/sources"), removeSources);
    table.answer("GET", QStringLiteral("/v1/sources/{id}/detail"), detail, kSources);
    table.answer("GET", QStringLiteral("/v1/sources/{id}/content"), content, kSources);
    table.answer("GET", QStringLiteral("/v1/sources/{id}/signed-url"), signedURL, kSources);
    table.answer("GET", QStringLiteral("/v1/sources/{id}/questions"), sourceQuestions);
    table.answer("GET", QStringLiteral("/v1/sources/{id}/citations"), sourceCitations);
    // Uses add() instead of answer(), since process() responds on its own and perhaps later.
    table.add("POST", QStringLiteral("/v1/sources/{id}/process"), process);
    table.answer("GET", QStringLiteral("/v1/sources/{id}/annotations"), listAnnotations, kSources);
    table.answer("POST", QStringLiteral("/v1/sources/{id}/annotations"), addAnnotation);
    table.answer("PATCH", QStringLiteral("/v1/sources/{id}/annotations/{annotation}"), changeAnnotation);
    table.answer("DELETE", QStringLiteral("/v1/sources/{id}/annotations/{annotation}"), changeAnnotation);
    // Storage answers a signed link's other methods itself.
    for (const char* method : {"GET", "HEAD", "POST", "PUT", "DELETE"}) {
        // The writing methods are registered as well so that signedFile() sees them and refuses
        // them with 405 in storage's own form.
        Route file;
        file.method = method;
        file.pattern = QStringLiteral("/files/{token}/{name...}");
        file.handler = [](RouteContext& c) { c.respond(signedFile(c)); };
        file.authenticated = false;
        table.addRoute(file);
    }
}

// A table source's file: written from its seed text where it names one (pages or slides split at
// "---", a deck's first line on a slide its title), else a small sample file holding its title, read
// as an upload is read; links (web pages, videos) keep no file, as imported links have none.
void writeSeedFile(Source& source, const QDir& folder, const QString& seedText)
{
    const tovan::SourceKind kind = tovan::sourceKind::infer(source.mimeType, source.fileName, source.title);
    QString text;
    if (!seedText.isEmpty()) {
        QFile file(folder.filePath(seedText));
        if (file.open(QIODevice::ReadOnly))
            text = QString::fromUtf8(file.readAll());
    }
    // Covers a source that names no seed text as well as one whose file is missing or empty.
    if (text.isEmpty())
        text = source.title + QStringLiteral("\nA sample source of the demo workspace: only its title is written here.");
    switch (kind) {
    case tovan::SourceKind::pdf: {
        source.bytes = writePdf(source.title, pagesOf(text));
        // Read back from the PDF just written, so the page texts are those an upload of the same
        // file would give. If it cannot be read, the source has no pages.
        StandinStore::readPages(source, pdfPageTexts(source.bytes).value_or(QStringList()), QStringLiteral("Page %1"));
        return;
    }
    case tovan::SourceKind::powerpoint: {
        // The texts are taken straight from the seed and not from a conversion, so a seeded deck
        // is ready at once and does not enter `reading`.
        QList<Slide> slides;
        QStringList texts;
        for (const QStringList& page : pagesOf(text)) {
            // An empty page has no first line to take as its title, so it makes no slide and takes
            // no number.
            if (page.isEmpty())
                continue;
            slides.append({page.first(), page.mid(1)});
            texts.append(page.join(QLatin1Char('\n')));
        }
        source.bytes = writeDeck(slides);
        StandinStore::readPages(source, texts, QStringLiteral("Slide %1"));
        return;
    }
    case tovan::SourceKind::markdown:
    case tovan::SourceKind::text:
        // Markdown gets a heading mark and doubled line breaks, so that each line is a paragraph:
        // "A\nB" becomes "# A\n\nB".
        source.bytes = (kind == tovan::SourceKind::markdown ? QStringLiteral("# ") + text.replace(u'\n', QStringLiteral("\n\n"))
                                                            : text)
                           .toUtf8();
        StandinStore::readText(source);
        return;
    case tovan::SourceKind::website:
    case tovan::SourceKind::youtube:
        // Leaves the bytes empty, so a signed link to such a source is answered as a missing
        // object.
        source.sections.append({source.title, QStringLiteral("The local stand-in does not fetch web pages.")});
        return;
    }
}

// The sources table's seed: sixty sources of every kind in "Cell Biology", newest first, so the
// list has pages; one failed processing, one is still processing, a few are linked to notebooks.
void loadTableSeed(StandinServer& server, const QDir& folder)
{
    QFile file(folder.filePath(QStringLiteral("table.json")));
    // The table seed is optional: without the file no sources are added, and nothing is reported.
    if (!file.open(QIODevice::ReadOnly))
        return;
    StandinStore& store = server.store();
    SourceProgress& progress = server.areaState<SourceProgress>();
    // The ids are derived from these labels and not looked up, so the labels have to match those
    // the workspace and learner were seeded under.
    const QUuid workspace = StandinStore::seedId(QStringLiteral("workspace:Cell Biology"));
    const QUuid learner = StandinStore::seedId(QStringLiteral("user:learner@tovan.test"));
    const QJsonArray list = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("sources")).toArray();
    for (const QJsonValue& value : list) {
        const QJsonObject o = value.toObject();
        Source source;
        source.id = QUuid::fromString(o.value(QStringLiteral("id")).toString());
        source.workspaceId = workspace;
        source.title = o.value(QStringLiteral("title")).toString();
        source.mimeType = o.value(QStringLiteral("mimeType")).toString();
        source.fileName = o.value(QStringLiteral("fileName")).toString();
        // Relative to the start, so the seed does not age: daysAgo of 3 gives a source three days
        // old, and a missing value gives one made now.
        source.createdAt = StandinStore::now().addDays(-o.value(QStringLiteral("daysAgo")).toInt());
        // Comes before the append, which stores a copy; text read afterwards would not reach the
        // store.
        writeSeedFile(source, folder, o.value(QStringLiteral("file")).toString());
        store.sources.append(source);
        const QString processing = o.value(QStringLiteral("processing")).toString();
        // Any other value, or none, leaves the source ready.
        if (processing == QLatin1String("failed"))
            progress.failed.insert(source.id, o.value(QStringLiteral("error")).toString());
        else if (processing == QLatin1String("embedding"))
            progress.held.insert(source.id);
        // Notebooks are named by seed label, and one the learner does not have is skipped.
        for (const QJsonValue& notebook : o.value(QStringLiteral("notebooks")).toArray())
            if (Notebook* n = store.notebook(StandinStore::seedId(notebook.toString()), learner))
                n->linkedSourceIds.append(source.id);
    }
}

// The reader's seed: highlights on the primer (one with a comment) and a question anchored on one of
// its pages, so the reading screen opens with its learning layers filled.
void loadSeed(StandinServer& server, const QDir& folder)
{
    // Runs first and on its own, so a seed folder without reader.json still gets its table.
    loadTableSeed(server, folder);
    QFile file(folder.filePath(QStringLiteral("reader.json")));
    if (!file.open(QIODevice::ReadOnly))
        return;
    StandinStore& store = server.store();
    const QJsonObject seed = QJsonDocument::fromJson(file.readAll()).object();
    const QUuid learner = StandinStore::seedId(QStringLiteral("user:learner@tovan.test"));
    for (const QJsonValue& value : seed.value(QStringLiteral("annotations")).toArray()) {
        const QJsonObject o = value.toObject();
        // Dated an hour back, so highlights made during a session are newer than the seeded ones.
        Annotation a{QUuid::fromString(o.value(QStringLiteral("id")).toString()),
                     StandinStore::seedId(o.value(QStringLiteral("source")).toString()), learner, {},
                     StandinStore::now().addSecs(-3600)};
        // Copies the keys the seed has, so a highlight without a comment carries no comment field
        // at all.
        for (const char* key : {"pageNumber", "selectedText", "color", "comment"})
            if (o.contains(QLatin1String(key)))
                a.fields.insert(QLatin1String(key), o.value(QLatin1String(key)));
        store.annotations.append(a);
    }
    for (const QJsonValue& value : seed.value(QStringLiteral("anchoredQuestions")).toArray()) {
        const QJsonObject o = value.toObject();
        const QUuid id = StandinStore::seedId(o.value(QStringLiteral("question")).toString());
        // Changes questions already in the store, which therefore have to be loaded before this
        // runs; an id that matches none is passed over.
        for (Question& q : store.questions) {
            if (q.id != id)
                continue;
            q.sourceId = StandinStore::seedId(o.value(QStringLiteral("source")).toString());
            // A filled anchor is what makes sourceQuestions() list the question under its source.
            q.sourceAnchor = QJsonObject{{QStringLiteral("pageNumber"), o.value(QStringLiteral("pageNumber"))},
                                         {QStringLiteral("quoteText"), o.value(QStringLiteral("quoteText"))}};
        }
    }
}

// Registers the area at program start with its routes and its seed loader.
const StandinArea::Registration registration({"sources", addRoutes, loadSeed});
} // namespace

// Hands out the faults inside SourceProgress by reference, so a value set here is the one the next
// removal reads.
SourceFaults& sourceFaults(StandinServer& server) { return server.areaState<SourceProgress>().faults; }

} // namespace standin
