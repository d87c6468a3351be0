#pragma once

#include "contracts/sources/SourceAnnotationLocator.h"
#include "foundation/Json.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QUuid>

#include <array>
#include <optional>

namespace tovan {

// Highlight colours; each reader maps them to its own screen colours.
enum class SourceAnnotationColor { pink, orange, yellow, blue, purple, green };

namespace sourceAnnotationColor {
inline constexpr std::array<SourceAnnotationColor, 6> allCases{
    SourceAnnotationColor::pink, SourceAnnotationColor::orange, SourceAnnotationColor::yellow,
    SourceAnnotationColor::blue, SourceAnnotationColor::purple, SourceAnnotationColor::green};
QString rawValue(SourceAnnotationColor color);
std::optional<SourceAnnotationColor> fromRaw(const QString& raw); // none for any other text
} // namespace sourceAnnotationColor

inline size_t qHash(SourceAnnotationColor color, size_t seed = 0) { return ::qHash(int(color), seed); }

// One highlight, with an optional comment, that the learner placed on a source.
struct SourceAnnotation {
    QUuid id;
    QUuid sourceID;
    qint64 pageNumber = 1;
    QString selectedText;
    SourceAnnotationColor color = SourceAnnotationColor::yellow;
    std::optional<QString> comment;
    QDateTime createdAt;
    std::optional<SourceAnnotationLocator> locator;

    static SourceAnnotation decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    bool operator==(const SourceAnnotation&) const = default;
};

// POST /v1/sources/{id}/annotations. Written only; an absent locator is left out.
struct CreateSourceAnnotationRequest {
    qint64 schemaVersion = 1;
    QString contractVersion = QStringLiteral("source-ingestion-v1");
    qint64 page = 1;
    QString text;
    SourceAnnotationColor color = SourceAnnotationColor::yellow;
    std::optional<SourceAnnotationLocator> locator;

    OrderedJsonObject encode() const;
};

// PATCH /v1/sources/{id}/annotations/{annotationId}. Written only; absent fields are left out (never null).
struct UpdateSourceAnnotationRequest {
    qint64 schemaVersion = 1;
    QString contractVersion = QStringLiteral("source-ingestion-v1");
    std::optional<SourceAnnotationColor> color;
    std::optional<QString> comment;

    OrderedJsonObject encode() const;
};

struct SourceAnnotationResponse {
    qint64 schemaVersion = 1;
    std::optional<QString> contractVersion;
    SourceAnnotation annotation;

    static SourceAnnotationResponse decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
};

struct SourceAnnotationsResponse {
    qint64 schemaVersion = 1;
    std::optional<QString> contractVersion;
    QList<SourceAnnotation> annotations;

    static SourceAnnotationsResponse decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
};

} // namespace tovan
