#pragma once

#include "foundation/Json.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QString>
#include <QUuid>

namespace tovan {

// One workspace as a row of the "workspaces" table (snake_case keys). The projection's own workspace
// form (camelCase) is a separate type and converts into this one.
struct Workspace {
    QUuid id;
    QString name;
    qint64 gradientIndex = 0;
    QDateTime createdAt;
    QDateTime updatedAt;

    // Table timestamps carry microseconds and an offset; whole-second ISO 8601 is accepted too.
    static Workspace decode(const JsonValueRef& row);
    OrderedJsonObject encode() const;

    friend bool operator==(const Workspace&, const Workspace&) = default;
};

size_t qHash(const Workspace& workspace, size_t seed = 0) noexcept;

namespace rows {
// Dates of table rows: read with or without a fraction, written with one only when it is not zero,
// so a value read from the service writes back to the same instant.
QDateTime date(const JsonValueRef& ref);
std::optional<QDateTime> optionalDate(const JsonValueRef& ref);
QString dateText(const QDateTime& date);
} // namespace rows

} // namespace tovan
