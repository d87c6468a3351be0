#pragma once

#include "contracts/sources/SourceDetail.h"
#include "contracts/sources/SourceDirectory.h"
#include "foundation/Json.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace tovan {

namespace sourceContract {
inline constexpr qint64 schemaVersion = 1;
inline const QString& contractVersion()
{
    static const QString version = QStringLiteral("source-ingestion-v1");
    return version;
}
// Schema 1 and exactly "source-ingestion-v1" (byte-wise, case-sensitive).
inline bool isSupported(qint64 schema, const QString& contract)
{
    return schema == schemaVersion && contract == contractVersion();
}
} // namespace sourceContract

// The body that carries only the versions: process, annotation delete, topic principles and notebook.
struct SourceContractRequest {
    qint64 schemaVersion = sourceContract::schemaVersion;
    QString contractVersion = sourceContract::contractVersion();
    OrderedJsonObject encode() const;
};

// Adds a web page or video by its address; the reply's source must carry `operationId`.
struct SourceURLRequest {
    qint64 schemaVersion = sourceContract::schemaVersion;
    QString contractVersion = sourceContract::contractVersion();
    QUuid operationId;
    QString url;
    OrderedJsonObject encode() const;
};

// Links or unlinks one source; the notebook is in the path.
struct LinkSourceRequest {
    qint64 schemaVersion = sourceContract::schemaVersion;
    QString contractVersion = sourceContract::contractVersion();
    QUuid sourceId;
    OrderedJsonObject encode() const;
};

struct DeleteSourcesRequest {
    qint64 schemaVersion = sourceContract::schemaVersion;
    QString contractVersion = sourceContract::contractVersion();
    QList<QUuid> ids; // in the caller's order
    OrderedJsonObject encode() const;
};

// The reply carrying one new source (link import, file upload).
struct SourceEnvelope {
    qint64 schemaVersion = 1;
    QString contractVersion;
    SourceDirectoryItem source;

    static SourceEnvelope decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
};

struct SourceProcessingResponse {
    qint64 schemaVersion = 1;
    QString contractVersion;
    QUuid sourceId;
    bool extractionReady = false;
    std::optional<SourceCitationReadiness> citationState;

    static SourceProcessingResponse decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
};

struct DeleteSourcesResponse {
    qint64 schemaVersion = 1;
    std::optional<QString> contractVersion;
    QList<QUuid> removedIds;

    static DeleteSourcesResponse decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
};

// The generic reply of a change that returns nothing else.
struct MutationResponse {
    qint64 schemaVersion = 1;
    std::optional<QString> contractVersion;
    bool success = false;

    static MutationResponse decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
};

} // namespace tovan
