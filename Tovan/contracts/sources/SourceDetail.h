#pragma once

#include "contracts/sources/SourceDirectory.h"
#include "contracts/sources/SourceKind.h"
#include "foundation/Json.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace tovan {

struct SourcePrinciple {
    QUuid id;
    QString title;
    QString detail;

    static SourcePrinciple decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    bool operator==(const SourcePrinciple&) const = default;
};

struct SourceTopic {
    QUuid id;
    QString title;
    std::optional<QString> dependsOn; // the topic this one builds on
    QString pages;                    // display text
    QList<SourcePrinciple> principles;

    static SourceTopic decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    bool operator==(const SourceTopic&) const = default;
};

struct SourceChapter {
    QUuid id;
    QString level;
    QString title;
    QString description;
    QString summary;
    QList<SourceTopic> topics;

    static SourceChapter decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    bool operator==(const SourceChapter&) const = default;
};

// The outline extracted from one source.
struct SourceExtraction {
    QUuid sourceID;
    QString sourceTitle;
    QString generatedBy;
    QList<SourceChapter> chapters;

    static SourceExtraction decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const; // keys: sourceTitle, generatedBy, chapters, sourceId
    bool operator==(const SourceExtraction&) const = default;
};

// One source's row, outline and the notebooks around it. The client checks both versions.
struct SourceDetail {
    qint64 schemaVersion = 1;
    QString contractVersion;
    SourceDirectoryItem source;
    std::optional<SourceExtraction> extraction;
    QList<SourceNotebookSummary> notebooksUsingSource;
    QList<SourceNotebookSummary> workspaceNotebooks;
    QList<QUuid> linkedNotebookIDs; // key "linkedNotebookIds"
    bool sourceLinksAvailable = false;

    static SourceDetail decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const; // "sourceLinksAvailable" before "linkedNotebookIds"
    bool operator==(const SourceDetail&) const = default;
};

// The principles of one topic. `contractVersion` is never read or written (always empty when decoded).
struct SourcePrinciplesResponse {
    qint64 schemaVersion = 1;
    std::optional<QString> contractVersion;
    QUuid topicID;
    QList<SourcePrinciple> principles;
    bool cached = false;

    static SourcePrinciplesResponse decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const; // keys: schemaVersion, principles, cached, topicId
};

// The notebook made from a topic. `contractVersion` as in the principles reply.
struct SourceTopicNotebookResponse {
    qint64 schemaVersion = 1;
    std::optional<QString> contractVersion;
    SourceNotebookSummary notebook;
    QList<QUuid> includedTopicIDs;

    static SourceTopicNotebookResponse decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const; // keys: schemaVersion, notebook, includedTopicIds
};

// Whether a source can back grounded answers with claim-level citations, and the words for it.
struct SourceCitationReadiness {
    enum class Code { ready, indexing, notSearchable, unsupported, failed };

    Code code = Code::indexing;
    QString title;
    QString message;
    bool retryable = false;

    static SourceCitationReadiness decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    bool operator==(const SourceCitationReadiness&) const = default;

    static QString rawValue(Code code); // "not_searchable" for notSearchable
    static std::optional<Code> codeFromRaw(const QString& raw);

    // Pure; the first matching row of the readiness table decides.
    static SourceCitationReadiness derive(SourceKind kind, SourceChunkingStatus chunkStatus,
                                          const std::optional<QString>& chunkError,
                                          SourceEmbeddingStatus embeddingStatus,
                                          const std::optional<QString>& embeddingError);
};

inline size_t qHash(SourceCitationReadiness::Code code, size_t seed = 0)
{
    return qHash(SourceCitationReadiness::rawValue(code), seed);
}

} // namespace tovan
