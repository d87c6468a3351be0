/*
 * Converts a source's detail reply, its outline and the topic replies to and from JSON, and works
 * out whether the source can back citations. The outline is a tree: an extraction holds chapters,
 * chapters hold topics and topics hold principles, and each level handles its own fields and
 * passes its child list on. SourceCitationReadiness can be filled in two ways: decode reads a
 * finished verdict, while derive computes one from the source's kind, its two indexing statuses
 * and their error texts.
 */
#include "contracts/sources/SourceDetail.h"

#include "foundation/TextFolding.h"
#include "foundation/WireCoding.h"

namespace tovan {

SourcePrinciple SourcePrinciple::decode(const JsonValueRef& ref)
{
    SourcePrinciple p;
    p.id = ref["id"].uuid();
    p.title = ref["title"].string();
    p.detail = ref["detail"].string();
    return p;
}

OrderedJsonObject SourcePrinciple::encode() const
{
    OrderedJsonObject o;
    o.insert("id", wire::uuidText(id));
    o.insert("title", title);
    o.insert("detail", detail);
    return o;
}

SourceTopic SourceTopic::decode(const JsonValueRef& ref)
{
    SourceTopic t;
    t.id = ref["id"].uuid();
    t.title = ref["title"].string();
    t.dependsOn = ref["dependsOn"].optionalString();
    t.pages = ref["pages"].string();
    t.principles = ref["principles"].arrayOf<SourcePrinciple>();
    return t;
}

OrderedJsonObject SourceTopic::encode() const
{
    OrderedJsonObject o;
    o.insert("id", wire::uuidText(id));
    o.insert("title", title);
    // The only key of a topic that can be left out; the others are written whatever they hold.
    wire::insertIf(o, "dependsOn", dependsOn);
    o.insert("pages", pages);
    o.insert("principles", wire::encodedArray(principles));
    return o;
}

SourceChapter SourceChapter::decode(const JsonValueRef& ref)
{
    SourceChapter c;
    c.id = ref["id"].uuid();
    c.level = ref["level"].string();
    c.title = ref["title"].string();
    c.description = ref["description"].string();
    c.summary = ref["summary"].string();
    c.topics = ref["topics"].arrayOf<SourceTopic>();
    return c;
}

OrderedJsonObject SourceChapter::encode() const
{
    OrderedJsonObject o;
    o.insert("id", wire::uuidText(id));
    o.insert("level", level);
    o.insert("title", title);
    o.insert("description", description);
    o.insert("summary", summary);
    o.insert("topics", wire::encodedArray(topics));
    return o;
}

SourceExtraction SourceExtraction::decode(const JsonValueRef& ref)
{
    SourceExtraction e;
    e.sourceID = ref["sourceId"].uuid();
    e.sourceTitle = ref["sourceTitle"].string();
    e.generatedBy = ref["generatedBy"].string();
    e.chapters = ref["chapters"].arrayOf<SourceChapter>();
    return e;
}

OrderedJsonObject SourceExtraction::encode() const
{
    // sourceId is written last although it is the first member. Decoding looks fields up by key,
    // so the order shows only in the JSON that is written.
    OrderedJsonObject o;
    o.insert("sourceTitle", sourceTitle);
    o.insert("generatedBy", generatedBy);
    o.insert("chapters", wire::encodedArray(chapters));
    o.insert("sourceId", wire::uuidText(sourceID));
    return o;
}

SourceDetail SourceDetail::decode(const JsonValueRef& ref)
{
    SourceDetail d;
    d.schemaVersion = ref["schemaVersion"].integer();
    d.contractVersion = ref["contractVersion"].string();
    d.source = SourceDirectoryItem::decode(ref["source"]);
    d.extraction = ref["extraction"].optional([](const JsonValueRef& r) { return SourceExtraction::decode(r); });
    d.notebooksUsingSource = ref["notebooksUsingSource"].arrayOf<SourceNotebookSummary>();
    d.workspaceNotebooks = ref["workspaceNotebooks"].arrayOf<SourceNotebookSummary>();
    d.sourceLinksAvailable = ref["sourceLinksAvailable"].boolean();
    d.linkedNotebookIDs = wire::uuidList(ref["linkedNotebookIds"]);
    return d;
}

OrderedJsonObject SourceDetail::encode() const
{
    OrderedJsonObject o;
    o.insert("schemaVersion", schemaVersion);
    o.insert("contractVersion", contractVersion);
    o.insert("source", source.encode());
    // Tests presence, so an extraction without chapters is still written, with an empty chapters
    // array; only a missing extraction drops the key.
    if (extraction)
        o.insert("extraction", extraction->encode());
    o.insert("notebooksUsingSource", wire::encodedArray(notebooksUsingSource));
    o.insert("workspaceNotebooks", wire::encodedArray(workspaceNotebooks));
    o.insert("sourceLinksAvailable", sourceLinksAvailable);
    // The key ends in "Ids" and the member in "IDs". Decode and encode each spell the key out, so
    // a change to it has to be made in both.
    o.insert("linkedNotebookIds", wire::uuidArray(linkedNotebookIDs));
    return o;
}

SourcePrinciplesResponse SourcePrinciplesResponse::decode(const JsonValueRef& ref)
{
    // The reply's own "contractVersion" is deliberately skipped.
    SourcePrinciplesResponse r;
    r.schemaVersion = ref["schemaVersion"].integer();
    r.principles = ref["principles"].arrayOf<SourcePrinciple>();
    r.cached = ref["cached"].boolean();
    r.topicID = ref["topicId"].uuid();
    return r;
}

OrderedJsonObject SourcePrinciplesResponse::encode() const
{
    OrderedJsonObject o;
    o.insert("schemaVersion", schemaVersion);
    o.insert("principles", wire::encodedArray(principles));
    o.insert("cached", cached);
    o.insert("topicId", wire::uuidText(topicID));
    return o;
}

SourceTopicNotebookResponse SourceTopicNotebookResponse::decode(const JsonValueRef& ref)
{
    SourceTopicNotebookResponse r;
    r.schemaVersion = ref["schemaVersion"].integer();
    r.notebook = SourceNotebookSummary::decode(ref["notebook"]);
    r.includedTopicIDs = wire::uuidList(ref["includedTopicIds"]);
    return r;
}

OrderedJsonObject SourceTopicNotebookResponse::encode() const
{
    OrderedJsonObject o;
    o.insert("schemaVersion", schemaVersion);
    o.insert("notebook", notebook.encode());
    o.insert("includedTopicIds", wire::uuidArray(includedTopicIDs));
    return o;
}

// ---- SourceCitationReadiness ----------------------------------------------------------------------

QString SourceCitationReadiness::rawValue(Code code)
{
    switch (code) {
    case Code::ready: return QStringLiteral("ready");
    case Code::indexing: return QStringLiteral("indexing");
    case Code::notSearchable: return QStringLiteral("not_searchable");
    case Code::unsupported: return QStringLiteral("unsupported");
    case Code::failed: return QStringLiteral("failed");
    }
    // Reached only with a value outside Code; the text is then a null QString.
    return {};
}

std::optional<SourceCitationReadiness::Code> SourceCitationReadiness::codeFromRaw(const QString& raw)
{
    // This list has to name every Code: one missing here would still be written by rawValue but
    // would come back as nullopt. The comparison is exact, so "not_searchable" is found and
    // "notSearchable" is not.
    for (const Code c : {Code::ready, Code::indexing, Code::notSearchable, Code::unsupported, Code::failed})
        if (raw == rawValue(c))
            return c;
    return std::nullopt;
}

SourceCitationReadiness SourceCitationReadiness::decode(const JsonValueRef& ref)
{
    SourceCitationReadiness r;
    r.code = wire::rawValue(ref["code"], codeFromRaw, "SourceCitationReadiness.Code");
    r.title = ref["title"].string();
    r.message = ref["message"].string();
    r.retryable = ref["retryable"].boolean();
    return r;
}

OrderedJsonObject SourceCitationReadiness::encode() const
{
    OrderedJsonObject o;
    o.insert("code", rawValue(code));
    o.insert("title", title);
    o.insert("message", message);
    o.insert("retryable", retryable);
    return o;
}

// Each status is weighed in a fixed order, errors before readiness and chunking before embedding.
// For a PDF with both steps in error, the chunking text therefore decides. An error text counts
// only while its own status is error, so one left beside a ready status changes nothing. Only the
// two failed results set retryable to true.
SourceCitationReadiness SourceCitationReadiness::derive(SourceKind kind, SourceChunkingStatus chunkStatus,
                                                        const std::optional<QString>& chunkError,
                                                        SourceEmbeddingStatus embeddingStatus,
                                                        const std::optional<QString>& embeddingError)
{
    const QString notSearchableTitle = QStringLiteral("This source is not searchable");
    const QString failedTitle = QStringLiteral("Citation indexing failed");
    // Comes before the status checks, so a source of another kind is reported as unsupported even
    // when its chunking is in error.
    if (kind != SourceKind::pdf)
        return {Code::unsupported, notSearchableTitle,
                QStringLiteral("Claim-level citations currently require a text-searchable PDF."), false};
    if (chunkStatus == SourceChunkingStatus::error) {
        // An absent text, or one with nothing left after trimming, is replaced by the default
        // sentence. That sentence contains none of the phrases searched for below, so an error
        // without a text ends as failed and retryable.
        QString message = chunkError ? text::trimmed(*chunkError) : QString();
        if (message.isEmpty())
            message = QStringLiteral("This PDF could not be indexed for citations.");
        // The wording of the error text picks the code here, so rewording those messages can move
        // a source between notSearchable and failed.
        static const char16_t* const notSearchableWords[] = {u"no searchable text", u"scanned",   u"image-only",
                                                              u"password-protected", u"encrypted", u"empty"};
        // Case is ignored and part of the message is enough: "File is Encrypted" gives
        // notSearchable and no retry, while "Timeout while parsing" matches nothing and goes on to
        // failed with a retry.
        for (const char16_t* word : notSearchableWords)
            if (message.contains(QStringView(word), Qt::CaseInsensitive))
                return {Code::notSearchable, notSearchableTitle, message, false};
        return {Code::failed, failedTitle, message, true};
    }
    // Reached only when chunking is not in error. Chunking that is still pending does not hide an
    // embedding error.
    if (embeddingStatus == SourceEmbeddingStatus::error) {
        // Used exactly as received: only an absent or empty text falls back.
        const QString message = embeddingError && !embeddingError->isEmpty()
                                    ? *embeddingError
                                    : QStringLiteral("The source passages could not be prepared for search.");
        return {Code::failed, failedTitle, message, true};
    }
    // Both steps must be ready; finished chunking with pending embedding goes on to the indexing
    // result.
    if (chunkStatus == SourceChunkingStatus::ready && embeddingStatus == SourceEmbeddingStatus::ready)
        return {Code::ready, QStringLiteral("Source ready"), QStringLiteral("This source is ready for grounded answers."),
                false};
    // What remains is a PDF without an error where at least one step is not ready yet. The title
    // ends in the single character U+2026, not in three full stops.
    return {Code::indexing, QStringLiteral("Indexing source\u2026"),
            QStringLiteral("Tovan is preparing searchable passages. You can keep working and retry this answer shortly."),
            false};
}

} // namespace tovan
