#pragma once

#include "contracts/sources/SourceKind.h"
#include "foundation/Json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace tovan {

// The three pipeline statuses. Extraction fails with "failed", chunking and embedding with "error".
enum class SourceExtractionStatus { pending, ready, failed };
enum class SourceChunkingStatus { pending, ready, error };
enum class SourceEmbeddingStatus { pending, ready, error };
// The upload and the processing pipeline as the backend reports them.
enum class SourceIngestionStatus { uploading, uploaded, failed };
enum class SourceIngestionKind { file, website, youtube, legacy };
enum class SourceProcessingStage { queued, chunking, extracting, embedding, ready, failed };

// Raw values equal the case names; reading is exact and case-sensitive.
namespace sourceStatus {
QString rawValue(SourceExtractionStatus v);
QString rawValue(SourceChunkingStatus v);
QString rawValue(SourceEmbeddingStatus v);
QString rawValue(SourceIngestionStatus v);
QString rawValue(SourceIngestionKind v);
QString rawValue(SourceProcessingStage v);
SourceChunkingStatus decodeChunking(const JsonValueRef& ref);
SourceEmbeddingStatus decodeEmbedding(const JsonValueRef& ref);
} // namespace sourceStatus

// A notebook as source replies name it.
struct SourceNotebookSummary {
    QUuid id;
    QString title;
    QDateTime updatedAt;

    static SourceNotebookSummary decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    bool operator==(const SourceNotebookSummary&) const = default;
};

struct SourceIngestionState {
    SourceIngestionStatus status = SourceIngestionStatus::uploading;
    SourceIngestionKind kind = SourceIngestionKind::file;
    std::optional<QString> fingerprint;
    std::optional<qint64> byteCount;
    std::optional<QString> error;
    QDateTime updatedAt;
    std::optional<QDateTime> completedAt;

    static SourceIngestionState decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    bool operator==(const SourceIngestionState&) const = default;
};

struct SourceProcessingState {
    SourceProcessingStage stage = SourceProcessingStage::queued;
    std::optional<QString> error;
    QDateTime updatedAt;
    std::optional<QDateTime> startedAt;
    std::optional<QDateTime> completedAt;

    static SourceProcessingState decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    bool operator==(const SourceProcessingState&) const = default;
};

// One source of a workspace with its notebooks and the state of its upload and processing.
struct SourceDirectoryItem {
    QUuid id;
    QString title;
    QList<SourceNotebookSummary> notebooks;
    QString storagePath;
    QString mimeType;
    qint64 questionCount = 0;
    QDateTime createdAt;
    SourceExtractionStatus extractionStatus = SourceExtractionStatus::pending;
    std::optional<QString> parseError;
    SourceChunkingStatus chunkStatus = SourceChunkingStatus::pending;
    qint64 chunkCount = 0;
    std::optional<QString> chunkError;
    SourceEmbeddingStatus embeddingStatus = SourceEmbeddingStatus::pending;
    qint64 embeddedChunkCount = 0;
    std::optional<QString> embeddingError;
    SourceIngestionState ingestion;
    SourceProcessingState processing;

    static SourceDirectoryItem decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    bool operator==(const SourceDirectoryItem&) const = default;

    // Derived values, recomputed on every use.
    SourceKind kind() const;
    // The title without its extension, with "-" and "_" runs and white space runs as one space.
    QString readableTitle() const;
    // "Workspace only", one title, two titles, or two titles and " +N".
    QString notebookSummary() const;
    // One word: the ingestion state first, then the processing stage.
    QString statusLabel() const;
    // The first failure text present (an empty text counts as present).
    std::optional<QString> failureMessage() const;
    // The sources table's search over title, kind name, MIME type and notebook titles, ignoring
    // case, accents and width; a blank query matches everything.
    bool matches(const QString& query) const;
};

// Every source of one workspace, in the order received. The client checks both versions.
struct SourceDirectorySnapshot {
    qint64 schemaVersion = 1;
    QString contractVersion;
    QUuid workspaceID;
    QString workspaceName;
    QList<SourceNotebookSummary> notebooks;
    QList<SourceDirectoryItem> sources;

    static SourceDirectorySnapshot decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    bool operator==(const SourceDirectorySnapshot&) const = default;
};

inline size_t qHash(const SourceNotebookSummary& n, size_t seed = 0) { return qHashMulti(seed, n.id, n.title, n.updatedAt); }

} // namespace tovan
