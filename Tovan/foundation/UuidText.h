#pragma once

#include <QString>
#include <QUuid>
#include <optional>

namespace tovan::uuid {

// Exactly 36 characters, 8-4-4-4-12 hex digits, either case; no braces, no URN prefix.
std::optional<QUuid> parse(const QString& text);
// Upper case, for JSON bodies.
QString upper(const QUuid& id);
// Lower case, for URL paths and user-defaults keys.
QString lower(const QUuid& id);
// A fresh random (version 4) id.
QUuid make();

} // namespace tovan::uuid
