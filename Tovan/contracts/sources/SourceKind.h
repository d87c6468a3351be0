#pragma once

#include <QHashFunctions>
#include <QString>

#include <array>
#include <optional>

namespace tovan {

// What a source is; decides its reader, its icon and its label. No reply carries it: it is
// inferred from a record's MIME type, storage path and title.
enum class SourceKind { pdf, powerpoint, website, youtube, markdown, text };

namespace sourceKind {
inline constexpr std::array<SourceKind, 6> allCases{SourceKind::pdf,     SourceKind::powerpoint, SourceKind::website,
                                                    SourceKind::youtube, SourceKind::markdown,   SourceKind::text};
QString rawValue(SourceKind kind);
std::optional<SourceKind> fromRaw(const QString& raw); // exact, case-sensitive
QString displayName(SourceKind kind);
QString symbolName(SourceKind kind);

// The one classifier every screen uses. Never fails; three empty texts give `text`.
SourceKind infer(const QString& mimeType, const QString& storagePath, const QString& title);
} // namespace sourceKind

inline size_t qHash(SourceKind kind, size_t seed = 0) { return ::qHash(int(kind), seed); }

} // namespace tovan
