#pragma once

#include "foundation/Json.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace tovan {

// What a search hit is; travels as its case name, matched exactly. Any other text fails the reply.
enum class GlobalSearchItemType { workspace, notebook, question, card, note, principle, source, annotation, quiz };

namespace globalSearchItemType {
QList<GlobalSearchItemType> allCases();
QString rawValue(GlobalSearchItemType type);
std::optional<GlobalSearchItemType> fromRawValue(const QString& text);
} // namespace globalSearchItemType

size_t qHash(GlobalSearchItemType type, size_t seed = 0) noexcept;

// One hit of GET /v1/search.
struct GlobalSearchItem {
    QString id;
    GlobalSearchItemType type = GlobalSearchItemType::workspace;
    QString title;
    QString meta;
    QString badge;
    QUuid workspaceId;
    QString workspaceName;
    std::optional<QUuid> canvasId;
    std::optional<QUuid> artifactId;
    std::optional<QUuid> sourceId;
    std::optional<qint64> pageNumber;
    std::optional<QUuid> quizSetId;

    static GlobalSearchItem decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    friend bool operator==(const GlobalSearchItem&, const GlobalSearchItem&) = default;
};

// The reply of GET /v1/search: the hits in the backend's ranking order.
struct GlobalSearchResponse {
    qint64 schemaVersion = 0;
    std::optional<QString> contractVersion; // absent and null alike
    QList<GlobalSearchItem> items;
    bool reusedQueryEmbedding = false;

    static GlobalSearchResponse decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    friend bool operator==(const GlobalSearchResponse&, const GlobalSearchResponse&) = default;

    // Schema 1, and the contract absent or exactly "global-search-v1".
    bool isSupportedContract() const;
};

} // namespace tovan
