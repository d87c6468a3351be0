#pragma once

#include <QHash>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace tovan {

// The user's metadata entries whose values are JSON strings, unchanged; numbers, booleans, objects,
// arrays and nulls are dropped.
QHash<QString, QString> userMetadataStrings(const QJsonObject& metadata);

// The name to greet the learner with: the first word of "full_name" or "name", else the e-mail's
// local part up to its first "-", "_" or "." with its first character upper-cased; empty when none
// of these gives a name with a letter.
QString accountDisplayName(const QHash<QString, QString>& metadata, const std::optional<QString>& email);

// The learner's lower-case, dash-separated handle from "full_name", "name" or the e-mail's local part
// (the first that is not blank); "learner" when that leaves nothing.
QString accountSlug(const QHash<QString, QString>& metadata, const std::optional<QString>& email);

} // namespace tovan
