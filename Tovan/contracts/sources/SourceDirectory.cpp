/*
 * Converts a workspace's directory of sources to and from JSON and derives a readable title,
 * labels, a failure text and search matches for each source. Each enum handled here has one table
 * of names that serves both reading and writing, so the two directions share their spellings. A
 * snapshot holds items, and an item holds its notebooks and two nested states, ingestion and
 * processing. The derived values are worked out from those fields at each call and are not part of
 * the JSON.
 */
#include "contracts/sources/SourceDirectory.h"

#include "foundation/TextFolding.h"
#include "foundation/WireCoding.h"

#include <QRegularExpression>

namespace tovan {

namespace {
namespace sourcedirectory_detail {

// Pairs of wire name and enum value. The row count is part of the type, so it has to change with
// the rows: a fourth row in a table of 3 does not compile, and a count set too high leaves a row
// with a null name.
template <typename E, size_t N> using RawTable = std::array<std::pair<const char16_t*, E>, N>;

inline constexpr RawTable<SourceExtractionStatus, 3> extractionTable{{{u"pending", SourceExtractionStatus::pending},
                                                                      {u"ready", SourceExtractionStatus::ready},
                                                                      {u"failed", SourceExtractionStatus::failed}}};
// Chunking and embedding call their failure "error", where extraction, ingestion and processing
// say "failed".
inline constexpr RawTable<SourceChunkingStatus, 3> chunkingTable{{{u"pending", SourceChunkingStatus::pending},
                                                                  {u"ready", SourceChunkingStatus::ready},
                                                                  {u"error", SourceChunkingStatus::error}}};
inline constexpr RawTable<SourceEmbeddingStatus, 3> embeddingTable{{{u"pending", SourceEmbeddingStatus::pending},
                                                                    {u"ready", SourceEmbeddingStatus::ready},
                                                                    {u"error", SourceEmbeddingStatus::error}}};
inline constexpr RawTable<SourceIngestionStatus, 3> ingestionStatusTable{
    {{u"uploading", SourceIngestionStatus::uploading},
     {u"uploaded", SourceIngestionStatus::uploaded},
     {u"failed", SourceIngestionStatus::failed}}};
inline constexpr RawTable<SourceIngestionKind, 4> ingestionKindTable{{{u"file", SourceIngestionKind::file},
                                                                      {u"website", SourceIngestionKind::website},
                                                                      {u"youtube", SourceIngestionKind::youtube},
                                                                      {u"legacy", SourceIngestionKind::legacy}}};
// These names cover the work after the upload; statusLabel() turns to them only once the ingestion
// status is uploaded.
inline constexpr RawTable<SourceProcessingStage, 6> stageTable{{{u"queued", SourceProcessingStage::queued},
                                                                {u"chunking", SourceProcessingStage::chunking},
                                                                {u"extracting", SourceProcessingStage::extracting},
                                                                {u"embedding", SourceProcessingStage::embedding},
                                                                {u"ready", SourceProcessingStage::ready},
                                                                {u"failed", SourceProcessingStage::failed}}};

// Returns the name in the first row that holds the value, so uploaded is found in the second row
// of ingestionStatusTable. A value without a row gives a null QString, which means an enumerator
// added without its row would be written as empty text.
template <typename E, size_t N> QString rawOf(const RawTable<E, N>& table, E value)
{
    for (const auto& [name, v] : table)
        if (v == value)
            return QString::fromUtf16(name);
    return {};
}

// Reads an enum by looking its text up in the table that rawOf writes from. E and N are deduced
// from the table, so a caller can't pair a table with the wrong enum.
template <typename E, size_t N> E decodeFrom(const RawTable<E, N>& table, const JsonValueRef& ref, const char* typeName)
{
    // The lambda borrows the table by reference, which holds because the tables passed in are
    // constants that outlive the call.
    return wire::rawValue(
        ref,
        [&table](const QString& text) -> std::optional<E> {
            // The comparison is exact: "ready" finds its row, while "Ready" runs through to
            // nullopt.
            for (const auto& [name, v] : table)
                if (text == QStringView(name))
                    return v;
            return std::nullopt;
        },
        typeName);
}

// Serves both the notebooks of one item and those of the whole snapshot, which have the same
// element type.
QList<SourceNotebookSummary> notebookList(const JsonValueRef& ref) { return ref.arrayOf<SourceNotebookSummary>(); }

} // namespace sourcedirectory_detail
} // namespace


// The argument's type picks the overload and with it the table, so the ready of chunking and the
// ready of processing are looked up separately although both are written "ready".
QString sourceStatus::rawValue(SourceExtractionStatus v) { return sourcedirectory_detail::rawOf(sourcedirectory_detail::extractionTable, v); }
QString sourceStatus::rawValue(SourceChunkingStatus v) { return sourcedirectory_detail::rawOf(sourcedirectory_detail::chunkingTable, v); }
QString sourceStatus::rawValue(SourceEmbeddingStatus v) { return sourcedirectory_detail::rawOf(sourcedirectory_detail::embeddingTable, v); }
QString sourceStatus::rawValue(SourceIngestionStatus v) { return sourcedirectory_detail::rawOf(sourcedirectory_detail::ingestionStatusTable, v); }
QString sourceStatus::rawValue(SourceIngestionKind v) { return sourcedirectory_detail::rawOf(sourcedirectory_detail::ingestionKindTable, v); }
QString sourceStatus::rawValue(SourceProcessingStage v) { return sourcedirectory_detail::rawOf(sourcedirectory_detail::stageTable, v); }

// Chunking and embedding have named decoders beside their rawValue overloads; the other four enums
// are decoded by direct calls to decodeFrom.
SourceChunkingStatus sourceStatus::decodeChunking(const JsonValueRef& ref)
{
    return sourcedirectory_detail::decodeFrom(sourcedirectory_detail::chunkingTable, ref, "SourceChunkingStatus");
}

SourceEmbeddingStatus sourceStatus::decodeEmbedding(const JsonValueRef& ref)
{
    return sourcedirectory_detail::decodeFrom(sourcedirectory_detail::embeddingTable, ref, "SourceEmbeddingStatus");
}

// ---- SourceNotebookSummary ----------------------------------------------------------------------

SourceNotebookSummary SourceNotebookSummary::decode(const JsonValueRef& ref)
{
    SourceNotebookSummary n;
    n.id = ref["id"].uuid();
    n.title = ref["title"].string();
    n.updatedAt = ref["updatedAt"].date();
    return n;
}

OrderedJsonObject SourceNotebookSummary::encode() const
{
    OrderedJsonObject o;
    o.insert("id", wire::uuidText(id));
    o.insert("title", title);
    o.insert("updatedAt", wire::dateText(updatedAt));
    return o;
}

// ---- States ---------------------------------------------------------------------------------------

SourceIngestionState SourceIngestionState::decode(const JsonValueRef& ref)
{
    // The shape is checked before any key is read, so a value that is not an object is dealt with
    // here and not at the status key.
    ref.requiredObject();
    SourceIngestionState s;
    s.status = sourcedirectory_detail::decodeFrom(sourcedirectory_detail::ingestionStatusTable, ref["status"], "SourceIngestionStatus");
    s.kind = sourcedirectory_detail::decodeFrom(sourcedirectory_detail::ingestionKindTable, ref["kind"], "SourceIngestionKind");
    s.fingerprint = ref["fingerprint"].optionalString();
    s.byteCount = ref["byteCount"].optionalInteger();
    s.error = ref["error"].optionalString();
    s.updatedAt = ref["updatedAt"].date();
    s.completedAt = ref["completedAt"].optionalDate();
    return s;
}

OrderedJsonObject SourceIngestionState::encode() const
{
    OrderedJsonObject o;
    o.insert("status", sourceStatus::rawValue(status));
    o.insert("kind", sourceStatus::rawValue(kind));
    wire::insertIf(o, "fingerprint", fingerprint);
    wire::insertIf(o, "byteCount", byteCount);
    wire::insertIf(o, "error", error);
    o.insert("updatedAt", wire::dateText(updatedAt));
    wire::insertIf(o, "completedAt", completedAt);
    return o;
}

SourceProcessingState SourceProcessingState::decode(const JsonValueRef& ref)
{
    ref.requiredObject();
    SourceProcessingState s;
    s.stage = sourcedirectory_detail::decodeFrom(sourcedirectory_detail::stageTable, ref["stage"], "SourceProcessingStage");
    s.error = ref["error"].optionalString();
    s.updatedAt = ref["updatedAt"].date();
    // Unlike updatedAt, the start and end times are optional, so a state can be read before its
    // work has begun or ended.
    s.startedAt = ref["startedAt"].optionalDate();
    s.completedAt = ref["completedAt"].optionalDate();
    return s;
}

OrderedJsonObject SourceProcessingState::encode() const
{
    OrderedJsonObject o;
    o.insert("stage", sourceStatus::rawValue(stage));
    wire::insertIf(o, "error", error);
    o.insert("updatedAt", wire::dateText(updatedAt));
    wire::insertIf(o, "startedAt", startedAt);
    wire::insertIf(o, "completedAt", completedAt);
    return o;
}

// ---- SourceDirectoryItem --------------------------------------------------------------------------

SourceDirectoryItem SourceDirectoryItem::decode(const JsonValueRef& ref)
{
    SourceDirectoryItem i;
    i.id = ref["id"].uuid();
    i.title = ref["title"].string();
    i.notebooks = sourcedirectory_detail::notebookList(ref["notebooks"]);
    i.storagePath = ref["storagePath"].string();
    i.mimeType = ref["mimeType"].string();
    i.questionCount = ref["questionCount"].integer();
    i.createdAt = ref["createdAt"].date();
    i.extractionStatus = sourcedirectory_detail::decodeFrom(sourcedirectory_detail::extractionTable, ref["extractionStatus"], "SourceExtractionStatus");
    i.parseError = ref["parseError"].optionalString();
    i.chunkStatus = sourceStatus::decodeChunking(ref["chunkStatus"]);
    i.chunkCount = ref["chunkCount"].integer();
    i.chunkError = ref["chunkError"].optionalString();
    i.embeddingStatus = sourceStatus::decodeEmbedding(ref["embeddingStatus"]);
    i.embeddedChunkCount = ref["embeddedChunkCount"].integer();
    i.embeddingError = ref["embeddingError"].optionalString();
    // Both nested states are decoded unconditionally and each asks for an object, so neither is
    // optional in an item.
    i.ingestion = SourceIngestionState::decode(ref["ingestion"]);
    i.processing = SourceProcessingState::decode(ref["processing"]);
    return i;
}

OrderedJsonObject SourceDirectoryItem::encode() const
{
    OrderedJsonObject o;
    o.insert("id", wire::uuidText(id));
    o.insert("title", title);
    o.insert("notebooks", wire::encodedArray(notebooks));
    o.insert("storagePath", storagePath);
    o.insert("mimeType", mimeType);
    o.insert("questionCount", questionCount);
    o.insert("createdAt", wire::dateText(createdAt));
    o.insert("extractionStatus", sourceStatus::rawValue(extractionStatus));
    // The three error texts are the only keys of an item that can be left out; statuses and counts
    // are always written.
    wire::insertIf(o, "parseError", parseError);
    o.insert("chunkStatus", sourceStatus::rawValue(chunkStatus));
    o.insert("chunkCount", chunkCount);
    wire::insertIf(o, "chunkError", chunkError);
    o.insert("embeddingStatus", sourceStatus::rawValue(embeddingStatus));
    o.insert("embeddedChunkCount", embeddedChunkCount);
    wire::insertIf(o, "embeddingError", embeddingError);
    o.insert("ingestion", ingestion.encode());
    o.insert("processing", processing.encode());
    return o;
}

// Inferred at each call from the MIME type, storage path and title, so it follows any change to
// these and has no key of its own in the JSON.
SourceKind SourceDirectoryItem::kind() const { return sourceKind::infer(mimeType, storagePath, title); }

// Turns a file name into words, in steps whose order matters. "Week_3--cell-biology.pdf" first
// loses ".pdf", then each run of hyphens or underscores becomes one space, giving "Week 3 cell
// biology". A title that is nothing but an extension, such as ".pdf", comes out empty.
QString SourceDirectoryItem::readableTitle() const
{
    // \s must mean Unicode white space, as in the backend's own titles.
    static const QRegularExpression extension(QStringLiteral("\\.[a-zA-Z0-9]+$"));
    // The patterns are static, so they are built on the first call and reused afterwards.
    static const QRegularExpression separators(QStringLiteral("[-_]+"));
    static const QRegularExpression spaces(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    QString t = title;
    // The pattern is tied to the end, so only the last suffix goes: "notes.tar.gz" becomes
    // "notes.tar".
    t.replace(extension, QString());
    t.replace(separators, QStringLiteral(" "));
    // Has to follow the separator step: "a - b" has just become "a" and "b" with three spaces
    // between them, and is brought down to one here.
    t.replace(spaces, QStringLiteral(" "));
    // Takes off the space that a separator at either end leaves behind, as in "_draft".
    return text::trimmed(t);
}

QString SourceDirectoryItem::notebookSummary() const
{
    switch (notebooks.size()) {
    case 0: return QStringLiteral("Workspace only");
    case 1: return notebooks.at(0).title;
    case 2: return notebooks.at(0).title + QStringLiteral(", ") + notebooks.at(1).title;
    default:
        // Three notebooks or more get here, so the number is at least 1. Five notebooks titled A
        // to E give "A, B +3".
        return notebooks.at(0).title + QStringLiteral(", ") + notebooks.at(1).title + QStringLiteral(" +")
               + QString::number(notebooks.size() - 2);
    }
}

// The upload has the first word: a failed upload reads "Failed" even if the processing stage is
// still queued. Only the uploaded status leaves the first switch and lets the stage decide.
QString SourceDirectoryItem::statusLabel() const
{
    switch (ingestion.status) {
    case SourceIngestionStatus::uploading: return QStringLiteral("Uploading");
    case SourceIngestionStatus::failed: return QStringLiteral("Failed");
    case SourceIngestionStatus::uploaded: break;
    }
    switch (processing.stage) {
    case SourceProcessingStage::queued: return QStringLiteral("Queued");
    case SourceProcessingStage::chunking: return QStringLiteral("Chunking");
    case SourceProcessingStage::extracting: return QStringLiteral("Extracting");
    case SourceProcessingStage::embedding: return QStringLiteral("Embedding");
    case SourceProcessingStage::ready: return QStringLiteral("Ready");
    case SourceProcessingStage::failed: return QStringLiteral("Failed");
    }
    // Reached only when the stage matches none of the cases; the label is then a null QString.
    return {};
}

// Looks at the error texts alone and at no status, so a text that is present is returned whatever
// statusLabel() says.
std::optional<QString> SourceDirectoryItem::failureMessage() const
{
    // The order of this list is the ranking: with both parseError and chunkError set, parseError
    // is returned. The pointers avoid copying the optionals; *candidate tests for presence and
    // **candidate is the text, so a text that is present but empty also ends the search.
    for (const auto* candidate : {&ingestion.error, &processing.error, &parseError, &chunkError, &embeddingError})
        if (*candidate)
            return **candidate;
    return std::nullopt;
}

bool SourceDirectoryItem::matches(const QString& query) const
{
    const QString trimmedQuery = text::trimmed(query);
    // A query with nothing left after trimming matches every source, so it filters nothing out.
    if (trimmedQuery.isEmpty())
        return true;
    // Query and candidate text both go through text::fold, so they are compared in the same form;
    // the query is folded once and reused for each candidate.
    const QString needle = text::fold(trimmedQuery);
    const auto has = [&needle](const QString& haystack) { return text::fold(haystack).contains(needle); };
    // The title is searched as stored, not as readableTitle() shows it, and the kind by its
    // display name. The query is one piece of text: "cell biology" has to occur as it stands and
    // is not split into words.
    if (has(title) || has(sourceKind::displayName(kind())) || has(mimeType))
        return true;
    // Each notebook title is tested by itself, so a query can't match across two of them.
    for (const SourceNotebookSummary& notebook : notebooks)
        if (has(notebook.title))
            return true;
    return false;
}

// ---- SourceDirectorySnapshot ----------------------------------------------------------------------

SourceDirectorySnapshot SourceDirectorySnapshot::decode(const JsonValueRef& ref)
{
    SourceDirectorySnapshot s;
    s.schemaVersion = ref["schemaVersion"].integer();
    s.contractVersion = ref["contractVersion"].string();
    s.workspaceID = ref["workspaceId"].uuid();
    s.workspaceName = ref["workspaceName"].string();
    // This list is read independently of the notebooks inside each item, and the two are not
    // compared here, so code that needs them to agree has to check that itself.
    s.notebooks = sourcedirectory_detail::notebookList(ref["notebooks"]);
    s.sources = ref["sources"].arrayOf<SourceDirectoryItem>();
    return s;
}

OrderedJsonObject SourceDirectorySnapshot::encode() const
{
    OrderedJsonObject o;
    o.insert("schemaVersion", schemaVersion);
    o.insert("contractVersion", contractVersion);
    o.insert("workspaceId", wire::uuidText(workspaceID));
    o.insert("workspaceName", workspaceName);
    o.insert("notebooks", wire::encodedArray(notebooks));
    o.insert("sources", wire::encodedArray(sources));
    return o;
}

} // namespace tovan
